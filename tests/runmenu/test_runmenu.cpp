// The run commands, the Shell menu and the shells' context menus in a real main window:
// real editors, a real shell with its kernel (python3 running ruvakernel) behind a real
// broker on 127.0.0.1, widgets offscreen, questions answered by DialogAnswers.

#include "codeeditor/highlighter.h"
#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "core/editor/introspection.h"
#include "core/editor/ruvaeditor.h"
#include "core/kernel/kernelinfo.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellcontrol.h"
#include "core/shell/shellstackwidget.h"
#include "core/window/editmenu.h"
#include "core/window/keymapper.h"
#include "core/window/mainwindow.h"
#include "core/window/menu.h"
#include "core/window/runmenu.h"
#include "core/window/shellbuttonmenu.h"
#include "core/window/shellcontextmenu.h"
#include "core/window/shellmenu.h"
#include "core/window/shelltabcontextmenu.h"
#include "util/config.h"

#include "support/dialoganswers.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>

using namespace ruva;

namespace
{

// Builds the shell configuration entry for /usr/bin/python3 under the given name. The environ
// value holds one variable per line, and the shared dictionary can be stored in the config list or
// passed to addShell.
kel::DictPtr pythonConfig(const char *name)
{
    auto info = std::make_shared<KernelInfo>();
    info->set("name", name);
    info->set("exe", "/usr/bin/python3");
    info->set("gui", "None");
    info->set("environ", "PYTHONDONTWRITEBYTECODE=1\n");
    return info;
}

class RunMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Written before the window exists: the shell awaited below and the Create shell 1: (py)
        // item of the shell button menu both come from this single entry.
        config()->set("shellConfigs2", kel::Value(kel::List{pythonConfig("py")}));
        window = std::make_unique<MainWindow>();
        window->show();
        // Two waits in turn: up to 10 s for a current shell, then up to 30 s for its kernel to
        // report Ready, printing the shell's text if it never does.
        ASSERT_TRUE(ruva_test::waitFor(
            [&] { return app().shells && app().shells->getCurrentShell(); }, 10000));
        shell = app().shells->getCurrentShell();
        ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 30000))
            << shell->toPlainText().toStdString();
        // Each test gets a fresh unsaved document with the python3 parser, so its id, not a path,
        // names it in tracebacks.
        editor = app().editors->newFile()->editor();
        editor->setParser("python3");
    }
    void TearDown() override
    {
        // Every document is marked unmodified before the window is destroyed, so teardown meets no
        // unsaved changes. editor is checked on its own because tests set it to nullptr after
        // closing files.
        if (editor)
            editor->document()->setModified(false);
        for (RuvaEditor *e : app().editors->editors())
            e->document()->setModified(false);
        window.reset();
    }

    QAction *action(const char *key) const
    {
        // Commands are looked up by their menu path key, such as run__execute_cell; the tests
        // treat a null result as a missing command.
        return app().keyMapper->commands().action(QString::fromLatin1(key));
    }
    RunMenu *runMenu() const
    {
        // qobject_cast yields nullptr when the menu found is not a RunMenu.
        return qobject_cast<RunMenu *>(menuBarMenu(window->menuBar(), "run"));
    }
    void setText(const QString &text, int cursorLine)
    {
        editor->setPlainText(text);
        QTextCursor c = editor->textCursor();
        // cursorLine counts from 0; the cursor lands at the start of that line with no selection.
        c.setPosition(editor->document()->findBlockByNumber(cursorLine).position());
        editor->setTextCursor(c);
    }
    bool shellShows(const QString &text, int ms = 20000)
    {
        // Searches the whole shell text, earlier output included, so each test prints strings that
        // no earlier step has printed. The default wait is 20 s.
        return ruva_test::waitFor([&] { return shell->toPlainText().contains(text); }, ms);
    }
    int cursorLine() const { return editor->textCursor().blockNumber(); }
    // Code sent after everything else on the same channel: once its output shows, the
    // kernel has run all that the commands sent before it.
    bool ranAllSentCode()
    {
        // Each call takes a new number, so the first call waits for all-sent-1. The code prints
        // the mark from two literals, so the echoed command, which reads 'all-sent-' + '1', cannot
        // match it. Only the printed output followed by a newline does.
        const QString mark = QStringLiteral("all-sent-%1").arg(++_marks);
        shell->executeCode(QStringLiteral("print('all-sent-' + '%1')\n").arg(_marks), editor->id(),
                           0);
        return shellShows(mark + "\n");
    }

    // Members start in declaration order: the application first, then the temporary config, both
    // before SetUp builds the window; destruction runs the other way.
    QApplication *qapp = ruva_test::app();
    ruva_test::TempConfig tempConfig;
    std::unique_ptr<MainWindow> window;
    PythonShell *shell = nullptr;
    RuvaEditor *editor = nullptr;

