// A real PythonShell, offscreen, with a real kernel (ruvakernel under /usr/bin/python3) behind a
// real broker: typing at the prompt, input(), the streams in order, interrupt, pause and
// stepping, restart, deaths, a lost broker, polling by hand, and introspection.

#include "shellside.h"

#include "core/app.h"
#include "core/editor/codeparser.h"
#include "core/editor/introspection.h"
#include "core/kernel/kernelmanager.h"
#include "core/kernel/kernelprotocol.h"
#include "core/shell/pythonshell.h"
#include "support/tempconfig.h"
#include "util/config.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>

using namespace ruva;

namespace
{

// Records the commands the console sends to its kernel; drops by hand.
class RecordingShell : public PythonShell
{
public:
    using PythonShell::PythonShell;
    using PythonShell::dropEvent;
    // Every text that passes through executeCommand, in order, including commands the shell sends
    // by itself, such as an auto-import.
    QStringList sent;
    // Records first, then forwards, so the kernel still runs each command.
    void executeCommand(const QString &text) override
    {
        sent << text;
        PythonShell::executeCommand(text);
    }
};

// The notice shown once when running code does not answer an interrupt; several tests look for it
// or count it.
const QString UnansweredNotice =
    QStringLiteral("The running code does not respond to interrupts.\n");

class Shell : public ::testing::Test
{
protected:
    // The shell is shown and exposed before any test, since the key events of QTest need a visible
    // widget.
    void SetUp() override
    {
        testApp();
        tempConfig = std::make_unique<ruva_test::TempConfig>();
        // Points the application's folders at the source tree given at build time.
        ruva::folders().ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
        // Typed keys must reach the edit line, not a completion list.
        config()->getPath("settings").toDict()->set("autoComplete", 0);
        config()->getPath("settings").toDict()->set("autoCallTip", 0);
        manager = std::make_unique<KernelManager>();
        info = std::make_shared<kel::Dict>(testInfo());
        shell = std::make_unique<RecordingShell>(nullptr, info);
        shell->resize(700, 500);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        ASSERT_TRUE(waitReady()) << status();
    }
    // The shell closes before the kernels are ended and the temporary configuration goes last.
    void TearDown() override
    {
        if (shell)
            shell->closeShell();
        shell.reset();
        manager->terminateAll();
        manager.reset();
        tempConfig.reset();
    }

    // Ready means all three at once: Ready state, a reported version and a ">>>" prompt; false
    // after ms milliseconds (30 s by default).
    bool waitReady(int ms = 30000)
    {
        return ruva_test::waitFor(
            [&] {
                return shell->state() == KernelStatus::Ready && !shell->version().isEmpty() &&
                       shell->promptText().startsWith(">>>");
            },
            ms);
    }
    // Types like a user: the keys, then Return.
    void type(const QString &line)
    {
        QTest::keyClicks(shell.get(), line);
        QTest::keyClick(shell.get(), Qt::Key_Return);
    }
    bool waitOutput(const QString &part, int ms = 30000)
    {
        return ruva_test::waitFor([&] { return shell->outputText().contains(part); }, ms);
    }
    // Runs a command and waits until the kernel has gone past it.
    bool run(const QString &command)
    {
        // The static counter makes each marker unique in the process, so output of an earlier call
        // can never satisfy a later wait.
        static int serial = 0;
        const QString marker = QStringLiteral("done-%1").arg(++serial);
        shell->executeCommand(command);
        // The kernel runs commands in order, so the marker's output means the command before it
        // has finished.
        shell->executeCommand(QStringLiteral("print('%1')\n").arg(marker));
        // Waiting for the marker with "\n" skips the echoed command line, where the marker is
        // followed by "')".
        return waitOutput(marker + "\n") && waitReady();
    }
    std::string out() const { return shell->outputText().toStdString(); }
    // The state, version, prompt, edit line and whole console text, for failure messages.
    std::string status() const
    {
        return ("state '" + QLatin1String(shell->state().text()) + "' version '" +
                shell->version() + "' prompt '" + shell->promptText() + "' edit '" +
                shell->editLineText() + "'\n" + shell->toPlainText())
            .toStdString();
    }

