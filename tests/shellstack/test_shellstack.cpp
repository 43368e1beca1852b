// The shell stack with real shells: real kernels (ruvakernel under /usr/bin/python3) behind
// real brokers on 127.0.0.1, widgets offscreen.

#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/ruvaeditor.h"
#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelmanager.h"
#include "core/shell/debugstack.h"
#include "core/shell/editorlink.h"
#include "core/shell/interpreterhelper.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellcontrol.h"
#include "core/shell/shellstackwidget.h"
#include "core/editor/basetextctrl.h"
#include "core/editor/introspection.h"
#include "core/window/editortabslink.h"
#include "core/window/commandregistry.h"
#include "core/window/mainwindow.h"
#include "core/window/wiring.h"
#include "util/config.h"

#include "support/dialoganswers.h"
#include "support/tempconfig.h"
#include "support/shellsession.h"
#include "support/testapp.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace ruva;

namespace
{

// Records what the shells ask of the editor tabs.
class RecordingEditorLink : public EditorLink
{
public:
    QStringList opened; // "path:line"
    // Returned as the current editor while current is null; one test moves its cursor to choose
    // the line a jump goes to.
    QPlainTextEdit editor;
    QWidget *current = nullptr; // the current editor instead of `editor`
    // The const_cast is needed because the method is const and returns a non-const pointer to a
    // member.
    QWidget *currentEditor() const override
    {
        return current ? current : const_cast<QPlainTextEdit *>(&editor);
    }
    QString currentEditorId() const override { return QStringLiteral("<tmp 1>"); }
    // Records every request, but reports success only for paths that exist, so requests for
    // deleted files fail.
    bool openFile(const QString &path, int line, bool = false) override
    {
        opened << QStringLiteral("%1:%2").arg(path).arg(line);
        return QFile::exists(path);
    }
    void updateBreakPoints() override {}
};

class ShellStackTest : public ::testing::Test
{
protected:
    // The same two configurations are kept in the fixture and in the configuration, so tests pick
    // them by index.
    void SetUp() override
    {
        configs = kel::List{ruva_test::pythonShellConfig("first"), ruva_test::pythonShellConfig("second")};
        config()->set("shellConfigs2", kel::Value(configs));
        // The kernel manager is made before the stack, and TearDown destroys the stack first.
        manager = std::make_unique<KernelManager>();
        stack = std::make_unique<ShellStackWidget>();
        // The toolbar's actions, as the main window gives them.
        wireShellStack(commands, stack.get());
        stack->resize(600, 400);
        stack->show();
        // The link is registered here and removed in TearDown with the same pointer, before the
        // fixture's link is destroyed.
        app().editorLink.set(&link);
    }
    // Shells are closed before their kernels are terminated, and the stack is destroyed before the
    // manager.
    void TearDown() override
    {
        app().editorLink.clear(&link);
        stack->closeAllShells();
        manager->terminateAll();
        stack.reset();
        manager.reset();
    }

    // Waits up to 30 seconds for Ready and prints the shell's text if that fails; the shell is
    // returned either way, so the caller goes on with the failure recorded.
    PythonShell *addReadyShell(int config)
    {
        PythonShell *shell = stack->addShell(configs.at(size_t(config)).toDict());
        EXPECT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 30000))
            << shell->toPlainText().toStdString();
        return shell;
    }

    // The enabled flag of each debug action in order, compared below with six-entry lists.
    QList<bool> debugEnabled() const
    {
        QList<bool> on;
        for (QAction *a : stack->debugActions())
            on << a->isEnabled();
        return on;
    }

    // Both the shell and the stack must report the mode before the test goes on.
    bool waitDebugMode(PythonShell *shell, int mode)
    {
        return ruva_test::waitFor([&] { return shell->debugMode() == mode && stack->debugMode() == mode; }, 30000);
    }

    void wheel(QWidget *w, int dy)
    {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    }

    // Created before the widgets below, as members are initialised in order.
    QApplication *qapp = ruva_test::app();
    ruva_test::TempConfig tempConfig;
    kel::List configs;
    RecordingEditorLink link;
    CommandRegistry commands{nullptr};
    std::unique_ptr<KernelManager> manager;
    std::unique_ptr<ShellStackWidget> stack;
};

} // namespace

