// Kernels on another machine: the remote command's quoting, the package, what ssh's failures
// mean, and real kernels started over ssh through a real sshd (the "far side", whose sessions
// carry a marker in their environment) driven through a KernelSession.

#include "shellside.h"

#include "core/kernel/kernelbroker.h"
#include "core/kernel/kernelmanager.h"
#include "core/kernel/kernelsession.h"
#include "core/kernel/remotekernel.h"
#include "core/shell/pythonshell.h"
#include "support/sshserver.h"
#include "support/tempconfig.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace ruva;
using S = KernelSession::State;

namespace
{

// ---- pieces

// What a POSIX shell makes of the quoted words: each comes back exactly as it went in.
TEST(RemoteCommand, QuotedWordsReachTheFarSideUnchanged)
{
    // The words cover a path with a space, an embedded single quote, command substitution and
    // backticks, shell operators, glob characters, the empty word, a tab, and double quotes with a
    // backslash. If any were left unquoted, sh would split, expand or run them, and the output
    // below would differ.
    const QStringList words = {"plain",
                               "/opt/my python/bin/python3",
                               "it's",
                               "$(touch /tmp/ruva-should-not-exist) `id` $HOME",
                               "a;b|c&d>e<f",
                               "*?[x]~",
                               "",
                               "tab\there",
                               "\"double\" \\back"};
    QStringList quoted;
    for (const QString &w : words)
        quoted << posixQuoted(w);
    // A word with no special characters comes back bare, not wrapped in quotes.
    EXPECT_EQ(posixQuoted("plain"), "plain");
    QProcess sh;
    // printf '%s\n' prints each argument on its own line. The output equals the words joined by
    // newlines only if sh split the line into exactly these arguments, so the empty word must
    // still yield an empty line.
    sh.start("/bin/sh", {"-c", "printf '%s\\n' " + quoted.join(' ')});
    ASSERT_TRUE(sh.waitForFinished(5000));
    EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), words.join('\n') + '\n');
}

TEST(RemoteCommand, SshGetsBatchModeALoopbackForwardAndTheDestinationAfterItsOptions)
{
    RemoteTarget target;
    target.host = "me@far";
    target.exe = "/opt/py 3/bin/python";
    target.prefix = QStringList{"srun", "--pty", "x y"};
    // 4100 is the local port and 23456 the far one, as the forward checked below shows; "abc" and
    // "/tmp/cfg" are the key-like word and the ssh config file.
    const KernelCommand cmd = sshKernelCommand(target, 4100, 23456, "abc", "/tmp/cfg");
    const QStringList &a = cmd.arguments;
    EXPECT_TRUE(cmd.program.endsWith("ssh"));
    // The config file is passed first, before every other option.
    EXPECT_EQ(a.mid(0, 2), QStringList({"-F", "/tmp/cfg"}));
    EXPECT_TRUE(a.contains("BatchMode=yes"));
    EXPECT_TRUE(a.contains("ExitOnForwardFailure=yes"));
    const int r = int(a.indexOf("-R"));
    ASSERT_GE(r, 0);
    EXPECT_EQ(a[r + 1], "127.0.0.1:23456:127.0.0.1:4100");
    // Nothing after "--" can be an option; the remote command is one word for ssh.
    const int dashes = int(a.indexOf("--"));
    // Exactly two words follow "--": the destination and the whole remote command.
    ASSERT_EQ(dashes, a.size() - 3);
    EXPECT_EQ(a[dashes + 1], "me@far");
    const QString remote = a.last();
    EXPECT_TRUE(remote.startsWith("sh -c ")) << remote.toStdString();
    // The remote command carries the word ruva, the "abc" value, the interpreter quoted because of
    // its space, and the far port, in that order.
    EXPECT_TRUE(remote.contains(" ruva abc '/opt/py 3/bin/python' 23456 ")) << remote.toStdString();
    // The prefix comes last, each of its words quoted on its own, so "x y" stays one argument.
    EXPECT_TRUE(remote.endsWith(" srun --pty 'x y'")) << remote.toStdString();
}