    std::unique_ptr<ruva_test::TempConfig> tempConfig;
    std::unique_ptr<KernelManager> manager;
    kel::DictPtr info;
    std::unique_ptr<PythonShell> shell;
};

TEST_F(Shell, TypedCommandRunsAndAnIncompleteBlockWaitsWithMore)
{
    // A version reported as major.minor has exactly one dot.
    EXPECT_EQ(shell->version().count(QLatin1Char('.')), 1);
    EXPECT_FALSE(shell->builtins().isEmpty());
    EXPECT_TRUE(shell->keywords().contains("while"));

    type("print(6 * 7)");
    // The console echoes the prompt and command before the output.
    ASSERT_TRUE(waitOutput(">>> print(6 * 7)\n42\n")) << out();
    ASSERT_TRUE(waitReady());

    type("for i in range(3):");
    // An open block puts the kernel in the More state.
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::More; })) << out();
    // The console indents the next line; the kernel's continuation prompt is shown.
    EXPECT_EQ(shell->editLineText(), "    ");
    type("print('item', i)");
    // The indentation offered for the next line is cleared: an empty line ends the block.
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    QTest::keyClick(shell.get(), Qt::Key_Return);
    ASSERT_TRUE(waitOutput("item 0\nitem 1\nitem 2\n")) << out();
    EXPECT_TRUE(waitReady());
}

TEST_F(Shell, InputIsAnsweredFromTheEditLine)
{
    type("name = input('Your name? ')");
    // The question may show as the prompt or at the end of the output.
    ASSERT_TRUE(ruva_test::waitFor([&] {
        return shell->promptText().contains("Your name?") ||
               shell->outputText().endsWith("Your name? ");
    })) << out();
    // The typed line answers input() and the kernel returns to its prompt.
    type("Ada");
    ASSERT_TRUE(waitReady());
    type("print(name.upper())");
    EXPECT_TRUE(waitOutput("ADA\n")) << out();
}

TEST_F(Shell, StdoutAndStderrInterleaveInOrderWithTheErrorColour)
{
    shell->executeCommand("import sys\nfor i in range(3):\n    print('o%d' % i, flush=True); "
                          "print('e%d' % i, file=sys.stderr, flush=True)\n\n");
    ASSERT_TRUE(waitOutput("o0\ne0\no1\ne1\no2\ne2\n")) << out();
    QTextCursor found = shell->document()->find("e1");
    ASSERT_FALSE(found.isNull());
    // Standard error is written in "#f00"; standard output is not.
    EXPECT_EQ(found.charFormat().foreground().color(), QColor("#f00"));
    found = shell->document()->find("o1");
    EXPECT_NE(found.charFormat().foreground().color(), QColor("#f00"));
}

TEST_F(Shell, InterruptEndsAnEndlessLoop)
{
    type("while True: pass");
    // The second Return sends the empty line that ends the one-line block, so the loop starts.
    QTest::keyClick(shell.get(), Qt::Key_Return);
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state().isBusy(); })) << out();
    shell->interrupt();
    ASSERT_TRUE(waitOutput("KeyboardInterrupt")) << out();
    EXPECT_TRUE(waitReady());
    // The prompt answered the interrupt: no notice is pending.
    EXPECT_FALSE(shell->session()->awaitingInterruptAnswer());
    EXPECT_FALSE(shell->outputText().contains(UnansweredNotice)) << out();
}

