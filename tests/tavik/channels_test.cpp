// Channels: slots, message types, pub/sub with sync mode, selection and state channels.
#include "test_util.h"

#include "tavik/channels/channels_file.h"
#include "tavik/channels/channels_pubsub.h"
#include "tavik/channels/channels_state.h"
#include "tavik/context.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tavik;
using tavik_test::settle;
using tavik_test::waitFor;

namespace
{

// Two contexts on loopback, with a bound to port 0 so the system picks a free port, which port1()
// then reports for b to connect to. ab is set only after the wait, so tests get the host-side
// connection once it reports connected.
struct Net {
    Context::Ptr a = Context::create();
    Context::Ptr b = Context::create();
    Connection::Ptr ab;
    Net()
    {
        auto bound = a->bind("127.0.0.1:0");
        b->connect("127.0.0.1:" + std::to_string(bound->port1()));
        waitFor([&] { return bound->is_connected(); });
        ab = bound;
    }
};

// Drains recv_all() on each poll and keeps everything it gets until at least n values have come or
// limit seconds pass. It may return fewer than n on time-out, which is why callers assert the size
// before indexing.
std::vector<Value> collect(const SubChannel::Ptr &sub, size_t n, double limit = 10.0)
{
    std::vector<Value> got;
    waitFor(
        [&] {
            for (auto &v : sub->recv_all())
                got.push_back(v);
            return got.size() >= n;
        },
        limit);
    return got;
}

} // namespace

// A slot name is the channel name, a type tag and a direction, and a publisher's outgoing slot is
// the subscriber's incoming one. For example, a text PubChannel "strm-out" sends on
// "strm-out.txt.pub-sub", and slot_hash of that name is its number.
TEST(Channels, SlotNamesFollowKindNameAndType)
{
    auto ctx = Context::create();
    auto pub = PubChannel::create(ctx, "strm-out");
    EXPECT_EQ(pub->slot_outgoing(), "strm-out.txt.pub-sub");
    EXPECT_EQ(pub->slot_incoming(), "strm-out.txt.sub-pub");
    EXPECT_EQ(pub->slot_outgoing_number(), slot_hash("strm-out.txt.pub-sub"));
    auto other = Context::create();
    // Upper case and leading spaces still reach the publisher's slot number. A trailing space, or
    // the BINARY type instead of text, gives a different slot, so those subscribers would never
    // hear this publisher.
    auto upper = SubChannel::create(other, "STRM-out");
    auto spaced = SubChannel::create(Context::create(), "  strm-out");
    auto trailing = SubChannel::create(Context::create(), "strm-out ");
    auto binary = SubChannel::create(Context::create(), "strm-out", BINARY);
    EXPECT_EQ(upper->slot_incoming_number(), pub->slot_outgoing_number());
    EXPECT_EQ(spaced->slot_incoming_number(), pub->slot_outgoing_number());
    EXPECT_NE(trailing->slot_incoming_number(), pub->slot_outgoing_number());
    EXPECT_NE(binary->slot_incoming_number(), pub->slot_outgoing_number());
    // A state channel uses one slot name for both directions, "stat-x.obj.state".
    auto state = StateChannel::create(ctx, "stat-x", OBJECT);
    EXPECT_EQ(state->slot_outgoing(), "stat-x.obj.state");
    EXPECT_EQ(state->slot_incoming(), "stat-x.obj.state");
}

// Each message type checks what it is given at send(): an integer on a text channel and a list on
// a binary one both throw Error with the exact texts below.
TEST(Channels, MessageTypesCheckTheirMessages)
{
    auto ctx = Context::create();
    auto text = PubChannel::create(ctx, "strm-t");
    auto bin = PubChannel::create(ctx, "strm-b", BINARY);
    try {
        text->send(Value(3));
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Text channel requires string messages.");
    }
    try {
        bin->send(Value::list());
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Binary channel requires byte messages.");
    }
    // An empty text sends nothing.
    text->send("");
    // With no connection yet, anything sent would wait in the startup queue. It is still empty
    // here, and _send("") gives no package at all.
    EXPECT_EQ(ctx->_startup_queue_length(), 0u);
    EXPECT_EQ(text->_send(""), nullptr);
}

