// The kernel protocol table against the fixture that the kernel's own tests read too, and the
// shell's channel set against a context: a name, type, role or status word can't drift.

#include "core/kernel/kernelprotocol.h"
#include "support/json_mini.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace ruva;
using json_mini::Node;

namespace
{

// Reads and parses the shared fixture once, on the first call, through a function-local static.
// Later calls return the same parsed tree. The path is built from RUVA_SOURCE_DIR, so the test
// finds the file whatever its working directory.
const Node &fixture()
{
    static const Node root = [] {
        std::ifstream f(std::string(RUVA_SOURCE_DIR) +
                        "/tests/fixtures/wire/kernel_protocol.json");
        std::stringstream ss;
        ss << f.rdbuf();
        return json_mini::parse(ss.str());
    }();
    return root;
}

// JSON as a messaging value (the fixture has no tuples or floats).
tavik::Value toValue(const Node &n)
{
    // Arrays and objects recurse, so a nested fixture message converts whole. Object keys become
    // string values in the map.
    switch (n.type) {
    case Node::Null:
        return tavik::Value();
    case Node::Bool:
        return tavik::Value(n.b);
    case Node::Number:
        return tavik::Value(n.i64());
    case Node::String:
        return tavik::Value(n.text);
    case Node::Array: {
        std::vector<tavik::Value> items;
        for (const Node &item : n.items)
            items.push_back(toValue(item));
        return tavik::Value::list(items);
    }
    case Node::Object: {
        tavik::Value map = tavik::Value::map();
        for (const auto &m : n.members)
            map.set(tavik::Value(m.first), toValue(m.second));
        return map;
    }
    }
    // Reached only for a node type that the switch does not list, and gives a null value.
    return tavik::Value();
}

// Turns the library's class name into the short role word, so it can be compared directly with
// roleText. A null channel gives the empty string. Any other class name passes through unchanged,
// so a mismatch shows the real kind.
std::string kindOf(const tavik::BaseChannel::Ptr &channel)
{
    if (!channel)
        return "";
    const std::string kind = channel->kind_name();
    if (kind == "PubChannel")
        return "pub";
    if (kind == "SubChannel")
        return "sub";
    if (kind == "StateChannel")
        return "state";
    if (kind == "ReqChannel")
        return "req";
    if (kind == "RepChannel")
        return "rep";
    return kind;
}

} // namespace

// Row i of the fixture must describe table entry i, and each entry's id must equal its index, so a
// channel id can index kernelChannels() directly. findChannel must return the address of the table
// entry itself, and an unknown name gives nullptr.
TEST(KernelProtocol, TheTableIsTheFixturesTable)
{
    const Node &channels = fixture()["channels"];
    ASSERT_EQ(channels.items.size(), KernelChannelCount);
    for (size_t i = 0; i < KernelChannelCount; ++i) {
        const Node &row = channels.items[i];
        const ChannelSpec &spec = kernelChannels()[i];
        // Labels every failure in this row with the channel name from the fixture.
        SCOPED_TRACE(row["name"].text);
        EXPECT_EQ(static_cast<size_t>(spec.id), i);
        EXPECT_EQ(spec.name, row["name"].text);
        EXPECT_EQ(typeText(spec.type), row["type"].text);
        EXPECT_EQ(roleText(spec.shell), row["shell"].text);
        EXPECT_EQ(roleText(spec.broker), row["broker"].text);
        EXPECT_EQ(roleText(spec.kernel), row["kernel"].text);
        EXPECT_EQ(spec.shellSync, row["shell_sync"].b);
        EXPECT_EQ(findChannel(spec.name), &spec);
    }
    EXPECT_EQ(findChannel("strm-nothing"), nullptr);
}

