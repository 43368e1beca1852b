// The getting-started wizard: every page reached with Next and Back, start pages by name and
// index, the page text markup, the Help and Run menu entries, and the language choice.

#include "core/app.h"
#include "core/dialogs/wizard.h"
#include "core/window/keymapper.h"
#include "core/window/mainwindow.h"
#include "core/window/menuhelpers.h"
#include "core/window/runmenu.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/locale.h"

#include "support/dialoganswers.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using namespace ruva;
using ruva_test::DialogAnswers;

namespace
{

// Folder of compiled resources that TearDown passes when switching the language back.
const QString builtResources = QStringLiteral(RUVA_BINARY_DIR "/resources");

class WizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes sure the application object exists before any widget or configuration is created.
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        // The compiled translations sit in the build folder's resources.
        folders().exeDir = QStringLiteral(RUVA_BINARY_DIR);
    }
    void TearDown() override
    {
        // Switches back to English before the temporary configuration goes, so later tests see the
        // English texts.
        setLanguage(QStringLiteral("English (US)"), builtResources);
        _config.reset();
    }

    // Runs the deletions that closing asked for (no event loop runs between test steps).
    static bool deleted(const QPointer<RuvaWizard> &w)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }

    // Heap-allocated: the wizard deletes itself when it closes.
    static RuvaWizard *makeWizard()
    {
        auto *w = new RuvaWizard;
        w->show();
        return w;
    }

private:
    std::unique_ptr<ruva_test::TempConfig> _config;
};

TEST_F(WizardTest, NextAndBackReachEveryPageInOrder)
{
    // One row per page in the order Next reaches them; the step numbers count only the twelve
    // pages between the intro and the final page.
    const struct {
        const char *page;
        const char *title; // empty: only checked for having no step prefix
        bool image;
    } pages[] = {
        {"IntroWizardPage", "", true},
        {"TwocomponentsWizardPage", "Step 1/12: Ruva consists of two main components", true},
        {"EditorWizardPage", "Step 2/12: The editor is where you write your code", true},
        {"ShellWizardPage1", "Step 3/12: The shell is where your code gets executed", true},
        {"ShellWizardPage2", "Step 4/12: Configuring shells", true},
        {"RuncodeWizardPage1", "Step 5/12: Running code", true},
        {"RuncodeWizardPage2", "Step 6/12: Interactive mode vs running as script", false},
        {"DebuggingWizardPage1", "Step 7/12: Debugging code and execution control (1/2)", false},
        {"DebuggingWizardPage2", "Step 8/12: Debugging code and execution control (2/2)", false},
        {"ToolsWizardPage1", "Step 9/12: Tools for your convenience", true},
        {"ToolsWizardPage2", "Step 10/12: Recommended tools", true},
        {"AdvAutoCompWizardPage", "Step 11/12: Advanced Autocompletion and Calltips", false},
        {"MiscellaneousWizardPage", "Step 12/12: Miscellaneous tips and tricks", false},
        {"FinalPage", "Get coding!", true},
    };
    const int count = int(std::size(pages));
    QPointer<RuvaWizard> w = makeWizard();
    ASSERT_EQ(w->pageCount(), count);
    EXPECT_EQ(w->windowTitle(), "Getting started with Ruva");
    EXPECT_EQ(w->buttonText(QWizard::CancelButton), "Stop");
    EXPECT_GE(w->minimumWidth(), 600);
    EXPECT_GE(w->minimumHeight(), 500);
    EXPECT_FALSE(w->pixmap(QWizard::LogoPixmap).isNull());

    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(pages[i].page);
        BaseRuvaWizardPage *p = w->currentRuvaPage();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->index(), i);
        EXPECT_EQ(p->pageClassName(), pages[i].page);
        if (*pages[i].title) {
            EXPECT_EQ(p->title(), pages[i].title);
        }
        // Only the pages strictly between the first and last get a step prefix; with 14 pages that
        // is indexes 1 to 12.
        EXPECT_EQ(p->title().startsWith("Step"), i > 0 && i < count - 1);
        EXPECT_FALSE(p->descriptionText().trimmed().isEmpty());
        // A page with a picture must find it among the resources.
        EXPECT_EQ(!p->image().isNull(), pages[i].image);
        // There is no Next after the last page, so the click is skipped there.
        if (i + 1 < count)
            w->button(QWizard::NextButton)->click();
    }
    EXPECT_TRUE(w->page(0)->title().startsWith("Welcome to Ruva"));
    // Back is clicked from the last page down to index 1, checking each page id on the way.
    for (int i = count - 1; i > 0; --i) {
        EXPECT_EQ(w->currentId(), i);
        w->button(QWizard::BackButton)->click();
    }
    EXPECT_EQ(w->currentId(), 0);
    w->close();
    // Closing must schedule the wizard's own deletion.
    EXPECT_TRUE(deleted(w));
}

