// Action keys from menu texts: the rule, translated texts keeping their untranslated
// key, and texts assembled at run time.

#include "core/window/menu.h"
#include "support/testapp.h"
#include "util/locale.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

// Translates every text of the context "menu" into a fixed foreign label and tooltip,
// as a loaded translation file would.
class ForeignTranslator : public QTranslator
{
public:
    // Returning an empty string for anything but the handled texts leaves Qt to fall back to the
    // source text, so every other context and text stays untranslated.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (QByteArray(context) != "menu")
            return QString();
        const QString s = QString::fromUtf8(source);
        // The source joins label and tooltip with " ::: ", so a prefix match catches the whole
        // "Save as... ::: ..." text; the answer keeps the same separator so the menu can split the
        // foreign label from the foreign tooltip.
        if (s.startsWith(QStringLiteral("Save as...")))
            return QStringLiteral("Speichern unter ... ::: Unter anderem Namen speichern.");
        if (s == QStringLiteral("File"))
            return QStringLiteral("Datei");
        return QString();
    }
    // A QTranslator with no file loaded reports itself empty; this one has no file but does
    // translate, so it reports false.
    bool isEmpty() const override { return false; }
};

// One table row: a menu text and the key component expected from it.
struct KeyCase {
    const char *text;
    const char *component;
};

class ComponentTable : public ::testing::TestWithParam<KeyCase>
{
};

// The rows give the rule by example: lower case, spaces become underscores, dots, colons, slashes
// and accented letters vanish ("Crème brûlée" gives "crme_brle"), a closed parenthesised group
// goes whole while a lone bracket only loses itself ("a) b (c" gives "a_b_c"), and a leading digit
// or underscore gains one more underscore in front ("2 spaces" gives "_2_spaces").
TEST_P(ComponentTable, NameComponentFromText)
{
    EXPECT_EQ(menuNameComponent(QString::fromUtf8(GetParam().text)),
              QString::fromUtf8(GetParam().component));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ComponentTable,
    ::testing::Values(KeyCase{"Interrupt current shell", "interrupt_current_shell"},
                      KeyCase{"Save as...", "save_as"}, KeyCase{"2 spaces", "_2_spaces"},
                      KeyCase{"_private", "__private"},
                      KeyCase{"Create shell 1: (my py3.9 (venv))", "create_shell_1_"},
                      KeyCase{"Justify comment/docstring", "justify_commentdocstring"},
                      KeyCase{"Zoom in", "zoom_in"}, KeyCase{"Crème brûlée", "crme_brle"},
                      KeyCase{"a) b (c", "a_b_c"}, KeyCase{"CLEAR Screen", "clear_screen"},
                      KeyCase{"EditorContextMenu", "editorcontextmenu"}));

class MenuKeys : public ::testing::Test
{
protected:
    void SetUp() override { ruva_test::app(); }
};

TEST_F(MenuKeys, KeysOfNestedMenusAndItems)
{
    // A menu without a parent starts the path, so its path is its own component alone.
    Menu file(nullptr, QStringLiteral("File"));
    // A nested menu's path is its parent's path, "__" and its own component; the same value is
    // stored as the "menuPath" property of the menu's action.
    auto *indentation = file.addMenu(new Menu(&file, QStringLiteral("Indentation")));
    EXPECT_EQ(file.menuPath(), QStringLiteral("file"));
    EXPECT_EQ(indentation->menuPath(), QStringLiteral("file__indentation"));
    EXPECT_EQ(indentation->menuAction()->property("menuPath").toString(),
              QStringLiteral("file__indentation"));

    // An item appends "__" and its component; "_2_spaces" already starts with an underscore, hence
    // three in a row. The path also becomes the action's object name.
    QAction *two = indentation->addGroupItem(QStringLiteral("2 spaces"), QIcon(), {}, 2, "width");
    EXPECT_EQ(two->property("menuPath").toString(), QStringLiteral("file__indentation___2_spaces"));
    EXPECT_EQ(two->objectName(), QStringLiteral("file__indentation___2_spaces"));

    // A widget parent (not a menu) starts a new path.
    QWidget host;
    // The parent is a plain QWidget, not a Menu, so the path restarts from "editorcontextmenu".
    Menu context(&host, QStringLiteral("EditorContextMenu"), Menu::Commands::Private);
    EXPECT_EQ(
        context.addItem(QStringLiteral("Cut"), QIcon(), [] {})->property("menuPath").toString(),
        QStringLiteral("editorcontextmenu__cut"));
}

