#pragma once
// The benchmark corpus: the Python standard library sources of this machine, concatenated.

#include <QString>

namespace bench
{

// All .py files under the newest /usr/lib/python3.* (sorted), joined; at most maxLines lines
// (0: all).
QString pythonCorpus(int maxLines = 0);

} // namespace bench
