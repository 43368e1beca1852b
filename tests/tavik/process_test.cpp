// Cases that need a second process: a peer that is killed, one that stalls, a relay between
// two contexts of this process, and request/reply across processes.
#include "test_util.h"

#include "support/otheruser.h"

#include "tavik/channels/channels_pubsub.h"
#include "tavik/channels/channels_reqrep.h"
#include "tavik/clientserver.h"
#include "tavik/context.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <mutex>
#include <sys/wait.h>
#include <vector>

using namespace tavik;
using tavik_test::settle;
using tavik_test::waitFor;
using ruva_test::Family;
using ruva_test::OtherUserListener;
using ruva_test::otherUserClient;
using ruva_test::sendFromClosedPeer;

namespace
{

// A child process of tavik_peer with its standard output on a pipe.
class Child
{
public:
    // Forks and execs TAVIK_PEER with args, the child's stdout going into a pipe whose read end
    // the parent keeps; if pipe fails, _pid and _out stay -1.
    explicit Child(std::vector<std::string> args)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        _pid = ::fork();
        // Child side: the pipe's write end becomes fd 1; argv points into exe and args, which stay
        // alive up to execv, and 127 is the exit code if execv fails.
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
    // SIGKILL plus waitpid reaps the child, so no test leaves a process behind.
    ~Child()
    {
        kill(SIGKILL);
        if (_out >= 0)
            ::close(_out);
    }
    pid_t pid() const { return _pid; }
    // Only SIGKILL waits for the child and sets _pid to -1, making later calls no-ops; SIGSTOP and
    // SIGCONT leave it alive.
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
    // Reads one byte at a time, polling every 50 ms, until a newline, end of file or the timeout;
    // on timeout the partial line comes back without the newline.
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

// Records closed reasons and timedout flags in arrival order, so tests can check both count and
// sequence.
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
    // The peer connects to the bound port and publishes "hello" on strm-peer, which proves the
    // link is up before the kill.
    Child peer({"peer", std::to_string(conn->port1())});
    EXPECT_EQ(sub->recv(10.0), Value("hello"));
    EXPECT_EQ(conn->pid2(), peer.pid());
    peer.kill(SIGKILL);
    EXPECT_TRUE(waitFor([&] { return !w->reasons.empty(); }));
    // Extra time to catch a second close; exactly one reason must be recorded.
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
    // SIGSTOP freezes the peer without closing its socket, so its heartbeats stop: timedout(true)
    // is expected while the connection stays up, then timedout(false) after SIGCONT.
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
    // The relay prints "PORTS p1 p2" first; the two contexts connect to those ports.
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
    // Lets both connections settle before publishing.
    settle(0.2);
    for (int i = 0; i < 5; ++i)
        pubA->send("x" + std::to_string(i));
    std::vector<Value> atC, echoAtA, echoAtC;
    // recv_all empties a channel on each call, so every poll appends to the running totals.
    EXPECT_TRUE(waitFor([&] {
        for (auto &v : relayedC->recv_all())
            atC.push_back(v);
        for (auto &v : echoA->recv_all())
            echoAtA.push_back(v);
        for (auto &v : echoC->recv_all())
            echoAtC.push_back(v);
        return atC.size() >= 5 && echoAtA.size() >= 5 && echoAtC.size() >= 5;
    }));
    // Exactly 5 at C means nothing was duplicated; echoes arrive at both contexts with a "B:"
    // prefix.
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
    // The call is made before the replier process exists; its result arrives once the replier
    // connects, within 10 s.
    auto f = req->call("pid");
    Child replier({"replier", std::to_string(conn->port1())});
    // The replier answers "pid" with its own process id, compared here as int64_t.
    EXPECT_EQ(f->result(10), Value(static_cast<int64_t>(replier.pid())));
    auto e = req->call("echo", Value::tuple({Value("ping")}))->result(10);
    EXPECT_EQ(e[0], Value("ping"));
}

TEST(CrossProcess, PeersOfAnotherUserAreRefused)
{
    if (!ruva_test::canActAsOtherUser())
        GTEST_SKIP() << "needs root to act as another user";
    // A client on an IPv6 socket that connects to the IPv4 loopback is listed in the IPv6
    // table only, under mapped addresses.
    for (Family family : ruva_test::families()) {
        // Each address family is run separately and labelled in failure output.
        SCOPED_TRACE(family == Family::V4 ? "IPv4" : "IPv6");
        auto ctx = Context::create();
        auto conn = ctx->bind("127.0.0.1:0");
        testing::internal::CaptureStdout();
        // The handshake line is sent by a client running as another user; the context prints the
        // refusal and keeps waiting.
        const std::string line = handshake_line(0x77, 77);
        EXPECT_EQ(otherUserClient(conn->port1(), line, false, family), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Tavik: Handshake failed: Handshake failed (peer belongs to another "
                           "user)."),
                  std::string::npos)
            << out;
        EXPECT_TRUE(conn->is_waiting());
        // This user's own peers are still welcome.
        auto own = Context::create();
        // A peer of this user still connects to the same bound port.
        own->connect("127.0.0.1:" + std::to_string(conn->port1()));
        EXPECT_TRUE(waitFor([&] { return conn->is_connected(); }));

        // A RequestServer likewise serves this user's request after the other user's client has
        // been handled.
        RequestServer server("127.0.0.1:0");
        server.start();
        EXPECT_EQ(otherUserClient(server.port(), "hello\r\n", true, family), 0);
        EXPECT_EQ(
            do_request("127.0.0.1:" + std::to_string(server.port()), "hello", 5.0).value_or(""),
            "Requested: hello\r\n");
        server.stop();
        server.join();
    }
}

TEST(CrossProcess, ListenersOfAnotherUserHearNothing)
{
    if (!ruva_test::canActAsOtherUser())
        GTEST_SKIP() << "needs root to act as another user";
    for (Family family : ruva_test::families()) {
        SCOPED_TRACE(family == Family::V4 ? "IPv4" : "IPv6");
        // A listener run by another user; connecting must fail with the ownership error, and the
        // listener must report heard() as 0.
        OtherUserListener listener(family, handshake_line(0x77, 77));
        ASSERT_GT(listener.port(), 0);
        auto ctx = Context::create();
        try {
            ctx->connect("127.0.0.1:" + std::to_string(listener.port()), 5.0);
            ADD_FAILURE() << "connected to another user's listener";
        } catch (const Error &e) {
            EXPECT_EQ(std::string(e.what()),
                      "Could not connect: Handshake failed (peer belongs to another user).");
        }
        ctx->close();
        EXPECT_EQ(listener.heard(), 0);

        // Second listener answering like a server: do_request must throw before it sends anything.
        OtherUserListener server(family, "Requested: hello\r\n");
        ASSERT_GT(server.port(), 0);
        try {
            do_request("127.0.0.1:" + std::to_string(server.port()), "hello", 5.0);
            ADD_FAILURE() << "sent a request to another user's server";
        } catch (const Error &e) {
            EXPECT_EQ(std::string(e.what()),
                      "The server at the given port does not belong to this user.");
        }
        EXPECT_EQ(server.heard(), 0);
    }
}

// Runs without root: a peer of this user that sent its request and closed can no longer be
// told from anybody else's.
TEST(CrossProcess, PeersWhoseOwnerIsUnknownAreRefused)
{
    auto ctx = Context::create();
    auto conn = ctx->bind("127.0.0.1:0");
    testing::internal::CaptureStdout();
    // Sends a handshake and a request, then closes; the context logs that the owner is not known
    // and does not take that peer.
    int first = sendFromClosedPeer(conn->port1(), handshake_line(0x77, 77), "HELLO\r\n");
    auto own = Context::create();
    own->connect("127.0.0.1:" + std::to_string(conn->port1()), 5.0);
    ASSERT_TRUE(waitFor([&] { return conn->is_connected(); }));
    std::string out = testing::internal::GetCapturedStdout();
    // The connection that succeeded is the one from own, not the closed peer.
    EXPECT_EQ(conn->id2(), own->id());
    EXPECT_NE(out.find("its owner is not known."), std::string::npos) << out;
    ::close(first);

    // handle_request runs on the server's side, so seen is guarded by a mutex; the destructor
    // stops and joins the server.
    struct Recorder : RequestServer {
        using RequestServer::RequestServer;
        ~Recorder() override
        {
            stop();
            join();
        }
        std::string handle_request(const std::string &request) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(request);
            return "ok";
        }
        std::mutex mutex;
        std::vector<std::string> seen;
    } server("127.0.0.1:0");
    server.start();
    // Only the second line, "first\r\n", reaches handle_request, as seen shows, and the reply
    // "ok\r\n" is read back on the returned socket.
    first = sendFromClosedPeer(server.port(), "secret\r\n", "first\r\n");
    EXPECT_EQ(recv_all(first, 5.0).value_or(""), "ok\r\n");
    ::close(first);
    // Requests are served in turn: once the last one is answered, the closed peer's was seen.
    EXPECT_EQ(do_request("127.0.0.1:" + std::to_string(server.port()), "last", 5.0).value_or(""),
              "ok\r\n");
    server.stop();
    server.join();
    // Both requests were recorded, in the order sent.
    EXPECT_EQ(server.seen, (std::vector<std::string>{"first\r\n", "last\r\n"}));
}