TEST_F(WizardTest, StartPagesByNameAndIndex)
{
    // A start page is matched by page class name ignoring case, or by an integer index within the
    // page range; anything else logs a message and falls back to the first page.
    const struct {
        QVariant start;
        int page;
        const char *logged;
    } cases[] = {
        {QVariant(), 0, ""},
        {QVariant(QStringLiteral("runcodewizardpage1")), 5, ""},
        {QVariant(QStringLiteral("FINALPAGE")), 13, ""},
        {QVariant(7), 7, ""},
        {QVariant(0), 0, ""},
        {QVariant(QStringLiteral("NoSuchPage")), 0,
         "Ruva wizard: Could not find start page: 'NoSuchPage'\n"},
        {QVariant(2.5), 0, "Ruva wizard: invalid start page: 2.5\n"},
        {QVariant(14), 0, "Ruva wizard: invalid start page: 14\n"},
        {QVariant(-1), 0, "Ruva wizard: invalid start page: -1\n"},
    };
    QPointer<RuvaWizard> w = makeWizard();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start.toString().toStdString());
        // Start from somewhere else, so that staying put would be noticed.
        w->show(3);
        ::testing::internal::CaptureStdout();
        // A rejected start still opens page 0 rather than staying on page 3, and the wizard stays
        // visible.
        w->show(c.start);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(w->currentId(), c.page);
        EXPECT_EQ(out, c.logged);
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(w->page(5)->title(), "Step 5/12: Running code");
    w->close();
}

TEST(WizardText, ParagraphsBecomeOneRichText)
{
    const struct {
        QStringList paragraphs;
        const char *html;
    } cases[] = {
        {{"plain"}, "plain"},
        {{"  *bold* and *more bold*  "}, "<b>bold</b> and <b>more bold</b>"},
        // The shortest run between two asterisks; a lone one stays.
        {{"a *b* c * d"}, "a <b>b</b> c * d"},
        {{" one \n   two  "}, "one\ntwo"},
        {{"first", "second\nthird"}, "first\n<br /><br />\nsecond\nthird"},
        {{"x", "y", "z"}, "x\n<br /><br />\ny\n<br /><br />\nz"},
    };
    // formatParagraphs trims each line, wraps each shortest *...* pair in bold tags, and joins
    // paragraphs with a line feed, a double break and another line feed.
    for (const auto &c : cases)
        EXPECT_EQ(BaseRuvaWizardPage::formatParagraphs(c.paragraphs), c.html)
            << c.paragraphs.join('|').toStdString();
    // The label breaks the lines of a paragraph (a line feed alone would show as a blank)
    // and keeps one empty line between paragraphs.
    EXPECT_EQ(BaseRuvaWizardPage::labelHtml("first\n<br /><br />\nsecond\nthird"),
              "first<br /><br />second<br />third");
}

TEST(WizardText, StepPrefixOnlyBetweenFirstAndLast)
{
    // pageTitle(index, count, text) numbers steps out of count minus 2: pageTitle(12, 14, ...)
    // gives Step 12/12, while indexes 0 and 13 keep the bare text.
    EXPECT_EQ(BaseRuvaWizardPage::pageTitle(0, 14, "A"), "A");
    EXPECT_EQ(BaseRuvaWizardPage::pageTitle(1, 14, "A"), "Step 1/12: A");
    EXPECT_EQ(BaseRuvaWizardPage::pageTitle(12, 14, "A"), "Step 12/12: A");
    EXPECT_EQ(BaseRuvaWizardPage::pageTitle(13, 14, "A"), "A");
}

