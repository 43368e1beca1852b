// Reading the settings notation: a table of texts, the tree each gives, and the
// messages it prints.

#include "kel_test_support.h"

#include "util/kel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using kel::Dict;
using kel::DictPtr;
using kel::List;
using kel::Value;
using kel_test::dict;
using kel_test::Messages;

namespace
{

// One row of the reading table. `name` also becomes the test's name, `expected` is compared with
// the whole loaded tree, and `messages` must match what was printed, in order and in number. An
// empty list means the read must print nothing.
struct ReadCase {
    const char *name;
    std::string text;
    Value expected; // the root Dict
    std::vector<std::string> messages;
};

std::vector<ReadCase> readCases()
{
    // The infinity rows need this to compare with: "-inf" and "inf" must read back as the matching
    // infinities, while "info" is not a number at all.
    const double inf = std::numeric_limits<double>::infinity();
    // A line that fails still leaves its key, holding Null, with one message (for example "a =
    // yes" gives a: Null). A line with no readable key ("5", "a.b = 1", a tab before '=') adds
    // nothing and prints a further "unnamed item" message.
    return {
        {"empty text", "", dict({}), {}},
        {"comments and blank lines", "# a\r\n\n   \n\t# b\n", dict({}), {}},
        {"scalars",
         "a = 1\nb = -2\nc = 1.5\nd = 'x'\ne = Null\nf = None\ng = 1e-05\n",
         dict({{"a", 1},
               {"b", -2},
               {"c", 1.5},
               {"d", "x"},
               {"e", Value()},
               {"f", Value()},
               {"g", 1e-05}}),
         {}},
        {"every line break",
         "a = 1\rb = 2\r\nc = 3\vd = 4\fe = 5",
         dict({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}}),
         {}},
        {"spaces before the equals sign", "a    =    7", dict({{"a", 7}}), {}},
        {"number with a trailing comment",
         "a = 12 # twelve\nb = .5#half",
         dict({{"a", 12}, {"b", 0.5}}),
         {}},
        {"negative infinity reads back", "a = -inf", dict({{"a", -inf}}), {}},
        {"positive infinity reads back", "a = inf # big", dict({{"a", inf}}), {}},
        {"a word that begins like inf is no number",
         "a = info",
         dict({{"a", Value()}}),
         {"KEL: invalid type on line 1."}},
        {"bad number",
         "\n\na = 1.2.3",
         dict({{"a", Value()}}),
         {"KEL: could not parse number on line 3."}},
        {"integer past 64 bits becomes a float",
         "a = 123456789012345678901234567890",
         dict({{"a", 1.2345678901234568e+29}}),
         {}},
        {"no value", "a =", dict({{"a", Value()}}), {"KEL: no value specified at line 1."}},
        {"invalid type", "a = yes", dict({{"a", Value()}}), {"KEL: invalid type on line 1."}},
        {"nested dicts",
         "a = dict:\n  b = dict:\n    c = 1\n  d = 2\ne = 3",
         dict({{"a", dict({{"b", dict({{"c", 1}})}, {"d", 2}})}, {"e", 3}}),
         {}},
        {"block list",
         "l = list:\n  1\n  Null\n  dict:\n    k = 'v'\n  list:\n    2\n  [3, 4]\n",
         dict({{"l", List{1, Value(), dict({{"k", "v"}}), List{2}, List{3, 4}}}}),
         {}},
        {"one-line list with comma and escaped quote",
         "l = [1, 'a,b', 'it\\'s']",
         dict({{"l", List{1, "a,b", "it's"}}}),
         {}},
        {"one-line list not closed",
         "l = [1, 2",
         dict({{"l", List{1}}}),
         {"KEL: short list not closed right on line 1."}},
        {"one-line list empty and trailing comma",
         "a = []\nb = [1,]\nc = [ ]",
         dict({{"a", List{}}, {"b", List{1}}, {"c", List{}}}),
         {}},
        {"one-line list empty first piece",
         "a = [, 1]",
         dict({{"a", List{Value(), 1}}}),
         {"KEL: no value specified at line 1."}},
        {"nested one-line list cannot close",
         "a = [2, [1], 3]",
         dict({{"a", List{2, List{}}}}),
         {"KEL: short list not closed right on line 1."}},
        {"line under a one-line list joins it", "a = [1]\n  2", dict({{"a", List{1, 2}}}), {}},
        {"empty string", "a = ''", dict({{"a", ""}}), {}},
        {"empty string then comment with a quote", "a = '' # it's", dict({{"a", "' # it"}}), {}},
        {"string escapes",
         "a = '\\\\ \\n \\r \\x0b \\x0c \\' \\t \\x41'",
         dict({{"a", "\\ \n \r \v \f ' \\t \\x41"}}),
         {}},
        {"escaped backslash before the closing quote", "a = 'x\\\\' # c", dict({{"a", "x\\"}}), {}},
        {"string not ended",
         "a = 'abc",
         dict({{"a", Value()}}),
         {"KEL: string not ended correctly on line 1."}},
        {"text after a string is ignored", "a = 'x' trailing", dict({{"a", "x"}}), {}},
        {"non-ASCII key and text", "naïve_ключ = 'ünïcødé'", dict({{"naïve_ключ", "ünïcødé"}}), {}},
        {"repeated key keeps first place, last value",
         "a = 1\nb = 2\na = 3",
         dict({{"a", 3}, {"b", 2}}),
         {}},
        {"dotted key",
         "a.b = 1",
         dict({}),
         {"KEL: invalid type on line 1.", "KEL: unnamed item in dict on line 1"}},
        {"tab before the equals sign",
         "a\t= 1",
         dict({}),
         {"KEL: invalid type on line 1.", "KEL: unnamed item in dict on line 1"}},
        {"unnamed item in dict", "5", dict({}), {"KEL: unnamed item in dict on line 1"}},
        {"named item in list",
         "l = list:\n  a = 1\n  2",
         dict({{"l", List{2}}}),
         {"KEL: named item in list on line 2"}},
        {"wrong indentation",
         "a = 1\n    b = 2",
         dict({{"a", 1}, {"b", 2}}),
         {"KEL: Ignoring wrong indentation at 2"}},
        {"wrong dedentation",
         "a = dict:\n    b = 1\n  c = 2",
         dict({{"a", dict({{"b", 1}})}, {"c", 2}}),
         {"KEL: Ignoring wrong dedentation at 3"}},
        {"pending container outlives scalar lines",
         "a = dict:\nb = 1\n  c = 2",
         dict({{"a", dict({{"c", 2}})}, {"b", 1}}),
         {}},
        {"blank and comment lines keep their numbers",
         "# c\n\n  # x\na = 'oops",
         dict({{"a", Value()}}),
         {"KEL: string not ended correctly on line 4."}},
        {"byte-order mark is not skipped",
         "\xEF\xBB\xBF"
         "a = 1",
         dict({}),
         {"KEL: invalid type on line 1.", "KEL: unnamed item in dict on line 1"}},
        {"other white space indents",
         "a = dict:\n\u3000\u00a0b = 1",
         dict({{"a", dict({{"b", 1}})}}),
         {}},
        {"NUL bytes",
         std::string("a = '\0'\nb = \0", 13),
         dict({{"a", std::string(1, '\0')}, {"b", Value()}}),
         {"KEL: invalid type on line 2."}},
    };
}