// C code that never checks for signals: interrupts do nothing, the console says so once and
// names the way out; a restart ends the kernel and keeps the console's text.
TEST_F(Shell, CodeThatIgnoresInterruptsIsNamedOnceAndARestartEndsIt)
{
    // The assignment is left in the console text, to be found after the restart.
    ASSERT_TRUE(run("kept = 'before'\n"));
    QSignalSpy unanswered(shell->session(), &KernelSession::interruptUnanswered);
    // The sum runs for a long time in C without checking for signals, so the interrupt stays
    // unanswered.
    type("sum(range(10**12))");
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state().isBusy(); })) << out();
    shell->interrupt();
    ASSERT_TRUE(waitOutput(UnansweredNotice)) << out();
    // No shell stack here, so no key to name: the menu command is named instead.
    EXPECT_TRUE(waitOutput("Use Restart in the Shell menu to terminate the kernel and start a "
                           "new one; this shell keeps its history and configuration.\n"))
        << out();
    // The signal fires once for the whole unanswered interrupt.
    EXPECT_EQ(unanswered.count(), 1);
    // Pressing again adds nothing: no second watch is started until a prompt comes.
    shell->interrupt();
    shell->interrupt();
    EXPECT_FALSE(shell->session()->awaitingInterruptAnswer());
    EXPECT_EQ(shell->outputText().count(UnansweredNotice), 1) << out();

    // A restart replaces the kernel but emits no second signal and keeps the text.
    shell->restart();
    ASSERT_TRUE(waitReady()) << out();
    EXPECT_EQ(unanswered.count(), 1);
    EXPECT_TRUE(shell->outputText().contains("kept = 'before'")) << out();
    type("print(6 * 7)");
    EXPECT_TRUE(waitOutput("\n42\n")) << out();
}

// A kernel stopped from outside (SIGSTOP) is hung: the interrupt gets the same notice and
// terminate ends it; what it printed before stays.
TEST_F(Shell, AStoppedKernelIsNamedAndTerminateEndsIt)
{
    type("import os; print('pid', os.getpid())");
    ASSERT_TRUE(waitOutput("pid ")) << out();
    ASSERT_TRUE(waitReady());
    const QString text = shell->outputText();
    // The pid is the text after the last "pid " up to the line break: "pid 4242\n" gives 4242.
    const long pid = text.mid(text.lastIndexOf("pid ") + 4).section('\n', 0, 0).toLong();
    ASSERT_GT(pid, 0);
    // A stopped process cannot answer the interrupt.
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    shell->interrupt();
    ASSERT_TRUE(waitOutput(UnansweredNotice)) << out();

    QSignalSpy died(shell.get(), &PythonShell::kernelDied);
    // Terminating the stopped kernel reports it killed by the user and emits kernelDied once.
    shell->terminate();
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Dead; })) << out();
    EXPECT_TRUE(waitOutput("Kernel process killed by user.")) << out();
    EXPECT_EQ(died.count(), 1);
    // The output before the pid line remains as the start of the console text.
    EXPECT_TRUE(shell->outputText().startsWith(text.left(text.lastIndexOf("pid ")))) << out();
    shell->restart();
    ASSERT_TRUE(waitReady()) << out();
}