TEST_F(ShellStackTest, WithoutShells)
{
    // A newly built stack is what app().shells points to.
    EXPECT_EQ(app().shells.get(), stack.get());
    EXPECT_EQ(stack->getCurrentShell(), nullptr);
    // Before any shell, the button shows "Warming up ..." with the tooltip below.
    EXPECT_EQ(stack->shellButton()->text(), "Warming up ...");
    EXPECT_EQ(stack->shellButton()->toolTip(), "Click to select shell.");
    EXPECT_EQ(debugEnabled(), QList<bool>({false, false, false, false, false, false}));
    for (QAction *a : stack->shellActions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // With no current shell, onShellAction reports that nothing was done.
    EXPECT_FALSE(stack->onShellAction("interrupt"));
    EXPECT_FALSE(stack->debugStack()->isEnabled());
    // The configured interpreter hides the helper panel.
    EXPECT_TRUE(ruva_test::waitFor([&] { return !stack->interpreterHelperShown(); }, 5000));
    EXPECT_TRUE(stack->toolbar()->isVisible());
}

TEST_F(ShellStackTest, TwoShellsSwitchingAndClosing)
{
    // The spy starts before both shells are added; at least two changes are expected, since more
    // may be signalled.
    QSignalSpy changed(stack.get(), &ShellStackWidget::currentShellChanged);
    PythonShell *first = addReadyShell(0);
    PythonShell *second = addReadyShell(1);
    ASSERT_EQ(stack->getShells(), (QList<PythonShell *>{first, second}));
    // The shell added last becomes current.
    EXPECT_EQ(stack->getCurrentShell(), second);
    EXPECT_GE(changed.count(), 2);

    ShellControl *button = stack->shellButton();
    const QList<QAction *> &entries = button->shellActions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_FALSE(entries[0]->isChecked());
    EXPECT_TRUE(entries[1]->isChecked());
    EXPECT_EQ(button->text(), "second");
    EXPECT_EQ(button->iconStatus(), KernelStatus::Ready);
    for (QAction *a : stack->shellActions())
        EXPECT_TRUE(a->isEnabled());

    // The long title once the kernel has reported.
    button->updateShellMenu(first);
    // The entry's long title: quoted name, a 3.x version, "without gui", the Ready state and a
    // runtime of the form 0:0m:ss, i.e. under ten minutes.
    EXPECT_TRUE(QRegularExpression("^'first' \\(v3\\.\\d+ without gui\\) - Ready, runtime: "
                                   "0:0\\d:\\d\\d$")
                    .match(entries[0]->text())
                    .hasMatch())
        << entries[0]->text().toStdString();

    // The wheel: up to the previous shell, nothing past the first.
    wheel(button, 120);
    // One notch up moves to the previous shell, and the checked entry and button text follow.
    EXPECT_EQ(stack->getCurrentShell(), first);
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_FALSE(entries[1]->isChecked());
    EXPECT_EQ(button->text(), "first");
    // A further notch up at the first shell changes nothing.
    wheel(button, 120);
    EXPECT_EQ(stack->getCurrentShell(), first);
    // Choosing an entry.
    entries[1]->trigger();
    EXPECT_EQ(stack->getCurrentShell(), second);

    // Closing the current shell makes the other current; its entry goes.
    EXPECT_TRUE(stack->onShellAction("closeShell"));
    // Closing finishes asynchronously, so the count is polled.
    ASSERT_TRUE(ruva_test::waitFor([&] { return stack->count() == 1; }, 10000));
    EXPECT_EQ(stack->getCurrentShell(), first);
    ASSERT_EQ(button->shellActions().size(), 1);
    EXPECT_TRUE(button->shellActions()[0]->isChecked());
    EXPECT_EQ(button->text(), "first");

    // The button then shows "No shell selected"; the removed shell is closed by the test itself
    // afterwards.
    stack->removeShell(first);
    EXPECT_EQ(stack->getCurrentShell(), nullptr);
    EXPECT_EQ(button->text(), "No shell selected");
    EXPECT_EQ(button->iconStatus(), KernelStatus::None);
    EXPECT_TRUE(button->shellActions().isEmpty());
    first->closeShell();
}

TEST_F(ShellStackTest, NewShellMenuOffersEveryConfiguration)
{
    // The "New shell ..." submenu is looked up among the menu entries that addContextMenu adds.
    stack->addContextMenu();
    QMenu *sub = nullptr;
    for (QAction *a : stack->shellButton()->menu()->actions())
        if (a->menu() && a->text() == "New shell ...")
            sub = a->menu();
    ASSERT_NE(sub, nullptr);
    // Emitting aboutToShow makes the submenu build its entries, as opening it would.
    emit sub->aboutToShow();
    QStringList texts;
    for (QAction *a : sub->actions())
        texts << a->text();
    // One entry per configuration, numbered from 1 with the name in parentheses.
    EXPECT_EQ(texts, (QStringList{"Create shell 1: (first)", "Create shell 2: (second)"}));
    // A configuration added later is offered the next time.
    configs.push_back(ruva_test::pythonShellConfig("third"));
    // After the configuration changes, the next aboutToShow lists three entries.
    config()->set("shellConfigs2", kel::Value(configs));
    emit sub->aboutToShow();
    ASSERT_EQ(sub->actions().size(), 3);
    // The second entry starts a shell with the second configuration.
    sub->actions()[1]->trigger();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->getCurrentShell()->info(), configs[1].toDict());
    // The button text updates later, so it is polled.
    EXPECT_TRUE(ruva_test::waitFor([&] { return stack->shellButton()->text() == "second"; }));
}