private:
    // Counts ranAllSentCode calls, keeping each mark unique within a test.
    int _marks = 0;
};

} // namespace

TEST_F(RunMenuTest, MenuBarHasShellRunAndToolsBetweenSettingsAndHelp)
{
    const QList<Menu *> menus = menuBarMenus(window->menuBar());
    QStringList paths;
    for (Menu *m : menus)
        paths << m->menuPath();
    EXPECT_EQ(paths,
              QStringList({"file", "edit", "view", "settings", "shell", "run", "tools", "help"}));
    // shell__ with nothing after it is the key of the clear-breakpoints item, whose text carries a
    // count, as ShellMenuBeforeShowing checks.
    for (const char *key : {"run__run_file_as_script",
                            "run__run_main_file_as_script",
                            "run__execute_selection",
                            "run__execute_line_and_print_result",
                            "run__execute_cell",
                            "run__execute_file",
                            "run__execute_main_file",
                            "run__execute_selection_and_advance",
                            "run__execute_cell_and_advance",
                            "run__change_directory_when_executing_file",
                            "run__help_on_running_code",
                            "shell__clear_screen",
                            "shell__interrupt",
                            "shell__pause",
                            "shell__restart",
                            "shell__close",
                            "shell__",
                            "shell__stop_debugging",
                            "shell__create_shell_1_",
                            "tools__reload_tools"})
        EXPECT_TRUE(action(key)) << key;
    EXPECT_EQ(action("run__execute_cell")->shortcut(), QKeySequence("Ctrl+Return"));

    // The check item stores its state.
    action("run__change_directory_when_executing_file")->trigger();
    // The expectation relies on each test's fresh temporary config holding the setting off, so one
    // trigger turns it on.
    EXPECT_TRUE(config()->getPath("settings.changeDirOnFileExec", 0).truthy());
}