TEST_F(Shell, PauseStopsInTheDebuggerAndStepsThroughTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("work.py");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The endless loop sleeps briefly each turn, so a pause lands inside work().
    f.write("import time\n"
            "def work():\n"
            "    n = 0\n"
            "    while True:\n"
            "        n += 1\n"
            "        time.sleep(0.01)\n"
            "work()\n");
    f.close();
    QSignalSpy debugChanges(shell.get(), &PythonShell::debugStateChanged);
    // Run as a whole file: no line number.
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Passing the path without a line number runs the code as a whole file.
    shell->executeCode(QString::fromUtf8(again.readAll()), path);
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Busy; })) << out();
    shell->pause();
    ASSERT_TRUE(ruva_test::waitFor([&] {
        return shell->state() == KernelStatus::Debug && shell->debugMode() == 2;
    })) << out();
    EXPECT_GT(debugChanges.count(), 0);

    // Reads the last frame of the debug state as [file, line, ...]; -1 until that frame is in
    // work.py.
    auto currentLine = [&]() -> int {
        const tavik::Value *frames = shell->debugState().find(tavik::Value("frames"));
        if (!frames || !frames->is_sequence() || frames->size() == 0)
            return -1;
        const tavik::Value &last = (*frames)[frames->size() - 1];
        if (!last.is_sequence() || last.size() < 2 || !last[0].is_string() ||
            last[0].as_string() != path.toStdString())
            return -1;
        return int(last[1].as_int());
    };
    ASSERT_TRUE(ruva_test::waitFor([&] { return currentLine() > 0; }));
    const int first = currentLine();
    EXPECT_GE(first, 4);
    EXPECT_LE(first, 6);
    // NEXT moves to another line; STOP ends debugging, the prompt returns and debugMode goes back
    // to 0.
    shell->debugCommand("NEXT");
    ASSERT_TRUE(ruva_test::waitFor([&] { return currentLine() > 0 && currentLine() != first; }))
        << out();
    shell->debugCommand("STOP");
    EXPECT_TRUE(waitReady()) << out();
    EXPECT_EQ(shell->debugMode(), 0);
}

TEST_F(Shell, CodeFromAFileIsNormalisedAndRunsAtItsLines)
{
    // Indented lines with a tab, a blank line inside, trailing comment and blank lines: the
    // common indentation goes, the tail goes, and a traceback names the file's own line.
    shell->executeCode("    if True:\n\t    print('inner')\n\n    print('outer')\n"
                       "    # trailing comment\n\n",
                       "/tmp/cell.py", 10, QStringLiteral("cell"));
    ASSERT_TRUE(waitOutput("inner\nouter\n")) << out();
    shell->executeCode("x = 1\n1 / 0\n", "/tmp/other.py", 41);
    EXPECT_TRUE(waitOutput("other.py\", line 43")) << out();
    EXPECT_TRUE(waitOutput("ZeroDivisionError")) << out();
}

TEST_F(Shell, RestartGivesAFreshKernelAndKeepsTheText)
{
    type("marker = 1");
    // Running an empty line waits until the assignment has been run.
    ASSERT_TRUE(run("\n"));
    QTemporaryDir dir;
    const QString script = dir.filePath("script.py");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("print('script says', 'marker' in globals())\n");
    f.close();

    // The script runs in the new kernel, where "marker" no longer exists; until that kernel
    // reports, the state is None, the session is Starting and the version is empty.
    shell->restart(script);
    // Status and version are reset until the new kernel reports.
    EXPECT_EQ(shell->state(), KernelStatus::None);
    EXPECT_EQ(shell->session()->state(), KernelSession::State::Starting);
    EXPECT_EQ(shell->version(), "");
    EXPECT_TRUE(shell->outputText().contains("marker = 1"));
    ASSERT_TRUE(waitOutput("script says False")) << out();

    // A restart without a script also gives a fresh kernel.
    shell->restart();
    ASSERT_TRUE(waitReady()) << out();
    type("print('marker' in globals())");
    EXPECT_TRUE(waitOutput("False\n")) << out();
}

TEST_F(Shell, KernelKilledFromOutsideSaysWhyAndRestarts)
{
    type("import os; print('pid', os.getpid())");
    ASSERT_TRUE(waitOutput("pid ")) << out();
    ASSERT_TRUE(waitReady());
    const QString text = shell->outputText();
    const long pid = text.mid(text.lastIndexOf("pid ") + 4).section('\n', 0, 0).toLong();
    ASSERT_GT(pid, 0);

    QSignalSpy died(shell.get(), &PythonShell::kernelDied);
    QList<KernelStatus> states;
    // Records every state change, to check what follows the death.
    QObject::connect(shell.get(), &PythonShell::stateChanged, shell.get(),
            [&](PythonShell *s) { states << s->state(); });
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Dead; })) << out();
    EXPECT_TRUE(waitOutput("(signal 9, SIGKILL)")) << out();
    ASSERT_EQ(died.count(), 1);
    // The second argument of kernelDied carries the reason.
    EXPECT_TRUE(died.at(0).at(1).toString().contains("signal 9")) << out();
    EXPECT_EQ(shell->promptText(), "");
    // Later polls find nothing that makes the dead kernel look alive again.
    for (int i = 0; i < 5; ++i)
        shell->session()->poll();
    ASSERT_TRUE(states.contains(KernelStatus::Dead));
    const QList<KernelStatus> afterDeath = states.mid(states.indexOf(KernelStatus::Dead));
    // Every state recorded from the first Dead onward is Dead.
    EXPECT_EQ(afterDeath.count(KernelStatus::Dead), afterDeath.size());

    shell->restart();
    ASSERT_TRUE(waitReady()) << out();
    type("print(1 + 1)");
    EXPECT_TRUE(waitOutput("\n2\n")) << out();
    EXPECT_EQ(died.count(), 1);
}