// A call tip or completion list goes to the control that asked, and only while it is the
// current editor or the current shell: not to any other control on the screen.
TEST_F(ShellStackTest, IntrospectionAnswersOnlyTheCurrentEditorOrShell)
{
    PythonShell *shell = addReadyShell(0);
    // foo has the default b=2, so its call tip holds "b=2" and completing "fo" yields "foo".
    shell->executeCommand("def foo(a, b=2): pass\n\n");
    shell->executeCommand("print('defined')\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->outputText().contains("defined\n"); }))
        << shell->toPlainText().toStdString();

    // A visible control that is neither the current editor nor the current shell.
    BaseTextCtrl elsewhere;
    elsewhere.show();
    BaseTextCtrl currentEditor; // the editor tabs show it, this test does not
    // The link now names this control as the current editor.
    link.current = &currentEditor;
    const struct {
        const char *name;
        BaseTextCtrl *control;
        bool answered;
    } cases[] = {{"a visible control elsewhere", &elsewhere, false},
                 {"the current editor", &currentEditor, true},
                 {"the current shell", shell, true}};
    for (const auto &c : cases) {
        // Every case asks for a call tip and a completion through the same shell, so only the
        // control passed with each request tells the answers apart.
        shell->processCallTip(std::make_shared<CallTipObject>(c.control, "foo", 4));
        shell->processAutoComp(std::make_shared<AutoCompObject>(c.control, "", "fo"));
    }
    // The kernel answers in the order asked: the last answer comes last.
    ASSERT_TRUE(ruva_test::waitFor([&] {
        // The shell's own case was asked last, so once its buffers hold both answers the earlier
        // ones have been handled.
        return shell->_callTipBuffer_result.contains("b=2") &&
               shell->_autoCompBuffer_result.contains("foo");
    }));
    for (const auto &c : cases) {
        // Only the current editor and the shell receive the answers.
        EXPECT_EQ(c.control->_callTipBuffer_result.contains("b=2"), c.answered) << c.name;
        EXPECT_EQ(c.control->_autoCompBuffer_result.contains("foo"), c.answered) << c.name;
    }
    // The other control also opens no call tip or completion list.
    EXPECT_FALSE(elsewhere.calltipActive());
    EXPECT_FALSE(elsewhere.autocompleteActive());
    // Reset before currentEditor goes out of scope, so the link does not point to a destroyed
    // control.
    link.current = nullptr;
}

TEST_F(ShellStackTest, DebugControlsFollowTheKernel)
{
    QTemporaryDir tmp;
    // inner reaches breakpoint() when called through outer, so the stop has at least these two
    // frames from this file.
    const QString file = tmp.filePath("stopping.py");
    const QString source = "def inner(x):\n"
                           "    y = x + 1\n"
                           "    breakpoint()\n"
                           "    return y\n"
                           "\n"
                           "def outer():\n"
                           "    return inner(41)\n";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(source.toUtf8());
    f.close();

    PythonShell *shell = addReadyShell(0);
    EXPECT_EQ(debugEnabled(), QList<bool>({false, false, false, false, false, false}));

    // Executing the source under this file name makes the frames refer to the file.
    shell->executeCode(source, file);
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }));
    // Calling outer stops at breakpoint(); the test waits for mode 2.
    shell->executeCommand("outer()\n");
    ASSERT_TRUE(waitDebugMode(shell, 2)) << shell->toPlainText().toStdString();
    // While stopped, all six debug actions are enabled.
    EXPECT_EQ(debugEnabled(), QList<bool>({true, true, true, true, true, true}));

    // The stack button lists the frames; the current one is shown in the editor.
    DebugStack *dbs = stack->debugStack();
    EXPECT_TRUE(dbs->isEnabled());
    const QVector<DebugFrame> frames = dbs->lastFrames();
    // At least the frame of the command plus outer and inner.
    ASSERT_GE(frames.size(), 3);
    EXPECT_EQ(frames.last().file, file);
    EXPECT_EQ(frames.last().function, "inner");
    // The 1-based current index equals the count: the innermost frame, inner, is current.
    EXPECT_EQ(dbs->lastIndex(), frames.size());
    EXPECT_EQ(dbs->text(),
              QStringLiteral("Stack (%1/%1):  ").arg(frames.size()));
    // The editor was asked once, for the file at the current frame's line.
    EXPECT_EQ(link.opened, QStringList{QStringLiteral("%1:%2").arg(file).arg(frames.last().line)});

    // Choosing the outer frame in the menu moves the kernel there.
    QAction *outer = dbs->frameMenu()->actions()[frames.size() - 2];
    outer->trigger();
    // The kernel moves and sends a new trace whose current index is one lower.
    ASSERT_TRUE(ruva_test::waitFor([&] { return dbs->lastIndex() == frames.size() - 1; }));
    EXPECT_TRUE(dbs->text().startsWith(QStringLiteral("Stack (%1/").arg(frames.size() - 1)));

    // Stop debugging: everything off again.
    stack->debugCommand("STOP");
    // After STOP, the stack's mode returns to 0, the debug actions are off and the button is
    // disabled.
    ASSERT_TRUE(ruva_test::waitFor([&] { return stack->debugMode() == 0; }));
    EXPECT_EQ(debugEnabled(), QList<bool>({false, false, false, false, false, false}));
    EXPECT_FALSE(dbs->isEnabled());

    // With breakpoints set, running code is debugging but not stopped: only "Stop".
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }));
    shell->sendBreakPoints(BreakPointMap{{file, {2}}});
    shell->executeCommand("import time; time.sleep(3)\n");
    ASSERT_TRUE(waitDebugMode(shell, 1));
    // In mode 1, only the last of the six actions is enabled.
    EXPECT_EQ(debugEnabled(), QList<bool>({false, false, false, false, false, true}));
    // Mode returns to 0 once the three-second sleep ends.
    ASSERT_TRUE(waitDebugMode(shell, 0));
}

