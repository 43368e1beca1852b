// The colour-scheme dialog, offscreen, on a temporary configuration with the real built-in
// themes: the live sample follows an edit, new themes, saving (and loading again) user themes,
// the built-in themes that are never written, and applying a theme.

#include "core/dialogs/themeeditor.h"
#include "core/window/menuhelpers.h"
#include "util/config.h"
#include "util/themes.h"

#include "support/dialoganswers.h"
#include "support/files.h"
#include "support/pendingcalls.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace ruva;
using ruva_test::DialogAnswers;

namespace
{

class ThemeEditorTest : public ::testing::Test
{
protected:
    // The application must exist before any widget; a fresh TempConfig per test starts each one
    // with no user theme files and selects "default".
    void SetUp() override
    {
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        config()->setPath("settings.theme", "default");
    }
    void TearDown() override
    {
        // Test-body widgets are gone before TearDown runs, so the temporary configuration is
        // removed only after nothing still uses it.
        _config.reset();
    }

    // findText gives -1 when the combo holds no such entry.
    static int comboIndex(ThemeEditorWidget *w, const QString &text)
    {
        return w->themeCombo()->findText(text);
    }
    static void choose(ThemeEditorWidget *w, const QString &text)
    {
        const int i = comboIndex(w, text);
        // An ASSERT inside this void helper returns only from the helper, so the calling test
        // continues after a failed lookup.
        ASSERT_GE(i, 0) << text.toStdString();
        w->themeCombo()->setCurrentIndex(i);
    }
    // Types into a colour edit as a user would.
    static void typeColor(ColorLineEdit *edit, const QString &color)
    {
        // Selecting first makes the typed colour replace the old text instead of being added to
        // it.
        edit->selectAll();
        QTest::keyClicks(edit, color);
    }
    static QStringList userThemeFiles()
    {
        // Only .theme files, sorted by name, so comparing with a QStringList literal does not
        // depend on directory order.
        return QDir(ThemeEditorWidget::userThemesDir())
            .entryList(QStringList{QStringLiteral("*.theme")}, QDir::Files, QDir::Name);
    }
    // Pixels of exactly this colour in the editor's viewport.
    static int pixelsOf(FakeEditor *editor, const QColor &color)
    {
        // Grabs what is really rendered; only exact matches count, so blended edge pixels are left
        // out and the test asks for more than 20.
        const QImage image = editor->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += QColor(image.pixel(x, y)) == color;
        return n;
    }

