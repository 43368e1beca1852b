// The application menus in the real main window: file commands on real files, edit
// operations on the focused widget, shortcuts from the configuration, view options on
// every editor, and the editors' and tabs' context menus.

#include "core/app.h"
#include "core/editor/codeparser.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "core/editor/ruvaeditor.h"
#include "core/shell/baseshell.h"
#include "core/shell/shellstackwidget.h"
#include "core/window/editorcontextmenu.h"
#include "core/window/editortabcontextmenu.h"
#include "core/window/helpmenu.h"
#include "core/window/keymapper.h"
#include "core/window/mainwindow.h"
#include "core/window/menu.h"
#include "core/window/menuhelpers.h"
#include "core/window/settingsmenu.h"
#include "core/window/shellmenu.h"
#include "core/window/splashwidget.h"
#include "util/config.h"

#include "support/dialoganswers.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using namespace ruva;
using ruva_test::DialogAnswers;

namespace
{

// Returns an empty array when the file cannot be opened, so a comparison with expected bytes fails
// instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A fatal assertion in a void helper returns only from the helper; the calling test goes on
    // after a failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets a fresh temporary configuration, a fresh shown main window and its own temporary
// folder, which is removed with the fixture.
class AppMenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object must exist before the configuration and the window. The window is
        // made only after the temporary configuration is in place.
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        window = std::make_unique<MainWindow>();
        window->show();
        QApplication::setActiveWindow(window.get());
        // Waits up to 5000 ms for activation, because the tests rely on keyboard focus inside this
        // window.
        ASSERT_TRUE(ruva_test::waitFor([&] { return window->isActiveWindow(); }, 5000));
        ruva_test::settle(20);
    }
    void TearDown() override
    {
        // Nothing is asked on the way out: the documents are left as they are.
        DialogAnswers answers;
        answers.acceptDefaults();
        // The window is destroyed before the configuration it was built with, while the default
        // answers are still in effect.
        window.reset();
        _config.reset();
    }

    EditorTabs *tabs() const { return window->editorTabs(); }
    // Looks the command up in the key mapper by its key, which joins the menu path:
    // "view__zooming__zoom_in" is View, Zooming, Zoom in.
    QAction *action(const QString &key) const { return app().keyMapper->commands().action(key); }
    HelpMenu *help() const
    {
        // qobject_cast gives null if the menu under "help" is not a HelpMenu.
        return qobject_cast<HelpMenu *>(menuBarMenu(window->menuBar(), QStringLiteral("help")));
    }
    void trigger(const QString &key) const
    {
        QAction *a = action(key);
        // Streaming the key into the assertion names the missing command in the failure.
        ASSERT_NE(a, nullptr) << key.toStdString();
        a->trigger();
    }
    RuvaEditor *focusedEditor(RuvaEditor *editor)
    {
        editor->setFocus();
        // setFocus may take effect later, so this waits for it; EXPECT rather than ASSERT because
        // a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(ruva_test::waitFor([&] { return editor->hasFocus(); }, 5000));
        return editor;
    }
    RuvaEditor *open(const QString &path)
    {
        // A file that cannot be loaded gives a null editor, which the tests check with ASSERT_NE.
        FileItem *item = tabs()->loadFile(path);
        return item ? item->editor() : nullptr;
    }

    QTemporaryDir tmp;
    std::unique_ptr<MainWindow> window;

private:
    std::unique_ptr<ruva_test::TempConfig> _config;
};

TEST_F(AppMenusTest, MenuBarHoldsTheMenusInOrderAndSetsTheKeyMapper)
{
    ASSERT_NE(app().keyMapper.get(), nullptr);
    QStringList keys;
    for (Menu *menu : menuBarMenus(window->menuBar()))
        keys << menu->menuPath();
    // The menus must appear in exactly this order, compared by their menu paths.
    EXPECT_EQ(keys,
              QStringList({"file", "edit", "view", "settings", "shell", "run", "tools", "help"}));
    EXPECT_EQ(menuBarMenu(window->menuBar(), "view")->menuPath(), "view");
}

