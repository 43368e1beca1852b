// Request/reply between contexts over real sockets, and the Future's contract.
#include "test_util.h"

#include "tavik/channels/channels_reqrep.h"
#include "tavik/context.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace tavik;
using tavik_test::waitFor;

namespace
{

// Two contexts joined by one TCP link: the requester binds a loopback port and the replier dials
// it, so channel traffic crosses a real socket.
struct Net {
    Context::Ptr requester = Context::create();
    Context::Ptr replier = Context::create();
    Connection::Ptr bound;
    // With connectNow false the listening side exists but nobody has dialled it, so a test can
    // send requests first and call connect() later.
    Net(bool connectNow = true)
    {
        bound = requester->bind("127.0.0.1:0");
        if (connectNow)
            connect();
    }
    void connect()
    {
        // Binding to port 0 lets the OS choose the port; port1() reports the chosen one, which is
        // the port to dial.
        replier->connect("127.0.0.1:" + std::to_string(bound->port1()));
        // Pumps the event queue until the bound side sees the peer, so no test sends before the
        // link is up.
        waitFor([&] { return bound->is_connected(); });
    }
};

// Buffer shared by idForm; 24 chars hold "0x", at most 16 hex digits of a 64-bit id and the
// terminator.
char hexId[24];
// Formats an id as lowercase hex with a 0x prefix (255 gives "0xff"), the form in which the echo
// test expects the replier's id.
std::string idForm(uint64_t id)
{
    std::snprintf(hexId, sizeof hexId, "0x%llx", static_cast<unsigned long long>(id));
    return hexId;
}

} // namespace

TEST(ReqRep, EchoAndMethodsInThreadMode)
{
    Net n;
    auto req = ReqChannel::create(n.requester, "reqp-test");
    auto rep = RepChannel::create(n.replier, "reqp-test");
    // A method gets the positional args and a second Value that is ignored here; the list (2, 40)
    // gives 2 + 40 = 42.
    rep->add_method("add", [](const Value &args, const Value &) {
        return Value(args[0].as_int() + args[1].as_int());
    });
    rep->set_mode("thread");
    Value sent = Value::list({Value(1), Value("two"), Value::tuple()});
    // "echo" is not registered by this test; its reply is expected to be the sent arguments
    // followed by the replier's id text.
    Value echoed = req->call("echo", Value::tuple({sent}))->result(10);
    EXPECT_EQ(echoed, Value::tuple({sent, Value(idForm(n.replier->id()))}));
    EXPECT_EQ(req->call("add", Value::list({Value(2), Value(40)}))->result(10), Value(42));
    // Both futures have resolved, so the requester must keep no pending entry for them.
    EXPECT_EQ(req->_open_requests(), 0u);
}

TEST(ReqRep, ErrorsOfTheReplierReachTheCaller)
{
    Net n;
    auto req = ReqChannel::create(n.requester, "reqp-err");
    auto rep = RepChannel::create(n.replier, "reqp-err");
    // An Error thrown in a handler must arrive at the caller as RemoteError with the same message.
    rep->add_method("fail",
                    [](const Value &, const Value &) -> Value { throw Error("it went wrong"); });
    rep->set_mode(2);
    // The replier prints handler errors to stdout; the capture lets the test check that text.
    testing::internal::CaptureStdout();
    try {
        req->call("fail")->result(10);
        FAIL();
    } catch (const RemoteError &e) {
        EXPECT_STREQ(e.what(), "it went wrong");
    }
    auto missing = req->call("nope");
    // exception(10) hands back the remote error text without throwing, unlike result();
    // value_or("") turns an absent exception into a mismatch.
    EXPECT_EQ(missing->exception(10).value_or(""), "Method 'nope' not implemented.");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("tavik.RepChannel: error handling request:\nit went wrong"),
              std::string::npos);
    // A method name with a leading underscore makes call() itself throw, before any future exists.
    EXPECT_THROW(req->call("_private"), Error);
    try {
        // A mode outside the accepted names throws at once.
        rep->set_mode("sometimes");
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Invalid mode for ReqChannel instance.");
    }
}

TEST(ReqRep, BusyReplierTimesOutAndTheFutureStaysUsable)
{
    Net n;
    auto req = ReqChannel::create(n.requester, "reqp-slow");
    auto rep = RepChannel::create(n.replier, "reqp-slow");
    rep->set_mode(2);
    auto f = req->call("echo", Value::tuple({Value("late"), Value(0.5)}));
    try {
        // The call is expected to take longer than 0.1 s; the timeout throws but leaves the future
        // pending, so the wait below on the same future still gets the reply.
        f->result(0.1);
        FAIL();
    } catch (const TimeoutError &e) {
        EXPECT_STREQ(e.what(), "Result unavailable within the specified time.");
    }
    EXPECT_EQ(f->result(10)[0], Value("late"));
}