    // Held by pointer so TearDown can destroy the configuration at a chosen point.
    std::unique_ptr<ruva_test::TempConfig> _config;
};

// A style entry of a theme record (its keys hold dots, so no dotted path).
std::string styleOf(const kel::DictPtr &theme, const char *key)
{
    return theme->get("data").toDict()->get(key).toString();
}
// Reads the program's theme table, not the editor widget's copy.
kel::DictPtr builtin(const char *name) { return themes()->at(name).toDict(); }

TEST_F(ThemeEditorTest, EditingTheKeywordColourRecoloursTheSampleAtOnce)
{
    EditColorDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    FakeEditor *editor = dialog.editor();
    ThemeEditorWidget *w = dialog.themeEditor();
    ASSERT_EQ(w->currentKey(), "default");
    const QColor red(255, 0, 0);
    // Waits for any pending restyle so the zero count is taken from a finished render.
    ASSERT_TRUE(ruva_test::waitFor([&] { return !editor->isStyleChangePending(); }));
    EXPECT_EQ(pixelsOf(editor, red), 0);

    StyleEdit *keyword = w->styleEdit("syntax.keyword");
    ASSERT_TRUE(keyword && keyword->foreEdit());
    typeColor(keyword->foreEdit(), "#ff0000");

    // "class", "def" and "return" turn red; the theme copy holds the merged format.
    EXPECT_TRUE(ruva_test::waitFor([&] { return pixelsOf(editor, red) > 20; }, 5000));
    // The stored entry keeps the default format's other attributes, such as bold:yes, behind the
    // new foreground.
    const QString stored = QString::fromStdString(styleOf(w->currentTheme(), "syntax.keyword"));
    EXPECT_TRUE(stored.startsWith("fore:#ff0000")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("bold:yes")) << stored.toStdString();
    // The program's own theme table is untouched until a restart.
    EXPECT_FALSE(QString::fromStdString(styleOf(builtin("default"), "syntax.keyword"))
                     .contains("#ff0000"));
}

TEST_F(ThemeEditorTest, ClickingATokenFocusesItsStyleRow)
{
    EditColorDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    FakeEditor *editor = dialog.editor();
    QSignalSpy clicked(editor, &FakeEditor::tokenClicked);

    // Zero-based block number and character column in the sample text.
    struct Case {
        int line, column;
        QString key;
    } cases[] = {{2, 2, "syntax.keyword"},        // class
                 {2, 7, "syntax.classname"},      // Foo
                 {4, 8, "syntax.todocomment"},    // #TODO
                 {0, 1, "syntax.python.cellcomment"}};
    for (const Case &c : cases) {
        QTextCursor cursor(editor->document()->findBlockByNumber(c.line));
        cursor.setPosition(cursor.position() + c.column);
        const QPoint at = editor->cursorRect(cursor).center();
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_FALSE(clicked.isEmpty()) << c.key.toStdString();
        // takeLast removes the signal, so each case checks only the key of its own click.
        EXPECT_EQ(clicked.takeLast().at(0).toString(), c.key);
        StyleEdit *row = dialog.themeEditor()->styleEdit(c.key);
        ASSERT_TRUE(row);
        // The click also moves keyboard focus into that key's style row.
        EXPECT_TRUE(row->isAncestorOf(QApplication::focusWidget())) << c.key.toStdString();
    }
}

TEST_F(ThemeEditorTest, NewThemesAreNumberedAndCopyTheCurrentTheme)
{
    ThemeEditorWidget w(*themes());
    // "New..." creates a theme named new_theme_N, numbered from 1, that copies the current theme's
    // data, here that of "default".
    choose(&w, "New...");
    EXPECT_EQ(w.currentKey(), "new_theme_1");
    EXPECT_TRUE(w.themeCombo()->isEditable());
    EXPECT_TRUE(w.saveButton()->isEnabled());
    EXPECT_EQ(w.saveButton()->text(), "Save");
    EXPECT_EQ(*w.currentTheme()->get("data").toDict(),
              *builtin("default")->get("data").toDict());
    // The "New..." entry stays last after a theme is added before it.
    EXPECT_EQ(w.themeCombo()->itemText(w.themeCombo()->count() - 1), "New...");

    choose(&w, "New...");
    EXPECT_EQ(w.currentKey(), "new_theme_2");
    EXPECT_GE(comboIndex(&w, "new_theme_1"), 0);
    EXPECT_GE(comboIndex(&w, "new_theme_2"), 0);
}

TEST_F(ThemeEditorTest, SavedUserThemeLoadsAgainAndRenamingReplacesItsFile)
{
    ThemeEditorWidget w(*themes());
    choose(&w, "New...");
    // Only the foreground is given; the saved record merges it with the default format, which is
    // why the full string is expected below.
    w.updatedStyle("syntax.keyword", "fore:#123456");
    ASSERT_TRUE(w.saveTheme());
    EXPECT_EQ(userThemeFiles(), QStringList{"new_theme_1.theme"});

    // Typed in the combo box as a new name, then saved: one file, under the new name.
    QLineEdit *name = w.themeCombo()->lineEdit();
    name->selectAll();
    QTest::keyClicks(name, "Mine");
    // Saving under the typed name removes the file written under the old name.
    ASSERT_TRUE(w.saveTheme());
    EXPECT_EQ(userThemeFiles(), QStringList{"Mine.theme"});

    kel::Dict loaded;
    loadThemes(loaded, QString(), ThemeEditorWidget::userThemesDir());
    // Loaded themes are keyed by the lowercased name, while the record's "name" keeps "Mine".
    ASSERT_TRUE(loaded.contains("mine"));
    const kel::DictPtr theme = loaded.at("mine").toDict();
    EXPECT_EQ(theme->get("name").toString(), "Mine");
    EXPECT_FALSE(theme->get("builtin").truthy());
    EXPECT_EQ(styleOf(theme, "syntax.keyword"), "fore:#123456, bold:yes, underline:no, italic:no");
    // Entries that were never edited are copies of the default theme's.
    EXPECT_EQ(styleOf(theme, "editor.text"), styleOf(builtin("default"), "editor.text"));
}

TEST_F(ThemeEditorTest, BuiltinThemesAreNeverWritten)
{
    // The built-in theme file in the source tree is compared byte for byte before and after.
    const QString builtinFile = QStringLiteral(RUVA_SOURCE_DIR "/resources/themes/default.theme");
    const QByteArray before = ruva_test::readFile(builtinFile);
    // Intercepts message boxes, records them, and answers with preset buttons.
    DialogAnswers answers;

    ThemeEditorWidget w(*themes());
    choose(&w, "default_dark");
    EXPECT_FALSE(w.saveButton()->isEnabled());
    EXPECT_EQ(w.saveButton()->text(), "Cannot save builtin style");
    EXPECT_FALSE(w.themeCombo()->isEditable());
    w.updatedStyle("syntax.keyword", "fore:#ff0000");
    // Saving is refused even after an edit while a built-in theme is current.
    EXPECT_FALSE(w.saveTheme());

    // Nor shadowed: a user theme cannot take a built-in theme's name.
    answers.button(QMessageBox::Ok);
    choose(&w, "New...");
    // "Default" differs from the built-in "default" only in case and is still refused, so the name
    // check ignores case.
    w.themeCombo()->lineEdit()->setText("Default");
    EXPECT_FALSE(w.saveTheme());
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().at(0).title, "Cannot save theme");