// The keys, texts, tool tips and configured shortcuts of a few items.
TEST_F(AppMenusTest, ActionKeysTextsAndShortcuts)
{
    struct Case {
        const char *key, *text, *tip, *shortcut;
    };
    // An empty tip means the tool tip is not checked (see below); an empty shortcut means the
    // action must have no shortcut, since its string form is then "".
    const Case cases[] = {
        {"file__new", "New", "Create a new (or temporary) file.", "Ctrl+N"},
        {"file__save_as", "Save as...", "Save the current file under another name.",
         "Ctrl+Shift+S"},
        {"file__indentation___2_spaces", "2 spaces", "", ""},
        {"file__line_endings__crlf", "CRLF", "", ""},
        {"edit__redo", "Redo", "Redo the last undone editing action.", "Ctrl+Y"},
        {"edit__justify_commentdocstring", "Justify comment/docstring",
         "Reshape the selected text so it is aligned to around 70 characters.", "Ctrl+J"},
        {"edit__find_selection_backward", "Find selection backward",
         "Find the previous occurrence of the selected text.", "Ctrl+Shift+F3"},
        {"view__zooming__zoom_in", "Zoom in", "", "Ctrl+="},
        {"view__location_of_long_line_indicator__none", "None", "", ""},
        {"settings__autocompletion__accept_autocompletion_with_tab__",
         "Accept autocompletion "
         "with: Tab, (, [",
         "", ""},
        {"settings__autocompletion__auto_close_brackets", "Auto close brackets",
         "Auto close ( { [ ] } ).", ""},
        {"help__check_for_updates", "Check for updates", "Are you using the latest version?", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        QAction *a = action(c.key);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), c.text);
        // Tests the first character, so an empty tip skips the check.
        if (*c.tip) {
            EXPECT_EQ(a->toolTip(), c.tip);
        }
        EXPECT_EQ(a->shortcut().toString(), c.shortcut);
    }
    // The first "Tab, (, [" variant is accept keys with "Tab" alone: its key has no trailing "__".
    EXPECT_NE(action("settings__autocompletion__accept_autocompletion_with_tab"), nullptr);
    // A longer variant's key also ends in "__", which keeps it apart from the one without the
    // trailing marker.
    EXPECT_NE(action("settings__autocompletion__accept_autocompletion_with_tab_enter__"), nullptr);
}

TEST_F(AppMenusTest, NewAndSaveWriteTheTypedBytes)
{
    // The new tab is counted against the editors already open, instead of assuming the window
    // starts empty.
    const int before = tabs()->editors().size();
    trigger("file__new");
    ASSERT_EQ(tabs()->editors().size(), before + 1);
    RuvaEditor *editor = tabs()->getCurrentEditor();
    QTest::keyClicks(focusedEditor(editor), "x = 1");

    const QString path = tmp.filePath("new.py");
    DialogAnswers answers;
    // The save dialog is answered with this path; pending() being 0 afterwards shows that the
    // dialog was asked and took the answer.
    answers.files({path});
    trigger("file__save");
    EXPECT_EQ(answers.pending(), 0);
    // Exactly the typed text is written: no line feed is added at the end.
    EXPECT_EQ(readFile(path), QByteArray("x = 1"));
    EXPECT_EQ(editor->filename(), path);
}

TEST_F(AppMenusTest, FileItemsFollowTheCurrentEditorAndLineEndingsReachTheFile)
{
    {
        DialogAnswers answers;
        answers.acceptDefaults();
        // The braces end the canned answers before the rest of the test, so later dialogs are not
        // answered by them.
        trigger("file__close_all");
    }
    ASSERT_EQ(tabs()->getCurrentEditor(), nullptr);
    // With no current editor the per-file commands are disabled, while New stays enabled.
    for (const char *key : {"file__save", "file__reload_from_disk", "file__close"})
        EXPECT_FALSE(action(key)->isEnabled()) << key;
    EXPECT_TRUE(action("file__new")->isEnabled());

    const QString path = tmp.filePath("crlf.py");
    writeFile(path, "a = 1\r\nb = 2\r\n");
    RuvaEditor *editor = open(path);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(action("file__save")->isEnabled());
    // The line-ending and parser items follow the editor just opened: CRLF was found in the file.
    EXPECT_TRUE(action("file__line_endings__crlf")->isChecked());
    ASSERT_FALSE(editor->parserName().isEmpty());
    EXPECT_TRUE(action("file__syntax_parser__" + editor->parserName())->isChecked());

    trigger("file__line_endings__cr");
    trigger("file__indentation___3_spaces");
    EXPECT_EQ(editor->indentWidth(), 3);
    trigger("file__syntax_parser__plain");
    EXPECT_EQ(editor->parserName(), "");
    trigger("file__save");
    // Switching to CR rewrites both line ends on save: "a = 1\r\nb = 2\r\n" is stored as "a = 1\rb
    // = 2\r".
    EXPECT_EQ(readFile(path), QByteArray("a = 1\rb = 2\r"));
}

