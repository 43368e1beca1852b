// Hostile input: the reader must neither crash nor slow down beyond linear time.
// The sizes are chosen so that a quadratic step would run for hours.

#include "util/kel.h"

#include <gtest/gtest.h>

#include <string>

using kel::DictPtr;
using kel::Value;

namespace
{

template <size_t N> std::string bytes(const char (&s)[N])
{
    return std::string(s, N - 1);
}

class Quiet
{
public:
    Quiet()
    {
        kel::setMessageSink([this](const std::string &m) {
            ++count;
            last = m;
        });
    }
    ~Quiet() { kel::setMessageSink({}); }
    size_t count = 0;
    std::string last;
};

TEST(KelHostile, DeepIndentationIsCapped)
{
    Quiet q;
    std::string text;
    const int levels = 3000;
    for (int i = 0; i < levels; ++i)
        text += std::string(size_t(i), ' ') + "a = dict:\n";
    DictPtr d = kel::loads(text);
    int depth = 0;
    for (Value v(d); v.isDict() && v.toDict()->contains("a"); v = v.toDict()->at("a"))
        ++depth;
    EXPECT_LT(depth, levels);
    EXPECT_GT(depth, 100);
    EXPECT_EQ(q.last, "KEL: Ignoring wrong indentation at 3000");
    // The capped tree still writes, reads, copies and counts.
    EXPECT_EQ(*kel::loads(kel::saves(*d)), *d);
    EXPECT_EQ(kel::count(Value(kel::copy(*d))), kel::count(Value(d)));
}

TEST(KelHostile, HugeLines)
{
    Quiet q;
    const size_t big = size_t(1) << 20;
    struct {
        std::string text;
        size_t messages;
    } cases[] = {
        {"a = '" + std::string(big, '\\'), 1},        // never closed
        {"a = '" + std::string(big, '\''), 0},        // quotes only
        {"a = [" + std::string(big, '['), 1},         // brackets only
        {"a = [" + std::string(big, ',') + "]", big}, // every piece empty
        {"a = [" + std::string(big, '\'') + "]", 0},  // strings open and close
        {std::string(big, 'k') + " = 1", 0},          // huge key
        {"a = " + std::string(big, '7'), 0},          // huge number (a float)
        {"a = 1" + std::string(big, ' ') + "#", 0},   // huge space before a comment
        {std::string(big, '\t') + "x", 3},            // huge indentation
        {"a = " + std::string(big / 3, ' ') + "'\xE3\x80\x80'", 0},
    };
    for (const auto &c : cases) {
        q.count = 0;
        DictPtr d = kel::loads(c.text);
        EXPECT_EQ(q.count, c.messages) << c.text.substr(0, 12) << " " << q.last;
        kel::loads(kel::saves(*d));
    }
}

TEST(KelHostile, ManyLinesAndKeys)
{
    Quiet q;
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    text += std::string(200000, '\n');
    text += "a = dict:\n" + std::string(200000, ' ') + "b = 1\n";
    for (int i = 0; i < 100000; ++i)
        text += "  c = dict:\n d = 1\n"; // dedentation that never matches
    DictPtr d = kel::loads(text);
    EXPECT_EQ(d->size(), 200003u);
    EXPECT_EQ(d->at("k199999"), Value(199999));
    // Each "c" line opens the Dict of the one before: the chain is cut off at a
    // depth that the recursive walks can take.
    int depth = 0;
    for (Value v = d->at("c"); v.isDict() && v.toDict()->contains("c"); v = v.toDict()->at("c"))
        ++depth;
    EXPECT_LT(depth, 2000);
    EXPECT_EQ(*kel::copy(*d), *d);
}

TEST(KelHostile, BytesThatAreNotText)
{
    Quiet q;
    // Bytes with NUL, stray continuation bytes, an overlong form, a surrogate and
    // a value past U+10FFFF, then an escaped quote and backslash.
    const std::string odd = bytes("\0\xFF\xFE\xC0\xAF\xED\xA0\x80 \xF4\x90\x80\x80 '\\");
    const std::string text = "a = '" +
                             bytes("\0\xFF\xFE\xC0\xAF\xED\xA0\x80 \xF4\x90\x80\x80 \\'\\\\") +
                             "'\n\xFF\xFE = 1\n\xE2\x80 = 2\n";
    DictPtr d = kel::loads(text);
    EXPECT_EQ(d->at("a").toString(), odd);
    EXPECT_EQ(d->size(), 1u);
    EXPECT_EQ(*kel::loads(kel::saves(*d)), *d);
}

} // namespace