    EXPECT_TRUE(userThemeFiles().isEmpty());
    EXPECT_EQ(ruva_test::readFile(builtinFile), before);
}

TEST_F(ThemeEditorTest, UnknownConfiguredThemeSelectsNothing)
{
    config()->setPath("settings.theme", "no such theme");
    ThemeEditorWidget w(*themes());
    // With no matching entry, nothing is selected, no current theme exists, the edits are empty
    // and saving is disabled.
    EXPECT_EQ(w.themeCombo()->currentIndex(), -1);
    EXPECT_FALSE(w.currentTheme());
    EXPECT_TRUE(w.styleEdit("syntax.keyword")->foreEdit()->text().isEmpty());
    EXPECT_FALSE(w.saveButton()->isEnabled());
}

TEST_F(ThemeEditorTest, ApplyRestartsOnlyForAnotherTheme)
{
    {
        ThemeEditorWidget w(*themes());
        QSignalSpy done(&w, &ThemeEditorWidget::done);
        QSignalSpy restarts(&w, &ThemeEditorWidget::restartRequested);
        // Applying the theme already configured emits done once and asks for no restart.
        w.ok();
        EXPECT_EQ(done.size(), 1);
        EXPECT_EQ(restarts.count(), 0);
    }
    ThemeEditorWidget w(*themes());
    QSignalSpy done(&w, &ThemeEditorWidget::done);
    QSignalSpy restarts(&w, &ThemeEditorWidget::restartRequested);
    choose(&w, "New...");
    w.themeCombo()->lineEdit()->setText("Night");
    // Applying a new theme saves its file, writes its name to settings.theme and asks for a
    // restart.
    w.ok();
    EXPECT_EQ(done.size(), 1);
    EXPECT_EQ(restarts.count(), 1);
    EXPECT_EQ(config()->getPath("settings.theme").toString(), "Night");
    EXPECT_EQ(userThemeFiles(), QStringList{"Night.theme"});
    // The configuration file now names the theme.
    EXPECT_TRUE(ruva_test::readFile(userConfigPath()).contains("Night"));
}

TEST(StyleEditTest, ShowsTheEditorsOfTheDefaultFormatAndReportsUserChanges)
{
    ruva_test::app();
    // The key is reported lowercased (checked below); only the attributes in the default format
    // get editors: foreground, bold and underline.
    StyleEdit keyword(codeeditor::StyleElementDescription("Syntax.keyword", "",
                                                          "fore:#000, bold:yes, underline:no"));
    EXPECT_TRUE(keyword.foreEdit());
    EXPECT_FALSE(keyword.backEdit());
    EXPECT_FALSE(keyword.italicCheck());
    EXPECT_FALSE(keyword.linestyleCombo());

    QSignalSpy changed(&keyword, &StyleEdit::styleChanged);
    // Setting a style lowercases the colour, shows "underline:dots" as "Dotted", and emits no
    // styleChanged.
    keyword.setStyle("fore:#DDF, bold:no, underline:dots");
    EXPECT_EQ(keyword.foreEdit()->text(), "#ddf");
    EXPECT_FALSE(keyword.boldCheck()->isChecked());
    EXPECT_EQ(keyword.underlineCombo()->currentText(), "Dotted");
    EXPECT_TRUE(changed.isEmpty()) << "setting is not a user change";

    keyword.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyword));
    // Bold was just set to no, so the click turns it on; the signal carries only the changed
    // attribute.
    QTest::mouseClick(keyword.boldCheck(), Qt::LeftButton);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "syntax.keyword");
    EXPECT_EQ(changed.at(0).at(1).toString(), "bold:yes");

    StyleEdit guides(codeeditor::StyleElementDescription("Editor.Indentation guides", "",
                                                         "fore:#ddf, linestyle:solid"));
    struct {
        const char *value, *shown;
    } linestyles[] = {{"dashed", "Dashed"}, {"DOT", "Dotted"}, {"solid", "Full"}, {"full", "Full"}};
    for (const auto &c : linestyles) {
        guides.setStyle(QStringLiteral("linestyle:") + c.value);
        EXPECT_EQ(guides.linestyleCombo()->currentText(), c.shown) << c.value;
    }
    // The title is trimmed, given a capital first letter and lowercase rest, and ends in " :".
    EXPECT_EQ(TitledWidget::titleOf("  underLINE "), "Underline :");
}

} // namespace
