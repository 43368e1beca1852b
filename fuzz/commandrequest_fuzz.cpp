// Fuzzes the command server's request line, which any process of this user may send: the line
// splits into a command and an argument without losing or adding anything; the replies that
// quote a text back stay on one line and read back as that text; and the argument of
// startexternalshell is read (as a literal, never run) without raising.
#include "core/commandrequest.h"
#include "util/pyliteral.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string request(reinterpret_cast<const char *>(data), size);
    const ruva::CommandRequest r = ruva::CommandRequest::parse(request);

    static const char *const blanks = " \t\r\n\v\f";
    if (!r.line.empty() && (std::string(blanks).find(r.line.front()) != std::string::npos ||
                            std::string(blanks).find(r.line.back()) != std::string::npos))
        std::abort();
    if (request.find(r.line) == std::string::npos)
        std::abort();
    if (r.command.find(' ') != std::string::npos)
        std::abort();
    if (r.line != (r.arg.empty() && r.line.find(' ') == std::string::npos
                       ? r.command
                       : r.command + " " + r.arg))
        std::abort();

    for (const std::string &text : {r.arg, r.line}) {
        const std::string quoted = ruva::pythonRepr(text);
        if (quoted.find_first_of("\r\n") != std::string::npos)
            std::abort();
        const kel::Value back = ruva::readPythonLiteral(quoted);
        if (!back.isString() || back.toString() != text)
            std::abort();
    }

    const kel::DictPtr info = ruva::CommandRequest::externalShellInfo(r.arg);
    if (info && !info->contains("externalshell_callbackport"))
        std::abort();
    return 0;
}