// Only a subscriber with the same name and the same type as a publisher receives its messages.
// Here the text sub gets all 50 lines, the object sub gets the tuple, and the object sub named
// like the text stream gets nothing.
TEST(Channels, PubSubAcrossSocketsOnlyWithinKindAndType)
{
    Net n;
    auto pubText = PubChannel::create(n.a, "strm-out");
    auto pubObj = PubChannel::create(n.a, "ctrl-code", OBJECT);
    auto subText = SubChannel::create(n.b, "strm-out");
    auto subObjWrongType = SubChannel::create(n.b, "strm-out", OBJECT);
    auto subObj = SubChannel::create(n.b, "ctrl-code", OBJECT);
    int notified = 0;
    // Counts each "received" notification. The loop below checks that many arrivals produce one
    // notification, not one per message.
    subText->received.bind_function([&](BaseChannel::Ptr) { ++notified; });
    for (int i = 0; i < 50; ++i)
        pubText->send("line " + std::to_string(i));
    Value code =
        Value::tuple({Value("print(1)"), Value(3), Value::map({{Value("k"), Value(2.5)}})});
    pubObj->send(code);
    // Arrivals while no event is processed give a single notification.
    double end = now() + 10;
    // Sleeps instead of processing events until all 50 are queued, so their notifications can only
    // be handled together. The single process_events(NO_WAIT) then runs them without blocking.
    while (subText->pending() < 50 && now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    process_events(NO_WAIT);
    EXPECT_EQ(notified, 1);
    auto got = collect(subText, 50);
    ASSERT_EQ(got.size(), 50u);
    EXPECT_EQ(got[0], Value("line 0"));
    EXPECT_EQ(got[49], Value("line 49"));
    // A tuple holding a string, an integer and a map with a float value comes back equal after
    // crossing the socket.
    EXPECT_EQ(subObj->recv(5.0), code);
    EXPECT_EQ(subObjWrongType->pending(), 0u);
}

TEST(Channels, ClosedChannelKeepsQueuedMessagesAndRefusesSending)
{
    Net n;
    auto pub = PubChannel::create(n.a, "strm-c");
    auto sub = SubChannel::create(n.b, "strm-c");
    pub->send("kept");
    EXPECT_TRUE(waitFor([&] { return sub->pending() == 1; }));
    sub->close();
    EXPECT_TRUE(sub->closed());
    EXPECT_EQ(sub->recv(NO_WAIT), Value("kept"));
    // Compare the NO_WAIT read just above: the queued message is still delivered after close().
    EXPECT_EQ(sub->recv(WAIT_FOREVER), Value("")); // closed and empty: at once
    pub->close();
    try {
        pub->send("x");
        FAIL();
    } catch (const Error &e) {
        // rfind with position 0 only matches at the start, so this checks the message's prefix and
        // lets the channel's description after it vary.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot send from closed PubChannel ", 0), 0u);
    }
    // The slot is free again after closing.
    SubChannel::create(n.b, "strm-c");
}

TEST(Channels, SyncModeBlocksAndReleasesThePublisher)
{
    Net n;
    auto pub = PubChannel::create(n.a, "strm-sync");
    auto sub = SubChannel::create(n.b, "strm-sync");
    // In sync mode the subscriber tells the publisher "full" or "ok" when _check_queue() runs. The
    // test calls it directly so the switch happens at a known point, and waitFor covers the reply
    // crossing the socket.
    sub->set_sync_mode(true);
    for (int i = 0; i < 40; ++i)
        pub->send("m" + std::to_string(i));
    EXPECT_TRUE(waitFor([&] { return sub->pending() == 40; }));
    sub->_check_queue(); // 40 > 32: "full"
    EXPECT_TRUE(waitFor([&] { return pub->_send_locked(); }));
    // Reading below 16 says "ok" and the publisher goes free.
    for (int i = 0; i < 30; ++i)
        sub->recv(NO_WAIT);
    // 40 queued minus the 30 read leaves 10, which is below 16, so this check sends "ok".
    sub->_check_queue();
    EXPECT_TRUE(waitFor([&] { return !pub->_send_locked(); }));

    // Leaving sync mode while full says "ok" first.
    for (int i = 0; i < 40; ++i)
        pub->send("again");
    // The 10 left from before plus 40 new make 50 pending, hence >= rather than ==.
    EXPECT_TRUE(waitFor([&] { return sub->pending() >= 40; }));
    sub->_check_queue();
    EXPECT_TRUE(waitFor([&] { return pub->_send_locked(); }));
    // Turning sync mode off while the publisher is locked must unlock it, or its sends would stay
    // blocked with no one to release them.
    sub->set_sync_mode(false);
    EXPECT_TRUE(waitFor([&] { return !pub->_send_locked(); }));
}

// Packages are injected straight into the queues with recv_seq set, so arrival order is fixed
// without a socket.
TEST(Channels, SelectSubChannelInterleavesInArrivalOrder)
{
    auto ctx = Context::create();
    auto a = SubChannel::create(ctx, "strm-a");
    auto b = SubChannel::create(ctx, "strm-b");
    auto put = [](const SubChannel::Ptr &ch, uint64_t seq) {
        auto p = std::make_shared<Package>("n" + std::to_string(seq), 8, 1, seq, 0, 0);
        p->recv_seq = seq;
        ch->_inject_package(p);
    };
    put(a, 3);
    put(a, 7);
    put(b, 5);
    // The lowest arrival, 3, is on a, so a is picked. _reference becomes 5, the next arrival on
    // the other channel, so recv_selected() on a returns n3 and stops before n7. The picks then go
    // b (n5), a (n7), and null once every queue is empty.
    auto first = select_sub_channel({a, b});
    ASSERT_EQ(first, a);
    EXPECT_EQ(a->_reference, 5u);
    EXPECT_EQ(a->recv_selected(), (std::vector<Value>{Value("n3")}));
    EXPECT_EQ(select_sub_channel({a, b}), b);
    EXPECT_EQ(b->recv_selected(), (std::vector<Value>{Value("n5")}));
    EXPECT_EQ(select_sub_channel({a, b}), a);
    EXPECT_EQ(a->recv_selected(), (std::vector<Value>{Value("n7")}));
    EXPECT_EQ(select_sub_channel({a, b}), nullptr);
    try {
        // A null entry in the list is rejected with an Error rather than skipped.
        select_sub_channel({a, nullptr});
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "select_sub_channel() only accepts SUB channels.");
    }
}

