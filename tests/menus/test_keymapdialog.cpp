// The key-map dialog driven through its widgets: the trees, typing a shortcut, the
// duplicate warning, taking the shortcut away from its old action, and the result
// reaching real key presses once the dialog is closed.

#include "core/dialogs/keymappingdialog.h"
#include "core/window/keymapper.h"
#include "core/window/menu.h"
#include "support/dialoganswers.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "util/config.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

QString stored(const char *key)
{
    const kel::Value v = config()->getPath(std::string("shortcuts2.") + key);
    return v.isString() ? QString::fromStdString(v.toString()) : QStringLiteral("<none>");
}

// Items change with the installation: hidden from the key map.
class HiddenMenu : public Menu
{
public:
    // The flag makes the dialog show this menu as one placeholder row with no children, as
    // TreesShowMenusWithTheirShortcuts checks.
    HiddenMenu(QWidget *parent) : Menu(parent, QStringLiteral("Font"))
    {
        _hide_in_key_map_dialog = true;
    }

protected:
    void build() override
    {
        // This item never gets a row in the key map tree.
        addItem(QStringLiteral("Mono"), QIcon(), [] {});
    }
};

class KeyMapDialogTest : public ::testing::Test
{
protected:
    // The order of steps matters: the configuration override must be in place before the KeyMapper
    // and the menus are made, because the actions read their shortcuts when they are added.
    void SetUp() override
    {
        ruva_test::app();
        // Replaces the default "Ctrl+E,F5" with a primary shortcut only, giving the duplicate
        // tests a known owner of Ctrl+E.
        config()->setPath("shortcuts2.run__execute_file", kel::Value("Ctrl+E,"));
        // The mapper is created before the menus so their items register into it.
        mapper = std::make_unique<KeyMapper>();
        window = std::make_unique<QMainWindow>();

        auto *file = new Menu(window.get(), QStringLiteral("File"));
        file->addItem(QStringLiteral("New"), QIcon(), [this] { calls << "new"; });
        file->addItem(QStringLiteral("Save as..."), QIcon(), [this] { calls << "save as"; });
        file->addSeparator();
        // addMenu returns the submenu, which becomes row 3 of the File tab.
        auto *indentation = file->addMenu(new Menu(file, QStringLiteral("Indentation")));
        // The callbacks are empty; group items still get keys and rows.
        indentation->addGroupItem(QStringLiteral("Use tabs"), QIcon(), {}, false, "style");
        indentation->addGroupItem(QStringLiteral("Use spaces"), QIcon(), {}, true, "style");
        // The hidden menu comes last in File, at row 4, after the separator at row 2 and
        // Indentation at row 3.
        file->addMenu(makeMenu<HiddenMenu>(file));
        auto *run = new Menu(window.get(), QStringLiteral("Run"));
        run->addItem(QStringLiteral("Execute selection"), QIcon(),
                     [this] { calls << "selection"; });
        run->addItem(QStringLiteral("Execute file"), QIcon(), [this] { calls << "file"; });
        // The dialog takes its tabs from the menus in the menu bar in the order they were added:
        // File is tab 0 and Run is tab 1.
        addMenuBarMenu(window->menuBar(), "file", file);
        addMenuBarMenu(window->menuBar(), "run", run);
        window->setCentralWidget(new QWidget(window.get()));
        // The window is shown so that key presses sent to it later can reach the action shortcuts.
        window->show();

        // The dialog is parented to the window and is deleted explicitly in TearDown.
        dialog = new KeymappingDialog(menuBarMenus(window->menuBar()), window.get());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }

    void TearDown() override
    {
        // No test may leave a question recorded by DialogAnswers.
        EXPECT_TRUE(answers.asked().isEmpty());
        // Deleting the dialog here, before the member destructors run, means it is taken down
        // while the mapper, the window and the menus still exist.
        delete dialog;
    }

    // Clicks the cell of an action key's row in a column of a tab.
    void clickCell(int tab, const char *key, int column, bool twice = false)
    {
        // Switching to the tab first makes its tree visible, so its viewport can receive the
        // click.
        dialog->tabs()->setCurrentIndex(tab);
        QTreeView *tree = dialog->tree(tab);
        // indexOfKey finds a row by action key; an invalid index means the key is not in this tab,
        // and the failure message prints the key.
        const QModelIndex index = dialog->model(tab)->indexOfKey(QString::fromUtf8(key), column);
        ASSERT_TRUE(index.isValid()) << key;
        // Scrolling brings the cell into the viewport so that its center is a point that can be
        // clicked.
        tree->scrollTo(index);
        const QPoint at = tree->visualRect(index).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        // A real double click also delivers a single click first, so the single click comes before
        // mouseDClick; a double click on the name column edits the primary shortcut.
        if (twice)
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }

