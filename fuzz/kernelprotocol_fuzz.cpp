// Fuzzes what a kernel (or anything that reaches a shell's channels) sends: the code message,
// workspace entries and status words as decoded objects, and debugger command lines as text.
// A decoder either gives a result that survives its own round trip or raises ProtocolError.
#include "core/kernel/kernelprotocol.h"
#include "tavik/errors.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// Cast to unsigned char first: std::tolower is undefined for negative values, which bytes above
// 0x7F would give.
std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The same six characters std::isspace takes in the C locale.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

void checkObject(const tavik::Value &v)
{
    try {
        // A ProtocolError only means the object is not a code message. One that decodes must give
        // the same fields after a second round trip, and its line number must not be negative.
        const ruva::CodeMessage msg = ruva::CodeMessage::fromValue(v);
        const ruva::CodeMessage again = ruva::CodeMessage::fromValue(msg.toValue());
        if (again.source != msg.source || again.fname != msg.fname || again.lineno != msg.lineno ||
            again.lineno < 0 || again.hasCellName != msg.hasCellName ||
            again.cellName != msg.cellName || again.changeDir != msg.changeDir)
            std::abort();
    } catch (const ruva::ProtocolError &) {
    }
    try {
        const ruva::WorkspaceEntry entry = ruva::WorkspaceEntry::fromValue(v);
        // Any entry that decodes must have one of these four kinds.
        if (entry.kind != "module" && entry.kind != "class" && entry.kind != "function" &&
            entry.kind != "value")
            std::abort();
    } catch (const ruva::ProtocolError &) {
    }
    // Not wrapped in a try, so decoding a status must never raise. A recognised status must spell
    // the object's string, ignoring case.
    const ruva::KernelStatus status = ruva::KernelStatus::fromValue(v);
    if (!status.isNone() && lower(v.as_string()) != lower(status.text()))
        std::abort();
}

void checkLine(const std::string &line)
{
    ruva::KernelStatus status;
    // A status parsed from a line must be a real one and must read back from its own text.
    if (ruva::parseStatus(line, &status) &&
        (status.isNone() || ruva::KernelStatus::fromText(status.text()) != status))
        std::abort();

    std::string word, argument;
    if (!ruva::parseDebuggerCommand(line, &word, &argument))
        return;
    // A parsed argument carries no whitespace at either end.
    if (!argument.empty() && (isSpace(argument.front()) || isSpace(argument.back())))
        std::abort();
    std::string word2, argument2;
    // Building the line from the word and argument and parsing it again must give the same pair.
    if (!ruva::parseDebuggerCommand(ruva::debuggerCommand(word, argument), &word2, &argument2) ||
        word2 != word || argument2 != argument)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The same bytes are tried once as a text line and once as an object message. Only a
    // DecodeError is caught, so any other exception ends the run as a crash.
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    checkLine(bytes);
    try {
        checkObject(tavik::OBJECT->message_from_bytes(bytes));
    } catch (const tavik::DecodeError &) {
    }
    return 0;
}
