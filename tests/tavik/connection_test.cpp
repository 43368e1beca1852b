// Connections and contexts over real sockets on 127.0.0.1, with raw peers for the broken
// streams a real context never sends.
#include "test_util.h"

#include "tavik/channels/channels_pubsub.h"
#include "tavik/channels/channels_state.h"
#include "tavik/context.h"
#include "tavik/peer_owner.h"

#include <gtest/gtest.h>

#include <sstream>

#ifdef __linux__
#include <unistd.h>
#endif

using namespace tavik;
using tavik_test::settle;
using tavik_test::waitFor;

namespace
{

// Builds the tcp URL for a port on loopback, the form connect() and bind() are given below.
std::string addr(int port)
{
    return "tcp://127.0.0.1:" + std::to_string(port);
}

// Records what a connection's signals report.
struct Watch {
    std::vector<std::string> reasons;
    std::vector<bool> timeouts;
    void closed(Connection::Ptr, std::string reason) { reasons.push_back(reason); }
    void timedout(Connection::Ptr, bool on) { timeouts.push_back(on); }
    static std::shared_ptr<Watch> on(const Connection::Ptr &c)
    {
        auto w = std::make_shared<Watch>();
        c->closed.bind(w, &Watch::closed, "closed");
        c->timedout.bind(w, &Watch::timedout, "timedout");
        return w;
    }
};

// Host context bound to a system-chosen port and a client connected to it. hc is the host's end
// and cc the client's; the constructor waits until the host end reports connected.
struct Pair {
    Context::Ptr host = Context::create();
    Context::Ptr client = Context::create();
    Connection::Ptr hc, cc;
    Pair()
    {
        hc = host->bind("127.0.0.1:0");
        cc = client->connect(addr(hc->port1()));
        waitFor([&] { return hc->is_connected(); });
    }
};

} // namespace

TEST(Connection, ConnectsAndReportsBothEnds)
{
    Pair p;
    ASSERT_TRUE(p.hc->is_connected());
    EXPECT_EQ(p.hc->status_name(), "hosting");
    EXPECT_EQ(p.cc->status_name(), "connected");
    // Each end reports the other context's id as id2. Both contexts run in this process, so pid2
    // is the current pid and port2 is the host's bound port.
    EXPECT_EQ(p.hc->id2(), p.client->id());
    EXPECT_EQ(p.cc->id2(), p.host->id());
    EXPECT_EQ(p.cc->pid2(), tavik::sys::current_pid());
    EXPECT_EQ(p.cc->port2(), p.hc->port1());
    EXPECT_EQ(p.cc->hostname2(), "127.0.0.1");
    EXPECT_EQ(p.host->connection_count(), 1u);
    // Nobody listens: retried until the time-out, then reported with the last error.
    // (A freed port of the range the system hands out could be picked as the local port of
    // the new socket, which then connects to itself; port 1 is outside that range.)
    int closedPort = 1;
    try {
        // A time-out of 0.05 seconds keeps the retries short.
        Context::create()->connect(addr(closedPort), 0.05);
        FAIL();
    } catch (const Error &e) {
        // Only the prefix is fixed; the text after ": " is the last system error, which varies.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Cannot connect to 127.0.0.1 on " + std::to_string(closedPort) + ": ", 0),
                  0u)
            << e.what();
    }
    try {
        // Time-outs below 0.5 seconds are refused with the exact message below.
        p.cc->set_timeout(0.1);
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "timeout must be at least 0.50.");
    }
}

TEST(Connection, SelfConnectionFailsAndBoundOneGoesOnWaiting)
{
    auto ctx = Context::create();
    auto bound = ctx->bind("127.0.0.1:0");
    // Handshake failures are also printed to standard output with a "Tavik:" prefix, so the output
    // is captured. settle() gives the io thread time to print before the capture ends.
    testing::internal::CaptureStdout();
    try {
        ctx->connect(addr(bound->port1()));
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(),
                     "Could not connect: Handshake failed (context cannot connect to self).");
    }
    settle(0.05);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Tavik: Handshake failed: Handshake failed (context cannot connect to "
                       "self)."),
              std::string::npos);
    // The failed handshake must not end the bound connection: it keeps waiting and then accepts a
    // real context.
    EXPECT_TRUE(bound->is_waiting());
    auto other = Context::create();
    other->connect(addr(bound->port1()));
    EXPECT_TRUE(waitFor([&] { return bound->is_connected(); }));
}