TEST_F(ShellStackTest, JumpTakesTheEditorLine)
{
    PythonShell *shell = addReadyShell(0);
    link.editor.setPlainText("a\nb\nc\nd\n");
    QTextCursor c = link.editor.textCursor();
    c.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 2);
    link.editor.setTextCursor(c);
    // Outside the debugger the kernel says so; the command itself is what counts.
    stack->debugCommand("JUMP");
    // The command echoed in the shell holds the 1-based line, "JUMP 3".
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->toPlainText().contains("JUMP 3"); }, 10000))
        << shell->toPlainText().toStdString();
}

TEST_F(ShellStackTest, TracebackFileNameOpensTheFileAtItsLine)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("failing.py");
    const QString source = "def f():\n    raise ValueError('boom')\n";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(source.toUtf8());
    f.close();

    PythonShell *shell = addReadyShell(0);
    shell->executeCode(source, file);
    shell->executeCommand("f()\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->toPlainText().contains("ValueError: boom"); }))
        << shell->toPlainText().toStdString();
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }));

    QTextBlock block = shell->document()->firstBlock();
    const QString quoted = "File \"" + file + "\", line 2";
    while (block.isValid() && !block.text().contains(quoted))
        block = block.next();
    ASSERT_TRUE(block.isValid()) << shell->toPlainText().toStdString();
    QTextCursor c(block);
    // Three characters into the file name, so the double-click lands inside the name.
    c.setPosition(block.position() + block.text().indexOf(file) + 3);
    shell->setTextCursor(c);
    // Scrolled into view so that cursorRect lies within the viewport that receives the click.
    shell->ensureCursorVisible();
    const QRect r = shell->cursorRect(c);
    QTest::mouseDClick(shell->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(link.opened, QStringList{file + ":2"});
}

