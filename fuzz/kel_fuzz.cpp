// Feeds arbitrary bytes to the reader, then writes what it read and reads that
// back: the reader must survive anything, and what it read must come back
// unchanged through the writer.

#include "util/kel.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// Equality after a round trip: entries with a "__" key are not written, and
// not-a-number equals nothing, itself included.
bool same(const kel::Value &a, const kel::Value &b)
{
    if (a.isFloat() && std::isnan(a.toFloat()))
        return b.isFloat() && std::isnan(b.toFloat());
    if (a.isDict() && b.isDict()) {
        const auto &ai = a.toDict()->items();
        const auto &bi = b.toDict()->items();
        size_t j = 0;
        for (const auto &item : ai) {
            if (item.first.compare(0, 2, "__") == 0)
                continue;
            if (j >= bi.size() || bi[j].first != item.first || !same(item.second, bi[j].second))
                return false;
            ++j;
        }
        return j == bi.size();
    }
    if (a.isList() && b.isList()) {
        const auto &al = *a.toList();
        const auto &bl = *b.toList();
        if (al.size() != bl.size())
            return false;
        for (size_t i = 0; i < al.size(); ++i)
            if (!same(al[i], bl[i]))
                return false;
        return true;
    }
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = [] {
        kel::setMessageSink([](const std::string &) {});
        return true;
    }();
    (void)quiet;
    std::string text(reinterpret_cast<const char *>(data), size);
    kel::DictPtr d = kel::loads(text);
    kel::count(kel::Value(d));
    kel::DictPtr again = kel::loads(kel::saves(*d));
    if (!same(kel::Value(d), kel::Value(again)))
        std::abort();
    return 0;
}