class ReadTable : public ::testing::TestWithParam<ReadCase>
{
};

// Loads each row's text and checks both the resulting tree and the exact list of printed messages.
TEST_P(ReadTable, ReadsTreeAndMessages)
{
    const ReadCase &c = GetParam();
    // Must exist before `loads` so that its sink catches the messages; its destructor resets the
    // sink at the end of this scope.
    Messages m;
    DictPtr d = kel::loads(c.text);
    // Wrapping the pointer in a Value lets the trees be compared by contents, and the repr of both
    // sides is printed when they differ.
    EXPECT_EQ(Value(d), c.expected) << Value(d).repr() << " != " << c.expected.repr();
    // This is a vector comparison, so an extra, missing or reordered message fails the row just as
    // a wrong text would.
    EXPECT_EQ(m.lines, c.messages);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// for example "one-line list not closed" becomes "one_line_list_not_closed".
INSTANTIATE_TEST_SUITE_P(Kel, ReadTable, ::testing::ValuesIn(readCases()),
                         [](const ::testing::TestParamInfo<ReadCase> &info) {
                             std::string n;
                             for (char ch : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

// Checks what the table's equality cannot. -0.0 == 0.0 holds, so the sign is tested with
// `signbit`, and the decimal point alone decides the kind: "3" reads as an int and "3.0" as a
// float.
TEST(KelRead, NegativeZeroAndKinds)
{
    DictPtr d = kel::loads("a = -0.0\nb = 3\nc = 3.0");
    EXPECT_TRUE(std::signbit(d->at("a").toFloat()));
    EXPECT_TRUE(d->at("b").isInt());
    EXPECT_TRUE(d->at("c").isFloat());
}

} // namespace