TEST_F(RunMenuTest, SelectionLineAndAdvance)
{
    ruva_test::DialogAnswers answers;
    // Words selected within one line: a command.
    setText("x = 6 * 7\nprint('line two', x)\nprint('line three')\n", 0);
    QTextCursor c = editor->textCursor();
    c.setPosition(4);
    c.setPosition(9, QTextCursor::KeepAnchor); // "6 * 7"
    editor->setTextCursor(c);
    action("run__execute_selection")->trigger();
    EXPECT_TRUE(shellShows("\n42\n"));

    // No selection: the current line runs as code; advance moves to the next line.
    setText("x = 6 * 7\nprint('line two', x)\nprint('line three')\n", 0);
    action("run__execute_selection_and_advance")->trigger();
    EXPECT_EQ(cursorLine(), 1);
    action("run__execute_selection_and_advance")->trigger();
    EXPECT_TRUE(shellShows("line two 42"));
    EXPECT_EQ(cursorLine(), 2);

    // A selection from the start of line 1 to the start of line 3 (from 0) runs lines 1-2.
    setText("print('zero')\nprint('one')\nprint('two')\nprint('three')\n", 0);
    c = editor->textCursor();
    c.setPosition(editor->document()->findBlockByNumber(1).position());
    c.setPosition(editor->document()->findBlockByNumber(3).position(), QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    action("run__execute_selection_and_advance")->trigger();
    EXPECT_TRUE(shellShows("one\ntwo\n"));
    EXPECT_EQ(cursorLine(), 3);
    // The marker runs after the selection, so the absent texts below show they were never sent,
    // not merely not shown yet.
    ASSERT_TRUE(ranAllSentCode());
    EXPECT_FALSE(shell->toPlainText().contains("three"));
    EXPECT_FALSE(shell->toPlainText().contains("zero"));
}

TEST_F(RunMenuTest, LineAndPrintResult)
{
    ruva_test::DialogAnswers answers;
    setText("def f(v): return v + 1\ny = f(41)  # the answer\n", 0);
    action("run__execute_selection")->trigger();
    setText("def f(v): return v + 1\ny = f(41)  # the answer\n", 1);
    action("run__execute_line_and_print_result")->trigger();
    // The trailing comment is dropped and the target y is appended after a semicolon, so the shell
    // echoes y = f(41); y and then prints its value.
    EXPECT_TRUE(shellShows("y = f(41); y\n42"));
}

TEST_F(RunMenuTest, CellRunsWithItsNameAndAdvances)
{
    ruva_test::DialogAnswers answers;
    setText("## first\nprint('cell-one')\n# %% second\nprint('cell-two')\n", 1);
    action("run__execute_cell_and_advance")->trigger();
    EXPECT_TRUE(shellShows("cell-one"));
    EXPECT_EQ(cursorLine(), 2);
    ASSERT_TRUE(ranAllSentCode());
    EXPECT_FALSE(shell->toPlainText().contains("cell-two"));
    action("run__execute_cell")->trigger();
    EXPECT_TRUE(shellShows("cell-two"));
}

TEST_F(RunMenuTest, TracebackOfACellNamesTheUnsavedDocumentAndItsLine)
{
    ruva_test::DialogAnswers answers;
    setText("x = 0\n## failing\ny = 1\nraise ValueError('boom')\n", 2);
    action("run__execute_cell")->trigger();
    ASSERT_TRUE(shellShows("ValueError: boom"));
    const QString out = shell->toPlainText();
    EXPECT_TRUE(out.contains(editor->id())) << out.toStdString();
    EXPECT_TRUE(out.contains("line 4")) << out.toStdString();
}

TEST_F(RunMenuTest, FileAndFileAsScript)
{
    ruva_test::DialogAnswers answers;
    setText("import sys\nprint('whole-file', __name__)\n", 1);
    // Runs the whole unsaved document in the current shell.
    action("run__execute_file")->trigger();
    EXPECT_TRUE(shellShows("whole-file"));

    // As script: saved first, then run in a restarted kernel.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("script.py");
    setText("import os\nprint('as-script', __name__, os.path.basename(__file__))\n", 0);
    // Queues the path for the save dialog that run-as-script opens for an unsaved document; the
    // file existing afterwards shows it was saved there.
    answers.files({path});
    action("run__run_file_as_script")->trigger();
    EXPECT_TRUE(QFile::exists(path));
    // The wait is 30 s because the kernel restarts; __name__ is __main__ and __file__ points at
    // the saved script.
    EXPECT_TRUE(shellShows("as-script __main__ script.py", 30000))
        << shell->toPlainText().toStdString();

    // With "Change directory when executing file" the kernel goes to the file's folder.
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 30000));
    const QString folder = QFileInfo(path).absolutePath();
    // Moving to / first makes the later wait see a change rather than the folder the kernel may
    // already be in.
    shell->executeCommand("import os; os.chdir('/')\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->get_kernel_cd() == "/"; }, 10000));
    // Turns the setting on; it starts off in each test's fresh config.
    action("run__change_directory_when_executing_file")->trigger();
    action("run__execute_file")->trigger();
    EXPECT_TRUE(ruva_test::waitFor([&] { return shell->get_kernel_cd() == folder; }, 10000))
        << shell->get_kernel_cd().toStdString();
}

// The restarted kernel runs the script at once; the breakpoints reach it a round trip later.
TEST_F(RunMenuTest, FileAsScriptStopsAtItsBreakpoints)
{
    ruva_test::DialogAnswers answers;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("short.py");
    setText("a = 1\nb = a + 1\nprint('script-end', b)\n", 0);
    editor->toggleBreakpoint(2);
    answers.files({path});
    action("run__run_file_as_script")->trigger();
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Debug; }, 30000))
        << shell->toPlainText().toStdString();
    // Stopped before the last line, so its print has not run.
    EXPECT_FALSE(shell->toPlainText().contains("script-end"));
    // The debugger's stop line has the form > path(line)<module>().
    EXPECT_TRUE(shellShows(QStringLiteral("> %1(2)<module>()").arg(path)))
        << shell->toPlainText().toStdString();
    action("shell__debug_continue_proceed_to_next_breakpoint")->trigger();
    EXPECT_TRUE(shellShows("script-end 2"));
}

