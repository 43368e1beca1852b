// KernelSession on its own: which state changes it allows, and a real kernel behind a real
// broker driven through the session alone (output, requests, death, restart, a lost broker,
// closing), with no widget anywhere.

#include "shellside.h"

#include "core/kernel/kernelmanager.h"
#include "core/kernel/kernelsession.h"
#include "support/tempconfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <set>

using namespace ruva;
using S = KernelSession::State;

namespace
{

// Each row gives the states a session may move to; the double loop checks all 49 pairs against
// canChange, including each state to itself, which no row allows.
TEST(KernelSessionStates, TransitionTable)
{
    const std::vector<S> all = {S::Starting, S::Ready, S::Busy,   S::Debugging,
                                S::Dead,     S::Lost,  S::Closing};
    // StateCount must match this list, so a state added to the enum fails here until it is listed
    // and given a row below.
    ASSERT_EQ(int(all.size()), KernelSession::StateCount);
    // From each state, where the session may go.
    const std::vector<std::pair<S, std::set<S>>> table = {
        {S::Starting, {S::Ready, S::Busy, S::Debugging, S::Dead, S::Lost, S::Closing}},
        {S::Ready, {S::Starting, S::Busy, S::Debugging, S::Dead, S::Lost, S::Closing}},
        {S::Busy, {S::Starting, S::Ready, S::Debugging, S::Dead, S::Lost, S::Closing}},
        {S::Debugging, {S::Starting, S::Ready, S::Busy, S::Dead, S::Lost, S::Closing}},
        // A restart passes through the death of the kernel it ends on its way to the next.
        {S::Dead, {S::Starting, S::Ready, S::Busy, S::Debugging, S::Lost, S::Closing}},
        // Nothing is read or sent once the broker is gone; the view can still close.
        {S::Lost, {S::Closing}},
        {S::Closing, {}},
    };
    // One row per state, so a state left out of the table fails here rather than going unchecked.
    ASSERT_EQ(table.size(), all.size());
    for (const auto &[from, allowed] : table)
        for (S to : all)
            EXPECT_EQ(KernelSession::canChange(from, to), allowed.count(to) > 0)
                << KernelSession::stateName(from) << " -> " << KernelSession::stateName(to);
}

// Everything a session tells its view, in order.
struct Recorder {
    // Each event is a kind, a colon and its payload, such as "died:<why>" or "prompt", in the
    // order the signals arrived.
    std::vector<std::string> events;
    // Only changes are kept: a repeat of the last state is dropped, so neighbouring entries always
    // differ and can be checked pair by pair against canChange.
    std::vector<S> states;

    explicit Recorder(KernelSession &session)
    {
        // The connections have no context object, so they last as long as the session; start()
        // replaces the session before the Recorder, so a dropped session never calls into a freed
        // Recorder.
        auto add = [this](const std::string &e) { events.push_back(e); };
        QObject::connect(&session, &KernelSession::outputReady,
                         [add](KernelChannel stream, const QString &text, int) {
                             // The text is stored after the channel's name, so output on the
                             // broker's channel can be told from the kernel's own stdout; the
                             // trailing int is ignored.
                             add(std::string(channelName(stream)) + ":" + text.toStdString());
                         });
        QObject::connect(&session, &KernelSession::promptShown, [add] { add("prompt"); });
        QObject::connect(&session, &KernelSession::kernelDied,
                         [add](const QString &why) { add("died:" + why.toStdString()); });
        QObject::connect(&session, &KernelSession::connectionLost,
                         [add](const QString &reason) { add("lost:" + reason.toStdString()); });
        QObject::connect(&session, &KernelSession::closed, [add] { add("closed"); });
        QObject::connect(&session, &KernelSession::stateChanged, [this, &session] {
            if (states.empty() || states.back() != session.state())
                states.push_back(session.state());
        });
    }
    // The index of the first event that starts with `prefix` and contains `part`, or -1.
    int find(const std::string &prefix, const std::string &part = std::string()) const
    {
        // rfind(prefix, 0) == 0 is a starts-with test, and an empty part always matches because
        // find("") returns 0.
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].rfind(prefix, 0) == 0 && events[i].find(part) != std::string::npos)
                return int(i);
        return -1;
    }
    // Joins the kernel's stdout text with the 9-character "strm-out:" prefix cut off; for example,
    // "strm-out:4" and "strm-out:2\n" give "42\n", so printed text split over two events still
    // matches.
    std::string out() const
    {
        std::string s;
        for (const std::string &e : events)
            if (e.rfind("strm-out:", 0) == 0)
                s += e.substr(9);
        return s;
    }
    int count(const std::string &prefix) const
    {
        int n = 0;
        for (const std::string &e : events)
            n += e.rfind(prefix, 0) == 0;
        return n;
    }
};

