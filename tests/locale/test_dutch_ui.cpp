// With the language set to Dutch, the menus and the message boxes of the real main window
// speak Dutch, while the action keys (and with them the stored shortcuts) stay the same.

#include "core/app.h"
#include "core/window/keymapper.h"
#include "core/window/mainwindow.h"
#include "core/window/menuhelpers.h"
#include "util/config.h"
#include "util/locale.h"

#include "support/dialoganswers.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <memory>

using namespace ruva;
using ruva_test::DialogAnswers;

namespace
{

const QString builtResources = QStringLiteral(RUVA_BINARY_DIR "/resources");

class DutchInterface : public ::testing::Test
{
protected:
    // The config and the Dutch translator are in place before the window is built, so its menus
    // are made in Dutch.
    void SetUp() override
    {
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        config()->setPath("settings.language", "Dutch");
        ::testing::internal::CaptureStdout();
        setLanguage(QStringLiteral("Dutch"), builtResources);
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Fails early if the compiled Dutch file is missing, instead of failing later on each
        // English label.
        ASSERT_NE(out.find("loading ruva Dutch: ok"), std::string::npos) << out;
        window = std::make_unique<MainWindow>();
        window->show();
    }
    void TearDown() override
    {
        DialogAnswers answers;
        // Any box shown while the window closes is answered with its default.
        answers.acceptDefaults();
        window.reset();
        setLanguage(QStringLiteral("English (US)"), builtResources);
        _config.reset();
    }

    QAction *action(const char *key) const
    {
        // Actions are found by their English key, which stays the same whatever the language.
        return app().keyMapper->commands().action(QString::fromLatin1(key));
    }

    std::unique_ptr<MainWindow> window;

private:
    std::unique_ptr<ruva_test::TempConfig> _config;
};

TEST_F(DutchInterface, MenusShowDutchUnderTheirEnglishKeys)
{
    QStringList titles;
    for (QAction *a : window->menuBar()->actions())
        titles << a->text().remove('&');
    EXPECT_EQ(titles.mid(0, 3), (QStringList{"Bestand", "Bewerken", "Beeld"}));

    const struct {
        const char *key, *text, *tip;
    } items[] = {
        {"file__new", "Nieuw", "Een nieuw (of tijdelijk) bestand maken."},
        {"file__open", "Openen...", "Een bestaand bestand van schijf openen."},
        {"file__save", "Opslaan", "Het huidige bestand op schijf opslaan."},
        {"file__close", "Sluiten", ""},
        {"file__quit_ruva", "Ruva afsluiten", "De toepassing sluiten."},
        {"edit__undo", "Ongedaan maken", ""},
        {"run__execute_cell", "Cel uitvoeren", ""},
        {"help__ruva_wizard", "Ruva-wizard", "Snel aan de slag."},
    };
    for (const auto &item : items) {
        SCOPED_TRACE(item.key);
        QAction *a = action(item.key);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text().remove('&'), item.text);
        // An empty tip means the tooltip is not checked.
        if (*item.tip) {
            EXPECT_EQ(a->toolTip(), item.tip);
        }
    }
}

TEST_F(DutchInterface, MessageBoxesShowDutch)
{
    DialogAnswers answers;
    answers.button(QMessageBox::Ok);
    // Choosing another language shows a message in the current language, Dutch, and only after OK
    // is pressed.
    action("settings__select_language__german")->trigger();
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].title, "Taal gewijzigd");
    EXPECT_TRUE(answers.asked()[0].text.startsWith("De taal is gewijzigd."))
        << answers.asked()[0].text.toStdString();
}

} // namespace