TEST(Connection, ForeignProtocolAndEndlessLineAreRefused)
{
    auto ctx = Context::create();
    auto bound = ctx->bind("127.0.0.1:0");
    testing::internal::CaptureStdout();
    int web = tavik_test::rawConnect(bound->port1());
    // A line from another protocol gets one error line back instead of being treated as a
    // handshake.
    tavik_test::sendRaw(web, "GET / HTTP/1.1\r\n");
    auto answer = recv_all(web, 3.0, true, 256);
    tavik::net::close_socket(web);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, "ERROR: this is Tavik.\r\n");

    // A handshake line that never ends is cut, not collected for ever: the host gives up on
    // it and closes, which ends the feeder's sending.
    int endless = tavik_test::rawConnect(bound->port1());
    std::thread feeder([&] {
        std::string chunk(4096, 'A');
        // Sends 4096-byte chunks until a send fails, which happens only once the host has closed.
        // The join below returns only after that.
        while (tavik::net::send_bytes(endless, chunk.data(), chunk.size()) > 0) {
        }
    });
    feeder.join();
    tavik::net::close_socket(endless);

    int badId = tavik_test::rawConnect(bound->port1());
    // A handshake whose id field is not hex is answered with the parse error below.
    tavik_test::sendRaw(badId, "TAVIK!nothex.12\r\n");
    auto parseErr = recv_all(badId, 3.0, true, 256);
    tavik::net::close_socket(badId);
    EXPECT_EQ(parseErr.value_or(""), "ERROR: could not parse id.\r\n");
    settle(0.05);
    // Discards the captured output; only the bound connection's state matters after this.
    testing::internal::GetCapturedStdout();

    // None of the three broken peers took the slot: the bound connection still waits and then
    // accepts a real context.
    EXPECT_TRUE(bound->is_waiting());
    auto other = Context::create();
    other->connect(addr(bound->port1()));
    EXPECT_TRUE(waitFor([&] { return bound->is_connected(); }));
}

// A host with a key (a kernel reached through a forward) lets in only the peer that sends
// it first: a plain context, a wrong key and a key without its line are all turned away.
TEST(Connection, AHostWithAKeyLetsInOnlyItsHolder)
{
    auto ctx = Context::create();
    auto bound = ctx->bind("127.0.0.1:0");
    // Once a key is set, the peer must send its key line before the handshake.
    bound->set_key("0123abcd");
    testing::internal::CaptureStdout();
    auto plain = Context::create();
    // A plain context sends no key line, so its connect fails within 0.5 seconds.
    EXPECT_THROW(plain->connect(addr(bound->port1()), 0.5), Error);
    // Three wrong openings: a key that differs in its last character, a key one character short,
    // and the right key without key_line() around it. None may get the "TAVIK!" reply that answers
    // an accepted handshake.
    for (const std::string &first :
         {key_line("0123abce"), key_line("0123abc"), std::string("0123abcd\r\n")}) {
        int peer = tavik_test::rawConnect(bound->port1());
        tavik_test::sendRaw(peer, first + handshake_line(42, 1));
        EXPECT_FALSE(recv_all(peer, 3.0, true, 256).value_or("").rfind("TAVIK!", 0) == 0)
            << first;
        tavik::net::close_socket(peer);
    }
    settle(0.05);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Handshake failed (wrong key)."), std::string::npos) << out;
    EXPECT_TRUE(bound->is_waiting());

    // The right key in its line followed by a handshake is answered with "TAVIK!" and the bound
    // connection becomes connected.
    int holder = tavik_test::rawConnect(bound->port1());
    tavik_test::sendRaw(holder, key_line("0123abcd") + handshake_line(42, 1));
    EXPECT_EQ(recv_all(holder, 3.0, true, 256).value_or("").rfind("TAVIK!", 0), 0u);
    EXPECT_TRUE(waitFor([&] { return bound->is_connected(); }));
    tavik::net::close_socket(holder);
}

