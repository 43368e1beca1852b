// The command server of this process over real sockets on 127.0.0.1: every command, the
// error path, stopping, attaching an external kernel, and the client side that hands a
// command line over (including a listener that belongs to another user).

#include "core/app.h"
#include "core/calllater.h"
#include "core/commandline.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "core/shell/shellstackwidget.h"
#include "tavik/misc.h"
#include "tavik/peer_owner.h"

#include "support/files.h"
#include "support/otheruser.h"
#include "support/shellsession.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include "silentlistener.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace ruva;

namespace
{

int freePort()
{
    SilentListener l;
    return l.port;
}

// Points the program's server address at a free port for the test's lifetime.
class AddressGuard
{
public:
    AddressGuard() : _old(qgetenv("RUVA_SERVER_ADDRESS")), _set(qEnvironmentVariableIsSet("RUVA_SERVER_ADDRESS"))
    {
        use(freePort());
    }
    ~AddressGuard()
    {
        if (_set)
            qputenv("RUVA_SERVER_ADDRESS", _old);
        else
            qunsetenv("RUVA_SERVER_ADDRESS");
    }
    void use(int port)
    {
        _port = port;
        qputenv("RUVA_SERVER_ADDRESS", QByteArray("127.0.0.1:") + QByteArray::number(port));
    }
    int port() const { return _port; }

private:
    QByteArray _old;
    bool _set;
    int _port = 0;
};

class CommandServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        ASSERT_TRUE(start_our_server()) << server_error().toStdString();
        ASSERT_TRUE(is_our_server_running());
    }
    void TearDown() override
    {
        stop_our_server();
        EXPECT_FALSE(is_our_server_running());
        ruva_test::settle(20);
    }
    // Sends one line and returns the reply without its line end.
    std::string ask(const std::string &request)
    {
        auto reply = tavik::do_request("127.0.0.1:" + std::to_string(_address.port()), request, 5.0);
        if (!reply)
            return "<socket error>";
        std::string r = *reply;
        if (r.size() >= 2 && r.compare(r.size() - 2, 2, "\r\n") == 0)
            r.resize(r.size() - 2);
        return r;
    }

    AddressGuard _address;
    std::unique_ptr<ruva_test::TempConfig> _config;
    QTemporaryDir _dir;
};

std::string errorReply(const std::string &request, const std::string &error)
{
    return "Error handling request '" + request + "':\n" + error;
}

bool hasTab(EditorTabs &tabs, const QString &file)
{
    for (int i = 0; i < tabs.tabs()->count(); ++i) {
        if (tabs.tabs()->getItemAt(i)->filename() == file)
            return true;
    }
    return false;
}

} // namespace

