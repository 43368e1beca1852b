#pragma once

// Helpers shared by the settings-notation tests.

#include "util/kel.h"

#include <string>
#include <vector>

namespace kel_test
{

// Collects the messages printed while it lives.
class Messages
{
public:
    Messages()
    {
        kel::setMessageSink([this](const std::string &m) { lines.push_back(m); });
    }
    ~Messages() { kel::setMessageSink({}); }
    std::vector<std::string> lines;
};

inline kel::Value dict(std::initializer_list<kel::Dict::Item> items)
{
    return kel::Value(std::make_shared<kel::Dict>(items));
}

} // namespace kel_test