TEST(Connection, BindTriesFurtherPorts)
{
    // Ports below the range the system hands out, so that neighbours are rarely in use.
    int checked = 0;
    for (int attempt = 0; attempt < 20 && checked == 0; ++attempt) {
        // pid and attempt pick a port from 20000 to 28999, so parallel test runs and retries land
        // on different ports.
        int port = 20000 + static_cast<int>((tavik::sys::current_pid() * 7919 + attempt * 131) % 9000);
        auto first = Context::create();
        try {
            first->bind(addr(port));
        } catch (const Error &) {
            continue;
        }
        auto second = Context::create();
        try {
            // Binding a taken port with a single try throws SocketError.
            second->bind(addr(port));
            FAIL() << "bound a taken port";
        } catch (const SocketError &) {
        }
        Connection::Ptr c;
        try {
            // With 4 tries starting at the taken port, the bind moves on and lands between port +
            // 1 and port + 3. If all of those are taken too, the error names the count and the
            // start port, and the attempt is retried.
            c = second->bind(addr(port), 4);
        } catch (const Error &e) {
            EXPECT_EQ(std::string(e.what()),
                      "Could not bind to any of the 4 ports tried, starting with " +
                          std::to_string(port) + ".");
            continue;
        }
        EXPECT_GE(c->port1(), port + 1);
        EXPECT_LE(c->port1(), port + 3);
        ++checked;
    }
    EXPECT_EQ(checked, 1);
}