TEST(RemoteCommand, DestinationsSshWouldTakeForOptionsAreRefused)
{
    // Accepted destinations are plain names, user@host and config aliases. A leading "-" or any
    // whitespace, including a newline, is refused; problem() returns an empty text only when the
    // host is accepted.
    const std::vector<std::pair<QString, bool>> cases = {
        {"far", true},
        {"user@far.example.org", true},
        {"alias-from-config", true},
        {"-oProxyCommand=touch /tmp/x", false},
        {"far host", false},
        {"far\nhost", false},
    };
    for (const auto &[host, ok] : cases) {
        RemoteTarget t;
        t.host = host;
        EXPECT_EQ(t.problem().isEmpty(), ok) << host.toStdString();
    }
    KernelInfo info;
    // fromInfo trims the host. The launch prefix is split on newlines, with each line trimmed and
    // blank lines dropped, so spaces inside a line ("my env") survive as one word.
    info.set("remoteHost", " far ");
    info.set("launchPrefix", "conda\n\nrun\n -n \nmy env");
    const RemoteTarget fromInfo = RemoteTarget::fromInfo(info);
    EXPECT_EQ(fromInfo.host, "far");
    // With no remoteExe set, the interpreter falls back to "python3".
    EXPECT_EQ(fromInfo.interpreter(), "python3");
    EXPECT_EQ(fromInfo.prefix, QStringList({"conda", "run", "-n", "my env"}));
}