TEST_F(ShellStackTest, ATracebackNameThatCannotBeOpenedOnlyStaysSelected)
{
    EditorTabs tabs;
    EditorTabsLink realLink(&tabs);
    ruva_test::DialogAnswers answers; // none expected
    PythonShell *shell = addReadyShell(0);
    QTemporaryDir tmp;
    const QString gone = tmp.filePath("gone.py");
    // A traceback-style line written in the error stream style, naming a file that does not exist.
    shell->write("  File \"" + gone + "\", line 3, in f\n", 0, "#f00", "strm-err");

    QTextBlock block = shell->document()->firstBlock();
    while (block.isValid() && !block.text().contains(gone))
        block = block.next();
    ASSERT_TRUE(block.isValid()) << shell->toPlainText().toStdString();
    QTextCursor c(block);
    c.setPosition(block.position() + block.text().indexOf(gone) + 3);
    shell->setTextCursor(c);
    QTest::mouseDClick(shell->viewport(), Qt::LeftButton, Qt::NoModifier, shell->cursorRect(c).center());
    // The double-click still selects exactly the path.
    EXPECT_EQ(shell->textCursor().selectedText(), gone);
    // No dialog was raised and no editor was opened.
    EXPECT_TRUE(answers.asked().isEmpty());
    EXPECT_EQ(tabs.getCurrentEditor(), nullptr);
}