TEST(Connection, BindSkipsFurtherAfterEachFailedTry)
{
    // With the start port and the next three taken, the fifth try is start + 5 (the steps
    // after each failure are 1, 1, 1, 2), not a port already tried.
    int checked = 0;
    for (int attempt = 0; attempt < 20 && checked == 0; ++attempt) {
        int port = 21000 + static_cast<int>((tavik::sys::current_pid() * 7907 + attempt * 137) % 8000);
        std::vector<Context::Ptr> taken;
        // Takes port to port + 3 with four contexts. If any of them is already in use, the attempt
        // is skipped.
        for (int i = 0; i < 4; ++i) {
            auto ctx = Context::create();
            try {
                ctx->bind(addr(port + i));
            } catch (const Error &) {
                break;
            }
            taken.push_back(ctx);
        }
        if (taken.size() < 4)
            continue;
        auto probe = Context::create();
        try {
            // Tries go port, +1, +2 and +3, all taken, then step by 2 to port + 5. If port + 5 is
            // busy elsewhere, the error with 5 tries is checked instead and the loop tries another
            // start.
            EXPECT_EQ(probe->bind(addr(port), 5)->port1(), port + 5);
        } catch (const Error &e) {
            EXPECT_EQ(std::string(e.what()),
                      "Could not bind to any of the 5 ports tried, starting with " +
                          std::to_string(port) + ".");
            continue;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 1);
}

TEST(Connection, CloseEmitsOnceAndPeerSeesDrop)
{
    Pair p;
    auto wh = Watch::on(p.hc);
    auto wc = Watch::on(p.cc);
    // A second close() on the same connection must not emit "closed" again. settle() after the
    // host's report leaves time for a late duplicate to show in the counts.
    p.cc->close();
    p.cc->close();
    EXPECT_TRUE(waitFor([&] { return !wh->reasons.empty(); }));
    settle(0.1);
    ASSERT_EQ(wc->reasons.size(), 1u);
    EXPECT_EQ(wc->reasons[0], "Closed on command.");
    ASSERT_EQ(wh->reasons.size(), 1u);
    EXPECT_EQ(wh->reasons[0], "Other end dropped the connection.");
    EXPECT_EQ(p.client->connection_count(), 0u);
}

TEST(Connection, ContextCloseGivesItsReason)
{
    Pair p;
    auto wc = Watch::on(p.cc);
    // Closing the whole context closes its connections with a reason of its own, different from
    // close() on the connection.
    p.client->close();
    EXPECT_TRUE(waitFor([&] { return !wc->reasons.empty(); }));
    EXPECT_EQ(wc->reasons[0], "Closed by the context.");
}

namespace
{

// A bound context and a raw peer that has shaken hands with it, for broken streams.
struct RawCase {
    Context::Ptr ctx = Context::create();
    SubChannel::Ptr sub = SubChannel::create(ctx, "strm-raw");
    Connection::Ptr conn;
    std::shared_ptr<Watch> watch;
    int fd = -1;
    RawCase()
    {
        conn = ctx->bind("127.0.0.1:0");
        watch = Watch::on(conn);
        fd = tavik_test::rawPeer(conn->port1());
        waitFor([&] { return conn->is_connected(); });
    }
    // Closes the raw socket only if rawPeer() gave one.
    ~RawCase()
    {
        if (fd >= 0)
            tavik::net::close_socket(fd);
    }
    // Waits for the first close reason. "(not closed)" makes a failed wait show as a readable
    // mismatch.
    std::string closedReason()
    {
        waitFor([&] { return !watch->reasons.empty(); });
        return watch->reasons.empty() ? "(not closed)" : watch->reasons[0];
    }
    // Builds a raw header addressed to the subscriber's incoming slot, with the given sequence
    // number and the text's length, followed by the text, so the message lands in sub.
    void sendMessage(uint64_t seq, const std::string &text)
    {
        tavik_test::sendRaw(fd,
                            tavik_test::rawHeader(sub->slot_incoming_number(),
                                                  0x1234567890abcdefULL, seq, 0, 0, text.size()) +
                                text);
    }
};

} // namespace

TEST(BrokenStreams, ControlPackagesAndMessages)
{
    RawCase r;
    ASSERT_GE(r.fd, 0);
    // Empty data with source_seq 7 is ignored like a heartbeat.
    tavik_test::sendRaw(r.fd, tavik_test::rawHeader(1, 0, 7, 0, 0, 0));
    r.sendMessage(1, "hello");
    EXPECT_EQ(r.sub->recv(5.0), Value("hello"));
    EXPECT_TRUE(r.conn->is_connected());
    // The same empty package with source_seq 1 instead of 7 closes the connection with the reason
    // below.
    tavik_test::sendRaw(r.fd, tavik_test::rawHeader(1, 0, 1, 0, 0, 0));
    EXPECT_EQ(r.closedReason(), "Closed from other end.");
}

TEST(BrokenStreams, BadControlBytesLoseTheStream)
{
    RawCase r;
    // Bytes that cannot be read as control bytes end the connection instead of being skipped.
    tavik_test::sendRaw(r.fd, std::string(56, 'x'));
    EXPECT_EQ(r.closedReason(), "Lost track of the stream.");
}

TEST(BrokenStreams, AbsurdDataLengthLosesTheStream)
{
    RawCase r;
    // A header announcing 1 << 40 bytes (1099511627776) is refused at once rather than waited for.
    tavik_test::sendRaw(
        r.fd, tavik_test::rawHeader(r.sub->slot_incoming_number(), 5, 1, 0, 0, uint64_t(1) << 40));
    EXPECT_EQ(r.closedReason(), "Lost track of the stream.");
}

TEST(BrokenStreams, StreamEndingInsideDataIsADrop)
{
    RawCase r;
    // The header announces 100 bytes but only 10 follow before sending is shut down. The stream
    // ends mid-message, which counts as a drop, and nothing partial reaches the subscriber.
    tavik_test::sendRaw(
        r.fd, tavik_test::rawHeader(r.sub->slot_incoming_number(), 5, 1, 0, 0, 100) + "only ten..");
    tavik::net::shutdown_sending(r.fd);
    EXPECT_EQ(r.closedReason(), "Other end dropped the connection.");
    EXPECT_EQ(r.sub->pending(), 0u);
}

TEST(Context, StartupQueueGoesToFirstConnectionInOrder)
{
    // The startup queue keeps at most 100 packages. Of the 150 sent, "0" to "49" are dropped and
    // "50" to "149" reach the first connection in order.
    auto a = Context::create(false, {100, "old"});
    auto pub = PubChannel::create(a, "strm-early");
    for (int i = 0; i < 150; ++i)
        pub->send(std::to_string(i));
    EXPECT_EQ(a->_startup_queue_length(), 100u);
    auto b = Context::create();
    auto sub = SubChannel::create(b, "strm-early");
    auto bound = a->bind("127.0.0.1:0");
    b->connect(addr(bound->port1()));
    std::vector<Value> got;
    waitFor([&] {
        for (auto &v : sub->recv_all())
            got.push_back(v);
        return got.size() >= 100;
    });
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got.front(), Value("50"));
    EXPECT_EQ(got.back(), Value("149"));
}