TEST_F(AppMenusTest, EditActionsReachTheFocusedWidget)
{
    RuvaEditor *editor = tabs()->getCurrentEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(focusedEditor(editor), "value");

    // Commenting puts "# " in front of the line, and a single undo takes it away again.
    trigger("edit__comment");
    EXPECT_EQ(editor->toPlainText(), "# value");
    trigger("edit__undo");
    EXPECT_EQ(editor->toPlainText(), "value");

    trigger("edit__select_all");
    trigger("edit__copy");
    EXPECT_EQ(QApplication::clipboard()->text(), "value");
    editor->moveCursor(QTextCursor::End);
    trigger("edit__paste");
    // Select all and copy put "value" on the clipboard; pasting it at the end doubles the text.
    EXPECT_EQ(editor->toPlainText(), "valuevalue");

    // Another text widget with the focus gets the operation; the editor does not.
    auto *line = new QLineEdit(window.get());
    window->statusBar()->addWidget(line);
    line->show();
    line->setFocus();
    ASSERT_TRUE(ruva_test::waitFor([&] { return line->hasFocus(); }, 5000));
    QTest::keyClicks(line, "abc");
    trigger("edit__undo");
    // The undo went to the line edit, clearing the "abc" typed there.
    EXPECT_EQ(line->text(), "");
    EXPECT_EQ(editor->toPlainText(), "valuevalue");
    // An operation that the line edit lacks does nothing to anyone.
    trigger("edit__comment");
    EXPECT_EQ(editor->toPlainText(), "valuevalue");
}

// A shell in a dock of the window, as the shell stack puts it there.
TEST_F(AppMenusTest, ShellsTakeEditsWhenFocusedAndTheOptionsMarkedForThem)
{
    auto *dock = new QDockWidget(window.get());
    auto *shell = new BaseShell(dock);
    dock->setWidget(shell);
    window->addDockWidget(Qt::BottomDockWidgetArea, dock);
    // Gives the shell a prompt, so the typed text lands after ">>> ".
    shell->write(">>> ", 2);
    RuvaEditor *editor = tabs()->getCurrentEditor();
    QTest::keyClicks(focusedEditor(editor), "kept");

    shell->setFocus();
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->hasFocus(); }, 5000));
    QTest::keyClicks(shell, "typed");
    ASSERT_TRUE(shell->toPlainText().endsWith(">>> typed"));
    // The shell keeps no undo history; select all and copy show where the edits go.
    trigger("edit__undo");
    // The editor's "kept" stays, so the undo did not go to the editor.
    EXPECT_EQ(editor->toPlainText(), "kept");
    trigger("edit__select_all");
    trigger("edit__copy");
    EXPECT_TRUE(QApplication::clipboard()->text().contains("typed"));
    // The selection was made in the shell: the clipboard holds its text and the editor has no
    // selection.
    EXPECT_FALSE(editor->textCursor().hasSelection());

    const bool whitespace = shell->showWhitespace();
    const bool endings = shell->showLineEndings();
    trigger("view__show_whitespace");
    trigger("view__show_line_endings");
    EXPECT_EQ(shell->showWhitespace(), !whitespace);
    EXPECT_EQ(editor->showWhitespace(), !whitespace);
    EXPECT_EQ(shell->showLineEndings(), endings); // editors only
    // The editor's line-end display follows the toggled configuration value.
    EXPECT_EQ(editor->showLineEndings(), config()->getPath("view.showLineEndings").truthy());

    trigger("view__zooming__zoom_in");
    trigger("view__zooming__zoom_in");
    // Two zoom-in steps give zoom 2 on the shell as well as on the editors.
    EXPECT_EQ(shell->zoom(), 2);
    trigger("view__zooming__zoom_reset");
    EXPECT_EQ(shell->zoom(), 0);
}