// A reader of several streams across a socket, as a shell reads its kernel's output, echo and
// prompts: what one thread sends in turns on the streams is read back in the same order while
// packages keep arriving (a prompt must never come before the echo sent ahead of it).
TEST(Channels, SelectSubChannelKeepsTheSendOrderWhilePackagesArrive)
{
    Net net;
    const char *names[] = {"strm-out", "strm-echo", "strm-prompt"};
    std::vector<PubChannel::Ptr> pubs;
    std::vector<SubChannel::Ptr> subs;
    for (const char *name : names) {
        pubs.push_back(PubChannel::create(net.a, name));
        subs.push_back(SubChannel::create(net.b, name));
    }
    // Turns that put two packages of one stream around another's within a batch.
    const int pattern[] = {0, 1, 0, 2, 1, 2, 0};
    const int turns = 4000;
    // 4000 turns of the 7-step pattern make n = 28000 messages, each carrying its own index.
    const int n = turns * int(std::size(pattern));
    // The sender runs on its own thread, so packages keep arriving while the reader is selecting
    // and draining.
    std::thread sender([&] {
        for (int i = 0; i < n; ++i)
            pubs[size_t(pattern[i % std::size(pattern)])]->send(Value(std::to_string(i)));
    });
    std::vector<int> got;
    got.reserve(size_t(n));
    waitFor(
        [&] {
            // Selects and drains repeatedly until select_sub_channel() returns null, then waitFor
            // polls again. After 60 seconds the size assertion below reports a shortfall.
            for (SubChannel::Ptr ch = select_sub_channel(subs); ch; ch = select_sub_channel(subs))
                for (const Value &v : ch->recv_selected())
                    got.push_back(std::stoi(v.as_string()));
            return got.size() >= size_t(n);
        },
        60.0);
    sender.join();
    ASSERT_EQ(got.size(), size_t(n));
    // Each value must equal its position, so any message read ahead of an earlier one on another
    // stream fails here.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(got[size_t(i)], i) << "read out of order";
}

// Before any send, a text state reads as "" and an OBJECT state reads as null. Sending the same
// value twice queues one package, since only changes are sent.
TEST(Channels, StateSendsOnlyChangesAndLateComersLearnIt)
{
    auto ctx = Context::create();
    auto state = StateChannel::create(ctx, "stat-interpreter");
    EXPECT_EQ(state->recv(), Value(""));
    state->send("Busy");
    state->send("Busy");
    EXPECT_EQ(ctx->_startup_queue_length(), 1u);
    state->send(""); // converts to no bytes: ignored
    EXPECT_EQ(state->recv(), Value("Busy"));
    auto obj = StateChannel::create(ctx, "stat-debug", OBJECT);
    EXPECT_TRUE(obj->recv().is_null());

    // The context binds only after "Busy" is set, so `later` can learn it only from the state sent
    // when the connection starts. The notification count shows that this arrival also fires
    // "received".
    auto bound = ctx->bind("127.0.0.1:0");
    auto later = Context::create();
    auto seen = StateChannel::create(later, "stat-interpreter");
    int notified = 0;
    seen->received.bind_function([&](BaseChannel::Ptr) { ++notified; });
    later->connect("127.0.0.1:" + std::to_string(bound->port1()));
    EXPECT_TRUE(waitFor([&] { return seen->recv() == Value("Busy") && notified > 0; }));
    // Once connected, each later change is sent on as well.
    state->send("Ready");
    EXPECT_TRUE(waitFor([&] { return seen->recv() == Value("Ready"); }));
}