TEST(KernelProtocol, ChannelsMadeForEachSideHaveTheTablesKindAndSlots)
{
    // Each side gets a fresh context, which is closed before the next side makes its channels.
    for (ProtocolSide side : {ProtocolSide::Shell, ProtocolSide::Broker, ProtocolSide::Kernel}) {
        auto ctx = tavik::Context::create();
        for (const ChannelSpec &spec : kernelChannels()) {
            SCOPED_TRACE(spec.name);
            auto channel = createChannel(ctx, spec.id, side);
            // When createChannel gives null, kindOf yields the empty string, so this holds only if
            // roleText gives the empty string for that side's role.
            EXPECT_EQ(kindOf(channel), roleText(spec.role(side)));
            // Only pub, sub and state channels are checked for their message type. Req and rep
            // channels are left out of that check.
            if (channel && spec.role(side) != ChannelRole::Req &&
                spec.role(side) != ChannelRole::Rep) {
                EXPECT_EQ(channel->message_type(), spec.messageType());
            }
        }
        ctx->close();
    }
    // Asking for a kind the table does not give that side is a programming error.
    auto ctx = tavik::Context::create();
    // Each call asks for a pub channel where the table gives that side another role, so
    // makeChannel must throw logic_error instead of building it.
    EXPECT_THROW(makeChannel<tavik::PubChannel>(ctx, KernelChannel::StrmOut, ProtocolSide::Shell),
                 std::logic_error);
    EXPECT_THROW(makeChannel<tavik::PubChannel>(ctx, KernelChannel::StatCd, ProtocolSide::Broker),
                 std::logic_error);
    ctx->close();
}

TEST(KernelProtocol, ShellChannelsHoldTheShellSideOfEveryChannel)
{
    auto ctx = tavik::Context::create();
    ShellChannels shell(ctx);
    for (const ChannelSpec &spec : kernelChannels()) {
        SCOPED_TRACE(spec.name);
        // Every channel of the set is found under its own table entry.
        tavik::BaseChannel::Ptr found;
        // Searches all sixteen members for the one whose specOf is this very table entry. If
        // several match, the last one wins.
        for (const tavik::BaseChannel::Ptr &ch :
             std::vector<tavik::BaseChannel::Ptr>{
                 shell.strm_out, shell.strm_err, shell.strm_raw, shell.strm_echo,
                 shell.strm_prompt, shell.strm_broker, shell.strm_action, shell.ctrl_command,
                 shell.ctrl_code, shell.ctrl_broker, shell.stat_interpreter, shell.stat_cd,
                 shell.stat_debug, shell.stat_startup, shell.stat_breakpoints,
                 shell.reqp_introspect})
            if (shell.specOf(ch) == &spec)
                found = ch;
        ASSERT_TRUE(found);
        EXPECT_EQ(kindOf(found), roleText(spec.shell));
        // Takes the outgoing slot up to its first '.' (the whole slot if there is none), which
        // must be the channel's table name.
        const std::string base = found->slot_outgoing().substr(0, found->slot_outgoing().find('.'));
        EXPECT_EQ(base, spec.name);
    }
    // streams() must give six sub channels in a fixed order, starting with strm_out and ending
    // with strm_prompt.
    const std::vector<tavik::SubChannel::Ptr> streams = shell.streams();
    ASSERT_EQ(streams.size(), 6u);
    EXPECT_EQ(streams.front(), shell.strm_out);
    EXPECT_EQ(streams.back(), shell.strm_prompt);
    // A second set on the same context would take the same slots.
    EXPECT_THROW(ShellChannels again(ctx), std::exception);
    // Closing the set must close its channels, checked on one state channel, before the context
    // itself is closed.
    shell.close();
    EXPECT_TRUE(shell.stat_interpreter->closed());
    ctx->close();
}

TEST(KernelProtocol, StatusWords)
{
    const Node &words = fixture()["status_words"];
    ASSERT_EQ(words.items.size(), KernelStatusCount);
    for (size_t i = 0; i < KernelStatusCount; ++i) {
        const KernelStatus status = kernelStatuses()[i];
        EXPECT_EQ(statusText(status), words.items[i].text);
        // Starts value-initialised, so the comparison below never reads an indeterminate status.
        KernelStatus parsed{};
        // Parsing is checked on the upper-cased word, so parseStatus and fromValue must accept
        // that case as well as the fixture's spelling. fromText followed by text() must give back
        // the exact fixture spelling.
        std::string upper = words.items[i].text;
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(parseStatus(upper, &parsed)) << upper;
        EXPECT_EQ(parsed, status);
        // As a value: read from a channel's text, printed back as the kernel sends it.
        EXPECT_EQ(KernelStatus::fromValue(tavik::Value(upper)), status);
        EXPECT_EQ(KernelStatus::fromText(words.items[i].text).text(), words.items[i].text);
        // isBusy must be true for exactly Busy and VeryBusy, for every status in the table.
        EXPECT_EQ(status.isBusy(),
                  status == KernelStatus::Busy || status == KernelStatus::VeryBusy);
    }
    for (const Node &n : fixture()["not_status_words"].items) {
        // A null output pointer is passed, so parseStatus must work as a pure check when it has
        // nowhere to store the result.
        EXPECT_FALSE(parseStatus(n.text, nullptr)) << n.text;
        EXPECT_TRUE(KernelStatus::fromText(n.text).isNone()) << n.text;
    }
    // Nothing said yet, or something that is no text.
    const tavik::Value notText[] = {tavik::Value(), tavik::Value(1),
                                    tavik::Value::list(std::vector<tavik::Value>{})};
    // A null value, an integer and an empty list must all read as None.
    for (const tavik::Value &v : notText)
        EXPECT_EQ(KernelStatus::fromValue(v), KernelStatus::None) << v.repr();
    EXPECT_STREQ(KernelStatus().text(), "");
}