// What the file's own text cannot answer comes from the live namespace of the current shell.
TEST_F(RunMenuTest, TheEditorGetsNamesAndCallTipsFromTheCurrentShell)
{
    // Three commands run in order. The blank line closes the def, and the printed defined shows
    // the two commands before it have run.
    shell->executeCommand("spam_value = 1\n");
    shell->executeCommand("def spam(eggs, ham=3): return eggs\n\n");
    shell->executeCommand("print('defined')\n");
    ASSERT_TRUE(shellShows("defined\n")) << shell->toPlainText().toStdString();
    setText("spam_", 0);
    editor->moveCursor(QTextCursor::End);

    // A completion request for the prefix spam_ with the cursor at the text's end. names fills in
    // later, when the shell answers, hence the wait.
    auto aco = std::make_shared<AutoCompObject>(editor, QString(), QStringLiteral("spam_"));
    editor->processAutoComp(aco);
    EXPECT_TRUE(ruva_test::waitFor([&] { return aco->names.contains("spam_value"); }));
    EXPECT_TRUE(aco->names.contains("print")) << "the shell adds the built-in names";

    // A call tip request for spam; the signature reaches the editor's call tip buffer when the
    // shell answers, hence the wait.
    auto cto = std::make_shared<CallTipObject>(editor, QStringLiteral("spam"), 0);
    editor->processCallTip(cto);
    EXPECT_TRUE(ruva_test::waitFor(
        [&] { return editor->_callTipBuffer_result.contains("spam(eggs, ham=3)"); }))
        << editor->_callTipBuffer_result.toStdString();
}

// With two shells, the View menu and the file browser's search act on the current one, not
// on the first.
TEST_F(RunMenuTest, SelectShellAndFindViaFileBrowserUseTheCurrentShell)
{
    // addShell makes the new shell current, which the first assertion checks before anything
    // relies on it.
    PythonShell *second = app().shells->addShell(pythonConfig("second"));
    ASSERT_EQ(app().shells->getCurrentShell(), second);
    ASSERT_NE(second, shell);
    // Focus changes need an active window. The editor is focused first so that selecting the shell
    // visibly moves focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    editor->setFocus();
    ASSERT_TRUE(ruva_test::waitFor([&] { return editor->hasFocus(); }));

    action("view__select_shell")->trigger();
    ASSERT_TRUE(ruva_test::waitFor([&] { return second->hasFocus(); }));

    second->write("searched words\n");
    // Selecting a word in the second shell's text sets the file browser's search text.
    second->setTextCursor(second->document()->find("words"));
    EXPECT_EQ(fileBrowserSearchText(), "words");
}

TEST_F(RunMenuTest, MissingShellOrMainFileWarns)
{
    ruva_test::DialogAnswers answers;
    // Each question is answered from the queue and recorded in asked(), so the counts below say
    // how many dialogs appeared in total.
    answers.button(QMessageBox::Ok);
    action("run__execute_main_file")->trigger();
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].title, "Could not run");
    // A fresh window has no main file selected.
    EXPECT_EQ(answers.asked()[0].text,
              "Could not run main file:\n\nThere is no main file selected.");

    // Without a shell: nothing is sent, both reasons are named.
    shell->closeShell();
    // The shell goes away asynchronously; the current shell becomes null once it is gone.
    ASSERT_TRUE(ruva_test::waitFor([&] { return !app().shells->getCurrentShell(); }, 10000));
    answers.button(QMessageBox::Ok);
    action("run__execute_cell")->trigger();
    ASSERT_EQ(answers.asked().size(), 2);
    // The message ends with a space after the reason.
    EXPECT_EQ(answers.asked()[1].text, "Could not run cell:\n\nNo shell to run code in. ");
    // Forgets the closed shell so nothing later uses it.
    shell = nullptr;
}

