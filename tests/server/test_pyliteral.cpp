// The reader of Python literals (never evaluating anything) and the quoted form of texts.

#include "util/pyliteral.h"

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

// Builds a mapping Value from the listed key/value pairs, so the expected results can nest
// mappings inline.
kel::Value dict(std::initializer_list<kel::Dict::Item> items)
{
    return kel::Value(std::make_shared<kel::Dict>(items));
}

} // namespace

// Each text must read to exactly its expected Value: True and False come back as the integers 1
// and 0, tuples as lists, None as the empty Value, and adjacent string literals join into one
// text.
TEST(PythonLiteral, ReadsWhatALiteralMappingMayHold)
{
    const struct {
        const char *text;
        kel::Value expected;
    } cases[] = {
        {"'abc'", kel::Value("abc")},
        {"\"a'b\"", kel::Value("a'b")},
        {R"('a\'b\\c\n\t\r')", kel::Value("a'b\\c\n\t\r")},
        {R"('\x41\u00e9\U0001F600\101\0')", kel::Value(std::string("A\xc3\xa9\xf0\x9f\x98\x80" "A") + '\0')},
        {R"('\q')", kel::Value("\\q")}, // unknown escapes stay
        {R"(r'C:\new\'x')", kel::Value("C:\\new\\'x")},
        {"'''a\n'b'''", kel::Value("a\n'b")},
        {"'a' \"b\"  u'c'", kel::Value("abc")},
        {"42", kel::Value(42)},
        {"-7", kel::Value(-7)},
        {"1_000", kel::Value(1000)},
        {"0x1F", kel::Value(31)},
        {"0o17", kel::Value(15)},
        {"0b101", kel::Value(5)},
        {"9223372036854775807", kel::Value(9223372036854775807LL)},
        {"2.5", kel::Value(2.5)},
        {"-1e3", kel::Value(-1000.0)},
        {".5", kel::Value(0.5)},
        {"True", kel::Value(1)},
        {"False", kel::Value(0)},
        {"None", kel::Value()},
        {"[]", kel::Value(kel::List{})},
        {"[1, 'a', [None],]", kel::Value(kel::List{1, "a", kel::List{kel::Value()}})},
        {"(1, 2)", kel::Value(kel::List{1, 2})},
        {"(1,)", kel::Value(kel::List{1})},
        {"()", kel::Value(kel::List{})},
        {"(5)", kel::Value(5)},
        {"{}", dict({})},
        {" { 'externalshell_callbackport' : 5005 ,\n 'name': 'ext', 'argv': ['-v'],"
         " 'env': {'A': {'B': (True,)}} } ",
         dict({{"externalshell_callbackport", 5005},
               {"name", "ext"},
               {"argv", kel::List{"-v"}},
               {"env", dict({{"A", dict({{"B", kel::List{1}}})}})}})},
    };
    // Every case runs even after one fails, because an exception is turned into a recorded failure
    // and the loop moves on with continue.
    for (const auto &c : cases) {
        kel::Value got;
        try {
            got = readPythonLiteral(c.text);
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.text << ": " << e.what();
            continue;
        }
        // The repr of the Value actually read is printed, so a mismatch shows what the reader
        // produced.
        EXPECT_EQ(got, c.expected) << c.text << " gave " << got.repr();
    }
}

// Each text must raise PyLiteralError in particular; any other exception type, or a result, fails
// the case.
TEST(PythonLiteral, RefusesAnythingThatIsNotALiteral)
{
    const char *cases[] = {
        "",
        "   ",
        "__import__('os').system('true')",
        "open('x')",
        "{'a': 1",
        "{'a' 1}",
        "{'a': 1,, 'b': 2}",
        "{1: 2}",
        "{1, 2}",
        "[1 2]",
        "(1 2)",
        "'abc",
        "'''abc''",
        "'a\nb'",
        R"('\x4')",
        R"('\ud800')",
        "b'bytes'",
        "f'{x}'",
        "1 + 2",
        "1j",
        "0x",
        "0b102",
        "1e",
        "99999999999999999999",
        "nan",
        "'a' 'b' c",
        "{'a': 1} {}",
        "-'a'",
    };
    // The cases cover calls, unbalanced or badly separated containers, non-string keys, sets,
    // bytes and f-strings, arithmetic, complex numbers, an integer past 9223372036854775807, and
    // trailing text after a complete literal.
    for (const char *text : cases)
        EXPECT_THROW(readPythonLiteral(text), PyLiteralError) << text;

    // Nesting is bounded, so a hostile literal cannot exhaust the stack.
    EXPECT_THROW(readPythonLiteral(std::string(100000, '[') + std::string(100000, ']')),
                 PyLiteralError);
    // Fifty nested levels must still be read, so the nesting limit lies somewhere between 50 and
    // 100000.
    EXPECT_NO_THROW(readPythonLiteral(std::string(50, '(') + "1," + std::string(50, ')')));
}

// A text with a single quote and no double quote gets double quotes; one holding both keeps single
// quotes and escapes the single quote.
TEST(PythonLiteral, QuotedFormPicksTheQuoteAndEscapes)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"hello", "'hello'"},
        {"", "''"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's \"x\"", R"('it\'s "x"')"},
        {"a\\b", R"('a\\b')"},
        {"a\nb\rc\td", R"('a\nb\rc\td')"},
        {"\x01\x1f\x7f", R"('\x01\x1f\x7f')"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},
    };
    // Control characters come out as \xNN and the UTF-8 bytes of é pass through unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(pythonRepr(c.text), c.expected) << c.text;
    // What is written reads back as the same text.
    for (const auto &c : cases)
        EXPECT_EQ(readPythonLiteral(pythonRepr(c.text)), kel::Value(c.text)) << c.text;
}