TEST_F(ShellStackTest, InterpreterHelperRestartsWithTheFoundInterpreter)
{
    // An empty first configuration: the helper shows and proposes; "usefound" starts a shell.
    config()->set("shellConfigs2", kel::Value(kel::List{}));
    // A second stack, built after the list was emptied, shows the helper and keeps its toolbar
    // hidden.
    ShellStackWidget fresh;
    EXPECT_TRUE(fresh.interpreterHelperShown());
    EXPECT_FALSE(fresh.toolbar()->isVisibleTo(&fresh));
    DiscoveryPlaces places;
    // Discovery searches only /usr/bin.
    places.systemBinDirs = QStringList{"/usr/bin"};
    fresh.interpreterHelper()->setDiscoveryPlaces(places);
    fresh.interpreterHelper()->refresh();
    // The rest needs a found interpreter; the helper's text is printed otherwise.
    ASSERT_FALSE(fresh.interpreterHelper()->foundExe().isEmpty())
        << fresh.interpreterHelper()->text().toStdString();
    // Using the found interpreter adds one shell to this stack immediately.
    fresh.interpreterHelper()->handle_link("usefound");
    ASSERT_EQ(fresh.count(), 1);
    PythonShell *shell = fresh.getCurrentShell();
    EXPECT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 30000));
    EXPECT_TRUE(ruva_test::waitFor([&] { return !fresh.interpreterHelperShown(); }, 5000));
    // Closes this stack's shells before it goes out of scope.
    fresh.closeAllShells();
}

// No fixture here: the main window builds its own shell stack and kernel manager.
TEST(MainWindowShells, FirstShellStartsLaterAndEveryKernelEndsWithTheWindow)
{
    ruva_test::app();
    ruva_test::TempConfig tempConfig;
    config()->set("shellConfigs2", kel::Value(kel::List{ruva_test::pythonShellConfig("Python")}));
    // One configuration, so one shell is expected to start.
    auto window = std::make_unique<MainWindow>();
    window->show();
    ShellStackWidget *shells = app().shells;
    ASSERT_NE(shells, nullptr);
    EXPECT_EQ(window->shellDock()->objectName(), "shells");
    EXPECT_EQ(window->shellDock()->widget(), shells);
    // Not during construction: the first shell comes from the event loop.
    EXPECT_EQ(shells->count(), 0);
    // The first shell appears within five seconds once events are processed.
    ASSERT_TRUE(ruva_test::waitFor([&] { return shells->count() == 1; }, 5000));
    PythonShell *shell = shells->getCurrentShell();
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 30000));

    // The debugger's current frame opens in the window's editor tabs, its line selected.
    QTemporaryDir tmp;
    const QString file = tmp.filePath("stops.py");
    const QString source = "def f():\n    a = 1\n    breakpoint()\n    return a\n";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(source.toUtf8());
    f.close();
    shell->executeCode(source, file);
    shell->executeCommand("f()\n");
    // Mode 2 after breakpoint() stops the call to f.
    ASSERT_TRUE(ruva_test::waitFor([&] { return shells->debugMode() == 2; }, 20000));
    RuvaEditor *editor = app().editors->getCurrentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->filename(), file);
    // The line of the innermost frame, 1-based.
    const int line = shells->debugStack()->lastFrames().last().line;
    EXPECT_EQ(editor->textCursor().blockNumber() + 1, line);
    // The whole line of that frame is selected in the editor.
    EXPECT_EQ(editor->textCursor().selectedText(), editor->document()->findBlockByNumber(line - 1).text());
    shells->debugCommand("STOP");
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 10000));

    // A sixty-second sleep keeps the shell busy while the icon and kernel list are checked.
    shell->executeCommand("import time; time.sleep(60)\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Busy; }, 10000));
    // A busy current shell shows the running icon on the window.
    EXPECT_EQ(window->windowIcon().cacheKey(), app().iconRunning.cacheKey());
    KernelManager *manager = app().localKernelManager;
    ASSERT_NE(manager, nullptr);
    // One shell, one kernel in the local manager.
    ASSERT_EQ(manager->kernels().size(), 1u);

    // Closing the window ends every kernel; the test waits up to 20 seconds for the list to empty.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(ruva_test::waitFor([&] { return manager->kernels().empty(); }, 20000));
    window.reset();
    // Once the window is gone, app().shells is null again.
    EXPECT_EQ(app().shells.get(), nullptr);
}