TEST_F(RunMenuTest, InterruptFromTheShellMenu)
{
    ruva_test::DialogAnswers answers;
    // A 60 s sleep keeps the kernel Busy long enough for the interrupt to arrive; the test expects
    // Ready again within 10 s of it.
    shell->executeCommand("import time; time.sleep(60)\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Busy; }, 10000));
    action("shell__interrupt")->trigger();
    EXPECT_TRUE(shellShows("KeyboardInterrupt"));
    EXPECT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 10000));
}

TEST_F(RunMenuTest, ShellMenuBeforeShowing)
{
    ruva_test::DialogAnswers answers;
    setText("a = 1\nb = 2\nc = 3\n", 0);
    editor->toggleBreakpoint(1);
    editor->toggleBreakpoint(3);
    Menu *menu = menuBarMenu(window->menuBar(), "shell");
    // Emitting aboutToShow by hand runs the menu's update without opening the menu.
    emit menu->aboutToShow();
    EXPECT_EQ(action("shell__")->text(), "Clear all 2 breakpoints");
    EXPECT_TRUE(action("shell__postmortem_debug_from_last_traceback")->isEnabled());
    // Stepping needs a debugger that stopped somewhere.
    EXPECT_FALSE(action("shell__debug_next_proceed_until_next_line")->isEnabled());
    // No debugger is running yet, so stopping is off too.
    EXPECT_FALSE(action("shell__stop_debugging")->isEnabled());

    // The "Create shell" items follow the configurations.
    config()->getPath("shellConfigs2").toList()->push_back(pythonConfig("other"));
    emit menu->aboutToShow();
    ASSERT_TRUE(action("shell__create_shell_2_"));
    EXPECT_EQ(action("shell__create_shell_2_")->text(), "Create shell 2: (other)");

    // The clear-all item empties the editor's breakpoints.
    action("shell__")->trigger();
    EXPECT_TRUE(editor->breakPoints().isEmpty());

    // Post-mortem from the menu: the stepping items come alive, stopping ends it.
    shell->executeCommand("def g(d):\n    return 1 / d\n\n");
    shell->executeCommand("g(0)\n");
    ASSERT_TRUE(shellShows("ZeroDivisionError"));
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 10000));
    action("shell__postmortem_debug_from_last_traceback")->trigger();
    // Stop debugging turns on once the post-mortem debugger is running, and off again after
    // stopping.
    EXPECT_TRUE(
        ruva_test::waitFor([&] { return action("shell__stop_debugging")->isEnabled(); }, 10000));
    action("shell__stop_debugging")->trigger();
    EXPECT_TRUE(
        ruva_test::waitFor([&] { return !action("shell__stop_debugging")->isEnabled(); }, 10000));
}

TEST_F(RunMenuTest, ShellContextMenuChangesDirectory)
{
    ruva_test::DialogAnswers answers;
    // Built directly for the fixture's shell; its slot is then called without showing the menu.
    auto *menu = makeMenu<ShellContextMenu>(shell, shell);
    // The document was never saved: no folder to go to.
    answers.button(QMessageBox::Ok);
    menu->changeDirToEditorPath();
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].title, "Could not change dir");

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("here.py");
    setText("x = 1\n", 0);
    // Once saved, the editor has a path, and the kernel should move to its folder.
    ASSERT_TRUE(app().editors->saveFile(editor, path));
    menu->changeDirToEditorPath();
    const QString folder = QFileInfo(path).absolutePath();
    EXPECT_TRUE(ruva_test::waitFor([&] { return shell->get_kernel_cd() == folder; }, 10000))
        << shell->get_kernel_cd().toStdString();

    // Without an editor.
    app().editors->closeAllFiles();
    // Cleared so TearDown does not touch the closed editor.
    editor = nullptr;
    answers.button(QMessageBox::Ok);
    menu->changeDirToEditorPath();
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(answers.asked()[1].text, "Could not change dir:\n\nNo editor selected.");
}

TEST_F(RunMenuTest, CtrlReturnInTheFocusedEditorRunsTheCell)
{
    ruva_test::DialogAnswers answers;
    window->activateWindow();
    // The window must be active for the key press to reach the focused editor and its shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    setText("## one\nprint('by-key', 2 + 3)\n## two\nprint('not-this')\n", 1);
    editor->setFocus();
    ASSERT_TRUE(ruva_test::waitFor([&] { return editor->hasFocus(); }, 5000));
    // A real key event: Ctrl+Return is the execute-cell shortcut checked in the first test.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(shellShows("by-key 5"));
    // The key ran the cell, it did not edit the text.
    EXPECT_EQ(editor->document()->blockCount(), 5);
    EXPECT_FALSE(shell->toPlainText().contains("not-this"));
}

