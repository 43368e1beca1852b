/*
 * Implements the channel table and its lookups, the status words, debugger command lines, the
 * decoders of code messages and workspace entries, the text of a death report, and the shell's set
 * of channels. Rows of `Table` are found by position, so row i must describe the KernelChannel
 * whose value is i. createChannel reads one row's role for a side and builds that kind of tavik
 * channel. ShellChannels builds each shell channel through makeChannel, and specOf maps a channel
 * back to its row by its position in all(). Status words are parsed by comparing against
 * statusText, so a word is accepted exactly when it is one this file writes.
 */
#include "core/kernel/kernelprotocol.h"

#include <cctype>
#include <ostream>
#include <utility>

namespace ruva
{

namespace
{

using R = ChannelRole;
using T = ChannelType;
using C = KernelChannel;

// Shell, broker, kernel.
const std::array<ChannelSpec, KernelChannelCount> Table = {{
    {C::StrmOut, "strm-out", T::Text, R::Sub, R::None, R::Pub, true},
    {C::StrmErr, "strm-err", T::Text, R::Sub, R::None, R::Pub, true},
    {C::StrmRaw, "strm-raw", T::Text, R::Sub, R::Pub, R::None, false},
    {C::StrmEcho, "strm-echo", T::Text, R::Sub, R::None, R::Pub, false},
    {C::StrmPrompt, "strm-prompt", T::Text, R::Sub, R::Pub, R::Pub, false},
    {C::StrmBroker, "strm-broker", T::Text, R::Sub, R::Pub, R::None, false},
    {C::StrmAction, "strm-action", T::Object, R::Sub, R::None, R::Pub, false},
    {C::CtrlCommand, "ctrl-command", T::Text, R::Pub, R::None, R::Sub, false},
    {C::CtrlCode, "ctrl-code", T::Object, R::Pub, R::None, R::Sub, false},
    {C::CtrlBroker, "ctrl-broker", T::Text, R::Pub, R::Sub, R::None, false},
    {C::StatInterpreter, "stat-interpreter", T::Text, R::State, R::State, R::State, false},
    {C::StatCd, "stat-cd", T::Text, R::State, R::None, R::State, false},
    {C::StatDebug, "stat-debug", T::Object, R::State, R::None, R::State, false},
    {C::StatStartup, "stat-startup", T::Object, R::State, R::State, R::State, false},
    {C::StatBreakpoints, "stat-breakpoints", T::Object, R::State, R::None, R::State, false},
    {C::ReqpIntrospect, "reqp-introspect", T::Object, R::Req, R::Req, R::Rep, false},
}};

// None is left out, so parseStatus never matches the empty text that statusText gives for None.
const std::array<KernelStatus, KernelStatusCount> Statuses = {
    KernelStatus::Ready, KernelStatus::More,  KernelStatus::Busy,
    KernelStatus::VeryBusy, KernelStatus::Debug, KernelStatus::Dead};

// The cast to unsigned char keeps std::tolower defined for bytes above 127; the string is taken by
// value and the lowered copy returned.
std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Picks the column of the table for a side; the final return only covers a value outside the enum.
ChannelRole ChannelSpec::role(ProtocolSide side) const
{
    switch (side) {
    case ProtocolSide::Shell:
        return shell;
    case ProtocolSide::Broker:
        return broker;
    case ProtocolSide::Kernel:
        return kernel;
    }
    return ChannelRole::None;
}

tavik::MessageTypePtr ChannelSpec::messageType() const
{
    return type == ChannelType::Object ? tavik::OBJECT : tavik::TEXT;
}

const std::array<ChannelSpec, KernelChannelCount> &kernelChannels() { return Table; }

// No bounds check: it relies on the enum's sixteen values matching the sixteen rows in order.
const ChannelSpec &channelSpec(KernelChannel id) { return Table[static_cast<size_t>(id)]; }

// A linear, case-sensitive search over the names: "strm-out" gives the first row, "STRM-OUT" gives
// null.
const ChannelSpec *findChannel(const std::string &name)
{
    for (const ChannelSpec &spec : Table)
        if (name == spec.name)
            return &spec;
    return nullptr;
}

const char *roleText(ChannelRole role)
{
    switch (role) {
    case ChannelRole::None:
        return "";
    case ChannelRole::Pub:
        return "pub";
    case ChannelRole::Sub:
        return "sub";
    case ChannelRole::State:
        return "state";
    case ChannelRole::Req:
        return "req";
    case ChannelRole::Rep:
        return "rep";
    }
    return "";
}

const char *typeText(ChannelType type) { return type == ChannelType::Object ? "OBJECT" : "TEXT"; }

// Example: StrmRaw is None for the kernel side, so the kernel gets null; the broker gets a
// publisher and the shell a subscriber. Request and reply channels are made without a message
// type.
tavik::BaseChannel::Ptr createChannel(const tavik::Context::Ptr &context, KernelChannel id,
                                      ProtocolSide side)
{
    const ChannelSpec &spec = channelSpec(id);
    switch (spec.role(side)) {
    case ChannelRole::None:
        return nullptr;
    case ChannelRole::Pub:
        return tavik::PubChannel::create(context, spec.name, spec.messageType());
    case ChannelRole::Sub: {
        auto sub = tavik::SubChannel::create(context, spec.name, spec.messageType());
        // Only the shell's subscribers to rows flagged shellSync, strm-out and strm-err, are
        // switched to sync mode.
        if (side == ProtocolSide::Shell && spec.shellSync)
            sub->set_sync_mode(true);
        return sub;
    }
    case ChannelRole::State:
        return tavik::StateChannel::create(context, spec.name, spec.messageType());
    case ChannelRole::Req:
        return tavik::ReqChannel::create(context, spec.name);
    case ChannelRole::Rep:
        return tavik::RepChannel::create(context, spec.name);
    }
    return nullptr;
}

const std::array<KernelStatus, KernelStatusCount> &kernelStatuses() { return Statuses; }

const char *statusText(KernelStatus status)
{
    switch (status.word()) {
    case KernelStatus::None:
        return "";
    case KernelStatus::Ready:
        return "Ready";
    case KernelStatus::More:
        return "More";
    case KernelStatus::Busy:
        return "Busy";
    case KernelStatus::VeryBusy:
        return "Very busy";
    case KernelStatus::Debug:
        return "Debug";
    case KernelStatus::Dead:
        return "Dead";
    }
    return "";
}

// Both sides are lowered, so "very BUSY" gives VeryBusy. `status` may be null to test a word only;
// on failure it is left untouched.
bool parseStatus(const std::string &word, KernelStatus *status)
{
    const std::string w = lower(word);
    for (KernelStatus s : Statuses) {
        if (w == lower(statusText(s))) {
            if (status)
                *status = s;
            return true;
        }
    }
    return false;
}

// Starts from None, which stays when parseStatus finds no match, so any unknown text gives None.
KernelStatus KernelStatus::fromText(const std::string &text)
{
    KernelStatus status;
    parseStatus(text, &status);
    return status;
}

KernelStatus KernelStatus::fromValue(const tavik::Value &value)
{
    return value.is_string() ? fromText(value.as_string()) : KernelStatus();
}

const char *KernelStatus::text() const { return statusText(*this); }

std::ostream &operator<<(std::ostream &out, KernelStatus status)
{
    // None prints as "(none)" rather than as its empty text.
    return out << (status.isNone() ? "(none)" : status.text());
}

const std::array<const char *, DebuggerWordCount> &debuggerWords()
{
    static const std::array<const char *, DebuggerWordCount> words = {
        "START", "NEXT", "STEP", "RETURN", "JUMP", "CONTINUE", "STOP", "FRAME"};
    return words;
}

// Example: ("JUMP", "12") gives "DB JUMP 12\n"; ("NEXT") gives "DB NEXT\n".
std::string debuggerCommand(const std::string &word, const std::string &argument)
{
    return "DB " + word + (argument.empty() ? "" : " " + argument) + "\n";
}

bool parseDebuggerCommand(const std::string &line, std::string *word, std::string *argument)
{
    static const char *const space = " \t\r\n\f\v";
    // Returns the token starting at or after `from` and sets *end to the first whitespace after
    // it, or npos when the token reaches the end of the line or no token is left.
    auto next = [&line](size_t from, size_t *end) {
        const size_t start = line.find_first_not_of(space, from);
        if (start == std::string::npos) {
            *end = std::string::npos;
            return std::string();
        }
        *end = line.find_first_of(space, start);
        return line.substr(start, *end == std::string::npos ? std::string::npos : *end - start);
    };
    size_t end = 0;
    // The first token must be exactly "DB" (upper case) and something must follow it, so "DB", "db
    // next" and "DBNEXT" are all treated as code.
    if (next(0, &end) != "DB" || end == std::string::npos)
        return false;
    // The word is upper-cased before the check, so "DB next" is accepted; an unknown or empty word
    // returns false and the line stays code.
    std::string w = next(end, &end);
    for (char &c : w)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool known = false;
    for (const char *candidate : debuggerWords())
        known = known || w == candidate;
    if (!known)
        return false;
    // The argument is the rest of the line trimmed at both ends, inner spaces kept: "  DB frame 1
    // 2 \n" gives word "FRAME" and argument "1 2".
    std::string rest;
    if (end != std::string::npos) {
        const size_t a = line.find_first_not_of(space, end);
        const size_t b = line.find_last_not_of(space);
        if (a != std::string::npos)
            rest = line.substr(a, b + 1 - a);
    }
    if (word)
        *word = w;
    if (argument)
        *argument = rest;
    return true;
}

// cellName goes out as null without a cell name, and changeDir as the integer 0 or 1, both forms
// that fromValue accepts back.
tavik::Value CodeMessage::toValue() const
{
    return tavik::Value::map({{"source", source},
                              {"fname", fname},
                              {"lineno", lineno},
                              {"cellName", hasCellName ? tavik::Value(cellName) : tavik::Value()},
                              {"changeDir", changeDir ? 1 : 0}});
}

// Fields are checked in order and the first fault raises. lineno must be an integer of 0 or more;
// a missing or null cellName leaves hasCellName false; changeDir accepts a bool or the integers 0
// and 1, so 2 raises.
CodeMessage CodeMessage::fromValue(const tavik::Value &value)
{
    if (!value.is_map())
        throw ProtocolError("Code message must be a map.");
    CodeMessage msg;
    const tavik::Value *source = value.find("source");
    if (!source || !source->is_string())
        throw ProtocolError("Code message needs text 'source'.");
    msg.source = source->as_string();
    const tavik::Value *fname = value.find("fname");
    if (!fname || !fname->is_string())
        throw ProtocolError("Code message needs text 'fname'.");
    msg.fname = fname->as_string();
    const tavik::Value *lineno = value.find("lineno");
    if (!lineno || !lineno->is_int() || lineno->as_int() < 0)
        throw ProtocolError("Code message needs a line number 'lineno' of 0 or more.");
    msg.lineno = lineno->as_int();
    const tavik::Value *cell = value.find("cellName");
    if (cell && !cell->is_null()) {
        if (!cell->is_string())
            throw ProtocolError("Code message 'cellName' must be text or null.");
        msg.hasCellName = true;
        msg.cellName = cell->as_string();
    }
    const tavik::Value *change = value.find("changeDir");
    if (change) {
        const bool ok = change->is_bool() ||
                        (change->is_int() && (change->as_int() == 0 || change->as_int() == 1));
        if (!ok)
            throw ProtocolError("Code message 'changeDir' must be 0 or 1.");
        msg.changeDir = change->is_bool() ? change->as_bool() : change->as_int() == 1;
    }
    return msg;
}

const std::array<const char *, 7> &WorkspaceEntry::fields()
{
    static const std::array<const char *, 7> names = {"name", "type",       "size", "summary",
                                                      "kind", "expandable", "step"};
    return names;
}

// Exactly seven elements are required. The five texts are read through a pointer table in the
// order of fields(), so an error names the field at that position.
WorkspaceEntry WorkspaceEntry::fromValue(const tavik::Value &value)
{
    if (!value.is_sequence() || value.size() != fields().size())
        throw ProtocolError("Workspace entry must be a sequence of 7 fields.");
    std::string *texts[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    WorkspaceEntry entry;
    texts[0] = &entry.name;
    texts[1] = &entry.type;
    texts[2] = &entry.size;
    texts[3] = &entry.summary;
    texts[4] = &entry.kind;
    for (size_t i = 0; i < 5; ++i) {
        if (!value[i].is_string())
            throw ProtocolError(std::string("Workspace entry needs text '") + fields()[i] + "'.");
        *texts[i] = value[i].as_string();
    }
    const std::string &kind = entry.kind;
    // Any kind outside the four words raises, even when the other fields are valid.
    if (kind != "module" && kind != "class" && kind != "function" && kind != "value")
        throw ProtocolError("Workspace entry has an unknown kind '" + kind + "'.");
    if (!value[5].is_bool() && !value[5].is_int())
        throw ProtocolError("Workspace entry needs a flag 'expandable'.");
    // An integer flag counts as true when nonzero, so 2 gives true here, unlike changeDir.
    entry.expandable = value[5].is_bool() ? value[5].as_bool() : value[5].as_int() != 0;
    // The step is copied whatever its type; it is only appended to a path later.
    entry.step = value[6];
    return entry;
}

// A linear search of a fixed table; a number not in it gives an empty name.
std::string signalName(int signal)
{
    static const std::pair<int, const char *> names[] = {
        {1, "SIGHUP"},   {2, "SIGINT"},   {3, "SIGQUIT"},  {4, "SIGILL"},  {6, "SIGABRT"},
        {7, "SIGBUS"},   {8, "SIGFPE"},   {9, "SIGKILL"},  {11, "SIGSEGV"}, {13, "SIGPIPE"},
        {14, "SIGALRM"}, {15, "SIGTERM"}, {24, "SIGXCPU"}, {25, "SIGXFSZ"}};
    for (const auto &n : names)
        if (n.first == signal)
            return n.second;
    return std::string();
}

// Example: Signal with code 9 gives "signal 9, SIGKILL"; a number with no name, such as 42, gives
// "signal 42".
std::string KernelDeathReport::causeText() const
{
    switch (cause) {
    case Cause::ExitCode:
        return std::to_string(code);
    case Cause::Signal: {
        const std::string name = signalName(code);
        return "signal " + std::to_string(code) + (name.empty() ? "" : ", " + name);
    }
    case Cause::Error:
        return error;
    }
    return std::string();
}

// Example: "Kernel process exited." with exit code 3 and one last line "boom" gives "\nKernel
// process exited. (3)\nLast output of the process:\n    boom\n\n".
std::string KernelDeathReport::text() const
{
    std::string out = "\n" + message;
    out += cause == Cause::Error ? "\n" + error + "\n" : " (" + causeText() + ")\n";
    if (!lastLines.empty()) {
        out += "Last output of the process:\n";
        for (const std::string &line : lastLines)
            out += "    " + line + "\n";
    }
    return out + "\n";
}

// Every row has a shell role other than None, so each member is set; a member whose type differs
// from the row's kind makes makeChannel raise std::logic_error.
ShellChannels::ShellChannels(const tavik::Context::Ptr &ctx)
{
    const ProtocolSide s = ProtocolSide::Shell;
    strm_out = makeChannel<tavik::SubChannel>(ctx, C::StrmOut, s);
    strm_err = makeChannel<tavik::SubChannel>(ctx, C::StrmErr, s);
    strm_raw = makeChannel<tavik::SubChannel>(ctx, C::StrmRaw, s);
    strm_echo = makeChannel<tavik::SubChannel>(ctx, C::StrmEcho, s);
    strm_prompt = makeChannel<tavik::SubChannel>(ctx, C::StrmPrompt, s);
    strm_broker = makeChannel<tavik::SubChannel>(ctx, C::StrmBroker, s);
    strm_action = makeChannel<tavik::SubChannel>(ctx, C::StrmAction, s);
    ctrl_command = makeChannel<tavik::PubChannel>(ctx, C::CtrlCommand, s);
    ctrl_code = makeChannel<tavik::PubChannel>(ctx, C::CtrlCode, s);
    ctrl_broker = makeChannel<tavik::PubChannel>(ctx, C::CtrlBroker, s);
    stat_interpreter = makeChannel<tavik::StateChannel>(ctx, C::StatInterpreter, s);
    stat_cd = makeChannel<tavik::StateChannel>(ctx, C::StatCd, s);
    stat_debug = makeChannel<tavik::StateChannel>(ctx, C::StatDebug, s);
    stat_startup = makeChannel<tavik::StateChannel>(ctx, C::StatStartup, s);
    stat_breakpoints = makeChannel<tavik::StateChannel>(ctx, C::StatBreakpoints, s);
    reqp_introspect = makeChannel<tavik::ReqChannel>(ctx, C::ReqpIntrospect, s);
}

// Must list the channels in table order, since specOf turns a position here into a row of `Table`.
std::vector<tavik::BaseChannel::Ptr> ShellChannels::all() const
{
    return {strm_out,     strm_err,      strm_raw,         strm_echo,  strm_prompt,
            strm_broker,  strm_action,   ctrl_command,     ctrl_code,  ctrl_broker,
            stat_interpreter, stat_cd,   stat_debug,       stat_startup, stat_breakpoints,
            reqp_introspect};
}

// Null members are skipped.
void ShellChannels::close()
{
    for (const auto &channel : all())
        if (channel)
            channel->close();
}

// Not in table order, and strm_action is left out.
std::vector<tavik::SubChannel::Ptr> ShellChannels::streams() const
{
    return {strm_out, strm_err, strm_echo, strm_raw, strm_broker, strm_prompt};
}

// A null argument matches nothing because null entries are skipped; a channel from another set
// gives null.
const ChannelSpec *ShellChannels::specOf(const tavik::BaseChannel::Ptr &channel) const
{
    const std::vector<tavik::BaseChannel::Ptr> channels = all();
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i] && channels[i] == channel)
            return &Table[i];
    return nullptr;
}

} // namespace ruva