// Two SimpleSockets with the same name talk in both directions. After close(), a NO_WAIT recv
// returns "" instead of waiting.
TEST(Channels, SimpleSocketsTalkBothWays)
{
    auto one = SimpleSocket::create("chat");
    auto two = SimpleSocket::create("chat");
    auto bound = one->bind("127.0.0.1:0");
    two->connect("127.0.0.1:" + std::to_string(bound->port1()));
    one->send("hi two");
    EXPECT_EQ(two->recv(5.0), "hi two");
    two->send("hi one");
    EXPECT_EQ(one->recv(5.0), "hi one");
    two->close();
    EXPECT_EQ(two->recv(NO_WAIT), "");
}

TEST(Channels, SubscriberThatDoesNotReadHoldsItsBound)
{
    auto a = Context::create();
    // b gets the same creation arguments as the startup-queue test below, where at most 100
    // packages are kept. The checks below show its subscriber holds at most 100 while all 10000
    // arrive.
    auto b = Context::create(false, {100, "old"});
    auto bound = a->bind("127.0.0.1:0");
    b->connect("127.0.0.1:" + std::to_string(bound->port1()));
    waitFor([&] { return bound->is_connected(); });
    auto pub = PubChannel::create(a, "strm-flood");
    auto sub = SubChannel::create(b, "strm-flood");
    for (int i = 0; i < 10000; ++i)
        pub->send(std::to_string(i));
    a->flush();
    // _newest_seq() reaching 10000 shows the last of the 10000 packages reached b even though the
    // queue held no more than 100. The last value read is still the newest, "9999".
    EXPECT_TRUE(waitFor([&] { return sub->pending() > 0 && sub->_newest_seq() == 10000; }));
    EXPECT_LE(sub->pending(), 100u);
    auto rest = sub->recv_all();
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), Value("9999"));
}

TEST(Channels, LargeMessagesArriveWholeAndInOrder)
{
    Net n;
    auto pub = PubChannel::create(n.a, "strm-big", BINARY);
    auto sub = SubChannel::create(n.b, "strm-big", BINARY);
    // 4 << 20 is 4194304 bytes. The index-based pattern makes the bytes differ across the buffer,
    // so any reordering or loss shows in the comparison.
    std::string big(4 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 + (i >> 12));
    // The first write of a lone package cannot place 4 MiB at once; the rest follows from
    // the sending thread before anything sent later.
    pub->send(Value(big));
    pub->send("after");
    pub->send(Value(big.substr(0, 100000)));
    auto got = collect(sub, 3, 30.0);
    ASSERT_EQ(got.size(), 3u);
    // Compared inside EXPECT_TRUE, so a failure does not print both 4 MiB values.
    EXPECT_TRUE(got[0].as_string() == big);
    EXPECT_EQ(got[1], Value("after"));
    EXPECT_EQ(got[2].as_string().size(), 100000u);
}