TEST(ReqRep, EventModeRepliesOnTheEventThread)
{
    Net n;
    auto req = ReqChannel::create(n.requester, "reqp-ev");
    auto rep = RepChannel::create(n.replier, "reqp-ev");
    rep->set_mode("event-driven");
    // No thread serves in event-driven mode; both the request and its answer are handled as the
    // event queue runs.
    auto f = req->call("echo", Value::tuple({Value(7)}));
    // Nobody waits on the future: the event loop drives both sides.
    EXPECT_TRUE(waitFor([&] { return f->done(); }));
    EXPECT_EQ(f->result(0)[0], Value(7));
    rep->set_mode("off");
}

TEST(ReqRep, RequestBeforeTheReplierConnectsSucceeds)
{
    Net n(false);
    auto req = ReqChannel::create(n.requester, "reqp-early");
    auto rep = RepChannel::create(n.replier, "reqp-early");
    rep->set_mode(2);
    auto f = req->call("echo", Value::tuple({Value("early")}));
    tavik_test::settle(0.7); // pre-requests go out every 0.5 s meanwhile
    // With no replier connected nothing could answer yet; once connect() runs the still-pending
    // request is delivered and answered.
    EXPECT_FALSE(f->done());
    n.connect();
    EXPECT_EQ(f->result(10)[0], Value("early"));
}

TEST(ReqRep, UnansweredRequestIsCancelledAndCallbacksRun)
{
    // A context with no bind or connect, so no replier can ever answer.
    auto ctx = Context::create();
    auto req = ReqChannel::create(ctx, "reqp-nobody");
    auto f = req->call("echo", Value::tuple({Value(1)}));
    // After 0.5 s without an answer the future cancels itself, which marks it done and runs its
    // callbacks.
    f->set_auto_cancel_timeout(0.5);
    std::vector<int> order;
    f->add_done_callback([&](Future::Ptr) { order.push_back(1); });
    f->add_done_callback([&](Future::Ptr) { order.push_back(2); });
    // Callbacks run from the event queue, hence waitFor; the order check shows they run in the
    // order they were added.
    EXPECT_TRUE(waitFor([&] { return order.size() == 2; }));
    EXPECT_TRUE(f->cancelled());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    try {
        f->result();
        FAIL();
    } catch (const CancelledError &e) {
        EXPECT_STREQ(e.what(), "Result unavailable because request was cancelled.");
    }
    // A callback added to a done future is scheduled at once.
    bool late = false;
    f->add_done_callback([&](Future::Ptr) { late = true; });
    EXPECT_TRUE(waitFor([&] { return late; }));
    try {
        f->add_done_callback(nullptr);
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "add_done_callback expects a callable.");
    }
    try {
        f->set_auto_cancel_timeout(0.0);
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "A timeout cannot be negative");
    }
    // result_or_cancel returns null on timeout and cancels the future instead of throwing;
    // cancel() on an already cancelled future still returns true.
    auto g = req->call("echo");
    EXPECT_TRUE(g->result_or_cancel(0.05).is_null());
    EXPECT_TRUE(g->cancelled());
    EXPECT_TRUE(g->cancel());
}

TEST(ReqRep, TwoRepliersShareTheWorkEachRequestRunsOnce)
{
    auto requester = Context::create();
    // Two bound ports, each dialled by its own replier context, so one ReqChannel sees two
    // repliers under one channel name.
    auto bound1 = requester->bind("127.0.0.1:0");
    auto bound2 = requester->bind("127.0.0.1:0");
    auto r1 = Context::create(), r2 = Context::create();
    r1->connect("127.0.0.1:" + std::to_string(bound1->port1()));
    r2->connect("127.0.0.1:" + std::to_string(bound2->port1()));
    std::atomic<int> calls1{0}, calls2{0};
    auto rep1 = RepChannel::create(r1, "reqp-two");
    auto rep2 = RepChannel::create(r2, "reqp-two");
    rep1->add_method("work", [&](const Value &a, const Value &) {
        ++calls1;
        return a[0];
    });
    rep2->add_method("work", [&](const Value &a, const Value &) {
        ++calls2;
        return a[0];
    });
    rep1->set_mode(2);
    rep2->set_mode(2);
    auto req = ReqChannel::create(requester, "reqp-two");
    std::vector<Future::Ptr> futures;
    for (int i = 0; i < 12; ++i)
        futures.push_back(req->call("work", Value::tuple({Value(i)})));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(futures[i]->result(10), Value(i));
    tavik_test::settle(0.3);
    // settle gives a duplicate run time to show up; the sum must be exactly 12, meaning each
    // request ran on one replier only.
    EXPECT_EQ(calls1 + calls2, 12);
}