TEST_F(RunMenuTest, ContextMenusOfTheShellAndItsButton)
{
    ruva_test::DialogAnswers answers;
    // The shell asks for its menu; it is made once and acts on that shell.
    emit shell->contextMenuRequested(shell, window->mapToGlobal(QPoint(20, 20)));
    auto *menu = shell->findChild<ShellContextMenu *>();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(ruva_test::waitFor([&] { return menu->isVisible(); }, 5000));
    QStringList keys;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            keys << a->property("menuPath").toString();
    EXPECT_EQ(
        keys.mid(0, 6),
        QStringList({"shellcontextmenu__help_on_this_expression", "shellcontextmenu__clear_screen",
                     "shellcontextmenu__interrupt", "shellcontextmenu__pause",
                     "shellcontextmenu__restart", "shellcontextmenu__close"}));
    menu->hide();
    shell->executeCommand("print('before-clear')\n");
    ASSERT_TRUE(shellShows("before-clear"));
    // actions() counts separators, unlike keys above, so index 2 is the clear-screen item.
    menu->actions()[2]->trigger(); // clear screen
    EXPECT_FALSE(shell->toPlainText().contains("before-clear"));

    // A right click on the shell button gives the tab menu of the current shell.
    QWidget *button = app().shells->shellButton();
    // Simulates the right click at a point on the button; the tab menu is found as a child of the
    // current shell.
    emit button->customContextMenuRequested(QPoint(2, 2));
    auto *tabMenu = shell->findChild<ShellTabContextMenu *>();
    ASSERT_TRUE(tabMenu);
    // The count includes any separators, since actions() lists them too.
    EXPECT_EQ(tabMenu->actions().size(), 5);
    tabMenu->hide();

    // The button's menu offers one new shell per configuration.
    auto *buttonMenu = app().shells->findChild<ShellButtonMenu *>();
    ASSERT_TRUE(buttonMenu);
    // The new-shell submenu fills its items when about to show.
    emit buttonMenu->newShellMenu()->aboutToShow();
    QAction *create = buttonMenu->newShellMenu()->commands().action(
        "shell_button_menu__new_shell___create_shell_1_");
    ASSERT_TRUE(create);
    EXPECT_EQ(create->text(), "Create shell 1: (py)");
    // Creates a second shell from the py entry, the only configuration.
    create->trigger();
    EXPECT_EQ(app().shells->count(), 2);
}

// Each separator form starts a cell; the last cell of a long document, far below the lines
// the highlighter has parsed so far, is found from completed tokens.
TEST_F(RunMenuTest, CellSeparatorFormsAndACellFarDown)
{
    ruva_test::DialogAnswers answers;
    // Three forms: ## followed directly by a name, #%% with a name, and # %% with a space and a
    // name. The cursor starts in the first cell.
    setText("##a\nprint('form-1')\n#%%b\nprint('form-2')\n# %% c\nprint('form-3')\n", 1);
    for (const char *expected : {"form-1", "form-2", "form-3"}) {
        SCOPED_TRACE(expected);
        action("run__execute_cell_and_advance")->trigger();
        EXPECT_TRUE(shellShows(expected));
    }
    // The last cell runs to the document's end, so its advance leaves the cursor in place.
    EXPECT_EQ(cursorLine(), 4);

    QString text = "## top\nprint('top-cell')\n";
    for (int i = 0; i < 4000; ++i)
        text += "value = 1\n";
    text += "#%% far\nprint('far-cell', 40 + 2)\n";
    setText(text, 4003);
    // A value other than -1 means lines from there on are not parsed yet, so finding this cell
    // needs tokens completed on demand.
    ASSERT_NE(editor->highlighter()->dirtyFrom(), -1) << "the far lines are not parsed yet";
    action("run__execute_cell_and_advance")->trigger();
    EXPECT_TRUE(shellShows("far-cell 42"));
    // The top cell's separator is far above; only the far cell is sent.
    EXPECT_FALSE(shell->toPlainText().contains("top-cell"));
    EXPECT_EQ(cursorLine(), 4003);
}