TEST_F(CommandServerTest, EveryCommandBeforeTheWindowExists)
{
    ASSERT_EQ(app().editors.get(), nullptr);
    ASSERT_EQ(app().main.get(), nullptr);
    const struct {
        const char *request;
        std::string reply;
    } cases[] = {
        {"", "empty command?"},
        {"   ", "empty command?"},
        {"echo hello", "echo 'hello'"},
        {"  echo   hello  ", "echo '  hello'"},
        {"echo", "echo ''"},
        {"echo it's", "echo \"it's\""},
        {"echo it's \"so\"", R"(echo 'it\'s "so"')"},
        {"echo a\\b\tc\nd\x01", R"(echo 'a\\b\tc\nd\x01')"},
        {"testerr", errorReply("testerr", "division by zero")},
        {"open", "The open command requires a filename."},
        {"open /tmp/x.py", "Opened file '/tmp/x.py'"}, // waits for the window
        {"new", errorReply("new", "There are no editor tabs yet.")},
        {"close", errorReply("close", "There is no main window yet.")},
        {"/tmp/some file.py", "Try opening file '/tmp/some file.py'"}, // waits too
        {"startexternalshell", "invalid arguments"},
        {"startexternalshell {'externalshell_callbackport': 5",
         "invalid arguments"},
        {"startexternalshell {'name': 'ext'}", "invalid arguments"},
        {"startexternalshell ['externalshell_callbackport']", "invalid arguments"},
        {"startexternalshell __import__('os').system('true')", "invalid arguments"},
        {"startexternalshell {'externalshell_callbackport': 5}",
         "Error handling request \"startexternalshell {'externalshell_callbackport': 5}\":\n"
         "There is no shell stack yet."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ask(c.request), c.reply) << c.request;

    // Each request and reply is printed later, on the main thread; deferred calls run in
    // the order they were made, so once a later one has run, so has the printing.
    testing::internal::CaptureStdout();
    ask("echo printed");
    bool caughtUp = false;
    callLater([&caughtUp] { caughtUp = true; });
    EXPECT_TRUE(ruva_test::waitFor([&] { return caughtUp; }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Request: echo printed\nReply: echo 'printed'\n"), std::string::npos) << out;
}

TEST_F(CommandServerTest, FilesOpenAndNewFilesAppearInTheEditorTabs)
{
    const QString spaced = _dir.filePath("my notes.txt");
    const QString quoted = _dir.filePath("it's.py");
    const QString plain = _dir.filePath("plain.py");
    for (const QString &f : {spaced, quoted, plain})
        ASSERT_TRUE(ruva_test::writeFile(f, "x = 1\n"));
    EditorTabs tabs;
    const int before = tabs.tabs()->count();

    EXPECT_EQ(ask("open " + plain.toStdString()), "Opened file '" + plain.toStdString() + "'");
    // Any other text is one file name, spaces and all.
    EXPECT_EQ(ask(spaced.toStdString() + "  "), "Try opening file '" + spaced.toStdString() + "'");
    EXPECT_EQ(ask(quoted.toStdString()), "Try opening file \"" + quoted.toStdString() + "\"");
    EXPECT_EQ(ask("new"), "Created new file");

    auto isOpen = [&](const QString &f) { return hasTab(tabs, f); };
    EXPECT_TRUE(ruva_test::waitFor([&] { return tabs.tabs()->count() >= before + 4; }, 5000));
    EXPECT_TRUE(isOpen(plain));
    EXPECT_TRUE(isOpen(spaced));
    EXPECT_TRUE(isOpen(quoted));
}

// The port is the same for every user of the machine. Neither another user (on either kind
// of socket) nor a client whose owner cannot be told (it closed its socket right after
// sending, so it is listed without owner) gets a request served.
TEST_F(CommandServerTest, OnlyThisUsersRequestsAreServed)
{
    const QString secret = _dir.filePath("secret.py");
    const QString first = _dir.filePath("first.py");
    const QString last = _dir.filePath("last.py");
    for (const QString &f : {secret, first, last})
        ASSERT_TRUE(ruva_test::writeFile(f, "x = 1\n"));
    EditorTabs tabs;
    const std::string openSecret = "open " + secret.toStdString() + "\r\n";

    if (ruva_test::canActAsOtherUser()) {
        for (auto family : ruva_test::families())
            EXPECT_EQ(ruva_test::otherUserClient(_address.port(), openSecret, true, family), 0);
    }
    const int held = ruva_test::sendFromClosedPeer(_address.port(), openSecret,
                                                   "open " + first.toStdString() + "\r\n");
    EXPECT_EQ(tavik::recv_all(held, 5.0).value_or(""),
              "Opened file '" + first.toStdString() + "'\r\n");
    ::close(held);

    // Requests are served in turn and their actions run in order: once the last file is open,
    // every earlier request has had its effect.
    EXPECT_EQ(ask("open " + last.toStdString()), "Opened file '" + last.toStdString() + "'");
    auto isOpen = [&](const QString &f) { return hasTab(tabs, f); };
    ASSERT_TRUE(ruva_test::waitFor([&] { return isOpen(last); }));
    EXPECT_TRUE(isOpen(first));
    EXPECT_FALSE(isOpen(secret));
}

// A second start while this instance is still building its window must not lose its files:
// they wait until the window serves requests, and open then in the order asked for.
TEST_F(CommandServerTest, FilesAskedForBeforeTheWindowOpenOnceItServes)
{
    const QString first = _dir.filePath("first.py"), second = _dir.filePath("second file.py");
    for (const QString &f : {first, second})
        ASSERT_TRUE(ruva_test::writeFile(f, "x = 1\n"));
    ASSERT_EQ(app().editors.get(), nullptr);
    EXPECT_EQ(ask(first.toStdString()), "Try opening file '" + first.toStdString() + "'");
    EXPECT_EQ(ask("open " + second.toStdString()), "Opened file '" + second.toStdString() + "'");

    EditorTabs tabs;
    auto opened = [&] {
        QStringList names;
        for (int i = 0; i < tabs.tabs()->count(); ++i)
            if (!tabs.tabs()->getItemAt(i)->filename().isEmpty())
                names << tabs.tabs()->getItemAt(i)->filename();
        return names;
    };
    serve_waiting_requests();
    EXPECT_TRUE(ruva_test::waitFor([&] { return opened().size() == 2; }, 5000))
        << opened().join('|').toStdString();
    EXPECT_EQ(opened(), QStringList({first, second}));
}

TEST_F(CommandServerTest, StopServerEndsTheServerOfThisProcess)
{
    // The check allows a fifth of a second for the reply: a loaded machine may need a retry.
    EXPECT_TRUE(ruva_test::waitFor([] { return is_ruva_server_running(); }, 5000));
    EXPECT_EQ(ask("stopserver"), "Stopped the server");
    EXPECT_FALSE(is_our_server_running());
    // The loop ends and frees the port.
    EXPECT_TRUE(ruva_test::waitFor([] { return !is_ruva_server_running(); }, 5000));
    stop_our_server();

    // Without a server of its own, this process has nothing to stop.
    Server other("127.0.0.1:0");
    other.start();
    EXPECT_EQ(tavik::do_request("127.0.0.1:" + std::to_string(other.port()), "stopserver", 5.0)
                  .value_or(""),
              "error stopserver\r\n");
}

TEST_F(CommandServerTest, ExternalShellIsAttachedThroughItsCallbackPort)
{
    ruva_test::ShellSession session;
    SilentListener kernelSide;
    const std::string request = "startexternalshell {'name': 'outside', "
                                "'externalshell_callbackport': " +
                                std::to_string(kernelSide.port) + ", 'argv': ['-x'],}";
    EXPECT_EQ(ask(request), "ok");
    // The broker calls the external program back with the port to connect to and the script.
    std::string line;
    ASSERT_TRUE(ruva_test::waitFor(
        [&] {
            line = kernelSide.acceptLine(10);
            return !line.empty();
        },
        10000));
    EXPECT_NE(line.find("start.py'"), std::string::npos) << line;
    EXPECT_GT(std::atoi(line.c_str()), 0) << line;
    ASSERT_EQ(session.stack()->count(), 1);
}

TEST(CommandLineRequest, WhatASecondStartSends)
{
    QTemporaryDir dir;
    ASSERT_TRUE(ruva_test::writeFile(dir.filePath("notes.txt"), "n\n"));
    ASSERT_TRUE(ruva_test::writeFile(dir.filePath("close"), "a file named like a command\n"));
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    auto abs = [&](const char *name) { return QDir(dir.path()).absoluteFilePath(name); };
    const struct {
        QStringList args;
        QStringList expected; // empty: no request
    } cases[] = {
        {{}, {}},
        {{"--test"}, {}},
        {{"  "}, {}},
        // The first instance runs in a folder of its own: every file goes as its absolute
        // path, one request each.
        {{"notes.txt"}, {abs("notes.txt")}},
        {{"./notes.txt"}, {abs("notes.txt")}},
        {{"--test", "./notes.txt"}, {abs("notes.txt")}},
        {{"./missing.txt"}, {abs("missing.txt")}},
        {{"./notes.txt", "b.py"}, {abs("notes.txt"), abs("b.py")}},
        {{"one.py", "", "two words.py"}, {abs("one.py"), abs("two words.py")}},
        {{"/abs/path.py", "sub/../x.py"}, {"/abs/path.py", abs("x.py")}},
        // A command of the server goes over whole, unless a file here has its name.
        {{"echo", "hi", "there"}, {"echo hi there"}},
        {{"new"}, {"new"}},
        {{"close"}, {abs("close")}},
        {{"a.py", "close"}, {abs("a.py"), abs("close")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(commandLineRequests(c.args), c.expected) << c.args.join('|').toStdString();
    QDir::setCurrent(old);
}

TEST(HandOver, RepliesSilenceAndAbsentServers)
{
    ruva_test::app();
    AddressGuard address;

    // Nobody listens: an error, and no reply.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(handle_cmd_args({"a.py"}).isNull());
    EXPECT_FALSE(is_ruva_server_running());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Could not process command line args:\n"), std::string::npos) << out;

    // Nothing to hand over: no request at all.
    EXPECT_TRUE(handle_cmd_args({"--test"}).isNull());

    // A listener that takes the connection and never answers: the empty reply after a few
    // seconds, which the start-up takes as no reply.
    SilentListener silent;
    address.use(silent.port);
    const QString reply = handle_cmd_args({"a.py"});
    EXPECT_FALSE(reply.isNull());
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_FALSE(is_ruva_server_running());

    // A running instance answers.
    address.use(freePort());
    ASSERT_TRUE(start_our_server());
    EXPECT_EQ(handle_cmd_args({"echo", "hi"}), "echo 'hi'");
    EXPECT_TRUE(is_ruva_server_running());
    stop_our_server();
}

// A second start hands over each of its files, and a first instance that is busy and
// answers late still gets them: the second start does not open a window of its own.
TEST(HandOver, EveryFileGoesOverAndALateAnswerIsWaitedFor)
{
    ruva_test::app();
    AddressGuard address;
    ASSERT_TRUE(start_our_server());
    const QString a = QDir::current().absoluteFilePath("a.py");
    const QString b = QDir::current().absoluteFilePath("b c.py");
    EXPECT_EQ(handle_cmd_args({"a.py", "b c.py"}),
              "Try opening file '" + a + "'\nTry opening file '" + b + "'");
    stop_our_server();

    // A first instance that takes well over a second to answer.
    SilentListener busy;
    address.use(busy.port);
    std::string received;
    std::thread slow([&] {
        pollfd p{busy.fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            return;
        const int s = ::accept(busy.fd, nullptr, nullptr);
        received = tavik::recv_all(s, 5.0, true).value_or("");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::send(s, "Try opening file 'late.py'\r\n", 28, MSG_NOSIGNAL);
        ::close(s);
    });
    const QString reply = handle_cmd_args({"/tmp/late.py"});
    slow.join();
    EXPECT_EQ(received, "/tmp/late.py\r\n");
    EXPECT_EQ(reply, "Try opening file 'late.py'");
}

// The port is the same for every user of the machine: a listener of another user gets
// nothing, not even the request.
TEST(HandOver, ListenerOfAnotherUserIsNotOurServer)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ruva_test::app();
    AddressGuard address;
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const int port = address.port();
    pid_t pid = ::fork();
    if (pid == 0) {
        // Only plain system calls here: the parent has threads.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0)
            ::_exit(4);
        char c = 'r';
        (void)!::write(ready[1], &c, 1);
        // Answers whoever comes, as a hostile listener would; reports whether anyone did.
        int accepted = 0;
        for (;;) {
            pollfd p[2] = {{fd, POLLIN, 0}, {done[0], POLLIN, 0}};
            if (::poll(p, 2, 20000) <= 0 || (p[1].revents & POLLIN))
                break;
            int s = ::accept(fd, nullptr, nullptr);
            if (s >= 0) {
                accepted = 1;
                ::send(s, "echo 'x'\r\n", 10, MSG_NOSIGNAL);
                ::close(s);
            }
        }
        ::_exit(accepted);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    EXPECT_EQ(tavik::listener_uid(port).value_or(0), 65534u);
    EXPECT_EQ(tavik::listener_owner(port), tavik::ListenerOwner::OtherUser);
    EXPECT_FALSE(is_ruva_server_running());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(handle_cmd_args({"/tmp/secret.py"}).isNull());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("belongs to another user"), std::string::npos) << out;
    // This process cannot serve there either, and says why.
    EXPECT_FALSE(start_our_server());
    EXPECT_FALSE(server_error().isEmpty());

    (void)!::write(done[1], &c, 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's listener was contacted";
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
}
