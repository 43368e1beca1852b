// The broker and the manager driving real kernels: a shell-side context talks to the kernel
// through the broker, as a shell does.

#include "shellside.h"

#include "core/app.h"
#include "core/kernel/kernelbroker.h"
#include "core/kernel/kernelmanager.h"
#include "core/window/mainwindow.h"
#include "support/otheruser.h"
#include "support/tempconfig.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace ruva;

namespace
{

// A process that has ended (and been reaped) no longer appears as running.
bool processRunning(long pid)
{
    // Reads the Linux procfs entry for the pid. A missing entry means the process was reaped or
    // never existed, and the failed open returns false.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    // The command name in the second field is in parentheses and may itself hold ')' or spaces, so
    // the last ')' is used. The state letter sits two bytes after it, past one space. Example:
    // "1234 (python3) Z ..." has ')' at index 13 and 'Z' at index 15, so a zombie counts as not
    // running.
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// Plain substring test, used by the log assertions below.
bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class Broker : public ::testing::Test
{
protected:
    // Each test gets the application set up and a fresh KernelManager, so no kernel or broker
    // carries over from an earlier test.
    void SetUp() override
    {
        testApp();
        manager = std::make_unique<KernelManager>();
    }
    void TearDown() override
    {
        // Kernels are ended while the manager still exists, then the shells are dropped, then the
        // manager is destroyed. The last check expects the app's localKernelManager to be null
        // once the manager is gone.
        manager->terminateAll();
        EXPECT_TRUE(manager->kernels().empty());
        shells.clear();
        manager.reset();
        EXPECT_EQ(app().localKernelManager.get(), nullptr);
    }

    // A kernel through the manager, with a shell connected to its broker.
    ShellSide &startShell(const KernelInfo &info = testInfo())
    {
        // createKernel returns the port the ShellSide connects to. The shell is kept in the
        // fixture, so the returned reference stays valid until TearDown.
        const int port = manager->createKernel(info);
        shells.push_back(std::make_unique<ShellSide>(port));
        return *shells.back();
    }

    ShellSide &readyShell(const KernelInfo &info = testInfo())
    {
        ShellSide &shell = startShell(info);
        // On timeout the raw, broker and err streams are printed to show why the kernel never
        // became ready.
        EXPECT_TRUE(shell.waitReady()) << shell.text({"raw", "broker", "err"});
        return shell;
    }

    long pidOf(ShellSide &shell)
    {
        // Prepending "0" turns empty output into pid 0 rather than an exception from stol. For
        // output "1234\n", "01234\n" parses as 1234 and stol stops at the newline.
        return std::stol("0" + shell.run("import os; print(os.getpid())"));
    }

    // The brokers' states, for failure messages.
    std::string brokers()
    {
        // One line per broker with its name, numeric process kind, pid and a terminating mark;
        // used only in failure messages.
        std::string s;
        for (KernelBroker *b : manager->kernels())
            s += b->name().toStdString() + ": process " +
                 std::to_string(static_cast<int>(b->processKind())) + ", pid " +
                 std::to_string(b->kernelPid()) + (b->isTerminating() ? ", terminating" : "") +
                 "\n";
        return s;
    }

    // Created in SetUp and reset in TearDown after terminateAll, so each test owns exactly one
    // manager.
    std::unique_ptr<KernelManager> manager;
    // Held through unique_ptr so references handed out by startShell survive the vector growing.
    std::vector<std::unique_ptr<ShellSide>> shells;
};

// Covers the whole path: start-up info, environment, ordered output of typed commands, an editor
// code block with its traceback, and a request call.
TEST_F(Broker, StartsAKernelThatRunsCommandsAndCodeWithOutputInOrder)
{
    ShellSide &shell = readyShell();
    // Creating a kernel is expected to register this manager as the app's local kernel manager.
    EXPECT_EQ(app().localKernelManager.get(), manager.get());

    // Start-up information from the kernel, configuration from the broker.
    tavik::Value info = shell.startupInfo();
    // The start-up info is a map whose "version" is a tuple; its first item must be 3 and it needs
    // at least two items.
    const tavik::Value *version = info.find(tavik::Value("version"));
    ASSERT_TRUE(version && version->is_tuple() && version->size() >= 2);
    EXPECT_EQ((*version)[0], tavik::Value(3));
    EXPECT_TRUE(info.find(tavik::Value("builtins"))->is_list());
    ASSERT_EQ(manager->getKernelList().size(), 1u);
    // The first kernel created is listed with the name "kernel 1".
    EXPECT_TRUE(contains(manager->getKernelList()[0], "kernel 1"));
    // No module-path entries: only the installation folder (no empty entry for the current one).
    EXPECT_EQ(shell.run("import os; print(os.environ['PYTHONPATH'])"),
              folders().ruvaDir.toStdString() + "\n");
    // The kernel's terminal type is expected to be "dumb".
    EXPECT_EQ(shell.run("print(os.environ['TERM'])"), "dumb\n");

    // Typed commands, with stdout and stderr in the order they were written.
    size_t start =
        shell.execute("import sys\nfor i in range(3000):\n"
                      "    print(i)\n    if i % 1000 == 0: print('e', i, file=sys.stderr)\n\n");
    // Collects only out and err entries from `start` on, in log order, so the interleaving of the
    // two streams is checked and not just their content.
    std::string both;
    for (size_t i = start; i < shell.log.size(); ++i)
        if (shell.log[i].first == "out" || shell.log[i].first == "err")
            both += shell.log[i].second;
    // Builds the expected text: at i = 0, 1000 and 2000 an "e i" line follows the number, e.g.
    // "0\ne 0\n1\n2\n...".
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        expected += std::to_string(i) + "\n";
        if (i % 1000 == 0)
            expected += "e " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(both, expected);

    // A block of code as the editor sends it; its traceback names the file and line.
    const size_t before = shell.log.size();
    const int prompts = shell.prompts;
    shell.code->send(tavik::Value::map({{"source", "x = 6 * 7\nprint(x)\n1 / 0\n"},
                                        {"fname", "/tmp/some file.py"},
                                        {"lineno", 10},
                                        {"cellName", tavik::Value()},
                                        {"changeDir", 0}}));
    // Ready alone may already hold from before the send, so a new prompt is also required.
    ASSERT_TRUE(shell.waitFor([&] { return shell.prompts > prompts && shell.state() == "Ready"; }));
    EXPECT_EQ(shell.text({"out"}, before), "42\n");
    EXPECT_TRUE(contains(shell.text({"err"}, before), "File \"/tmp/some file.py\", line 13"))
        << shell.text({"err"}, before);

    // Requests reach the kernel through the broker.
    auto future = shell.request->call("dir", tavik::Value::tuple({tavik::Value("")}));
    // "dir" with an empty string is expected to list the kernel's names, including x defined by
    // the block above.
    ASSERT_TRUE(pumpUntil([&] { return future->done(); }));
    bool found = false;
    for (const auto &name : future->result(0).items())
        found = found || name == tavik::Value("x");
    EXPECT_TRUE(found);
}

TEST_F(Broker, InterruptStopsASleepAndPauseStopsInTheDebugger)
{
    ShellSide &shell = readyShell();
    // A 60-second sleep keeps the kernel Busy until something interrupts it.
    shell.command->send(tavik::Value("import time; time.sleep(60)\n"));
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Busy"; }));
    size_t start = shell.log.size();
    // INT goes on the control channel while a command runs. Success is Ready again with
    // KeyboardInterrupt on err after `start`.
    shell.ctrl->send(tavik::Value("INT"));
    ASSERT_TRUE(shell.waitFor([&] {
        return shell.state() == "Ready" &&
               contains(shell.text({"err"}, start), "KeyboardInterrupt");
    }));

    // spin is a pure Python loop with no sleep. The flush makes "spinning" visible before the loop
    // starts, so PAUSE is sent only once the loop runs.
    shell.execute("def spin():\n    print('spinning', flush=True)\n    i = 0\n"
                  "    while True:\n        i += 1\n\n");
    start = shell.log.size();
    shell.command->send(tavik::Value("spin()\n"));
    ASSERT_TRUE(shell.waitFor([&] { return contains(shell.text({"out"}, start), "spinning"); }));
    // PAUSE is expected to stop the loop in the debugger: state Debug, a debug message with
    // debugmode 2, and spin as the function of the last frame.
    shell.ctrl->send(tavik::Value("PAUSE"));
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Debug"; }));
    tavik::Value debug = shell.debug->recv();
    ASSERT_TRUE(debug.is_map());
    EXPECT_EQ(*debug.find(tavik::Value("debugmode")), tavik::Value(2));
    const auto &frames = debug.find(tavik::Value("frames"))->items();
    EXPECT_EQ(frames.back()[2], tavik::Value("spin"));
    start = shell.log.size();
    // "DB STOP" leaves the debugger. The following run shows the kernel still takes commands.
    shell.command->send(tavik::Value("DB STOP\n"));
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Ready"; }));
    EXPECT_EQ(shell.run("print('still here')"), "still here\n");
}

TEST_F(Broker, AKernelSilentForHalfASecondIsVeryBusyThenReadyAgain)
{
    ShellSide &shell = readyShell();
    // A C function called through PyDLL keeps the interpreter lock: not even keep-alive
    // packages go out meanwhile.
    std::vector<std::string> states;
    // A 1.5-second blocking call keeps the kernel silent long enough to pass the half second in
    // the test name.
    shell.command->send(tavik::Value("import ctypes; ctypes.PyDLL(None).usleep(1500000)\n"));
    ASSERT_TRUE(shell.waitFor([&] {
        const std::string s = shell.state();
        // Records only changes of state, so a failure shows the sequence of states seen, such as
        // Ready, Busy, Very busy.
        if (states.empty() || states.back() != s)
            states.push_back(s);
        return s == "Very busy";
    })) << ::testing::PrintToString(states)
        << shell.text({"out", "err"});
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Ready"; }));
    // It stays Ready: the broker's "Busy" for resumed traffic does not come after it.
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(shell.state(), "Ready");
    EXPECT_EQ(shell.run("print('fine')"), "fine\n");
}

TEST_F(Broker, RestartWhileBusyStartsANewKernelWithTheNewConfiguration)
{
    ShellSide &shell = readyShell();
    const long oldPid = pidOf(shell);
    shell.command->send(tavik::Value("import time; time.sleep(60)\n"));
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Busy"; }));
    const size_t start = shell.log.size();
    // The new configuration carries RESTARTED=yes, which the restarted kernel must see in its
    // environment.
    KernelInfo info = testInfo("RESTARTED=yes");
    // RESTART is followed by a newline and the serialized configuration, sent while the old kernel
    // sleeps.
    shell.ctrl->send(tavik::Value("RESTART\n" + info.tostring()));
    ASSERT_TRUE(shell.waitFor([&] {
        return contains(shell.text({"broker"}, start), "Kernel process terminated for restart.");
    })) << shell.text({"broker"}, start);
    // The prompt stream is expected to carry a backspace character when the kernel is terminated.
    EXPECT_TRUE(contains(shell.text({"prompt"}, start), "\b"));
    // The new kernel starts by itself.
    const int prompts = shell.prompts;
    ASSERT_TRUE(shell.waitFor([&] { return shell.prompts > prompts && shell.state() == "Ready"; }))
        << shell.text({"broker", "raw"}, start);
    EXPECT_EQ(shell.run("import os; print(os.environ.get('RESTARTED'))"), "yes\n");
    const long newPid = pidOf(shell);
    EXPECT_NE(newPid, oldPid);
    // The old process must actually end; processRunning counts a zombie as ended.
    EXPECT_TRUE(pumpUntil([&] { return !processRunning(oldPid); }));
}

TEST_F(Broker, TerminatingAKernelThatIgnoresInterruptsEndsInKilling)
{
    ShellSide &shell = readyShell();
    const long pid = pidOf(shell);
    size_t start = shell.log.size();
    // Each interrupt only prints; the loop goes on.
    shell.command->send(tavik::Value(
        "import signal, time\nsignal.signal(signal.SIGINT, lambda *a: print('INT', flush=True))\n"
        "while True: time.sleep(0.01)\n\n"));
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Busy"; }));
    // The SIGINT handler only prints, so interrupts cannot stop the loop, and termination must end
    // in SIGKILL, as the exact report checks.
    shell.ctrl->send(tavik::Value("TERM"));
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Dead"; }));
    const std::string report = shell.text({"broker"}, start);
    // A termination the user asked for needs no output to explain it.
    EXPECT_EQ(report, "\nKernel process killed by user. (signal 9, SIGKILL)\n\n");
    // The terminate request and the interrupts reached the kernel before the kill.
    EXPECT_TRUE(contains(shell.text({"out"}, start), "INT\n"));
    EXPECT_TRUE(contains(shell.text({"prompt"}, start), "\b"));
    EXPECT_TRUE(pumpUntil([&] { return !processRunning(pid); }));

    // Without a process, commands say so and change nothing.
    start = shell.log.size();
    // With the process dead, INT and PAUSE are both refused as "Cannot interrupt" and TERM as
    // "Cannot terminate", one line each in send order.
    shell.ctrl->send(tavik::Value("INT"));
    shell.ctrl->send(tavik::Value("PAUSE"));
    shell.ctrl->send(tavik::Value("TERM"));
    ASSERT_TRUE(shell.waitFor([&] {
        return shell.text({"broker"}, start) ==
               "Cannot interrupt: process is dead.\nCannot interrupt: process is dead.\n"
               "Cannot terminate: process is dead.\n";
    })) << shell.text({"broker"}, start);
    EXPECT_EQ(shell.state(), "Dead");
}

TEST_F(Broker, AKernelThatDiesByItselfIsReportedAndCanBeRestarted)
{
    ShellSide &shell = readyShell();
    size_t start = shell.log.size();
    // os.write bypasses Python's buffering and os._exit skips interpreter cleanup, so the process
    // ends at once with code 3 after its last words.
    shell.command->send(tavik::Value("import os; os.write(1, b'last words\\n'); os._exit(3)\n"));
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Dead"; }));
    // The closed connection is not taken for a hang while the process ends by itself; an
    // unclean end carries the last output.
    const std::string report = shell.text({"broker"}, start);
    EXPECT_EQ(report, "\nKernel process exited. (3)\nLast output of the process:\n"
                      "    last words\n\n");
    // The console output went before the report.
    std::string order;
    // Builds a trace of where the "last words" raw entry and the broker entries fall; "raw broker
    // " means the output came before the report.
    for (size_t i = start; i < shell.log.size(); ++i)
        if (shell.log[i].first == "raw" && shell.log[i].second == "last words\n")
            order += "raw ";
        else if (shell.log[i].first == "broker")
            order += "broker ";
    EXPECT_EQ(order, "raw broker ");

    start = shell.log.size();
    // A dead kernel's broker still accepts RESTART with a fresh configuration.
    shell.ctrl->send(tavik::Value("RESTART\n" + testInfo().tostring()));
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Ready"; }));
    EXPECT_EQ(shell.run("print(1 + 1)"), "2\n");
}

TEST_F(Broker, AKernelKilledFromOutsideIsReportedWithItsSignalAndLastOutput)
{
    ShellSide &shell = readyShell();
    const long pid = pidOf(shell);
    const size_t start = shell.log.size();
    // Written straight to file descriptor 2, it appears in the raw stream and becomes the last
    // output quoted in the report.
    shell.run("import os; os.write(2, b'MemoryError: the last thing it said\\n')");
    ASSERT_TRUE(shell.waitFor([&] { return contains(shell.text({"raw"}, start), "last thing"); }));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // A kill from outside is reported as "exited" with the signal, unlike "killed by user" in the
    // TERM test.
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Dead"; }));
    EXPECT_EQ(shell.text({"broker"}, start),
              "\nKernel process exited. (signal 9, SIGKILL)\nLast output of the process:\n"
              "    MemoryError: the last thing it said\n\n");
}

TEST_F(Broker, AnExitWithSlowExitWorkIsAnExitNotAKill)
{
    ShellSide &shell = readyShell();
    const size_t start = shell.log.size();
    // The exit work outlasts the broker's half second for a lost connection.
    shell.command->send(tavik::Value(
        "import atexit, time\n_ = atexit.register(lambda: (time.sleep(1.5), print('cleaned up')))\n"
        "exit(4)\n"));
    // The atexit handler sleeps 1.5 s before printing, longer than the broker's half second for a
    // lost connection. The report must still give exit code 4 and the output must arrive.
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Dead"; }));
    EXPECT_EQ(shell.text({"broker"}, start), "\nKernel process exited. (4)\n\n");
    EXPECT_EQ(shell.text({"out"}, start), "cleaned up\n");
}

TEST_F(Broker, ReadyAgainAfterABackgroundThreadHeldTheInterpreter)
{
    ShellSide &shell = readyShell();
    // The kernel waits at its prompt while a thread of the user's keeps the interpreter lock
    // in a C call: the broker says "Very busy", then "Busy" when traffic resumes; the kernel
    // must set its real state again.
    std::vector<std::string> states;
    // The 0.3-second timer lets the command finish and the kernel return to its prompt before the
    // thread blocks the interpreter for 1.5 s.
    shell.command->send(tavik::Value(
        "import ctypes, threading; threading.Timer(0.3, ctypes.PyDLL(None).usleep, "
        "args=(1500000,)).start()\n"));
    ASSERT_TRUE(shell.waitFor([&] {
        const std::string s = shell.state();
        if (states.empty() || states.back() != s)
            states.push_back(s);
        return s == "Very busy";
    })) << ::testing::PrintToString(states);
    ASSERT_TRUE(shell.waitFor([&] { return shell.state() == "Ready"; }))
        << ::testing::PrintToString(states);
    // Pumps 800 ms after Ready to catch any state change that comes later.
    pumpUntil([] { return false; }, 800);
    EXPECT_EQ(shell.state(), "Ready");
    EXPECT_EQ(shell.run("print('fine')"), "fine\n");
}

TEST_F(Broker, InterpretersThatDoNotStart)
{
    // No such program: the start itself fails.
    KernelInfo missing = testInfo();
    // A path that does not exist. The report must start with the failure text and the path; rfind
    // with position 0 tests for a prefix.
    missing.set("exe", "/nonexistent/python3");
    ShellSide &a = startShell(missing);
    ASSERT_TRUE(a.waitFor([&] { return a.state() == "Dead"; }));
    const std::string report = a.text({"broker"});
    EXPECT_EQ(report.rfind("\nThe process failed to start.\n/nonexistent/python3: ", 0), 0u)
        << report;

    // A program that runs but never connects; its complaint comes through strm-raw.
    QTemporaryDir dir;
    const QString script = dir.filePath("fake python");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A shell script standing in for the interpreter. It prints its argument count, which must be
    // 2, and exits with 5 without ever connecting. Its file name contains a space.
    f.write("#!/bin/sh\necho \"no kernel here: $#\"\nexit 5\n");
    f.close();
    // Owner read, write and execute, so the script can be run.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    KernelInfo fake = testInfo();
    fake.set("exe", script.toStdString());
    ShellSide &b = startShell(fake);
    ASSERT_TRUE(b.waitFor([&] { return b.state() == "Dead"; }));
    EXPECT_EQ(b.text({"broker"}), "\nThe process failed to start. (5)\n"
                                  "Last output of the process:\n    no kernel here: 2\n\n");
    EXPECT_EQ(b.text({"raw"}), "no kernel here: 2\n");

    // The broker stays usable: a restart with a good interpreter works.
    b.ctrl->send(tavik::Value("RESTART\n" + testInfo().tostring()));
    ASSERT_TRUE(b.waitReady());
}

TEST_F(Broker, PathsWithQuotesSpacesAndShellCharactersNeedNoShell)
{
    QTemporaryDir dir;
    // The folder name holds quotes, $( ), backticks, ';' and '&'. The kernel must start from a
    // path under it exactly as written.
    const QString folder = dir.filePath("it's a \"test\" $(x); `y` & z");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString exe = QDir(folder).filePath("python3");
    // A symbolic link, so the real interpreter runs from the odd path.
    ASSERT_TRUE(QFile::link("/usr/bin/python3", exe));
    KernelInfo info = testInfo();
    info.set("exe", exe.toStdString());
    ShellSide &shell = readyShell(info);
    EXPECT_EQ(shell.run("print(1)"), "1\n");
}

// As on a plain system that has python3 and no python command: an empty exe still starts.
TEST_F(Broker, AnEmptyExeStartsPython3WhenThePathHasNoPython)
{
    QTemporaryDir dir;
    const QString python3 = dir.filePath("python3");
    ASSERT_TRUE(QFile::link("/usr/bin/python3", python3));
    const QByteArray savedPath = qgetenv("PATH");
    // PATH holds only the temporary folder, with a python3 link and no python.
    qputenv("PATH", dir.path().toLocal8Bit());
    KernelInfo info = testInfo();
    info.set("exe", "");
    ShellSide &shell = startShell(info);
    const bool ready = shell.waitReady();
    // PATH is restored before the assertion, so a failure cannot leave it changed for later tests.
    qputenv("PATH", savedPath);
    ASSERT_TRUE(ready) << shell.text({"raw", "broker", "err"});
    // The kernel's interpreter is expected to be the link found on PATH.
    EXPECT_EQ(shell.run("import sys; print(sys.executable)"), python3.toStdString() + "\n");
}

TEST_F(Broker, ExternalKernelIsCalledBackAndCannotBeRestarted)
{
    // The outside party: a listener that is told the port and the start script.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // A zeroed address means port 0, so the system picks a free loopback port; getsockname then
    // reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof(addr);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);

    KernelInfo info = testInfo();
    // The callback port is given in host byte order.
    info.set("externalshell_callbackport", static_cast<int>(ntohs(addr.sin_port)));
    ShellSide &shell = startShell(info);
    int conn = -1;
    // Polls without blocking until the listener can accept, so events keep being pumped meanwhile.
    ASSERT_TRUE(pumpUntil([&] {
        if (!tavik::can_recv(listener, 0.0))
            return false;
        conn = ::accept(listener, nullptr, nullptr);
        return true;
    }));
    std::string line;
    char buf[512];
    // Reads until the broker closes the connection (n == 0). A negative n keeps the loop polling
    // until pumpUntil gives up.
    ASSERT_TRUE(pumpUntil([&] {
        if (tavik::can_recv(conn, 0.0)) {
            ssize_t n = ::recv(conn, buf, sizeof(buf), 0);
            if (n > 0)
                line.append(buf, n);
            if (n == 0)
                return true;
        }
        return false;
    }));
    ::close(conn);
    ::close(listener);
    const std::string script =
        QDir(folders().ruvaDir).filePath("ruvakernel/start.py").toStdString();
    // The message is "<port> '<script path>'\n": the part before the first space is the port the
    // kernel must connect to.
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos);
    EXPECT_EQ(line.substr(space), " '" + script + "'\n");
    const std::string port = line.substr(0, space);

    // The test plays the outside party and starts the kernel itself, forwarding its output.
    QProcess kernel;
    kernel.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps Python from writing bytecode files next to the start script.
    env.insert("PYTHONDONTWRITEBYTECODE", "1");
    kernel.setProcessEnvironment(env);
    kernel.start("/usr/bin/python3",
                 {QString::fromStdString(script), QString::fromStdString(port)});
    ASSERT_TRUE(shell.waitReady());

    size_t start = shell.log.size();
    // Restarting is refused for a kernel the broker did not start, and the same kernel stays
    // running.
    shell.ctrl->send(tavik::Value("RESTART\n" + testInfo().tostring()));
    ASSERT_TRUE(shell.waitFor(
        [&] { return shell.text({"broker"}, start) == "Cannot restart an external shell.\n"; }));
    EXPECT_EQ(shell.run("print('same kernel')"), "same kernel\n");
    EXPECT_EQ(kernel.state(), QProcess::Running);

    manager->terminateAll();
    // Ending the broker is expected to make the external kernel exit within 10 s.
    EXPECT_TRUE(kernel.waitForFinished(10000)); // it leaves once the broker is gone
}

TEST_F(Broker, AnExternalKernelsCallbackGoesOnlyToThisUser)
{
    // Acting as another user needs root, so the test is skipped otherwise.
    if (!ruva_test::canActAsOtherUser())
        GTEST_SKIP() << "needs root to act as another user";
    // For each address family, a listener owned by another user must not be told the kernel port.
    // The broker reports the refusal instead.
    for (auto family : ruva_test::families()) {
        ruva_test::OtherUserListener listener(family, "");
        ASSERT_GT(listener.port(), 0);
        KernelInfo info = testInfo();
        info.set("externalshell_callbackport", listener.port());
        ShellSide &shell = startShell(info);
        EXPECT_TRUE(shell.waitFor([&] {
            return contains(shell.text({"broker"}), "does not belong to this user");
        })) << shell.text({"broker"});
        EXPECT_EQ(listener.heard(), 0) << "the kernel port was told to another user";
    }
}

TEST_F(Broker, ClosingDownEndsEveryKernel)
{
    std::vector<long> pids;
    // Three kernels, each with its pid recorded for the final check.
    for (int i = 0; i < 3; ++i) {
        ShellSide &shell = readyShell();
        pids.push_back(pidOf(shell));
    }
    // One sleeps, one ignores interrupts, one is idle.
    shells[0]->command->send(tavik::Value("import time; time.sleep(60)\n"));
    shells[1]->command->send(
        tavik::Value("import signal, time\nsignal.signal(signal.SIGINT, signal.SIG_IGN)\n"
                     "while True: time.sleep(0.01)\n\n"));
    ASSERT_TRUE(shells[0]->waitFor(
        [&] { return shells[0]->state() == "Busy" && shells[1]->state() == "Busy"; }));
    // All three brokers exist before closing down.
    ASSERT_EQ(manager->kernels().size(), 3u);
    // The broker list is empty right after terminateAll, while the processes are given up to 5 s
    // each to end, including the one ignoring SIGINT.
    manager->terminateAll();
    EXPECT_TRUE(manager->kernels().empty());
    for (long pid : pids)
        EXPECT_TRUE(pumpUntil([&] { return !processRunning(pid); }, 5000)) << pid;
}

TEST_F(Broker, ClosingTheMainWindowLeavesNoKernelProcess)
{
    ruva_test::TempConfig tempConfig; // closing saves the configuration
    MainWindow window;
    window.show();
    ShellSide &a = readyShell();
    ShellSide &b = readyShell();
    const long pidA = pidOf(a), pidB = pidOf(b);
    ASSERT_TRUE(processRunning(pidA) && processRunning(pidB));
    // Closing the main window is expected to end every kernel the manager holds.
    ASSERT_TRUE(window.close());
    EXPECT_TRUE(manager->kernels().empty());
    EXPECT_TRUE(pumpUntil([&] { return !processRunning(pidA) && !processRunning(pidB); }));
}

TEST_F(Broker, TheBrokerCleansUpWhenItsShellGoes)
{
    // The shell's way: "TERM", then it closes its context.
    ShellSide &polite = readyShell();
    const long pid1 = pidOf(polite);
    polite.ctrl->send(tavik::Value("TERM"));
    // Flushing before closing lets TERM reach the broker ahead of the close.
    polite.ctx->flush();
    polite.ctx->close();

    // A shell that just disappears.
    ShellSide &gone = readyShell();
    const long pid2 = pidOf(gone);
    gone.command->send(tavik::Value("import time; time.sleep(60)\n"));
    ASSERT_TRUE(gone.waitFor([&] { return gone.state() == "Busy"; }));
    // This shell closes while its kernel is busy, without sending TERM.
    gone.ctx->close();

    // On failure, the remaining brokers' states are printed.
    EXPECT_TRUE(pumpUntil([&] { return manager->kernels().empty(); })) << brokers();
    EXPECT_TRUE(pumpUntil([&] { return !processRunning(pid1) && !processRunning(pid2); }));
}

TEST_F(Broker, AShellThatNeverConnectsIsGivenUpOn)
{
    // No ShellSide connects to this broker, and the test never deletes it.
    KernelBroker *broker = new KernelBroker(manager.get(), testInfo());
    broker->hostConnectionForIDE();
    broker->startKernelIfConnected(0.3);
    // QPointer becomes null when the broker object is destroyed. Within 10 s the broker is
    // expected to give up on the missing shell and be destroyed.
    QPointer<KernelBroker> watch(broker);
    EXPECT_TRUE(pumpUntil([&] { return watch.isNull(); }, 10000));
}

} // namespace