// Killed while it floods the console: every line that arrived stays, in order and without a
// gap, and the death is reported after them.
TEST_F(Shell, AKernelKilledInALargeOutputKeepsWhatArrivedAndSaysWhy)
{
    // A maximum of 0 blocks means no limit in QTextDocument, so no line is dropped from the
    // console.
    shell->document()->setMaximumBlockCount(0);
    type("import os; print('pid', os.getpid())");
    ASSERT_TRUE(waitOutput("pid ")) << out();
    ASSERT_TRUE(waitReady());
    const QString text = shell->outputText();
    const long pid = text.mid(text.lastIndexOf("pid ") + 4).section('\n', 0, 0).toLong();
    ASSERT_GT(pid, 0);
    // The extra Return ends the block; ten million lines are far more than can arrive before the
    // kill.
    type("for i in range(10**7): print('line', i)");
    QTest::keyClick(shell.get(), Qt::Key_Return);
    ASSERT_TRUE(waitOutput("line 20000\n")) << status();
    const QString seen = shell->outputText();
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Dead; }));
    ASSERT_TRUE(waitOutput("(signal 9, SIGKILL)"));

    const QString after = shell->outputText();
    // Only whole lines seen before the kill are compared; the last one may still have been
    // growing.
    const QString seenLines = seen.left(seen.lastIndexOf(QLatin1Char('\n')) + 1);
    EXPECT_TRUE(after.startsWith(seenLines));
    // The lines are whole and consecutive up to the report.
    const QStringList lines = after.mid(after.indexOf("line 0\n")).split(QLatin1Char('\n'));
    int next = 0;
    // Walks the consecutive "line N" lines; next ends as the count of lines kept.
    for (int k = 0; k < lines.size() && lines[k].startsWith("line "); ++k, ++next) {
        const QString expected = QStringLiteral("line %1").arg(next);
        if (lines[k] == expected)
            continue;
        // Only the very last line may be cut short by the kill.
        const bool last = k + 1 == lines.size() || !lines[k + 1].startsWith("line ");
        ASSERT_TRUE(last && expected.startsWith(lines[k])) << lines[k].toStdString();
    }
    EXPECT_GT(next, 20000);
    // The report follows the last line that arrived.
    EXPECT_GT(after.indexOf("(signal 9, SIGKILL)"), after.lastIndexOf("line "));
}

TEST_F(Shell, AKernelThatCrashesShowsItsLastWordsAndSaysWhy)
{
    // Reading address 0 crashes the kernel process with SIGSEGV.
    type("import ctypes; ctypes.string_at(0)");
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Dead; })) << status();
    EXPECT_TRUE(waitOutput("Kernel process exited. (signal 11, SIGSEGV)")) << out();
    // The text the crashing kernel wrote is shown as well as the signal.
    EXPECT_TRUE(waitOutput("Segmentation fault")) << out();
    EXPECT_EQ(shell->promptText(), "");
}