// In the window the clipboard keys are the Edit menu's shortcuts; they, the menu's items
// and the editor's context menu all reach the smart operations, and the shell's own rules.
TEST_F(AppMenusTest, ClipboardKeysAndItemsUseTheSmartOperations)
{
    RuvaEditor *editor = focusedEditor(tabs()->getCurrentEditor());
    editor->setPlainText("if x:\n    a = 1\n    b = 2\n    \n");
    // Converts a 0-based line and column into a document position.
    auto pos = [&](int line, int column) {
        return editor->document()->findBlockByNumber(line).position() + column;
    };
    auto selectFromIndentation = [&] {
        QTextCursor c = editor->textCursor();
        c.setPosition(pos(1, 2));
        c.setPosition(pos(2, 9), QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
        // Clearing first means that each route has to put the text there itself; a copy left over
        // from an earlier route cannot make the check pass.
        QApplication::clipboard()->clear();
    };
    const QString lines = "    a = 1\n    b = 2";

    selectFromIndentation();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    // The copy is widened to whole lines, so it begins at column 0 with the four spaces: "    a =
    // 1\n    b = 2".
    EXPECT_EQ(QApplication::clipboard()->text(), lines);
    selectFromIndentation();
    trigger("edit__copy");
    EXPECT_EQ(QApplication::clipboard()->text(), lines);
    selectFromIndentation();
    auto *menu = editor->findChild<EditorContextMenu *>();
    ASSERT_NE(menu, nullptr);
    // The third route, the editor's context menu, gives the same widened copy.
    menu->commands().action("editorcontextmenu__copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), lines);

    // Paste and select on the indentation of an empty line: the lines land at their own
    // indentation, selected from the end back to the start.
    QApplication::clipboard()->setText(lines);
    QTextCursor c = editor->textCursor();
    c.setPosition(pos(3, 4));
    editor->setTextCursor(c);
    trigger("edit__paste_and_select");
    // The pasted line keeps its own four spaces instead of adding them to the four already there,
    // which would give eight.
    EXPECT_EQ(editor->document()->findBlockByNumber(3).text(), "    a = 1");
    EXPECT_EQ(editor->textCursor().position(), pos(3, 0));
    EXPECT_EQ(editor->textCursor().anchor(), pos(4, 9));

    // Ctrl+V with the shell's cursor in its output pastes on the edit line.
    auto *dock = new QDockWidget(window.get());
    auto *shell = new BaseShell(dock);
    dock->setWidget(shell);
    window->addDockWidget(Qt::BottomDockWidgetArea, dock);
    shell->write("output\n");
    shell->write(">>> ", 2);
    shell->setFocus();
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->hasFocus(); }, 5000));
    QTextCursor start = shell->textCursor();
    // Position 1 is inside the "output" line, away from the edit line.
    start.setPosition(1);
    shell->setTextCursor(start);
    QApplication::clipboard()->setText("pasted");
    QTest::keyClick(shell, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shell->editLineText(), "pasted");
    // The pasted text went to the edit line, and the output above it is unchanged.
    EXPECT_EQ(shell->outputText(), "output\n");
}

TEST_F(AppMenusTest, ControlSOnTheEditorSavesThroughTheConfiguredShortcut)
{
    const QString path = tmp.filePath("keys.py");
    writeFile(path, "");
    RuvaEditor *editor = focusedEditor(open(path));
    QTest::keyClicks(editor, "print(1)");
    // Ctrl+S is the configured save shortcut, so it writes "print(1)" without a menu being opened.
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile(path), QByteArray("print(1)"));

    // A remapped shortcut takes effect at once.
    KeyMapper::storeShortcut("file__save", "Ctrl+Alt+W", "");
    app().keyMapper->notifyMappingChanged();
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    // After the remapping Ctrl+S no longer saves: the new line feed has not reached the file.
    EXPECT_EQ(readFile(path), QByteArray("print(1)"));
    QTest::keyClick(editor, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    // The remapped keys save it, giving "print(1)\n".
    EXPECT_EQ(readFile(path), QByteArray("print(1)\n"));
}

TEST_F(AppMenusTest, ViewOptionsReachEveryEditorAndTheConfiguration)
{
    // A second editor makes sure that each option is checked on more than one editor.
    trigger("file__new");
    const QList<RuvaEditor *> editors = tabs()->editors();
    ASSERT_GE(editors.size(), 2);
    const bool start = action("view__show_whitespace")->isChecked();
    EXPECT_EQ(start, config()->getPath("view.showWhitespace").truthy());

    trigger("view__show_whitespace");
    for (RuvaEditor *e : editors)
        EXPECT_EQ(e->showWhitespace(), !start);
    EXPECT_EQ(config()->getPath("view.showWhitespace").truthy(), !start);

    trigger("view__wrap_long_lines");
    const bool wrap = config()->getPath("view.wrap").truthy();
    for (RuvaEditor *e : editors)
        EXPECT_EQ(e->wrap(), wrap);

    trigger("view__location_of_long_line_indicator___100");
    EXPECT_EQ(config()->getPath("view.edgeColumn").intOr(0), 100);
    for (RuvaEditor *e : editors)
        EXPECT_EQ(e->longLineIndicatorPosition(), 100);

    for (int i = 0; i < 5; ++i)
        trigger("view__zooming__zoom_in");
    // intOr(-1) tells a missing entry apart from zoom 0; five steps from the temporary
    // configuration's zoom give 5.
    EXPECT_EQ(config()->getPath("view.zoom").intOr(-1), 5);
    for (RuvaEditor *e : editors)
        EXPECT_EQ(e->zoom(), 5);
    trigger("view__zooming__zoom_reset");
    EXPECT_EQ(config()->getPath("view.zoom").intOr(-1), 0);
    for (RuvaEditor *e : editors)
        EXPECT_EQ(e->zoom(), 0);

    trigger("view__show_status_bar");
    // The status bar's visibility matches the stored option after the toggle.
    EXPECT_EQ(window->statusBar()->isVisible(), config()->getPath("view.showStatusbar").truthy());
}

