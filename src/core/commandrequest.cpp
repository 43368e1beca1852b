/*
 * Splits a request line into command and argument and reads startexternalshell's argument as a
 * Python literal.
 */
#include "core/commandrequest.h"

#include "util/pyliteral.h"

namespace ruva
{

namespace
{

const char *const Blanks = " \t\r\n\v\f";

} // namespace

CommandRequest CommandRequest::parse(const std::string &request)
{
    CommandRequest r;
    const size_t b = request.find_first_not_of(Blanks);
    // An all-blank request leaves line, command and arg empty. "  open a b \n" gives line "open a
    // b", command "open", arg "a b".
    if (b != std::string::npos)
        r.line = request.substr(b, request.find_last_not_of(Blanks) - b + 1);
    const size_t space = r.line.find(' ');
    r.command = space == std::string::npos ? r.line : r.line.substr(0, space);
    r.arg = space == std::string::npos ? std::string() : r.line.substr(space + 1);
    return r;
}

kel::DictPtr CommandRequest::externalShellInfo(const std::string &arg)
{
    kel::Value literal;
    try {
        literal = readPythonLiteral(arg);
    } catch (const PyLiteralError &) {
        // A malformed literal yields null instead of an exception.
        return nullptr;
    }
    // Non-mappings, and mappings without the key, are refused.
    if (!literal.isDict() || !literal.toDict()->contains("externalshell_callbackport"))
        return nullptr;
    return literal.toDict();
}

} // namespace ruva