TEST(RemoteCommand, ThePackageIsAStableArchiveOfTheKernelSources)
{
    // Two packages built from the same sources must be byte-identical with equal hashes. That lets
    // the hash name a cache directory on the far side, which the reuse test below relies on.
    const KernelPackage a = makeKernelPackage(RUVA_SOURCE_DIR);
    const KernelPackage b = makeKernelPackage(RUVA_SOURCE_DIR);
    ASSERT_FALSE(a.tar.isEmpty());
    EXPECT_EQ(a.tar, b.tar);
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.hash.size(), 16);
    // A tar archive is made of 512-byte blocks, so any other length would be malformed.
    EXPECT_EQ(a.tar.size() % 512, 0);
    // The system's tar reads it: the kernel's entry point is there, compiled files are not.
    QTemporaryDir dir;
    QFile f(dir.filePath("p.tar"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(a.tar);
    f.close();
    QProcess tar;
    tar.start("tar", {"-tf", f.fileName()});
    ASSERT_TRUE(tar.waitForFinished(5000));
    const QString list = QString::fromUtf8(tar.readAllStandardOutput());
    EXPECT_EQ(tar.exitCode(), 0);
    EXPECT_TRUE(list.contains("ruvakernel/start.py\n"));
    EXPECT_TRUE(list.contains("ruvakernel/tavik/context.py\n"));
    EXPECT_FALSE(list.contains(".pyc"));
    // A source directory that does not exist gives an empty archive instead of a failure.
    EXPECT_TRUE(makeKernelPackage(dir.filePath("nothing")).tar.isEmpty());
}

TEST(RemoteCommand, SshsLastWordsTellWhatWentWrong)
{
    RemoteTarget t;
    t.host = "far";
    t.exe = "/opt/py";
    using K = RemoteFailure;
    // Each case is ssh's last stderr lines, its exit code, whether it crashed, whether the
    // connection had been made, and the expected kind plus a fragment of the message.
    struct Case {
        std::vector<std::string> lines;
        int code;
        bool crashed, connected;
        K::Kind kind;
        const char *says;
    };
    // 255 is ssh's own exit status for its errors. 127 paired with the "ruva: no interpreter" line
    // marks a missing interpreter. An empty fragment, as for ForwardFailed, matches any message,
    // so only the kind is checked there.
    const std::vector<Case> cases = {
        {{"ssh: Could not resolve hostname far: Name or service not known"}, 255, false, false,
         K::Unreachable, "Could not reach the host far."},
        {{"ssh: connect to host 127.0.0.1 port 1: Connection refused"}, 255, false, false,
         K::Unreachable, "Could not reach"},
        {{"root@127.0.0.1: Permission denied (publickey)."}, 255, false, false, K::AuthRefused,
         "The login to far was refused"},
        {{"Host key verification failed."}, 255, false, false, K::HostKey, "host key of far"},
        {{"ruva: no interpreter at /opt/py"}, 127, false, false, K::NoInterpreter,
         "no Python interpreter at \"/opt/py\" on far"},
        {{"Error: remote port forwarding failed for listen port 23456"}, 255, false, false,
         K::ForwardFailed, ""},
        {{"Connection to 127.0.0.1 closed by remote host."}, 255, false, true, K::Dropped,
         "The connection to far dropped."},
        {{}, 9, true, true, K::Dropped, "dropped"},
        // The kernel ended by itself: nothing for ssh to explain.
        {{"Traceback (most recent call last):"}, 1, false, true, K::None, ""},
        {{}, 0, false, true, K::None, ""},
    };
    for (const Case &c : cases) {
        const RemoteFailure f = remoteFailure(t, c.code, c.crashed, c.lines, c.connected);
        // On a mismatch the first stderr line is printed, or "-" when there are none.
        EXPECT_EQ(f.kind, c.kind) << (c.lines.empty() ? std::string("-") : c.lines[0]);
        EXPECT_NE(f.message.find(c.says), std::string::npos) << f.message;
    }
}

// ---- real kernels over ssh

struct Recorder {
    // The session's output is collected by channel. Each died or lost reason is appended with a
    // "|" after it, so several reports stay apart.
    std::string out, err, broker, died, lost;
    explicit Recorder(KernelSession &s)
    {
        QObject::connect(&s, &KernelSession::outputReady,
                         [this](KernelChannel stream, const QString &text, int) {
                             // Any channel other than StrmOut and StrmErr is counted as the
                             // broker's own messages, such as the note about sending the package.
                             std::string &to = stream == KernelChannel::StrmOut   ? out
                                               : stream == KernelChannel::StrmErr ? err
                                                                                  : broker;
                             to += text.toStdString();
                         });
        QObject::connect(&s, &KernelSession::kernelDied,
                         [this](const QString &why) { died += why.toStdString() + "|"; });
        QObject::connect(&s, &KernelSession::connectionLost,
                         [this](const QString &why) { lost += why.toStdString() + "|"; });
    }
    std::string all() const
    {
        // Everything recorded is joined into one text for assertion failure messages.
        return "out[" + out + "] err[" + err + "] broker[" + broker + "] died[" + died +
               "] lost[" + lost + "]";
    }
};

class RemoteShell : public ::testing::Test
{
protected:
    // The app exists before anything else. The temporary config and the ssh server are set up
    // before the manager, and useForKernels points kernel launches at the test server.
    void SetUp() override
    {
        testApp();
        tempConfig = std::make_unique<ruva_test::TempConfig>();
        server = std::make_unique<ruva_test::SshServer>();
        ASSERT_TRUE(server->error().isEmpty()) << server->error().toStdString();
        server->useForKernels();
        manager = std::make_unique<KernelManager>();
    }
    // Teardown runs in reverse order: the session first, then every kernel the manager still
    // holds, then the server they ran through.
    void TearDown() override
    {
        session.reset();
        manager->terminateAll();
        manager.reset();
        server.reset();
        tempConfig.reset();
    }
    // Defaults to the fixture server's host with a fixed far interpreter; other hosts select
    // failing setups.
    static KernelInfo remoteInfo(const char *host = ruva_test::SshServer::Host)
    {
        KernelInfo info = testInfo();
        info.set("remoteHost", host);
        info.set("remoteExe", "/usr/bin/python3");
        return info;
    }
    // The Recorder is connected before start() so no early signal is missed. Replacing both
    // pointers discards the previous session and its recorder.
    void start(const KernelInfo &info = remoteInfo())
    {
        session = std::make_unique<KernelSession>();
        rec = std::make_unique<Recorder>(*session);
        session->start(info);
    }
    // Ready needs the session state, the kernel status and a reported version together. The
    // 30-second wait allows for the ssh login and the package upload.
    bool waitReady()
    {
        return ruva_test::waitFor(
            [&] {
                return session->state() == S::Ready && session->status() == KernelStatus::Ready &&
                       !session->version().isEmpty();
            },
            30000);
    }
    // The check searches all stdout gathered so far, so each test prints text that earlier output
    // cannot already contain.
    bool run(const std::string &command, const std::string &printed)
    {
        session->sendCommand(QString::fromStdString(command + "\n"));
        return ruva_test::waitFor([&] { return rec->out.find(printed) != std::string::npos; });
    }
    bool waitDead()
    {
        return ruva_test::waitFor([&] { return session->state() == S::Dead; }, 30000);
    }
    bool noFarProcessLeft()
    {
        // The far side is checked through the server's process list, not the local ssh client.
        return ruva_test::waitFor([&] { return server->farProcesses().empty(); }, 20000);
    }
    KernelBroker *broker() const
    {
        // The first kernel the manager holds, or null when there is none.
        return manager->kernels().empty() ? nullptr : manager->kernels().front();
    }

    std::unique_ptr<ruva_test::TempConfig> tempConfig;
    std::unique_ptr<ruva_test::SshServer> server;
    std::unique_ptr<KernelManager> manager;
    std::unique_ptr<KernelSession> session;
    std::unique_ptr<Recorder> rec;
};

TEST_F(RemoteShell, CodeRunsOnTheFarSideAndThePackageIsSentOnceThenReused)
{
    start();
    ASSERT_TRUE(waitReady()) << rec->all();
    // The first start must upload the package.
    EXPECT_NE(rec->broker.find("Sending the kernel package to ruva-test"), std::string::npos)
        << rec->all();
    // The marker exists only in the far side's session environment, which shows the code ran
    // through sshd.
    ASSERT_TRUE(run("import os; print('far:', os.environ.get('RUVA_TEST_FAR_SIDE'))",
                    "far: " + server->marker().toStdString()))
        << rec->all();
    // The kernel's key is not left for the user's code.
    ASSERT_TRUE(run("print('key:', 'RUVA_KERNEL_KEY' in os.environ)", "key: False"));
    const QDir cache(server->farCache() + "/ruva");
    const QStringList packages = cache.entryList({"kernel-*"}, QDir::Dirs);
    // Exactly one package directory may exist in the far cache; its start.py timestamp is kept to
    // detect a second upload.
    ASSERT_EQ(packages.size(), 1) << cache.entryList().join(' ').toStdString();
    const QString startPy = cache.filePath(packages[0] + "/ruvakernel/start.py");
    const QDateTime sent = QFileInfo(startPy).lastModified();

    // Output and input() through the forward.
    session->sendCommand("name = input('who? ')\n");
    // The prompt arrives on stdout before any reply is sent; the next line sent is taken as the
    // input() answer.
    ASSERT_TRUE(ruva_test::waitFor([&] { return rec->out.find("who? ") != std::string::npos; }));
    session->sendCommand("far away\n");
    ASSERT_TRUE(run("print('hello', name)", "hello far away")) << rec->all();

    // Clearing the broker text means the check after restart sees only messages from the second
    // start.
    rec->broker.clear();
    session->restart(remoteInfo());
    ASSERT_TRUE(waitReady()) << rec->all();
    ASSERT_TRUE(run("import os; print('again', os.environ.get('RUVA_TEST_FAR_SIDE'))",
                    "again " + server->marker().toStdString()))
        << rec->all();
    // No upload message, the same directory list and an unchanged timestamp together show the
    // cached package was reused.
    EXPECT_EQ(rec->broker.find("Sending the kernel package"), std::string::npos) << rec->all();
    EXPECT_EQ(cache.entryList({"kernel-*"}, QDir::Dirs), packages);
    EXPECT_EQ(QFileInfo(startPy).lastModified(), sent);
}

TEST_F(RemoteShell, InterruptIntrospectionAndTracebacksWorkRemotely)
{
    start();
    ASSERT_TRUE(waitReady()) << rec->all();
    // The blank line ends the definition block.
    session->sendCommand("def far_function(alpha, beta=3): pass\n\n");
    session->sendCommand("print('looping')\nwhile True: pass\n\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return rec->out.find("looping") != std::string::npos; }))
        << rec->all();
    // The interrupt is sent only once the kernel is busy in the loop, so it hits running code.
    ASSERT_TRUE(ruva_test::waitFor([&] { return session->state() == S::Busy; }));
    session->interrupt();
    ASSERT_TRUE(ruva_test::waitFor(
        [&] { return rec->err.find("KeyboardInterrupt") != std::string::npos; }))
        << rec->all();
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(run("print('after', 6 * 7)", "after 42")) << rec->all();

    QString reply;
    // The callback keeps the reply only when the request completed with a string result, neither
    // cancelled nor failed.
    tavik::Future::Ptr future =
        session->request("signature", tavik::Value::tuple({tavik::Value("far_function")}));
    ASSERT_TRUE(future);
    future->add_done_callback([&](tavik::Future::Ptr f) {
        if (!f->cancelled() && !f->exception(0) && f->result(0).is_string())
            reply = QString::fromStdString(f->result(0).as_string());
    });
    EXPECT_TRUE(ruva_test::waitFor([&] { return reply.contains("beta=3"); })) << rec->all();

    // A traceback names the far side's files with the host; the shell opens its own copy only
    // when the kernel reports the same content.
    QTemporaryDir dir;
    // The far side here reaches the same file system, so it can open this path.
    const QString script = dir.filePath("fails.py");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("def fail():\n    raise ValueError('far')\n\nfail()\n");
    f.close();
    session->sendCommand("exec(compile(open(" + QString::fromStdString(pythonQuoted(
                             script.toStdString())) + ").read(), " +
                         QString::fromStdString(pythonQuoted(script.toStdString())) +
                         ", 'exec'))\n");
    // The traceback names the file with the far host "ruva-test:" in front of the path.
    const std::string named = "File \"ruva-test:" + script.toStdString() + "\", line 2";
    EXPECT_TRUE(ruva_test::waitFor([&] { return rec->err.find(named) != std::string::npos; }))
        << rec->all();
    std::string digest;
    // The kernel's digest of its own copy is compared with a SHA-256 hex digest computed locally
    // from the same bytes.
    future = session->request("fileDigest",
                              tavik::Value::tuple({tavik::Value(script.toStdString())}));
    ASSERT_TRUE(future);
    future->add_done_callback([&](tavik::Future::Ptr f) {
        if (!f->cancelled() && !f->exception(0) && f->result(0).is_string())
            digest = f->result(0).as_string();
    });
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string local =
        QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
    EXPECT_TRUE(ruva_test::waitFor([&] { return digest == local; })) << digest;
}

// Through a launch prefix (whose arguments reach it one by one, shell characters and all).
TEST_F(RemoteShell, ALaunchPrefixRunsTheKernelAndTerminateEndsTheFarProcess)
{
    KernelInfo info = remoteInfo();
    // This gives two prefix words, env and "RUVA_PREFIX=a b; $(c)". The trailing empty line is
    // dropped, and env sets the variable to the literal text.
    info.set("launchPrefix", "env\nRUVA_PREFIX=a b; $(c)\n");
    start(info);
    ASSERT_TRUE(waitReady()) << rec->all();
    // The expected text ends with the newline, so the whole value must match, not just its start.
    ASSERT_TRUE(run("import os; print('prefix:', os.environ.get('RUVA_PREFIX'))",
                    "prefix: a b; $(c)\n"))
        << rec->all();
    // A far process must exist before terminate for the later emptiness check to mean anything.
    ASSERT_FALSE(server->farProcesses().empty());
    session->sendCommand("while True: pass\n\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return session->state() == S::Busy; }));
    session->terminate();
    ASSERT_TRUE(waitDead()) << rec->all();
    EXPECT_NE(rec->died.find("terminated by user"), std::string::npos) << rec->all();
    EXPECT_TRUE(noFarProcessLeft());
}

TEST_F(RemoteShell, AKilledSshIsADroppedConnectionAndRestartReconnects)
{
    start();
    ASSERT_TRUE(waitReady()) << rec->all();
    session->sendCommand("import time\nwhile True: time.sleep(0.05)\n\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return session->state() == S::Busy; }));
    ASSERT_TRUE(broker());
    // kernelPid is the local ssh client's pid. SIGKILL stops it without any chance to report,
    // which is reported as a dropped connection.
    const long ssh = broker()->kernelPid();
    ASSERT_GT(ssh, 0);
    ASSERT_EQ(::kill(pid_t(ssh), SIGKILL), 0);
    ASSERT_TRUE(waitDead()) << rec->all();
    EXPECT_NE(rec->died.find("The connection to ruva-test dropped."), std::string::npos)
        << rec->all();
    // The far kernel sees its connection go and ends itself.
    EXPECT_TRUE(noFarProcessLeft());

    // Restart after the drop makes a fresh ssh connection.
    session->restart(remoteInfo());
    ASSERT_TRUE(waitReady()) << rec->all();
    ASSERT_TRUE(run("print('back')", "back")) << rec->all();
}

// Run as script restarts the kernel and sends the file's code: the far side needs no copy.
TEST_F(RemoteShell, RunAsScriptSendsTheCodeNotThePath)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("job.py");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("import os\nprint('script ran', os.environ.get('RUVA_TEST_FAR_SIDE'))\n");
    f.close();
    // The shell starts its remote kernel from the shared info with no parent widget.
    auto shell = std::make_unique<PythonShell>(nullptr, std::make_shared<KernelInfo>(remoteInfo()));
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 30000))
        << shell->toPlainText().toStdString();
    shell->restart(script);
    // Deleting the file right after restart leaves no path to run from. The marker output can then
    // only come from code read when the restart was requested.
    ASSERT_TRUE(QFile::remove(script));
    const QString ran = "script ran " + server->marker();
    EXPECT_TRUE(ruva_test::waitFor([&] { return shell->toPlainText().contains(ran); }, 30000))
        << shell->toPlainText().toStdString();
    shell->closeShell();
}

TEST_F(RemoteShell, FailuresSayWhichWithSshsOwnLine)
{
    KernelInfo noPython = remoteInfo();
    noPython.set("remoteExe", "/nonexistent/python3");
    // Each case pairs the message's own sentence with ssh's line where there is one: "Connection
    // refused" and "Permission denied".
    const std::vector<std::tuple<const char *, KernelInfo, std::vector<const char *>>> cases = {
        {"unreachable",
         remoteInfo(ruva_test::SshServer::NobodyHost),
         {"Could not reach the host ruva-test-nobody.", "Connection refused"}},
        {"key refused",
         remoteInfo(ruva_test::SshServer::UnknownKeyHost),
         {"The login to ruva-test-stranger was refused", "set up a key or an agent",
          "Permission denied"}},
        {"no interpreter",
         noPython,
         {"no Python interpreter at \"/nonexistent/python3\" on ruva-test"}},
    };
    for (const auto &[what, info, says] : cases) {
        SCOPED_TRACE(what);
        start(info);
        ASSERT_TRUE(waitDead()) << rec->all();
        for (const char *text : says) {
            EXPECT_NE(rec->died.find(text), std::string::npos) << rec->all();
        }
        // Each case's session is ended before the next one starts.
        session.reset();
    }
}

TEST_F(RemoteShell, ADestinationThatLooksLikeAnOptionIsNeverRun)
{
    start(remoteInfo("-oProxyCommand=touch /tmp/ruva-proxy"));
    // The refusal happens inside start() with no waiting, and the manager holds no kernel, so no
    // ssh was launched.
    ASSERT_TRUE(session->isLost());
    EXPECT_NE(rec->lost.find("cannot start with \"-\""), std::string::npos) << rec->all();
    EXPECT_TRUE(manager->kernels().empty());
}

} // namespace