TEST_F(AppMenusTest, EditorContextMenuActsOnItsOwnEditor)
{
    const QString a = tmp.filePath("a.py"), b = tmp.filePath("b.py");
    writeFile(a, "alpha\n");
    writeFile(b, "beta\n");
    RuvaEditor *first = open(a);
    RuvaEditor *second = open(b);
    ASSERT_EQ(tabs()->getCurrentEditor(), second);
    // The second editor is current and focused, yet the first editor's menu must still act on the
    // first.
    focusedEditor(second);

    auto *menu = first->findChild<EditorContextMenu *>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->editor(), first);
    QAction *comment = menu->commands().action("editorcontextmenu__comment");
    ASSERT_NE(comment, nullptr);
    comment->trigger();
    EXPECT_EQ(first->toPlainText(), "# alpha\n");
    EXPECT_EQ(second->toPlainText(), "beta\n");

    // Each editor has a menu of its own, new ones included.
    trigger("file__new");
    RuvaEditor *fresh = tabs()->getCurrentEditor();
    ASSERT_NE(fresh->findChild<EditorContextMenu *>(), nullptr);
    // A newly made editor gets its own menu, not the first editor's.
    EXPECT_NE(fresh->findChild<EditorContextMenu *>(), menu);
}

TEST_F(AppMenusTest, TabContextMenuActsOnTheClickedTab)
{
    {
        DialogAnswers answers;
        answers.acceptDefaults();
        trigger("file__close_all");
    }
    QList<RuvaEditor *> editors;
    for (const char *name : {"1.py", "2.py", "3.py", "4.py"}) {
        writeFile(tmp.filePath(name), name);
        editors << open(tmp.filePath(name));
    }
    auto *menu = tabs()->findChild<EditorTabContextMenu *>();
    ASSERT_NE(menu, nullptr);
    // The fourth tab is pinned, so "close others" below has to leave it open.
    tabs()->itemOf(editors[3])->setPinned(true);

    // Main file: set on the clicked (not current) tab, then cleared.
    menu->setIndex(2);
    trigger("editortabmenu__setunset_as_main_file");
    EXPECT_EQ(tabs()->getMainEditor(), editors[2]);
    // Triggering it again on the same tab clears the main file.
    trigger("editortabmenu__setunset_as_main_file");
    EXPECT_EQ(tabs()->getMainEditor(), nullptr);

    menu->setIndex(1);
    trigger("editortabmenu__copy_path");
    // Index 1 is the second tab, so its path is 2.py.
    EXPECT_EQ(QApplication::clipboard()->text(), tmp.filePath("2.py"));

    trigger("editortabmenu__close_others");
    // Closing the others from tab 1 keeps that tab and the pinned fourth one.
    EXPECT_EQ(tabs()->editors(), QList<RuvaEditor *>({editors[1], editors[3]}));
}

TEST_F(AppMenusTest, RenameMovesTheFile)
{
    // A new name that is a link to the file names the file just written: it must stay.
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "onto a link to the same file" : "a real move");
        const QString old = tmp.filePath("old.py"), renamed = tmp.filePath("new.py");
        // Removes what the previous round left under the new name, so the link can be made.
        QFile::remove(renamed);
        writeFile(old, "x = 1\n");
        if (link) {
            ASSERT_TRUE(QFile::link(old, renamed));
        }
        RuvaEditor *editor = open(old);
        // Inserted at the cursor, which is at the start, so the unsaved text comes first in the
        // file: "y = 2\nx = 1\n".
        editor->insertPlainText("y = 2\n");
        auto *menu = tabs()->findChild<EditorTabContextMenu *>();
        // The menu acts on the tab index of this editor's item.
        menu->setIndex(tabs()->tabs()->indexOf(tabs()->itemOf(editor)));
        DialogAnswers answers;
        answers.files({renamed});
        trigger("editortabmenu__rename");
        EXPECT_EQ(QFile::exists(old), link);
        EXPECT_EQ(readFile(renamed), QByteArray("y = 2\nx = 1\n"));
        EXPECT_EQ(editor->filename(), renamed);
        // Closes the tab so that the next round opens old.py again.
        tabs()->closeFile(editor);
    }
}

// "Save all" and the tab menu save tabs that are not shown: the title stays the shown file's.
TEST_F(AppMenusTest, SavingATabInTheBackgroundKeepsTheTitle)
{
    const QString a = tmp.filePath("back.py"), b = tmp.filePath("front.py");
    writeFile(a, "a = 1\n");
    writeFile(b, "b = 1\n");
    {
        DialogAnswers answers;
        answers.acceptDefaults();
        trigger("file__close_all");
    }
    // The shown tab first, so that saving all ends with the one in the background.
    RuvaEditor *front = open(b);
    RuvaEditor *back = open(a);
    tabs()->tabs()->setCurrentItem(tabs()->itemOf(front));
    ASSERT_TRUE(window->windowTitle().contains("front.py"));
    auto *menu = tabs()->findChild<EditorTabContextMenu *>();
    for (const char *command : {"file__save_all", "editortabmenu__save"}) {
        SCOPED_TRACE(command);
        // Each command gets an unsaved change to save; a clean document afterwards shows that the
        // command saved the background tab.
        back->insertPlainText("#\n");
        menu->setIndex(tabs()->tabs()->indexOf(tabs()->itemOf(back)));
        trigger(command);
        EXPECT_FALSE(back->document()->isModified());
        EXPECT_TRUE(window->windowTitle().contains("front.py"));
        EXPECT_FALSE(window->windowTitle().contains("back.py"));
    }
}