TEST_F(Shell, AKernelThatCannotStartIsReportedDead)
{
    // The setup's shell is closed before a plain PythonShell takes its place, whose kernel cannot
    // start.
    shell->closeShell();
    kel::DictPtr bad = std::make_shared<kel::Dict>(testInfo());
    bad->set("exe", "/nonexistent/python3");
    shell = std::make_unique<PythonShell>(nullptr, bad);
    shell->show();
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Dead; })) << out();
    EXPECT_TRUE(waitOutput("failed to start")) << out();
}

TEST_F(Shell, LostBrokerLeavesADeadReadOnlyConsole)
{
    QSignalSpy lost(shell.get(), &PythonShell::connectionLost);
    // Typed but never sent: the text stays on the edit line.
    QTest::keyClicks(shell.get(), "typed");
    // Ending everything the manager started also takes the broker away.
    manager->terminateAll();
    ASSERT_TRUE(waitOutput("Lost connection with broker:\n")) << out();
    EXPECT_TRUE(shell->isReadOnly());
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(shell->state(), KernelStatus::Dead);
    EXPECT_EQ(shell->session()->state(), KernelSession::State::Lost);
    // The report ends the console, after what the user had typed.
    const QString before = shell->toPlainText();
    // The report follows the typed text after a blank line and ends the console with a blank line.
    EXPECT_TRUE(before.contains("typed\n\nLost connection with broker:\n")) << out();
    EXPECT_TRUE(before.endsWith("\n\n")) << out();
    // Typing and dropping text change nothing; closing publishes nothing and only says it closed.
    QTest::keyClicks(shell.get(), "abc");
    EXPECT_EQ(shell->toPlainText(), before);
    QMimeData dragged;
    dragged.setText("dropped");
    QTextCursor end(shell->document());
    end.movePosition(QTextCursor::End);
    // A text drop at the end of the document, passed straight to dropEvent, which RecordingShell
    // makes public.
    QDropEvent drop(QPointF(shell->cursorRect(end).center()), Qt::CopyAction, &dragged,
                    Qt::LeftButton, Qt::NoModifier);
    // The setup created a RecordingShell, so the cast holds.
    static_cast<RecordingShell *>(shell.get())->dropEvent(&drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(shell->toPlainText(), before);
    QSignalSpy closed(shell.get(), &PythonShell::shellClosed);
    // Closing the dead console still emits shellClosed once.
    shell->closeShell();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(Shell, ThousandMessagesAreWrittenInPollsOf256)
{
    KernelSession *session = shell->session();
    // With automatic polling off, each poll() below is driven by hand.
    session->setPollingEnabled(false);
    session->setPollTimeBudget(0);
    // Without sync mode the kernel does not wait for the console, so all of it gathers.
    session->channels()->strm_out->set_sync_mode(false);
    shell->executeCommand("for i in range(1000): print(i, end=' ', flush=True)\n\n");
    // The prompt after the loop (one for each of the two lines) comes after all its output.
    ASSERT_TRUE(ruva_test::waitFor([&] { return session->channels()->strm_prompt->pending() >= 2; }));
    ASSERT_GE(session->channels()->strm_out->pending(), 1000u);
    std::vector<int> counts;
    for (int i = 0; i < 30; ++i) {
        session->poll();
        if (session->lastPollMessageCount() > 0)
            counts.push_back(session->lastPollMessageCount());
        // The expected interval: 0 while the write buffer holds messages, BusyInterval after a
        // poll that took messages, IdleInterval after one that took none.
        const int expected = session->writeBufferSize() > 0        ? 0
                             : session->lastPollMessageCount() > 0 ? KernelSession::BusyInterval
                                                                 : KernelSession::IdleInterval;
        EXPECT_EQ(session->pollInterval(), expected);
    }
    // 1,000 messages in batches of at most 256: 3 × 256 + 232. The run is searched anywhere, since
    // polls of other streams may come before or after it.
    const std::vector<int> expected = {256, 256, 256, 232};
    const auto at = std::search(counts.begin(), counts.end(), expected.begin(), expected.end());
    EXPECT_NE(at, counts.end()) << ::testing::PrintToString(counts);
    EXPECT_TRUE(shell->outputText().contains("997 998 999 ")) << out();
    EXPECT_EQ(session->writeBufferSize(), 0u);
}

TEST_F(Shell, AFloodKeepsTheColourSwitchedOnInTheLinesItDrops)
{
    // 50 blocks keep only the last lines, so the line with the colour switch is dropped.
    shell->document()->setMaximumBlockCount(50);
    KernelSession *session = shell->session();
    session->setPollingEnabled(false);
    session->setPollTimeBudget(0);
    session->channels()->strm_out->set_sync_mode(false);
    // The escape sequence turns on colour code 31 before the 300 lines.
    shell->executeCommand("print('\\x1b[31m', end='', flush=True); "
                          "[print('line', i, flush=True) for i in range(300)]\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return session->channels()->strm_prompt->pending() >= 1; }));
    // All of it in one batch of the stream, whose first lines would be dropped at once.
    ASSERT_TRUE(ruva_test::waitFor([&] {
        session->poll();
        return shell->outputText().contains("line 299\n") && session->writeBufferSize() == 0;
    })) << out();
    const QTextCursor found = shell->document()->find("line 299");
    ASSERT_FALSE(found.isNull());
    // The last line still carries the colour the console shows for code 31.
    EXPECT_EQ(found.charFormat().foreground().color(), QColor("#dc322f"));
}

TEST_F(Shell, CallTipsAndCompletionComeFromTheKernel)
{
    // Defines a function, a class and two dicts for the call tips and completions below.
    ASSERT_TRUE(run("def foo(a, b=2): pass\n\n"));
    ASSERT_TRUE(run("class K:\n    attr1 = 1\n    def method(self, x): pass\n\n"));
    ASSERT_TRUE(run("d = {'alpha': 1}; big = {i: i for i in range(500)}\n"));

    auto cto = std::make_shared<CallTipObject>(shell.get(), "foo", 4);
    shell->processCallTip(cto);
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->_callTipBuffer_result.contains("b=2"); }));

    // An intermediate result shows the typed expression in place of the kernel's name.
    auto inter = std::make_shared<CallTipObject>(shell.get(), "K().method", 11, true);
    shell->processCallTip(inter);
    ASSERT_TRUE(ruva_test::waitFor([&] {
        return shell->_callTipBuffer_result.startsWith("K().method(x)");
    })) << shell->_callTipBuffer_result.toStdString();

    struct Case {
        QString name, needle;
        std::function<bool(const QStringList &)> check;
    };
    // Rows: name, needle and a check of the list. An empty name gives globals and keywords; "d["
    // gives the keys as literals; for the 500-key dict the list has 201 entries with the "too many
    // entries" line, holding 499 but not 498.
    const std::vector<Case> cases = {
        {"K", "at", [](const QStringList &n) { return n.contains("attr1"); }},
        {"", "fo", [](const QStringList &n) { return n.contains("foo") && n.contains("while"); }},
        {"d[", "", [](const QStringList &n) { return n == QStringList{"'alpha'"}; }},
        {"big[", "",
         [](const QStringList &n) {
             return n.size() == 201 && n.contains("# ... too many entries") && n.contains("499") &&
                    !n.contains("498");
         }},
    };
    for (const Case &c : cases) {
        auto aco = std::make_shared<AutoCompObject>(shell.get(), c.name, c.needle);
        shell->processAutoComp(aco);
        EXPECT_TRUE(ruva_test::waitFor([&] { return c.check(shell->_autoCompBuffer_result); }))
            << c.name.toStdString() << ": "
            << shell->_autoCompBuffer_result.join(",").left(300).toStdString();
    }
}

