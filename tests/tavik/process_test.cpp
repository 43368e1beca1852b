// Cases that need a second process: a peer that is killed, one that stalls, a relay between
// two contexts of this process, and request/reply across processes.
#include "test_util.h"

#include "tavik/channels/channels_pubsub.h"
#include "tavik/channels/channels_reqrep.h"
#include "tavik/clientserver.h"
#include "tavik/context.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

using namespace tavik;
using tavik_test::settle;
using tavik_test::waitFor;

namespace
{

// A child process of tavik_peer with its standard output on a pipe.
class Child
{
public:
    explicit Child(std::vector<std::string> args)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char *> argv;
            std::string exe = TAVIK_PEER;
            argv.push_back(&exe[0]);
            for (auto &a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        _out = fds[0];
    }
    ~Child()
    {
        kill(SIGKILL);
        if (_out >= 0)
            ::close(_out);
    }
    pid_t pid() const { return _pid; }
    void kill(int sig)
    {
        if (_pid <= 0)
            return;
        ::kill(_pid, sig);
        if (sig == SIGKILL) {
            ::waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
    }
    std::string readLine(double timeout = 10.0)
    {
        std::string line;
        double end = now() + timeout;
        while (now() < end) {
            pollfd p{_out, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char c;
            if (::read(_out, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }

private:
    pid_t _pid = -1;
    int _out = -1;
};

// Connects to `port` from a child process that runs as another user ("nobody"), sends `line`
// and reports whether anything came back: 0 nothing (refused), 1 an answer, other values a
// failed setup. -1 when this process cannot switch users (not root).
int answerForOtherUser(int port, const char *line, bool shutdownAfter)
{
    if (::geteuid() != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        // Only plain system calls here: the parent has threads.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            ::_exit(4);
        ::send(fd, line, std::strlen(line), MSG_NOSIGNAL);
        if (shutdownAfter)
            ::shutdown(fd, SHUT_WR);
        pollfd p{fd, POLLIN, 0};
        char buf[64];
        ssize_t n = ::poll(&p, 1, 5000) > 0 ? ::recv(fd, buf, sizeof buf, 0) : 0;
        ::_exit(n > 0 ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 5;
}

struct Watch {
    std::vector<std::string> reasons;
    std::vector<bool> timeouts;
    void closed(Connection::Ptr, std::string reason) { reasons.push_back(reason); }
    void timedout(Connection::Ptr, bool on) { timeouts.push_back(on); }
};

} // namespace

TEST(CrossProcess, KilledPeerClosesTheConnectionOnce)
{
    auto ctx = Context::create();
    auto sub = SubChannel::create(ctx, "strm-peer");
    auto conn = ctx->bind("127.0.0.1:0");
    auto w = std::make_shared<Watch>();
    conn->closed.bind(w, &Watch::closed);
    Child peer({"peer", std::to_string(conn->port1())});
    EXPECT_EQ(sub->recv(10.0), Value("hello"));
    EXPECT_EQ(conn->pid2(), peer.pid());
    peer.kill(SIGKILL);
    EXPECT_TRUE(waitFor([&] { return !w->reasons.empty(); }));
    settle(0.2);
    ASSERT_EQ(w->reasons.size(), 1u);
    EXPECT_EQ(w->reasons[0], "Other end dropped the connection.");
    EXPECT_EQ(ctx->connection_count(), 0u);
}

TEST(CrossProcess, StalledPeerTimesOutAndComesBack)
{
    auto ctx = Context::create();
    auto sub = SubChannel::create(ctx, "strm-peer");
    auto conn = ctx->bind("127.0.0.1:0");
    auto w = std::make_shared<Watch>();
    conn->timedout.bind(w, &Watch::timedout);
    conn->closed.bind(w, &Watch::closed);
    Child peer({"peer", std::to_string(conn->port1())});
    ASSERT_EQ(sub->recv(10.0), Value("hello"));
    settle(0.3);
    EXPECT_TRUE(w->timeouts.empty()); // heartbeats keep a quiet peer alive
    peer.kill(SIGSTOP);
    EXPECT_TRUE(waitFor([&] { return !w->timeouts.empty(); }));
    EXPECT_EQ(w->timeouts[0], true);
    EXPECT_TRUE(conn->is_connected());
    peer.kill(SIGCONT);
    EXPECT_TRUE(waitFor([&] { return w->timeouts.size() >= 2; }));
    EXPECT_EQ(w->timeouts[1], false);
    EXPECT_TRUE(w->reasons.empty());
}

TEST(CrossProcess, RelayCarriesPackagesBothWays)
{
    Child relay({"relay"});
    std::string line = relay.readLine();
    int p1 = 0, p2 = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "PORTS %d %d", &p1, &p2), 2) << line;
    auto a = Context::create(), c = Context::create();
    auto pubA = PubChannel::create(a, "strm-relay");
    auto echoA = SubChannel::create(a, "strm-echo");
    auto relayedC = SubChannel::create(c, "strm-relay");
    auto echoC = SubChannel::create(c, "strm-echo");
    a->connect("127.0.0.1:" + std::to_string(p1), 5.0);
    c->connect("127.0.0.1:" + std::to_string(p2), 5.0);
    settle(0.2);
    for (int i = 0; i < 5; ++i)
        pubA->send("x" + std::to_string(i));
    std::vector<Value> atC, echoAtA, echoAtC;
    EXPECT_TRUE(waitFor([&] {
        for (auto &v : relayedC->recv_all())
            atC.push_back(v);
        for (auto &v : echoA->recv_all())
            echoAtA.push_back(v);
        for (auto &v : echoC->recv_all())
            echoAtC.push_back(v);
        return atC.size() >= 5 && echoAtA.size() >= 5 && echoAtC.size() >= 5;
    }));
    ASSERT_EQ(atC.size(), 5u);
    EXPECT_EQ(atC[0], Value("x0"));
    EXPECT_EQ(atC[4], Value("x4"));
    ASSERT_EQ(echoAtC.size(), 5u);
    EXPECT_EQ(echoAtC[4], Value("B:x4"));
    EXPECT_EQ(echoAtA[0], Value("B:x0"));
}

TEST(CrossProcess, RequestReplyAcrossProcesses)
{
    auto ctx = Context::create();
    auto conn = ctx->bind("127.0.0.1:0");
    auto req = ReqChannel::create(ctx, "reqp-proc");
    auto f = req->call("pid");
    Child replier({"replier", std::to_string(conn->port1())});
    EXPECT_EQ(f->result(10), Value(static_cast<int64_t>(replier.pid())));
    auto e = req->call("echo", Value::tuple({Value("ping")}))->result(10);
    EXPECT_EQ(e[0], Value("ping"));
}

TEST(CrossProcess, PeersOfAnotherUserAreRefused)
{
    auto ctx = Context::create();
    auto conn = ctx->bind("127.0.0.1:0");
    testing::internal::CaptureStdout();
    std::string line = handshake_line(0x77, 77);
    int tavikAnswer = answerForOtherUser(conn->port1(), line.c_str(), false);
    settle(0.1);
    std::string out = testing::internal::GetCapturedStdout();
    if (tavikAnswer < 0)
        GTEST_SKIP() << "needs root to act as another user";
    EXPECT_EQ(tavikAnswer, 0);
    EXPECT_NE(out.find("Tavik: Handshake failed: Handshake failed (peer belongs to another "
                       "user)."),
              std::string::npos);
    EXPECT_TRUE(conn->is_waiting());
    // This user's own peers are still welcome.
    auto own = Context::create();
    own->connect("127.0.0.1:" + std::to_string(conn->port1()));
    EXPECT_TRUE(waitFor([&] { return conn->is_connected(); }));

    RequestServer server("127.0.0.1:0");
    server.start();
    EXPECT_EQ(answerForOtherUser(server.port(), "hello\r\n", true), 0);
    EXPECT_EQ(do_request("127.0.0.1:" + std::to_string(server.port()), "hello", 5.0).value_or(""),
              "Requested: hello\r\n");
    server.stop();
    server.join();
}