    // The edit dialog that the main dialog opened for the last clicked cell.
    KeyMapEditDialog *editor() const { return dialog->editDialog(); }
    // Widgets are looked up by object name, so these helpers depend on the names the edit dialog
    // gives its label and buttons.
    QString label() const { return editor()->findChild<QLabel *>("label")->text(); }
    void press(const char *button)
    {
        QTest::mouseClick(editor()->findChild<QPushButton *>(button), Qt::LeftButton);
    }

    // Sends the key to the main window, so the action shortcuts respond rather than the dialog.
    void pressOnWindow(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        // The offscreen platform leaves the focus on a closed dialog's window.
        QApplication::setActiveWindow(window.get());
        // Shortcuts that belong to a window fire only while that window is active, so the test
        // waits until it is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), key, mods);
    }

    // Declared first, so the configuration exists for everything else and is restored last.
    ruva_test::TempConfig cfg;
    ruva_test::DialogAnswers answers;
    // Held by pointer so that SetUp can create them after the configuration override.
    std::unique_ptr<KeyMapper> mapper;
    std::unique_ptr<QMainWindow> window;
    KeymappingDialog *dialog = nullptr;
    // Callback log from the menu items, checked after real key presses.
    QStringList calls;
};

TEST_F(KeyMapDialogTest, TreesShowMenusWithTheirShortcuts)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Shortcut mappings"));
    EXPECT_EQ(dialog->size(), QSize(600, 400));
    // One tab for each menu in the menu bar.
    ASSERT_EQ(dialog->tabs()->count(), 2);
    EXPECT_EQ(dialog->tabs()->tabText(1), QStringLiteral("Run"));

    KeyMapModel *m = dialog->model(0);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Menu action"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Shortcut 2"));
    // Builds "name|primary|secondary" for each top-level row: an empty secondary shows " ", a
    // separator shows dashes with empty cells, and a submenu row has empty shortcut cells.
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->index(r, 0).data().toString() + "|" + m->index(r, 1).data().toString() + "|" +
                    m->index(r, 2).data().toString();
    EXPECT_EQ(rows, QStringList({"New|Ctrl+N| ", "Save as...|Ctrl+Shift+S| ", "----------||",
                                 "Indentation||", "----------||"}));
    // The submenu row has the submenu's items as children; the hidden one has none.
    const QModelIndex indentation = m->index(3, 0);
    // Row 3 is Indentation; its two group items are child rows, and the parent of a child index
    // leads back to that row.
    EXPECT_TRUE(m->hasChildren(indentation));
    ASSERT_EQ(m->rowCount(indentation), 2);
    EXPECT_EQ(m->parent(m->index(1, 0, indentation)), indentation);
    EXPECT_EQ(m->index(1, 0, indentation).data().toString(), QStringLiteral("Use spaces"));
    // Row 4 is the hidden menu: no children, and the action it maps to is the shared dummy action.
    EXPECT_FALSE(m->hasChildren(m->index(4, 0)));
    EXPECT_EQ(m->actionAt(m->index(4, 0)), Menu::dummyActionForHiddenEntryInKeyMapDialog());
    EXPECT_FALSE(m->parent(m->index(0, 0)).isValid());

    // The primary and secondary columns have different background colors, and the submenu row has
    // no background at all.
    EXPECT_EQ(m->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(200, 220, 240));
    EXPECT_EQ(m->index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(210, 230, 250));
    EXPECT_FALSE(m->index(3, 1).data(Qt::BackgroundRole).isValid());

    // Only items with text can be edited: not submenus, separators or the hidden entry.
    clickCell(0, "file__new", 1);
    ASSERT_TRUE(editor());
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_EQ(editor()->fullName(), QStringLiteral("file__new"));
    EXPECT_TRUE(editor()->isPrimary());
    press("cancelButton");
    EXPECT_FALSE(editor()->isVisible());
    // editShortcut refuses the submenu row (3), the separator (2) and the hidden entry (4).
    EXPECT_FALSE(dialog->editShortcut(m->index(3, 1), true));
    EXPECT_FALSE(dialog->editShortcut(m->index(2, 1), true));
    EXPECT_FALSE(dialog->editShortcut(m->index(4, 1), true));
}