TEST_F(Shell, TypingABracketOffersTheKeys)
{
    // Turned on only here; the temporary configuration drops it after the test.
    config()->getPath("settings").toDict()->set("autoComplete", 1);
    ASSERT_TRUE(run("stock = {'apples': 3, 'pears': 5}\n"));
    // The opening bracket alone brings up the list of the dict's keys.
    QTest::keyClicks(shell.get(), "stock[");
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->autocompleteActive(); }));
    EXPECT_TRUE(shell->_autoCompBuffer_result.contains("'apples'"));
    EXPECT_TRUE(shell->_autoCompBuffer_result.contains("'pears'"));
}

// The editor tabs as a shell sees them: one open document.
class OneDocument : public EditorLink
{
public:
    // The editor returned as current; it stays null here.
    QWidget *editor = nullptr;
    QWidget *currentEditor() const override { return editor; }
    // The id matches the one the parser is given below, so the shell finds that document's
    // imports.
    QString currentEditorId() const override { return QStringLiteral("<tmp 1>"); }
    bool openFile(const QString &, int, bool) override { return false; }
    void updateBreakPoints() override {}
};

TEST_F(Shell, CompletionImportsWhatTheEditedFileImportsOnce)
{
    // The parser and the link are registered in the application for this test and cleared at its
    // end.
    CodeParser parser;
    app().parser.set(&parser);
    parser.start();
    OneDocument link;
    app().editorLink.set(&link);
    // Waits until the parser lists json among the document's imports.
    parser.parseThis(QStringLiteral("import json\n"), QStringLiteral("<tmp 1>"));
    ASSERT_TRUE(ruva_test::waitFor([&] {
        return parser.getFictiveImports(QStringLiteral("<tmp 1>")).first.contains("json");
    }));

    const QStringList &sent = static_cast<RecordingShell *>(shell.get())->sent;
    // The kernel does not know "json" yet, so the shell first runs the document's import, with an
    // "# auto-import" comment, and it is recorded.
    shell->processAutoComp(std::make_shared<AutoCompObject>(shell.get(), "json", "du"));
    ASSERT_TRUE(waitOutput("import json  # auto-import\n")) << out();
    EXPECT_EQ(sent, QStringList{"import json  # auto-import\n"});
    ASSERT_TRUE(waitReady());
    // Once the short buffer has passed, the attributes come.
    ASSERT_TRUE(ruva_test::waitFor(
        [&] { return introspectionTime() >= shell->_autoCompBuffer_time; }, 5000));
    shell->processAutoComp(std::make_shared<AutoCompObject>(shell.get(), "json", "du"));
    EXPECT_TRUE(
        ruva_test::waitFor([&] { return shell->_autoCompBuffer_result.contains("dumps"); }));
    // A name that still finds nothing does not run the same import again. The kernel answers
    // in the order asked: once the later question is answered, the first one was too.
    shell->processAutoComp(std::make_shared<AutoCompObject>(shell.get(), "json.nothing", ""));
    shell->processAutoComp(std::make_shared<AutoCompObject>(shell.get(), "json", "lo"));
    EXPECT_TRUE(
        ruva_test::waitFor([&] { return shell->_autoCompBuffer_result.contains("loads"); }));
    EXPECT_EQ(sent, QStringList{"import json  # auto-import\n"});

    app().editorLink.clear(&link);
    parser.stop();
    app().parser.clear(&parser);
}

TEST(ShellInfo, FinishedInfoIsACopyWithScriptAndNoProjectPathWithoutTheBrowser)
{
    // finishKernelInfo returns a copy with the script set and projectPath emptied; the original
    // keeps "/old", and without a script scriptFile is empty.
    KernelInfo info = testInfo();
    info.set("projectPath", "/old");
    const KernelInfo done = finishKernelInfo(info, "/tmp/s.py");
    EXPECT_EQ(done.text("scriptFile"), "/tmp/s.py");
    EXPECT_EQ(done.text("projectPath"), "");
    EXPECT_EQ(info.text("projectPath"), "/old");
    EXPECT_EQ(finishKernelInfo(info).text("scriptFile"), "");
}

} // namespace