TEST_F(WizardTest, HelpAndRunMenuEntriesOpenTheirPages)
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    // Triggers a menu action through the key mapper's command name, as the menu would.
    auto trigger = [](const char *key) {
        QAction *a = app().keyMapper->commands().action(QString::fromLatin1(key));
        ASSERT_NE(a, nullptr) << key;
        a->trigger();
    };
    // Wizards are found as children of the main window.
    auto wizards = [&] { return window->findChildren<RuvaWizard *>(); };

    trigger("run__help_on_running_code");
    ASSERT_EQ(wizards().size(), 1);
    QPointer<RuvaWizard> w = wizards().front();
    EXPECT_TRUE(w->isVisible());
    // Not being modal, it leaves the main window usable while open.
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->currentRuvaPage()->pageClassName(), "RuncodeWizardPage1");

    // The open wizard is reused and goes back to the first page.
    trigger("help__ruva_wizard");
    ASSERT_EQ(wizards().size(), 1);
    EXPECT_EQ(wizards().front(), w.data());
    EXPECT_EQ(w->currentId(), 0);

    // Once closed, a new one opens.
    w->close();
    ASSERT_TRUE(deleted(w));
    trigger("run__help_on_running_code");
    ASSERT_EQ(wizards().size(), 1);
    // The new wizard starts where the running-code help begins, page 5.
    EXPECT_EQ(wizards().front()->currentId(), 5);

    DialogAnswers answers;
    // Any question raised while the main window is destroyed gets its default answer instead of
    // waiting for a click.
    answers.acceptDefaults();
    window.reset();
}

TEST_F(WizardTest, ChoosingALanguageTranslatesANewWizard)
{
    QPointer<RuvaWizard> w = makeWizard();
    // A distinct geometry, so the replacement can be checked for taking it over.
    w->setGeometry(50, 60, 640, 520);
    QComboBox *box = w->languageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), "English (US)");
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    QStringList sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    // The language names are listed in sorted order, one per known language.
    EXPECT_EQ(shown, sorted);
    EXPECT_EQ(shown.size(), languages().size());

    RuvaWizard *replacement = nullptr;
    // replacedBy hands over the new wizard built for the chosen language.
    QObject::connect(w, &RuvaWizard::replacedBy, [&](RuvaWizard *r) { replacement = r; });

    // The language that is already configured changes nothing and asks nothing: the
    // wizard is neither replaced nor closed (both would happen within the choice).
    {
        DialogAnswers answers;
        config()->setPath("settings.language", "Dutch");
        box->setCurrentText("Dutch");
        EXPECT_TRUE(answers.asked().isEmpty());
        EXPECT_EQ(replacement, nullptr);
        EXPECT_TRUE(w->isVisible());
        config()->setPath("settings.language", "English (US)");
        // Signals are blocked so putting the box back is not itself a language choice.
        box->blockSignals(true);
        box->setCurrentText("English (US)");
        box->blockSignals(false);
    }

    DialogAnswers answers;
    // The message about the changed language is answered with OK.
    answers.button(QMessageBox::Ok);
    box->setCurrentText("Dutch");
    EXPECT_EQ(config()->getPath("settings.language").stringOr(""), "Dutch");
    ASSERT_EQ(answers.asked().size(), 1);
    // Already in the new language: the translation switched before the box was shown.
    EXPECT_EQ(answers.asked()[0].title, "Taal gewijzigd");
    ASSERT_NE(replacement, nullptr);
    QPointer<RuvaWizard> next = replacement;
    // The replacement takes the old geometry and shows the Dutch texts, including the translated
    // step prefix on page 5.
    EXPECT_EQ(next->geometry(), QRect(50, 60, 640, 520));
    EXPECT_EQ(next->windowTitle(), "Aan de slag met Ruva");
    EXPECT_EQ(next->buttonText(QWizard::CancelButton), "Stoppen");
    EXPECT_EQ(next->languageBox()->currentText(), "Dutch");
    EXPECT_TRUE(next->page(5)->title().startsWith("Stap 5/12: "));
    // The old wizard is deleted once replaced.
    EXPECT_TRUE(deleted(w));
    next->close();
}

} // namespace