TEST_F(MenuKeys, TranslatedTextsKeepTheirUntranslatedKey)
{
    // One source text carries label and tooltip, split at " ::: ".
    const QString source =
        QStringLiteral("Save as... ::: Save the current file under another name.");
    // Untranslated: label, tooltip and key from the source.
    {
        // With no translator installed, translate() yields the source text itself.
        Menu file(nullptr, translate("menu", QStringLiteral("File")));
        QAction *a = file.addItem(translate("menu", source), QIcon(), [] {});
        EXPECT_EQ(a->text(), QStringLiteral("Save as..."));
        EXPECT_EQ(a->toolTip(), QStringLiteral("Save the current file under another name."));
        EXPECT_EQ(a->property("menuPath").toString(), QStringLiteral("file__save_as"));
    }
    ForeignTranslator foreign;
    // The translator affects every translate() call until it is removed at the end, so later tests
    // see English texts again.
    QCoreApplication::installTranslator(&foreign);
    {
        Menu file(nullptr, translate("menu", QStringLiteral("File")));
        QAction *a = file.addItem(translate("menu", source), QIcon(), [] {});
        EXPECT_EQ(file.title(), QStringLiteral("Datei"));
        EXPECT_EQ(a->text(), QStringLiteral("Speichern unter ..."));
        EXPECT_EQ(a->toolTip(), QStringLiteral("Unter anderem Namen speichern."));
        // The title shows "Datei", yet both keys are still built from the English source, so keys
        // stay the same in every language.
        EXPECT_EQ(file.menuPath(), QStringLiteral("file"));
        EXPECT_EQ(a->property("menuPath").toString(), QStringLiteral("file__save_as"));
    }
    QCoreApplication::removeTranslator(&foreign);
}

TEST_F(MenuKeys, AssembledTextsAreKeyedAsShown)
{
    // A pattern filled at run time is a plain string: the key comes from the shown text,
    // and the parenthesised configuration name does not matter.
    Menu shell(nullptr, translate("menu", QStringLiteral("Shell")));
    // The pattern holds two "{}" slots; each replace() fills the first slot still left: the first
    // call puts "1", the second puts the configuration name.
    const QString pattern = translate("menu", QStringLiteral("Create shell {}: ({})"));
    QString shown = pattern;
    shown.replace(shown.indexOf("{}"), 2, "1");
    shown.replace(shown.indexOf("{}"), 2, "Python 3.11 (conda: base)");
    // The shown text is built by plain string edits, so the key comes from it: "create_shell_1_",
    // with the trailing parenthesised group dropped, whatever colons and brackets the
    // configuration name holds.
    QAction *a = shell.addItem(shown, QIcon(), [] {});
    EXPECT_EQ(a->text(), QStringLiteral("Create shell 1: (Python 3.11 (conda: base))"));
    EXPECT_EQ(a->property("menuPath").toString(), QStringLiteral("shell__create_shell_1_"));
}

TEST_F(MenuKeys, MenuNeedsAName)
{
    // An empty name is refused with std::invalid_argument, whether passed plainly or through
    // translate().
    EXPECT_THROW(Menu(nullptr, QString()), std::invalid_argument);
    EXPECT_THROW(Menu(nullptr, translate("menu", QString())), std::invalid_argument);
}

TEST(UnwrapText, JoinsSourceLinesAndKeepsWantedBreaks)
{
    // Each source line loses its surrounding spaces and the lines join with one space.
    EXPECT_EQ(unwrapText(QStringLiteral("  The language has been changed.\n"
                                        "    Ruva needs to restart.")),
              QStringLiteral("The language has been changed. Ruva needs to restart."));
    // A "\r" marks a wanted break and becomes "\n"; runs of spaces shrink to one. An empty text
    // stays empty.
    EXPECT_EQ(unwrapText(QStringLiteral("First line.\r Second   line.")),
              QStringLiteral("First line.\nSecond line."));
    EXPECT_EQ(unwrapText(QString()), QString());
}

} // namespace
