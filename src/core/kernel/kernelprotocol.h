#pragma once
// The kernel channel protocol: the one table of the channels between a shell, its broker and
// its kernel, the status words, and the code message. The kernel's Python side mirrors it in
// ruvakernel/protocol.py; both are tested against tests/fixtures/wire/kernel_protocol.json.

#include "core/kernel/tavikheaders.h"

#include <array>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruva
{

// The sixteen channels, in the order of the table.
enum class KernelChannel {
    StrmOut,
    StrmErr,
    StrmRaw,
    StrmEcho,
    StrmPrompt,
    StrmBroker,
    StrmAction,
    CtrlCommand,
    CtrlCode,
    CtrlBroker,
    StatInterpreter,
    StatCd,
    StatDebug,
    StatStartup,
    StatBreakpoints,
    ReqpIntrospect,
};
constexpr size_t KernelChannelCount = 16;

// What a party does with a channel; None: it has no channel of that name.
enum class ChannelRole { None, Pub, Sub, State, Req, Rep };

// Which side of the protocol a party is.
enum class ProtocolSide { Shell, Broker, Kernel };

// A channel's message type as named on the wire ("TEXT", "OBJECT").
enum class ChannelType { Text, Object };

struct ChannelSpec {
    KernelChannel id;
    const char *name;
    ChannelType type;
    ChannelRole shell;
    ChannelRole broker;
    ChannelRole kernel;
    // The shell's subscriber runs in sync mode, so a kernel printing without pause is slowed
    // to what the shell can show.
    bool shellSync;

    ChannelRole role(ProtocolSide side) const;
    tavik::MessageTypePtr messageType() const;
};

const std::array<ChannelSpec, KernelChannelCount> &kernelChannels();
const ChannelSpec &channelSpec(KernelChannel id);
// The entry for a channel name, or null.
const ChannelSpec *findChannel(const std::string &name);
inline const char *channelName(KernelChannel id) { return channelSpec(id).name; }

const char *roleText(ChannelRole role); // "", "pub", "sub", "state", "req", "rep"
const char *typeText(ChannelType type); // "TEXT", "OBJECT"

// Creates the channel of `id` for `side` on a context (kind from the table; sync mode set for
// the shell's subscribers that need it). Null when that side has no such channel.
tavik::BaseChannel::Ptr createChannel(const tavik::Context::Ptr &context, KernelChannel id,
                                      ProtocolSide side);

// The same, as the channel kind the caller expects; raises std::logic_error when the table
// gives that side another kind (a programming error, caught by the tests).
template <class T>
std::shared_ptr<T> makeChannel(const tavik::Context::Ptr &context, KernelChannel id,
                               ProtocolSide side)
{
    auto channel = std::dynamic_pointer_cast<T>(createChannel(context, id, side));
    if (!channel)
        throw std::logic_error(std::string("No such channel for this side: ") + channelName(id));
    return channel;
}

// A status word on "stat-interpreter" as a value: one of the six words, or None while the
// kernel has said none (or said something that is none of them). The words are read and
// written here only; everything else compares values.
class KernelStatus
{
public:
    enum Word { None, Ready, More, Busy, VeryBusy, Debug, Dead };

    constexpr KernelStatus(Word word = None) : _word(word) {}
    // The status for a word, compared case-insensitively; None for any other text.
    static KernelStatus fromText(const std::string &text);
    // The status a channel holds: None unless the value is a status word.
    static KernelStatus fromValue(const tavik::Value &value);

    constexpr Word word() const { return _word; }
    constexpr bool isNone() const { return _word == None; }
    // Busy or Very busy: the kernel runs code.
    constexpr bool isBusy() const { return _word == Busy || _word == VeryBusy; }
    // The word as the kernel sends it ("Very busy"); "" for None.
    const char *text() const;

    friend constexpr bool operator==(KernelStatus a, KernelStatus b) { return a._word == b._word; }
    friend constexpr bool operator!=(KernelStatus a, KernelStatus b) { return a._word != b._word; }
    friend std::ostream &operator<<(std::ostream &out, KernelStatus status);

private:
    Word _word;
};
constexpr size_t KernelStatusCount = 6;

// The six words in the order of the table.
const std::array<KernelStatus, KernelStatusCount> &kernelStatuses();
const char *statusText(KernelStatus status);
// The status for a word, compared case-insensitively; false when it is none of them.
bool parseStatus(const std::string &word, KernelStatus *status);

// The debugger commands on "ctrl-command": "DB " followed by one of these words (JUMP and
// FRAME with a number). Any other line that begins with "DB" is code.
constexpr size_t DebuggerWordCount = 8;
const std::array<const char *, DebuggerWordCount> &debuggerWords();
// "DB {word} {argument}\n" (without the argument when it is empty).
std::string debuggerCommand(const std::string &word, const std::string &argument = std::string());
// Whether a command line is a debugger command; its word (upper case) and the rest of the line.
bool parseDebuggerCommand(const std::string &line, std::string *word = nullptr,
                          std::string *argument = nullptr);

// A decoder met a message that does not have the shape the protocol fixes.
class ProtocolError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The map sent on "ctrl-code": a block of code from a file.
struct CodeMessage {
    std::string source;
    std::string fname;
    int64_t lineno = 0;
    // Null for a selection of lines; the cell's title for a cell; `fname` for a whole file.
    bool hasCellName = false;
    std::string cellName;
    bool changeDir = false;

    tavik::Value toValue() const;
    // Raises ProtocolError naming the first fault. "cellName" and "changeDir" may be missing.
    static CodeMessage fromValue(const tavik::Value &value);
};

// The requests on "reqp-introspect" that feed the workspace tool:
//   workspace(options) -> {"entries": [entry...], "total": n, "elapsed": seconds}
//   workspaceChildren(path, start, count, options) -> {"entries", "total", "start", "elapsed"}
//   workspaceDelete(name) -> bool
// A path is a name followed by the steps of the entries looked into; options may hold
// "entryBudget" (seconds for one summary).
inline constexpr const char *WorkspaceRequest = "workspace";
inline constexpr const char *WorkspaceChildrenRequest = "workspaceChildren";
inline constexpr const char *WorkspaceDeleteRequest = "workspaceDelete";
// The summary of a value whose summary ran out of time.
inline constexpr const char *WorkspaceTimedOut = "\u2026";

// One variable, or one item inside a value, as the kernel lists it: a sequence
// [name, type, size, summary, kind, expandable, step].
struct WorkspaceEntry {
    std::string name;
    std::string type;
    std::string size;    // a length, "3×4" for a shape, or empty
    std::string summary; // a short text of the value
    std::string kind;    // "module", "class", "function" or "value"
    bool expandable = false;
    tavik::Value step; // appended to the path to look inside this entry

    static const std::array<const char *, 7> &fields();
    // Raises ProtocolError naming the first fault.
    static WorkspaceEntry fromValue(const tavik::Value &value);
};

// How a kernel ended, in the words the broker publishes on "strm-broker" when it died.
struct KernelDeathReport {
    enum class Cause { ExitCode, Signal, Error };

    std::string message; // such as "Kernel process exited." or "Kernel process killed by user."
    Cause cause = Cause::ExitCode;
    int code = 0;      // the exit code, or the signal's number
    std::string error; // for Cause::Error: why the process could not be run
    // The process's own last lines of output (such as an interpreter's complaint).
    std::vector<std::string> lastLines;

    // "3", "signal 9, SIGKILL", or the error.
    std::string causeText() const;
    // "\n{message} ({cause})\n" (an error goes on a line of its own), then the last lines
    // under "Last output of the process:", then an empty line.
    std::string text() const;
};

// The signal's name, such as "SIGKILL"; empty when unknown.
std::string signalName(int signal);

// The shell side's channels of the table, made on the shell's context in one go; shared by the
// shell and by everything that plays a shell (the broker's tests, the benchmarks).
class ShellChannels
{
public:
    explicit ShellChannels(const tavik::Context::Ptr &context);
    ShellChannels(const ShellChannels &) = delete;
    ShellChannels &operator=(const ShellChannels &) = delete;

    void close();
    // The output streams in the order the shell reads them: out, err, echo, raw, broker, prompt.
    std::vector<tavik::SubChannel::Ptr> streams() const;
    // The table entry of one of this set's channels, or null.
    const ChannelSpec *specOf(const tavik::BaseChannel::Ptr &channel) const;

    tavik::SubChannel::Ptr strm_out, strm_err, strm_raw, strm_echo, strm_prompt, strm_broker,
        strm_action;
    tavik::PubChannel::Ptr ctrl_command, ctrl_code, ctrl_broker;
    tavik::StateChannel::Ptr stat_interpreter, stat_cd, stat_debug, stat_startup,
        stat_breakpoints;
    tavik::ReqChannel::Ptr reqp_introspect;

private:
    std::vector<tavik::BaseChannel::Ptr> all() const;
};

} // namespace ruva