class Session : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object comes first, before any config or manager is made.
        testApp();
        tempConfig = std::make_unique<ruva_test::TempConfig>();
        manager = std::make_unique<KernelManager>();
    }
    void TearDown() override
    {
        // Drops the session before the manager ends its brokers, and the temporary config only
        // after both.
        session.reset();
        manager->terminateAll();
        manager.reset();
        tempConfig.reset();
    }
    void start(const KernelInfo &info = testInfo())
    {
        // The Recorder is connected before startLocal, so it sees every state change that
        // startLocal causes, including the first, Starting.
        session = std::make_unique<KernelSession>();
        rec = std::make_unique<Recorder>(*session);
        session->startLocal(info);
    }
    bool waitReady()
    {
        return ruva_test::waitFor([&] {
            // Ready alone is not enough: the kernel's status must also be Ready and its version
            // known.
            return session->state() == S::Ready && session->status() == KernelStatus::Ready &&
                   !session->version().isEmpty();
        });
    }
    // Runs a command and waits for what it prints.
    bool run(const std::string &command, const std::string &printed)
    {
        // The newline submits the line as one command.
        session->sendCommand(QString::fromStdString(command + "\n"));
        // Searches all output so far, so each test uses text that no earlier command has printed.
        return ruva_test::waitFor([&] { return rec->out().find(printed) != std::string::npos; });
    }
    std::string log() const
    {
        std::string s;
        for (const std::string &e : rec->events)
            s += "[" + e + "] ";
        return s;
    }

    std::unique_ptr<ruva_test::TempConfig> tempConfig;
    std::unique_ptr<KernelManager> manager;
    std::unique_ptr<KernelSession> session;
    std::unique_ptr<Recorder> rec;
};

TEST_F(Session, StartsRunsCodeAndAnswersRequests)
{
    start();
    EXPECT_EQ(session->state(), S::Starting);
    ASSERT_TRUE(waitReady()) << log();
    EXPECT_EQ(rec->states.front(), S::Starting);
    EXPECT_TRUE(ruva_test::waitFor([&] { return rec->find("prompt") >= 0; })) << log();
    EXPECT_TRUE(session->builtins().contains("len"));

    // The blank line ends the def, and the default b=2 gives the signature request something to
    // find.
    session->sendCommand("def foo(a, b=2): pass\n\n");
    ASSERT_TRUE(run("print(6 * 7)", "42\n")) << log();
    QString reply;
    tavik::Future::Ptr future =
        session->request("signature", tavik::Value::tuple({tavik::Value("foo")}));
    // request returns a null future when the session cannot send; the lost and closed tests rely
    // on this.
    ASSERT_TRUE(future);
    future->add_done_callback([&](tavik::Future::Ptr f) {
        // Only a string result that was neither cancelled nor failed is kept.
        if (!f->cancelled() && !f->exception(0) && f->result(0).is_string())
            reply = QString::fromStdString(f->result(0).as_string());
    });
    EXPECT_TRUE(ruva_test::waitFor([&] { return reply.contains("b=2"); })) << log();
    EXPECT_EQ(session->workingDirectory().isEmpty(), false);
}