// Code that ignores interrupts: the notice names the restart command's key as the user has it,
// and that command (what the key triggers) ends the stuck kernel in the same shell.
TEST_F(ShellStackTest, TheInterruptNoticeNamesTheRestartKeyAndThatKeyEndsTheKernel)
{
    PythonShell *shell = addReadyShell(0);
    QAction *restart = nullptr;
    // The restart action is found by its menuPath property.
    for (QAction *a : stack->shellActions())
        if (a->property("menuPath").toString() == "shell__restart")
            restart = a;
    ASSERT_TRUE(restart);
    // A shortcut chosen by the test, so the notice must name the key as set and not a fixed one.
    restart->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    // A long computation that keeps the kernel busy.
    shell->executeCommand("sum(range(10**12))\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state().isBusy(); }));
    EXPECT_TRUE(stack->onShellAction("interrupt"));
    // After an interrupt the code ignores, the notice names Ctrl+K, the key just given to restart.
    ASSERT_TRUE(ruva_test::waitFor(
        [&] {
            return shell->outputText().contains(
                "The running code does not respond to interrupts.\nPress Ctrl+K to terminate the "
                "kernel and start a new one; this shell keeps its history and configuration.\n");
        },
        30000))
        << shell->toPlainText().toStdString();
    // The restart brings the same shell back to Ready.
    restart->trigger();
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 30000))
        << shell->toPlainText().toStdString();
    // The stack still holds only that shell.
    EXPECT_EQ(stack->getShells(), QList<PythonShell *>{shell});
}

// The brokers go while two shells run: each says so, and a restart of a lost shell opens a
// new working shell with its configuration while the old one keeps its text.
TEST_F(ShellStackTest, LostBrokersAreReportedAndARestartOpensAWorkingShell)
{
    PythonShell *first = addReadyShell(0);
    PythonShell *second = addReadyShell(1);
    first->executeCommand("print('first ran')\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return first->outputText().contains("first ran\n"); }));
    // Ends the brokers under both shells; each shell must then report the lost connection.
    manager->terminateAll();
    for (PythonShell *shell : {first, second}) {
        ASSERT_TRUE(ruva_test::waitFor([&] { return shell->isConnectionLost(); }))
            << shell->toPlainText().toStdString();
        EXPECT_TRUE(shell->toPlainText().contains("Lost connection with broker:\n"))
            << shell->toPlainText().toStdString();
        EXPECT_TRUE(shell->toPlainText().contains(
            "Use Restart in the Shell menu to open a new shell with the same configuration.\n"))
            << shell->toPlainText().toStdString();
    }
    // The first entry makes the first shell current.
    stack->shellButton()->shellActions()[0]->trigger();
    ASSERT_EQ(stack->getCurrentShell(), first);
    // Restarting a lost shell adds a third shell instead of reusing it, and makes the new one
    // current.
    EXPECT_TRUE(stack->onShellAction("restart"));
    ASSERT_EQ(stack->count(), 3);
    PythonShell *fresh = stack->getCurrentShell();
    ASSERT_NE(fresh, first);
    // The new shell has the same configuration, and the old one keeps its output.
    EXPECT_EQ(fresh->info(), first->info());
    EXPECT_TRUE(first->outputText().contains("first ran\n"));
    ASSERT_TRUE(ruva_test::waitFor([&] { return fresh->state() == KernelStatus::Ready; }, 30000))
        << fresh->toPlainText().toStdString();
    fresh->executeCommand("print(6 * 7)\n");
    // The new shell runs code and prints 42.
    EXPECT_TRUE(ruva_test::waitFor([&] { return fresh->outputText().contains("\n42\n"); }))
        << fresh->toPlainText().toStdString();
}