TEST(FileWrapper, OnlyPubOrSubChannelsAndAPublishingEcho)
{
    auto ctx = Context::create();
    auto pub = PubChannel::create(ctx, "out");
    auto sub = SubChannel::create(ctx, "in");
    // Each case pairs a channel and an echo the wrapper must refuse with its exact error: a state
    // channel, a SubChannel as echo, and no channel at all.
    const struct {
        BaseChannel::Ptr channel, echo;
        const char *error;
    } cases[] = {
        {StateChannel::create(ctx, "state"), nullptr,
         "FileWrapper needs a PubChannel or SubChannel."},
        {sub, SubChannel::create(ctx, "echo"), "FileWrapper echo needs to be a PubChannel."},
        {nullptr, nullptr, "FileWrapper needs a PubChannel or SubChannel."},
    };
    for (const auto &c : cases) {
        try {
            FileWrapper w(c.channel, 0, c.echo);
            ADD_FAILURE() << c.error;
        } catch (const Error &e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    // Built with true as the fourth argument, the wrapper reports isatty(); a wrapper over the sub
    // without it does not. Reading from a publishing wrapper and writing to a subscribing one both
    // throw.
    FileWrapper writer(pub, 0, nullptr, true);
    EXPECT_EQ(writer.encoding(), "UTF-8");
    EXPECT_FALSE(writer.newlines().has_value());
    EXPECT_TRUE(writer.isatty());
    EXPECT_FALSE(FileWrapper(sub).isatty());
    EXPECT_THROW(writer.read(), Error);
    EXPECT_THROW(FileWrapper(sub).write("x"), Error);
    ctx->close();
}

TEST(FileWrapper, PiecesAndLinesCountCharacters)
{
    Net n;
    auto echoed = SubChannel::create(n.a, "echoed");
    // Size 4 cuts each write() into pieces of at most 4 characters, counting UTF-8 characters, not
    // bytes. For example, "h\xc3\xa9llo w\xc3\xb6rld" becomes "h\xc3\xa9ll" (4 characters, 5
    // bytes), "o w\xc3\xb6" and "rld". An empty write sends nothing, and writelines() pieces are
    // not cut.
    FileWrapper writer(PubChannel::create(n.a, "stream"), 4);
    FileWrapper reader(SubChannel::create(n.b, "stream"), 0, PubChannel::create(n.b, "echoed"));
    writer.write("abcdefghij");
    writer.write("");
    writer.write("h\xc3\xa9llo w\xc3\xb6rld");
    writer.writelines({"one line longer than four\n", "two"});
    writer.flush();
    std::vector<std::string> got;
    ASSERT_TRUE(waitFor([&] {
        for (std::string s; !(s = reader.read()).empty();)
            got.push_back(s);
        return got.size() >= 8;
    }));
    EXPECT_EQ(got, (std::vector<std::string>{"abcd", "efgh", "ij", "h\xc3\xa9ll", "o w\xc3\xb6",
                                             "rld", "one line longer than four\n", "two"}));

    // readline(size) returns at most size characters, and 0 means the whole line. A line sent
    // without a line feed gets one added when it is read whole, as with "hello" and "abc" with
    // limit 4. "\xc3\xb6\xc3\xb6\xc3\xb6" with limit 2 gives two characters, four bytes.
    const struct {
        const char *sent;
        size_t size;
        const char *line;
    } lines[] = {
        {"hello", 3, "hel"},
        {"hello", 0, "hello\n"},
        {"done\n", 0, "done\n"},
        {"\xc3\xb6\xc3\xb6\xc3\xb6", 2, "\xc3\xb6\xc3\xb6"},
        {"abc", 4, "abc\n"},
    };
    for (const auto &l : lines) {
        writer.writelines({l.sent});
        EXPECT_EQ(reader.readline(l.size), l.line) << l.sent;
    }
    // Everything read, and only that, is published again.
    auto echoes = collect(echoed, got.size() + 5);
    ASSERT_EQ(echoes.size(), got.size() + 5);
    EXPECT_EQ(echoes[0], Value("abcd"));
    EXPECT_EQ(echoes.back(), Value("abc"));

    // A closed channel ends every wait with a lone line feed.
    reader.close();
    EXPECT_TRUE(reader.closed());
    EXPECT_EQ(reader.readline(), "\n");
    EXPECT_EQ(reader.read(), "");
}

#ifndef _WIN32
TEST(FileWrapper, ForkedChildWritesToItsOwnStreamAndSendsNothing)
{
    Net n;
    auto sub = SubChannel::create(n.b, "stream");
    FileWrapper out(PubChannel::create(n.a, "stream"));
    // After stand_in_for(Output), writes in a forked child go to that process's standard output
    // instead of the channel. `other` wraps the same channel without standing in, and in the child
    // it is expected to send nothing.
    out.stand_in_for(FileWrapper::Stream::Output);
    FileWrapper other(out.channel());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    // The child points its standard output at the pipe. It exits 0 only if the final write fails,
    // which means out.close() closed the child's standard output.
    if (pid == 0) {
        // Only plain system calls here besides the wrapper's: the parent has threads.
        ::dup2(fds[1], STDOUT_FILENO);
        out.write("from child\n");
        other.write("dropped\n");
        other.close();
        out.close();
        ::_exit(::write(STDOUT_FILENO, "x", 1) < 0 ? 0 : 1);
    }
    ::close(fds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's standard output was not closed";
    char buf[64];
    const ssize_t got = ::read(fds[0], buf, sizeof buf);
    ::close(fds[0]);
    EXPECT_EQ(std::string(buf, got > 0 ? static_cast<size_t>(got) : 0), "from child\n");
    // Closing in the child must not close the parent's wrapper.
    EXPECT_FALSE(out.closed());
    // Had the child sent anything, it would have come first.
    out.write("from parent");
    EXPECT_EQ(sub->recv(10.0), Value("from parent"));
}
#endif