// Choosing another option of a one-of-many list unchecks the configured one, which the
// menu showed checked when it was built.
TEST_F(AppMenusTest, OptionListsKeepOneCheckedItem)
{
    DialogAnswers answers;
    // Answers any message box that one of these choices brings up with its default button.
    answers.acceptDefaults();
    const std::pair<const char *, const char *> cases[] = {
        {"view__location_of_long_line_indicator___80",
         "view__location_of_long_line_indicator___100"},
        {"settings__autocompletion__automatic_popup",
         "settings__autocompletion__only_show_popup_when_pressing_tab"},
        {"settings__autocompletion__accept_autocompletion_with_tab",
         "settings__autocompletion__accept_autocompletion_with_tab_enter"},
        {"settings__select_language__english_us", "settings__select_language__german"},
    };
    for (const auto &[configured, chosen] : cases) {
        SCOPED_TRACE(chosen);
        ASSERT_NE(action(configured), nullptr);
        // The configured option starts checked, as the menu was built from the temporary
        // configuration.
        EXPECT_TRUE(action(configured)->isChecked());
        trigger(chosen);
        EXPECT_TRUE(action(chosen)->isChecked());
        EXPECT_FALSE(action(configured)->isChecked());
    }
}

TEST_F(AppMenusTest, LanguageChangeIsStoredAndAnnounced)
{
    DialogAnswers answers;
    // Answers the restart notice; asked() records every question, so exactly one must have been
    // shown.
    answers.button(QMessageBox::Ok);
    trigger("settings__select_language__german");
    EXPECT_EQ(config()->getPath("settings.language").stringOr(""), "German");
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].title, "Language changed");
    EXPECT_EQ(answers.asked()[0].text, "The language has been changed. Ruva needs to restart for "
                                       "the change to take effect.");
}

// A release list served on 127.0.0.1: answers each request with `status` and `body`, at
// once or when released (so a test can look at the window while the check waits).
class ReleaseServer
{
public:
    ReleaseServer(QByteArray body, int status = 200, bool hold = false)
        : _body(std::move(body)), _status(status), _hold(hold)
    {
        // Port 0 lets the system pick a free port; url() reads it back.
        EXPECT_TRUE(_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                // Each connection collects its request in a buffer that the read handler shares
                // across calls, since data can arrive in several pieces.
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    // The blank line that ends the headers marks a whole request (a GET without a
                    // body); only then is it counted and answered or held.
                    if (!request->contains("\r\n\r\n"))
                        return;
                    ++requests;
                    if (_hold)
                        _waiting << socket;
                    else
                        respond(socket);
                });
            }
        });
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/releases").arg(_server.serverPort());
    }
    // Answers the held sockets and every later request at once. std::exchange empties the list
    // before answering; a socket deleted in the meantime leaves a null QPointer and is skipped.
    void release()
    {
        _hold = false;
        for (QTcpSocket *socket : std::exchange(_waiting, {}))
            if (socket)
                respond(socket);
    }

    // The number of complete requests received, read by the tests.
    int requests = 0;