TEST_F(RunMenuTest, MainFileRunsWhileAnotherIsCurrentAndItsTracebackNamesFileAndLine)
{
    ruva_test::DialogAnswers answers;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("mainmod.py");
    setText("print('main-ran')\n\nraise KeyError('main-boom')\n", 0);
    ASSERT_TRUE(app().editors->saveFile(editor, path));
    RuvaEditor *main = editor;
    // The main file is chosen by the editor's id. A new current document then makes the main
    // editor a different one.
    app().editors->tabs()->setMainFile(main->id());
    editor = app().editors->newFile()->editor();
    ASSERT_EQ(app().editors->getCurrentEditor(), editor);
    ASSERT_EQ(app().editors->getMainEditor(), main);

    action("run__execute_main_file")->trigger();
    ASSERT_TRUE(shellShows("KeyError: 'main-boom'"));
    const QString out = shell->toPlainText();
    EXPECT_TRUE(out.contains("main-ran"));
    EXPECT_TRUE(out.contains(QStringLiteral("File \"%1\", line 3").arg(path))) << out.toStdString();
    EXPECT_TRUE(answers.asked().isEmpty());

    // As a script: the kernel restarts and runs the saved main file as __main__.
    setText("print('current-not-run')\n", 0);
    // Saved first: the script sees the editor's text, not what was on disk.
    main->setPlainText(
        "import os\nprint('main-script', __name__, os.getcwd() == os.path.dirname(__file__))\n");
    action("run__run_main_file_as_script")->trigger();
    // True: run as a script, the working directory is the script's folder.
    EXPECT_TRUE(shellShows("main-script __main__ True", 30000))
        << shell->toPlainText().toStdString();
    // Only the main file ran, not the current document.
    EXPECT_FALSE(shell->toPlainText().contains("current-not-run"));
    EXPECT_TRUE(answers.asked().isEmpty());
}

// Lines run as code keep their place in the document: a traceback names the unsaved
// document and the line as shown in the editor.
TEST_F(RunMenuTest, SelectedLinesReportTheirOwnLineNumbers)
{
    ruva_test::DialogAnswers answers;
    setText("a = 1\nb = 2\nc = 3\nd = [][5]\ne = 5\n", 0);
    QTextCursor c = editor->textCursor();
    c.setPosition(editor->document()->findBlockByNumber(2).position());
    c.setPosition(editor->document()->findBlockByNumber(4).position(), QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    action("run__execute_selection")->trigger();
    ASSERT_TRUE(shellShows("IndexError"));
    const QString out = shell->toPlainText();
    EXPECT_TRUE(out.contains(QStringLiteral("File \"%1\", line 4").arg(editor->id())))
        << out.toStdString();
}

// The IPython form of "Run file as script" needs IPython in the interpreter.
TEST_F(RunMenuTest, FileAsScriptInAnIPythonShellUsesItsMagics)
{
    // QProcess::execute returns the exit code, or a negative value if the interpreter cannot
    // start; anything but 0 skips the test.
    if (QProcess::execute("/usr/bin/python3", {"-c", "import IPython"}) != 0)
        GTEST_SKIP() << "IPython is not installed for /usr/bin/python3";
    ruva_test::DialogAnswers answers;
    kel::DictPtr info = pythonConfig("ipy");
    info->set("ipython", "yes");
    // shell now points at the IPython shell, which becomes current; the run below targets it.
    shell = app().shells->addShell(info);
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 60000));
    ASSERT_EQ(app().shells->getCurrentShell(), shell);
    ASSERT_EQ(shell->startupText("ipython"), "yes");
    // Defined before the run; seeing 7 printed shows the namespace was kept.
    shell->executeCommand("kept_value = 7\n");

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("ipy_script.py");
    setText("import os\nprint('ipy-run', kept_value, os.getcwd())\n", 0);
    answers.files({path});
    action("run__run_file_as_script")->trigger();
    // Run with -i in the same kernel: the namespace survives, the folder is the file's.
    EXPECT_TRUE(shellShows("ipy-run 7 " + QFileInfo(path).absolutePath(), 30000))
        << shell->toPlainText().toStdString();
}