TEST(Context, RelaysWithoutDuplicatesOverTwoPaths)
{
    // A triangle: A-B, A-C and C-B, so B hears A directly and through C.
    auto a = Context::create(), b = Context::create(), c = Context::create();
    auto ab = a->bind("127.0.0.1:0");
    b->connect(addr(ab->port1()));
    auto ac = a->bind("127.0.0.1:0");
    c->connect(addr(ac->port1()));
    auto cb = c->bind("127.0.0.1:0");
    b->connect(addr(cb->port1()));
    waitFor([&] { return ab->is_connected() && ac->is_connected() && cb->is_connected(); });
    auto pub = PubChannel::create(a, "strm-tri");
    auto subB = SubChannel::create(b, "strm-tri");
    auto subC = SubChannel::create(c, "strm-tri");
    for (int i = 0; i < 20; ++i)
        pub->send("m" + std::to_string(i));
    std::vector<Value> gotB, gotC;
    waitFor([&] {
        for (auto &v : subB->recv_all())
            gotB.push_back(v);
        for (auto &v : subC->recv_all())
            gotC.push_back(v);
        return gotB.size() >= 20 && gotC.size() >= 20;
    });
    // Waits a little more and drains again, so copies arriving late by the second path would show
    // in the count.
    settle(0.3);
    for (auto &v : subB->recv_all())
        gotB.push_back(v);
    EXPECT_EQ(gotB.size(), 20u);
    EXPECT_EQ(gotC.size(), 20u);
}

TEST(Context, StatesReachANewcomerThroughABroker)
{
    auto a = Context::create(), broker = Context::create(), late = Context::create();
    auto stateA = StateChannel::create(a, "stat-interpreter");
    auto stateBroker = StateChannel::create(broker, "stat-broker");
    stateA->send("Busy");
    stateBroker->send("Ready");
    // The broker binds twice: a joins on the first port, late on the second. late learns a's state
    // relayed through the broker along with the broker's own state.
    auto b1 = broker->bind("127.0.0.1:0");
    a->connect(addr(b1->port1()));
    auto b2 = broker->bind("127.0.0.1:0");
    waitFor([&] { return b1->is_connected(); });
    auto seenA = StateChannel::create(late, "stat-interpreter");
    auto seenBroker = StateChannel::create(late, "stat-broker");
    late->connect(addr(b2->port1()));
    EXPECT_TRUE(waitFor(
        [&] { return seenA->recv() == Value("Busy") && seenBroker->recv() == Value("Ready"); }));
}

// The context knows no channel kind: every channel may act when another context joins.
class Greeter : public PubChannel
{
public:
    // A publisher that sends "welcome" each time its context gets a connection. heard is atomic
    // and counts those calls.
    Greeter(const Context::Ptr &c, const std::string &b) : PubChannel(c, b, TEXT) {}
    static std::shared_ptr<Greeter> create(const Context::Ptr &c, const std::string &b)
    {
        return _make<Greeter>(c, b);
    }
    void _on_new_connection() override
    {
        ++heard;
        send("welcome");
    }
    std::atomic<int> heard{0};
};

TEST(Context, EveryChannelHearsOfANewConnection)
{
    auto a = Context::create(), b = Context::create();
    auto greeter = Greeter::create(a, "greet");
    auto welcome = SubChannel::create(b, "greet");
    // Binds a and connects b in one expression. The welcome sent on the new connection reaches b's
    // subscriber.
    b->connect(addr(a->bind("127.0.0.1:0")->port1()));
    EXPECT_TRUE(waitFor([&] { return welcome->recv(NO_WAIT) == Value("welcome"); }));
    EXPECT_GE(greeter->heard.load(), 1);
    a->close();
    b->close();
}