TEST_F(KeyMapDialogTest, TakingAShortcutWarnsAndRemovesItFromTheOtherAction)
{
    // A click on column 1 opens the editor on the primary shortcut, preloaded with the current
    // value Ctrl+N.
    clickCell(0, "file__new", 1);
    ASSERT_TRUE(editor() && editor()->isVisible());
    EXPECT_EQ(editor()->windowTitle(), QStringLiteral("Edit shortcut mapping"));
    EXPECT_TRUE(label().startsWith(QStringLiteral("Set the primary shortcut for:\nfile -> new")));
    EXPECT_EQ(editor()->lineEdit()->text(), QStringLiteral("Ctrl+N"));

    // A key press replaces the whole text with the typed shortcut, and the label gains a warning
    // naming the action that holds it, here Execute file from SetUp.
    QTest::keyClick(editor()->lineEdit(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(editor()->lineEdit()->text(), QStringLiteral("Ctrl+E"));
    EXPECT_TRUE(label().endsWith(
        QStringLiteral("\n\nWarning: shortcut already in use for:\nrun -> execute file")));

    // Apply writes both entries: New gets "Ctrl+E," and Execute file loses its primary, leaving
    // ","; both trees update, and the emptied cell shows " ".
    press("applyButton");
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_EQ(stored("file__new"), QStringLiteral("Ctrl+E,"));
    EXPECT_EQ(stored("run__execute_file"), QStringLiteral(","));
    EXPECT_EQ(dialog->model(0)->indexOfKey("file__new", 1).data().toString(),
              QStringLiteral("Ctrl+E"));
    EXPECT_EQ(dialog->model(1)->indexOfKey("run__execute_file", 1).data().toString(),
              QStringLiteral(" "));

    // After the dialog closes, Ctrl+E runs only New, so the new mapping reached the live actions.
    dialog->close();
    pressOnWindow(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(calls, QStringList({"new"}));
}

TEST_F(KeyMapDialogTest, TheQuestionAndTheWarningAreShownWhole)
{
    clickCell(0, "file__new", 1);
    ASSERT_TRUE(editor() && editor()->isVisible());
    QTest::keyClick(editor()->lineEdit(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(label().contains(QStringLiteral("Warning")));
    // The layout follows the longer text through posted events.
    const auto *text = editor()->findChild<QLabel *>("label");
    // waitFor polls until the label is at least its size hint; on failure the actual and hinted
    // sizes are printed.
    EXPECT_TRUE(ruva_test::waitFor([&] {
        return text->height() >= text->sizeHint().height() &&
               text->width() >= text->sizeHint().width();
    })) << text->size().width() << "x" << text->size().height() << " for "
        << text->sizeHint().width() << "x" << text->sizeHint().height();
}

TEST_F(KeyMapDialogTest, ClearingTheSecondaryKeepsThePrimary)
{
    // Default: 'Alt+Return,F9'; double click on the name edits the primary, a click on
    // column 2 the secondary.
    clickCell(1, "run__execute_selection", 0, true);
    ASSERT_TRUE(editor() && editor()->isVisible());
    EXPECT_TRUE(editor()->isPrimary());
    press("cancelButton");

    // A single click on column 2 opens the secondary shortcut, whose value is F9.
    clickCell(1, "run__execute_selection", 2);
    ASSERT_TRUE(editor()->isVisible());
    EXPECT_FALSE(editor()->isPrimary());
    EXPECT_TRUE(label().startsWith(
        QStringLiteral("Set the secondary shortcut for:\nrun -> execute selection")));
    EXPECT_EQ(editor()->lineEdit()->text(), QStringLiteral("F9"));
    // After Clear, KeyMapLineEdit's own text() is empty, while the base QLineEdit::text() holds
    // the prompt that is displayed.
    press("clearButton");
    EXPECT_EQ(editor()->lineEdit()->text(), QString());
    EXPECT_EQ(editor()->lineEdit()->QLineEdit::text(),
              QStringLiteral("<enter key combination here>"));
    press("applyButton");
    // Only the secondary part is emptied; the primary part is kept.
    EXPECT_EQ(stored("run__execute_selection"), QStringLiteral("Alt+Return,"));
    // Applying an empty shortcut takes nothing from other actions.
    EXPECT_EQ(stored("file__reload_from_disk"), QStringLiteral(","));
    EXPECT_EQ(stored("run__execute_file"), QStringLiteral("Ctrl+E,"));

    dialog->close();
    // F9 no longer runs the command, and Alt+Return still does, so the log holds one "selection".
    pressOnWindow(Qt::Key_F9);
    pressOnWindow(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(calls, QStringList({"selection"}));
}

TEST_F(KeyMapDialogTest, WarningFollowsTheTypedKeysAndCancelKeepsTheMapping)
{
    // Edits the primary shortcut of Save as, which is Ctrl+Shift+S.
    clickCell(0, "file__save_as", 1);
    KeyMapLineEdit *line = editor()->lineEdit();
    // The same keys written in another modifier order are still the same shortcut.
    config()->setPath("shortcuts2.run__execute_selection", kel::Value("Alt+Shift+F7,"));
    QTest::keyClick(line, Qt::Key_F7, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(line->text(), QStringLiteral("Shift+Alt+F7"));
    EXPECT_TRUE(label().endsWith(QStringLiteral("in use for:\nrun -> execute selection")));
    // Its own shortcut is no conflict.
    QTest::keyClick(line, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(label().contains(QStringLiteral("Warning")));
    QTest::keyClick(line, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(label().contains(QStringLiteral("Warning")));
    // Clear empties the shortcut, and an empty shortcut conflicts with nothing.
    press("clearButton");
    EXPECT_FALSE(label().contains(QStringLiteral("Warning")));
    // Escape is recorded, not taken as closing the editor.
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_EQ(line->text(), QStringLiteral("Esc"));
    EXPECT_TRUE(editor()->isVisible());
    // Cancel writes nothing, whatever keys were typed.
    press("cancelButton");
    EXPECT_EQ(stored("file__save_as"), QStringLiteral("Ctrl+Shift+S,"));
    EXPECT_EQ(stored("run__execute_file"), QStringLiteral("Ctrl+E,"));
}

#if defined(Q_OS_LINUX)
TEST_F(KeyMapDialogTest, ShiftButtonAddsShiftAfterCtrl)
{
    // Column 2 edits the secondary shortcut of New, which starts empty.
    clickCell(0, "file__new", 2);
    KeyMapLineEdit *line = editor()->lineEdit();
    QTest::keyClick(line, Qt::Key_2, Qt::ControlModifier);
    press("shiftButton");
    EXPECT_EQ(line->text(), QStringLiteral("Ctrl+Shift+2"));
    // Pressing the Shift button again adds no second Shift.
    press("shiftButton");
    EXPECT_EQ(line->text(), QStringLiteral("Ctrl+Shift+2"));
    // With Meta present, Shift still goes right after Ctrl, giving Meta+Ctrl+Shift+K.
    QTest::keyClick(line, Qt::Key_K, Qt::MetaModifier | Qt::ControlModifier);
    press("shiftButton");
    EXPECT_EQ(line->text(), QStringLiteral("Meta+Ctrl+Shift+K"));
    press("applyButton");
    // Only the secondary part is written; the primary stays Ctrl+N.
    EXPECT_EQ(stored("file__new"), QStringLiteral("Ctrl+N,Meta+Ctrl+Shift+K"));
}
#endif

// One key press and the exact text the line edit must show after it.
struct PressCase {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char *text;
};

TEST(KeyMapLineEditTest, KeysAreWrittenInTheirPortableNames)
{
    ruva_test::app();
    KeyMapLineEdit line;
    // Modifiers are written in the order Meta, Ctrl, Shift, Alt, and keys use portable names such
    // as PgDown, Del and Ins; once a key is recorded, text() and QLineEdit::text() agree.
    const PressCase cases[] = {
        {Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+PgDown"},
        {Qt::Key_Return, Qt::AltModifier, "Alt+Return"},
        {Qt::Key_Enter, Qt::ControlModifier, "Ctrl+Enter"},
        {Qt::Key_A, Qt::MetaModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier,
         "Meta+Ctrl+Shift+Alt+A"},
        {Qt::Key_F12, {}, "F12"},
        {Qt::Key_Delete, {}, "Del"},
        {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Ins"},
        {Qt::Key_Space, Qt::ControlModifier, "Ctrl+Space"},
        {Qt::Key_Tab, {}, "Tab"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Backtab"},
        {Qt::Key_Home, {}, "Home"},
        {Qt::Key_Left, Qt::AltModifier, "Alt+Left"},
        {Qt::Key_BracketRight, Qt::ControlModifier, "Ctrl+]"},
        {Qt::Key_Slash, Qt::ControlModifier, "Ctrl+/"},
        {Qt::Key_7, {}, "7"},
    };
    for (const auto &c : cases) {
        QTest::keyClick(&line, c.key, c.mods);
        EXPECT_EQ(line.text(), QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(line.QLineEdit::text(), QString::fromUtf8(c.text)) << c.text;
    }
    // A modifier alone names no key: the last shortcut stays.
    QTest::keyClick(&line, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(line.text(), QStringLiteral("7"));
}

} // namespace