TEST(KernelProtocol, CodeMessagesDecodeAndEncodeBack)
{
    // Each fixture row pairs a wire message with its expected decoded fields. hasCellName must be
    // true exactly when the fixture's cellName is a string.
    for (const Node &row : fixture()["code_messages"].items) {
        const tavik::Value message = toValue(row["message"]);
        SCOPED_TRACE(message.repr());
        const CodeMessage msg = CodeMessage::fromValue(message);
        const Node &d = row["decoded"];
        EXPECT_EQ(msg.source, d["source"].text);
        EXPECT_EQ(msg.fname, d["fname"].text);
        EXPECT_EQ(msg.lineno, d["lineno"].i64());
        EXPECT_EQ(msg.hasCellName, d["cellName"].type == Node::String);
        EXPECT_EQ(msg.cellName, d["cellName"].text);
        EXPECT_EQ(msg.changeDir, d["changeDir"].b);
        // Through the wire and back.
        const tavik::Value sent = tavik::OBJECT->message_from_bytes(tavik::OBJECT->message_to_bytes(msg.toValue()));
        const CodeMessage back = CodeMessage::fromValue(sent);
        EXPECT_EQ(back.source, msg.source);
        EXPECT_EQ(back.lineno, msg.lineno);
        EXPECT_EQ(back.hasCellName, msg.hasCellName);
        EXPECT_EQ(back.changeDir, msg.changeDir);
        EXPECT_TRUE(sent.find("cellName") && sent.find("changeDir")->is_int());
    }
    // Each bad message must throw ProtocolError with exactly the fixture's text. Any other
    // exception type escapes and fails the test.
    for (const Node &row : fixture()["bad_code_messages"].items) {
        const tavik::Value message = toValue(row["message"]);
        try {
            CodeMessage::fromValue(message);
            ADD_FAILURE() << "accepted " << message.repr();
        } catch (const ProtocolError &e) {
            EXPECT_EQ(std::string(e.what()), row["error"].text) << message.repr();
        }
    }
}

TEST(KernelProtocol, OnlyDbWithADebuggerWordIsADebuggerCommand)
{
    const Node &words = fixture()["debugger_words"];
    ASSERT_EQ(words.items.size(), DebuggerWordCount);
    for (size_t i = 0; i < DebuggerWordCount; ++i)
        EXPECT_EQ(debuggerWords()[i], words.items[i].text);
    // A line that parses splits into the debugger word and the rest as its argument.
    // debuggerCommand builds the wire line with a "DB " prefix and a trailing newline, and leaves
    // out the argument and its space when none is given.
    for (const Node &row : fixture()["debugger_commands"].items) {
        std::string word, argument;
        EXPECT_TRUE(parseDebuggerCommand(row["line"].text, &word, &argument)) << row["line"].text;
        EXPECT_EQ(word, row["word"].text);
        EXPECT_EQ(argument, row["argument"].text);
    }
    for (const Node &line : fixture()["not_debugger_commands"].items)
        EXPECT_FALSE(parseDebuggerCommand(line.text)) << line.text;
    EXPECT_EQ(debuggerCommand("JUMP", "12"), "DB JUMP 12\n");
    EXPECT_EQ(debuggerCommand("STOP"), "DB STOP\n");
}