TEST(Context, SlotNotFreeAndUnknownContextMessage)
{
    auto ctx = Context::create();
    auto s1 = SubChannel::create(ctx, "strm-out");
    try {
        // A second subscriber with the same name and type on one context is refused, and the
        // message names the full slot.
        SubChannel::create(ctx, "strm-out");
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(std::string(e.what()), "Slot not free: strm-out.txt.sub-pub");
    }
    Pair p;
    testing::internal::CaptureStdout();
    // A package on SLOT_CONTEXT with text the context does not know is printed and ignored, and
    // the connection stays up.
    p.client->_send_package(
        std::make_shared<Package>("HELLO", SLOT_CONTEXT, p.client->id(), 0, 0, 0));
    p.client->flush();
    settle(0.2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Tavik: Received unknown context message: HELLO"), std::string::npos);
    EXPECT_TRUE(p.hc->is_connected());
}

TEST(Context, CloseConnectionMessageClosesTheSendersConnections)
{
    Pair p;
    auto wh = Watch::on(p.hc);
    // A CLOSE_CONNECTION package closes the receiving side's connection to its sender, which
    // reports the reason below.
    p.client->_send_package(
        std::make_shared<Package>("CLOSE_CONNECTION", SLOT_CONTEXT, p.client->id(), 0, 0, 0));
    EXPECT_TRUE(waitFor([&] { return !wh->reasons.empty(); }));
    EXPECT_EQ(wh->reasons[0], "Closed from other end.");
}

TEST(PeerCheck, OwnerOfTheOtherEndFromBothTables)
{
    // Header and rows are built in the layout of the system's TCP tables, so socket_peer_uid() can
    // be fed tables made for each case.
    const std::string head = "  sl  local_address rem_address   st tx_queue rx_queue tr "
                             "tm->when retrnsmt   uid  timeout inode\n";
    auto row = [](const std::string &local, const std::string &remote, const char *state,
                  int uid, int inode) {
        return "   0: " + local + " " + remote + " " + state +
               " 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) + "        0 " +
               std::to_string(inode) + " 1 0000000000000000 20 4 30 10 -1\n";
    };
    uint32_t loopback = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(proc_net_tcp_address(loopback, 8080), "0100007F:1F90");
    in6_addr mapped{};
    ASSERT_EQ(inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped), 1);
    EXPECT_EQ(proc_net_tcp6_address(mapped, 8080), "0000000000000000FFFF00000100007F:1F90");

    // A live connection of this process, looked up in tables made for the case.
    auto ctx = Context::create();
    auto bound = ctx->bind("127.0.0.1:0");
    int fd = tavik_test::rawConnect(bound->port1());
    ASSERT_GE(fd, 0);
    sockaddr_in self{};
    socklen_t len = sizeof self;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&self), &len), 0);
    // From fd's side the other end is the bound port, so a row held by the other end lists theirs
    // as local and ours as remote.
    const int ours = ntohs(self.sin_port), theirs = bound->port1();
    const std::string peer4 = proc_net_tcp_address(loopback, theirs),
                      self4 = proc_net_tcp_address(loopback, ours),
                      peer6 = proc_net_tcp6_address(mapped, theirs),
                      self6 = proc_net_tcp6_address(mapped, ours);
    // Each case gives the IPv4 and IPv6 tables and the uid expected for fd, following the case
    // labels. A uid comes back only for a row held by the other end that is connected or waiting
    // to be accepted. Remnants, an owner-closed socket, a row for our own end and no row at all
    // give nothing.
    const struct {
        const char *what;
        std::string tcp, tcp6;
        std::optional<uid_t> uid;
    } cases[] = {
        {"IPv4 socket at the other end", row(peer4, self4, "01", 1001, 7), "", 1001u},
        {"IPv6 socket at the other end", "", row(peer6, self6, "01", 1002, 7), 1002u},
        {"remnants of a closed connection",
         row(peer4, self4, "06", 0, 0), row(peer6, self6, "05", 0, 0), std::nullopt},
        {"socket closed by its owner", row(peer4, self4, "04", 1001, 0), "", std::nullopt},
        {"waiting to be accepted", row(peer4, self4, "03", 1003, 0), "", 1003u},
        {"our own end only", row(self4, peer4, "01", 1001, 7), "", std::nullopt},
        {"not listed", "", "", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(socket_peer_uid(fd, head + c.tcp, head + c.tcp6), c.uid) << c.what;

    // With the system's tables: ours, and so trusted.
#ifdef __linux__
    EXPECT_EQ(socket_peer_uid(fd), std::optional<uid_t>(geteuid()));
#endif
#ifdef _WIN32
    // Wine lists no owning processes: the real check cannot tell, and refuses.
    if (ruva_test::runsUnderWine()) {
        EXPECT_EQ(peer_owner(fd), PeerOwner::Unknown);
        tavik::net::close_socket(fd);
        return;
    }
#endif
    // The real check finds the owner through the system's tables: this same user, so
    // peer_is_trusted() accepts it.
    EXPECT_EQ(peer_owner(fd), PeerOwner::ThisUser);
    EXPECT_TRUE(peer_is_trusted(fd));
    tavik::net::close_socket(fd);
}

// The owner as Windows and macOS find it: the process holding the other end in the system's
// table of connections, then that process's user. Every answer short of "this user" refuses.
TEST(PeerCheck, OwnerFromTheTableOfConnections)
{
    const Endpoint self = ipv4_endpoint(htonl(INADDR_LOOPBACK), 50001),
                   peer = ipv4_endpoint(htonl(INADDR_LOOPBACK), 50002);
    Endpoint peer6; // the same address as an IPv6 socket lists it: mapped, so equal
    peer6.address = peer.address;
    peer6.port = 50002;
    // The answers the callback gives when asked whether a process belongs to this user: yes, no,
    // or cannot tell.
    const std::optional<bool> ours = true, other = false, cannotAsk = std::nullopt;
    const struct {
        const char *what;
        std::vector<TcpTableRow> rows;
        std::optional<bool> sameUser;
        PeerOwner owner;
    } cases[] = {
        {"this user's process", {{self, peer, 7}, {peer, self, 42}}, ours, PeerOwner::ThisUser},
        {"another user's process", {{peer, self, 42}}, other, PeerOwner::OtherUser},
        {"a process that cannot be asked", {{peer, self, 42}}, cannotAsk, PeerOwner::Unknown},
        {"an IPv6 socket at the other end", {{peer6, self, 42}}, ours, PeerOwner::ThisUser},
        {"closed: no process holds it", {{peer, self, 0}}, ours, PeerOwner::Unknown},
        {"our own end only", {{self, peer, 7}}, ours, PeerOwner::Unknown},
        {"not listed", {}, ours, PeerOwner::Unknown},
    };
    for (const auto &c : cases) {
        std::vector<long> asked;
        // Rows hold local end, remote end and pid. The row whose local end is `peer` and remote
        // end is `self` is the other end's, so its pid, 42, is the one asked about. Pid 0, no such
        // row, or only our own row gives Unknown without asking. The IPv6 row matches because its
        // address equals the mapped one.
        const PeerOwner owner = owner_from_table(c.rows, self, peer, [&](long pid) {
            asked.push_back(pid);
            return c.sameUser;
        });
        EXPECT_EQ(owner, c.owner) << c.what;
        // Only the process found at the other end is asked about.
        for (long pid : asked)
            EXPECT_EQ(pid, 42) << c.what;
    }

    // Only ThisUser is trusted. The filtered output must be exactly the one refusal line for the
    // Unknown owner.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(trust_owner(PeerOwner::Unknown, "127.0.0.1:50002"));
    EXPECT_FALSE(trust_owner(PeerOwner::OtherUser, "127.0.0.1:50002"));
    EXPECT_TRUE(trust_owner(PeerOwner::ThisUser, "127.0.0.1:50002"));
    // Only the refusals count: an io thread of an earlier test may still print its own line.
    std::istringstream printed(testing::internal::GetCapturedStdout());
    std::string refusals, line;
    while (std::getline(printed, line))
        if (line.rfind("Tavik: Refused", 0) == 0)
            refusals += line + "\n";
    EXPECT_EQ(refusals, "Tavik: Refused the peer at 127.0.0.1:50002: its owner is not known.\n");
}