TEST_F(Session, ADeathIsReportedAfterTheBrokersWordsAndARestartBringsANewKernel)
{
    start();
    ASSERT_TRUE(waitReady()) << log();
    session->sendCommand("import os; os._exit(3)\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return session->state() == S::Dead; })) << log();
    // The broker reports the exit code on its own channel; the death must be reported after that
    // line.
    const int report = rec->find("strm-broker:", "Kernel process exited. (3)");
    const int died = rec->find("died:");
    ASSERT_GE(report, 0) << log();
    EXPECT_GT(died, report) << log();
    EXPECT_NE(rec->events[size_t(died)].find("(3)"), std::string::npos) << log();
    EXPECT_EQ(session->status(), KernelStatus::Dead);
    // Later polls leave it dead.
    for (int i = 0; i < 5; ++i)
        session->poll();
    EXPECT_EQ(session->state(), S::Dead);

    // A restart from Dead goes straight to Starting and clears the old kernel's version.
    session->restart(testInfo());
    EXPECT_EQ(session->state(), S::Starting);
    EXPECT_TRUE(session->version().isEmpty());
    ASSERT_TRUE(waitReady()) << log();
    ASSERT_TRUE(run("print('again')", "again\n")) << log();
    // The restart from an already dead kernel adds no second death event.
    EXPECT_EQ(rec->count("died:"), 1);
    // Every change went along the table.
    for (size_t i = 1; i < rec->states.size(); ++i)
        EXPECT_TRUE(KernelSession::canChange(rec->states[i - 1], rec->states[i]))
            << KernelSession::stateName(rec->states[i - 1]) << " -> "
            << KernelSession::stateName(rec->states[i]);
}

TEST_F(Session, AKernelThatCannotStartDiesWithoutEverBeingReady)
{
    KernelInfo bad = testInfo();
    // A missing executable makes the broker report that the start failed.
    bad.set("exe", "/nonexistent/python3");
    start(bad);
    ASSERT_TRUE(ruva_test::waitFor([&] { return session->state() == S::Dead; })) << log();
    EXPECT_GE(rec->find("strm-broker:", "failed to start"), 0) << log();
    EXPECT_EQ(rec->count("died:"), 1) << log();
    EXPECT_EQ(std::count(rec->states.begin(), rec->states.end(), S::Ready), 0);
}

TEST_F(Session, ALostBrokerStopsEverythingButClosing)
{
    start();
    ASSERT_TRUE(waitReady()) << log();
    // Ends the brokers behind the session's back, which the session must notice as lost.
    manager->terminateAll();
    ASSERT_TRUE(ruva_test::waitFor([&] { return session->isLost(); })) << log();
    EXPECT_EQ(rec->count("lost:"), 1);
    EXPECT_EQ(session->status(), KernelStatus::Dead);
    EXPECT_FALSE(session->request("dir", tavik::Value::tuple({tavik::Value("x")})));
    // Lost allows only Closing, so a restart leaves the state as it is.
    session->restart(testInfo());
    EXPECT_EQ(session->state(), S::Lost);
    session->close();
    // A second close changes nothing and emits no second closed event.
    session->close();
    EXPECT_EQ(session->state(), S::Closing);
    EXPECT_EQ(rec->count("closed"), 1);
}

// Closing the session and dropping it without closing both end the kernel process.
TEST_F(Session, ClosingOrDroppingTheSessionEndsTheKernel)
{
    // The same kernel is checked once with an explicit close before it is dropped, and once when
    // it is only dropped.
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "close" : "drop");
        start();
        ASSERT_TRUE(waitReady()) << log();
        ASSERT_TRUE(run("import os; print('pid', os.getpid())", "pid ")) << log();
        const std::string out = rec->out();
        // Skips the 4 characters of "pid " after the last match; stol stops at the newline, so
        // "pid 1234\n" gives 1234.
        const long pid = std::stol(out.substr(out.rfind("pid ") + 4));
        ASSERT_GT(pid, 0);
        if (close) {
            session->close();
            EXPECT_EQ(rec->count("closed"), 1);
            EXPECT_EQ(session->state(), S::Closing);
            EXPECT_FALSE(session->request("dir", tavik::Value::tuple({tavik::Value("x")})));
        }
        session.reset();
        // The broker reaps its kernel; a process that is gone (or a zombie no more) fails.
        EXPECT_TRUE(ruva_test::waitFor([&] { return ::kill(pid_t(pid), 0) != 0; }, 30000));
    }
}

} // namespace
