#pragma once
// CommandRequest: one request line of the command server (core/commandline.h), read without
// touching anything: the command is the first word, the argument the rest of the line. The
// line comes from any process of this user, so nothing here evaluates or runs it.

#include "util/kel.h"

#include <string>

namespace ruva
{

struct CommandRequest {
    std::string line;    // the request without blanks around it
    std::string command; // up to the first space (the whole line when there is none)
    std::string arg;     // after that space

    static CommandRequest parse(const std::string &request);

    // The mapping that startexternalshell's argument gives as a Python literal, or null when
    // it is no such literal or lacks "externalshell_callbackport".
    static kel::DictPtr externalShellInfo(const std::string &arg);
};

} // namespace ruva