private:
    void respond(QTcpSocket *socket)
    {
        // Any status other than 200 gets the phrase "Not Found", so 404 gives "HTTP/1.1 404 Not
        // Found". The body length and "Connection: close" are followed by a disconnect after the
        // write.
        socket->write("HTTP/1.1 " + QByteArray::number(_status) +
                      (_status == 200 ? " OK" : " Not Found") +
                      "\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(_body.size()) + "\r\nConnection: close\r\n\r\n" + _body);
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QByteArray _body;
    int _status;
    bool _hold;
    QList<QPointer<QTcpSocket>> _waiting;
};

using UpdateCheckTest = AppMenusTest;

TEST_F(UpdateCheckTest, FetchesInTheBackgroundAndShowsTheLatestRelease)
{
    // hold is true, so the list is not sent until release(); the tags include one that is not a
    // version.
    ReleaseServer server(R"([{"tag_name": "v4.19.1"}, {"tag_name": "v4.20.0"},
                             {"tag_name": "nightly"}])",
                         200, true);
    help()->setReleasesUrl(server.url());
    QStringList opened;
    // Records the page to open instead of starting a browser.
    help()->setUrlOpener([&](const QString &url) { opened << url; });
    DialogAnswers answers;
    answers.button(QMessageBox::Yes);
    trigger("help__check_for_updates");
    // The trigger returned while the list is still on its way; a second one adds no request.
    ASSERT_TRUE(ruva_test::waitFor([&] { return server.requests == 1; }, 10000));
    EXPECT_TRUE(HelpMenu::checkRunning());
    EXPECT_TRUE(answers.asked().isEmpty());
    // The replies are made at once, as children of the program's network access.
    auto replies = [] {
        int n = 0;
        for (QNetworkAccessManager *network :
             QCoreApplication::instance()->findChildren<QNetworkAccessManager *>())
            n += network->findChildren<QNetworkReply *>().size();
        return n;
    };
    // One request in flight; the second trigger below must not start another while it runs.
    ASSERT_EQ(replies(), 1);
    trigger("help__check_for_updates");
    EXPECT_EQ(replies(), 1);

    server.release();
    ASSERT_TRUE(ruva_test::waitFor([&] { return !answers.asked().isEmpty(); }, 10000));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].title, "Check for the latest version.");
    // 4.20.0 is the greatest version, shown without its "v", and the "nightly" tag is ignored.
    EXPECT_EQ(answers.asked()[0].text,
              "Your version of Ruva is: " + App::version() +
                  "\nLatest available version is: 4.20.0\n\nDo you want to open the download "
                  "page?\n");
    EXPECT_EQ(answers.asked()[0].defaultButton, QMessageBox::Cancel);
    // The Yes answer opened the download page once, and the check counts as finished.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(HelpMenu::checkRunning());
}

// No connection (as on a machine without internet) and an error page: the user is told.
TEST_F(UpdateCheckTest, AListThatCannotBeFetchedIsReported)
{
    quint16 closedPort = 0;
    {
        // The probe server is destroyed at the end of the block, which frees the port, so a
        // connection to it finds nothing listening.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    ReleaseServer missing("{}", 404);
    const QString urls[] = {QStringLiteral("http://127.0.0.1:%1/releases").arg(closedPort),
                            missing.url()};
    for (const QString &url : urls) {
        SCOPED_TRACE(url.toStdString());
        help()->setReleasesUrl(url);
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        trigger("help__check_for_updates");
        // Up to 20000 ms is allowed for the failed connection to be reported.
        ASSERT_TRUE(ruva_test::waitFor([&] { return !answers.asked().isEmpty(); }, 20000));
        ASSERT_EQ(answers.asked().size(), 1);
        const ruva::Question &q = answers.asked()[0];
        EXPECT_EQ(q.title, "Check for the latest version.");
        EXPECT_EQ(q.icon, QMessageBox::Warning);
        const QString lead = "Your version of Ruva is: " + App::version() +
                             "\nThe list of releases could not be fetched:\n\n";
        EXPECT_TRUE(q.text.startsWith(lead)) << q.text.toStdString();
        // A longer text than the lead shows that a reason follows it.
        EXPECT_GT(q.text.size(), lead.size()) << "the reason is named";
    }
}

// The splash links the very home page that Help > "Ruva website" opens.
TEST_F(AppMenusTest, SplashAndHelpMenuShareTheHomePage)
{
    QStringList opened;
    help()->setUrlOpener([&](const QString &url) { opened << url; });
    trigger("help__ruva_website");
    ASSERT_EQ(opened.size(), 1);
    // The splash text must contain an anchor whose href is exactly the page that was opened.
    EXPECT_TRUE(SplashWidget::text().contains("<a href=\"" + opened[0] + "\">"))
        << SplashWidget::text().toStdString();
}

// The window registers the commands that open dialogs; each menu shows that very action.
TEST_F(AppMenusTest, DialogCommandsAreTheWindowsOwnAndShownByTheirMenus)
{
    struct Case {
        const char *key, *menu, *text;
    };
    const Case cases[] = {
        {"file__export_to_pdf", "file", "Export to PDF"},
        {"file__restart_ruva", "file", "Restart Ruva"},
        {"view__views", "view", "Views"},
        {"settings__edit_syntax_styles", "settings", "Edit syntax styles..."},
        {"settings__advanced_settings", "settings", "Advanced settings..."},
        {"shell__edit_shell_configurations", "shell", "Edit shell configurations..."},
        {"run__help_on_running_code", "run", "Help on running code"},
        {"help__ruva_wizard", "help", "Ruva wizard"},
        {"help__about_ruva", "help", "About Ruva"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        QAction *a = action(c.key);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), c.text);
        // contains() compares pointers, so the menu must hold the very action found under the key,
        // not a copy of it.
        EXPECT_TRUE(menuBarMenu(window->menuBar(), c.menu)->actions().contains(a));
    }
}

// One action per shell command: the Shell menu and the shell toolbar show the same action, so
// a shortcut mapped in the key-map dialog reaches both.
TEST_F(AppMenusTest, ShellMenuAndShellToolbarShareTheirActions)
{
    ShellStackWidget *stack = app().shells.get();
    ASSERT_NE(stack, nullptr);
    const QList<QAction *> toolbar = stack->toolbar()->actions();
    Menu *shellMenu = menuBarMenu(window->menuBar(), "shell");
    QStringList keys;
    for (const ShellActionSpec &spec : shellActionSpecs() + debugActionSpecs())
        keys << shellCommandKey(spec);
    // The shell and debug specs give 11 commands in all.
    ASSERT_EQ(keys.size(), 11);
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        QAction *a = action(key);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(toolbar.contains(a));
        EXPECT_TRUE(shellMenu->actions().contains(a));
        // Each action appears on the toolbar exactly once.
        EXPECT_EQ(toolbar.count(a), 1);
    }
    // The stack's action lists, in order, must be the same action objects as the ones registered
    // under the keys.
    EXPECT_EQ(stack->shellActions() + stack->debugActions(),
              [&] {
                  QList<QAction *> all;
                  for (const QString &key : keys)
                      all << action(key);
                  return all;
              }());

    // Remapped as the key-map dialog does: stored, then every action reads its keys again.
    KeyMapper::storeShortcut("shell__interrupt", "Ctrl+Alt+I", "F6");
    app().keyMapper->notifyMappingChanged();
    QAction *interrupt = action("shell__interrupt");
    const QList<QKeySequence> expected{QKeySequence("Ctrl+Alt+I"), QKeySequence("F6")};
    EXPECT_EQ(interrupt->shortcuts(), expected);
    // The toolbar and menu entries are matched by their "menuPath" property and carry both key
    // sequences.
    for (QAction *a : toolbar)
        if (a->property("menuPath").toString() == "shell__interrupt")
            EXPECT_EQ(a->shortcuts(), expected);
    for (QAction *a : shellMenu->actions())
        if (a->property("menuPath").toString() == "shell__interrupt")
            EXPECT_EQ(a->shortcuts(), expected);
}

TEST_F(AppMenusTest, PreviousAndNextCellsAndObjects)
{
    CodeParser parser;
    app().parser.set(&parser);
    parser.start();
    RuvaEditor *editor = tabs()->getCurrentEditor();
    // In 1-based lines: cells start at 1 and 5, the function at 3, plain lines are 2, 4 and 6.
    editor->setPlainText("## one\na = 1\ndef f():\n    pass\n## two\nb = 2\n");
    parser.parseThis(editor, editor->id());
    const bool parsed =
        ruva_test::waitFor([&] { return parser.getResult(editor->id()) != nullptr; });
    auto line = [&] { return editor->textCursor().blockNumber() + 1; };
    auto goTo = [&](int n) {
        QTextCursor c(editor->document()->findBlockByNumber(n - 1));
        editor->setTextCursor(c);
    };
    if (parsed) {
        goTo(6);
        trigger("view__previous_cell");
        EXPECT_EQ(line(), 5);
        trigger("view__previous_cell");
        EXPECT_EQ(line(), 1);
        trigger("view__previous_cell");
        EXPECT_EQ(line(), 1);
        trigger("view__next_object");
        EXPECT_EQ(line(), 3);
        trigger("view__next_cell");
        EXPECT_EQ(line(), 5);
        trigger("view__next_cell");
        EXPECT_EQ(line(), 5);
        goTo(4);
        trigger("view__previous_object");
        EXPECT_EQ(line(), 3);
    }
    parser.stop();
    app().parser.clear(&parser);
    // Asserted last, so the parser is stopped and unregistered even when parsing timed out.
    ASSERT_TRUE(parsed);
}

TEST(LatestVersion, GreatestDottedNumbers)
{
    struct Case {
        const char *json, *latest;
    };
    // Versions compare as numbers part by part: 4.10 beats 4.9, and 1.2.3 beats 1.2. With
    // "v2.0rc1" and "1.0", with text that is not JSON, and with an empty list the answer is "?".
    const Case cases[] = {
        {R"([{"tag_name": "v4.19.1"}, {"tag_name": "v4.20.0"}])", "4.20.0"},
        {R"([{"tag_name": "v4.9"}, {"tag_name": "v4.10"}])", "4.10"},
        {R"([{"tag_name": "v1.2.3"}, {"tag_name": "v1.2"}])", "1.2.3"},
        {R"([{"tag_name": "v2.0rc1"}, {"tag_name": "1.0"}])", "?"},
        {"not json", "?"},
        {"[]", "?"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(latestVersionFromReleases(c.json), c.latest) << c.json;
}

} // namespace
