// Writing the settings notation, round trips, files and the Dict helpers.

#include "kel_test_support.h"

#include "util/kel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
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

// The text after the four header lines.
std::string body(const std::string &text)
{
    // The header ends with ".\n\r\n", and a non-empty body follows after another "\r\n"; the six
    // characters of the searched text are skipped. An empty Dict, or text with no header, gives
    // "<no header>" so that comparisons fail visibly.
    size_t p = text.find(".\n\r\n\r\n");
    return p == std::string::npos ? "<no header>" : text.substr(p + 6);
}

TEST(KelWrite, Header)
{
    // `regex_match` must cover the whole text, so an empty Dict writes the header and nothing
    // after it.
    std::string text = kel::saves(Dict());
    std::regex header("# -\\*- coding: utf-8 -\\*-\r\n"
                      "# This Kelm Object Notation \\(KEL\\) file was\r\n"
                      "# created from [^\r\n]+ \\d+\\.\\d+\\.\\d+ on "
                      "(Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                      "[ 1-3]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\\.\n\r\n");
    EXPECT_TRUE(std::regex_match(text, header)) << text;
    // Entries are joined by "\r\n", and no line break follows the last one.
    EXPECT_EQ(body(kel::saves(Dict{{"a", 1}, {"b", 2}})), "a = 1\r\nb = 2");
}

struct FloatCase {
    double value;
    const char *text;
};

// The shortest text that reads back the same double. Whole numbers keep ".0" so that they read
// back as floats, and 1e15 is written positionally while 1e16 switches to "1e+16". At the small
// end, 0.0001 stays positional while 1e-05 uses an exponent.
TEST(KelWrite, FloatsAreShortestAndLaidOutByExponent)
{
    const double inf = std::numeric_limits<double>::infinity();
    const FloatCase cases[] = {
        {1.0, "1.0"},
        {0.0001, "0.0001"},
        {123.25, "123.25"},
        {1e-05, "1e-05"},
        {1.5e-05, "1.5e-05"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {0.1, "0.1"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::nan(""), "nan"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {-2.5, "-2.5"},
        {1234567.125, "1234567.125"},
        {0.30000000000000004, "0.30000000000000004"},
        {1e100, "1e+100"},
        {123456789012345680.0, "1.2345678901234568e+17"},
    };
    for (const FloatCase &c : cases)
        EXPECT_EQ(body(kel::saves(Dict{{"f", c.value}})), std::string("f = ") + c.text);
}

TEST(KelWrite, RandomFloatsReadBackExactly)
{
    // The fixed seed gives the same 200000 bit patterns on every run. Raw bits reach subnormals,
    // negative zero and extreme exponents; infinities and NaNs are covered by their own tests.
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 200000; ++i) {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d))
            continue;
        DictPtr back = kel::loads(kel::saves(Dict{{"f", d}}));
        // ASSERT stops at the first bad value instead of flooding the output with failures.
        ASSERT_TRUE(back->at("f").isFloat()) << body(kel::saves(Dict{{"f", d}}));
        double r = back->at("f").toFloat();
        // Comparing bytes tells -0.0 from 0.0, which `==` would treat as equal.
        ASSERT_EQ(std::memcmp(&r, &d, sizeof d), 0) << body(kel::saves(Dict{{"f", d}}));
    }
}

// A number of layout rules are shown here. True is written as 1, and keys starting with "__" are
// left out. In strings, the quote, the backslash, \n and \r are escaped, \v and \f become \x0b and
// \x0c, and tab and "é" are written raw. An empty dict is written as "dict:" with nothing under
// it, and a list holding a dict or a list uses the block form.
TEST(KelWrite, ValuesAndLayout)
{
    Dict d{{"n", Value()},
           {"b", true},
           {"s", "it's \\ \n\r\v\f\t é"},
           {"d", dict({{"x", 1}, {"e", dict({})}})},
           {"l", List{1, 2.5, "a"}},
           {"e", List{}},
           {"bl", List{1, Value(), dict({{"k", 1}}), List{List{}}}},
           {"__hidden", 1},
           {"after", 2}};
    EXPECT_EQ(body(kel::saves(d)), "n = Null\r\n"
                                   "b = 1\r\n"
                                   "s = 'it\\'s \\\\ \\n\\r\\x0b\\x0c\t é'\r\n"
                                   "d = dict:\r\n"
                                   "  x = 1\r\n"
                                   "  e = dict:\r\n"
                                   "l = [1, 2.5, 'a']\r\n"
                                   "e = []\r\n"
                                   "bl = list:\r\n"
                                   "  1\r\n"
                                   "  Null\r\n"
                                   "  dict:\r\n"
                                   "    k = 1\r\n"
                                   "  list:\r\n"
                                   "    []\r\n"
                                   "after = 2");
}

TEST(KelWrite, ShortListLimit)
{
    // 255 items still fit on one line, while 256 switch to the block form, one item per indented
    // line. The block form must read back equal.
    List l255(255, Value("s")), l256(256, Value("s"));
    std::string t255 = body(kel::saves(Dict{{"l", l255}}));
    std::string t256 = body(kel::saves(Dict{{"l", l256}}));
    EXPECT_EQ(t255.find("\r\n"), std::string::npos);
    EXPECT_EQ(t255.rfind("l = ['s', ", 0), 0u);
    EXPECT_EQ(t256.rfind("l = list:\r\n  's'\r\n", 0), 0u);
    EXPECT_EQ(kel::loads(kel::saves(Dict{{"l", l256}}))->at("l"), Value(l256));
}

TEST(KelWrite, KeysThatDoNotReadBack)
{
    Messages m;
    // None of these keys survives reading: the empty key, the dotted key, and a key whose line
    // break is written as a space. The loaded dict is therefore empty, and the messages follow the
    // written lines in order.
    Dict d{{"", 1}, {"a.b", 2}, {"line\nbreak = 'x'", 3}};
    std::string text = kel::saves(d);
    EXPECT_EQ(body(text), " = 1\r\na.b = 2\r\nline break = 'x' = 3");
    EXPECT_TRUE(kel::loads(text)->empty());
    EXPECT_EQ(m.lines, (std::vector<std::string>{
                           // The empty key leaves a line that starts with a space.
                           "KEL: Ignoring wrong indentation at 6", "KEL: invalid type on line 6.",
                           "KEL: unnamed item in dict on line 6", "KEL: invalid type on line 7.",
                           "KEL: unnamed item in dict on line 7", "KEL: invalid type on line 8.",
                           "KEL: unnamed item in dict on line 8"}));
}

TEST(KelWrite, CycleIsWrittenAsNullWithMessage)
{
    Messages m;
    // `d` and `inner` hold each other. While `inner` is written, its "back" entry reaches `d`
    // again and is written as Null, with exactly one message.
    auto d = kel::newDict();
    auto inner = kel::newDict();
    d->set("inner", inner);
    inner->set("back", d);
    EXPECT_EQ(body(kel::saves(*d)), "inner = dict:\r\n  back = Null");
    ASSERT_EQ(m.lines.size(), 1u);
    EXPECT_EQ(m.lines[0].rfind("KEL: back is unknown object: {", 0), 0u) << m.lines[0];
    // The object's repr in the message is kept within 67 characters after the prefix.
    EXPECT_LE(m.lines[0].size(), std::string("KEL: back is unknown object: ").size() + 67);
}

TEST(KelWrite, MissingContainersAreWrittenAsNull)
{
    Messages m;
    // Null container pointers are written as Null. The message names the key for a dict entry but
    // has no key for a list item.
    Dict d{{"d", Value(DictPtr())}, {"l", List{Value(kel::ListPtr())}}};
    EXPECT_EQ(body(kel::saves(d)), "d = Null\r\nl = list:\r\n  Null");
    EXPECT_EQ(m.lines, (std::vector<std::string>{"KEL: d is unknown object: None",
                                                 "KEL: unknown object: None"}));
}

// The extremes of int64, the smallest subnormal (4.9e-324 reads as the same double as 5e-324),
// control characters, literal backslash sequences and UTF-8 must all come back. The only changes
// allowed are that "__skip" is dropped and false comes back as the int 0.
TEST(KelRoundTrip, TreeComesBackEqual)
{
    Messages m;
    const double inf = std::numeric_limits<double>::infinity();
    std::string odd = "\\ ' \n \r \v \f \a\a\a\a \\x0b \\n ";
    Dict d{{"null", Value()},
           {"int", int64_t(-9223372036854775807LL - 1)},
           {"big", int64_t(9223372036854775807LL)},
           {"flt", 0.1},
           {"tiny", 4.9e-324},
           {"neg_inf", -inf},
           {"str", odd},
           {"utf8", "日本語 ünï"},
           {"list", List{1, "a, b", "c']", 2.5}},
           {"nested",
            dict({{"deep", dict({{"deeper", List{Value(), List{1, 2}, dict({{"z", odd}})}}})}})},
           {"bool", false},
           {"__skip", 1}};
    DictPtr back = kel::loads(kel::saves(d));
    Dict expected = d;
    expected.remove("__skip");
    expected.set("bool", 0);
    EXPECT_EQ(*back, expected) << Value(back).repr();
    EXPECT_EQ(back->at("str").toString(), odd);
    EXPECT_TRUE(m.lines.empty());
}

TEST(KelRoundTrip, InfinityAndNanComeBack)
{
    Messages m;
    const double inf = std::numeric_limits<double>::infinity();
    // NaN never equals itself, so NaN entries are checked with `isnan` instead of equality.
    Dict d{{"a", inf}, {"b", std::nan("")}, {"c", -inf}, {"l", List{inf, std::nan(""), 1}}};
    DictPtr back = kel::loads(kel::saves(d));
    EXPECT_EQ(back->at("a"), Value(inf));
    EXPECT_TRUE(std::isnan(back->at("b").toFloat()));
    EXPECT_EQ(back->at("c"), Value(-inf));
    const List &l = *back->at("l").toList();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], Value(inf));
    EXPECT_TRUE(std::isnan(l[1].toFloat()));
    EXPECT_TRUE(m.lines.empty());
}

// Each test gets its own folder, named after the process id and the test, so that runs and tests
// cannot share files. `TearDown` removes the folder with all its contents.
class KelFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _dir = std::filesystem::temp_directory_path() /
               ("kel_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(_dir);
    }
    void TearDown() override { std::filesystem::remove_all(_dir); }
    std::filesystem::path _dir;
};

TEST_F(KelFiles, SaveAndLoadReplaceTheFile)
{
    // The old text is longer than the new one, so any leftover tail after saving would show up in
    // `body`.
    std::string path = (_dir / "config.nold").string();
    {
        std::ofstream(path) << "old contents that are longer than the new ones\n";
    }
    kel::save(path, Dict{{"a", "é"}});
    EXPECT_EQ(*kel::load(path), (Dict{{"a", "é"}}));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // "é" is stored as its raw UTF-8 bytes, not escaped.
    EXPECT_EQ(body(bytes), "a = '\xC3\xA9'");
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(_dir), {}), 1);
}

TEST_F(KelFiles, LoadErrors)
{
    // A missing file, a folder, invalid UTF-8 bytes and an overlong encoding all raise
    // `kel::Error`. `load` also accepts an input stream.
    EXPECT_THROW(kel::load((_dir / "missing.nold").string()), kel::Error);
    EXPECT_THROW(kel::load(_dir.string()), kel::Error);
    std::string bad = (_dir / "bad.nold").string();
    std::ofstream(bad, std::ios::binary) << "a = '\xFF\xFE'\n";
    EXPECT_THROW(kel::load(bad), kel::Error);
    std::istringstream overlong("a = '\xC0\xAF'");
    EXPECT_THROW(kel::load(overlong), kel::Error);
    std::istringstream good("a = 1");
    EXPECT_EQ(kel::load(good)->at("a"), Value(1));
}

TEST_F(KelFiles, SaveKeepsPermissions)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps access rules on the folder, not in permission bits";
#endif
    // The owner-only mode set after the first save must survive the second save.
    std::string path = (_dir / "private.nold").string();
    kel::save(path, Dict{{"a", 1}});
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    kel::save(path, Dict{{"a", 2}});
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(KelFiles, SaveErrors)
{
    // Both a missing parent folder and a path that is a folder must raise `kel::Error`.
    EXPECT_THROW(kel::save((_dir / "no" / "such" / "folder.nold").string(), Dict()), kel::Error);
    EXPECT_THROW(kel::save(_dir.string(), Dict()), kel::Error);
}

TEST_F(KelFiles, SaveThroughALinkReplacesItsTarget)
{
#ifdef _WIN32
    GTEST_SKIP() << "making a symbolic link on Windows needs a privilege";
#endif
    // After saving through the link, the link must still be a link and the target must hold the
    // new value.
    std::string target = (_dir / "real.nold").string();
    std::string link = (_dir / "link.nold").string();
    kel::save(target, Dict{{"a", 1}});
    std::filesystem::create_symlink(target, link);
    kel::save(link, Dict{{"a", 2}});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(kel::load(target)->at("a"), Value(2));
}

TEST(KelStream, SaveToStream)
{
    std::ostringstream out;
    // Saving to a stream writes the same header and body as saving to text.
    kel::save(out, Dict{{"a", 1}});
    EXPECT_EQ(body(out.str()), "a = 1");
}

// ---- Dict and the helpers ----

TEST(KelDict, OrderReplaceRemoveUpdate)
{
    // Setting an existing key keeps its place, and a new key goes to the end. `at` throws on a
    // missing key, `get` returns the given default, and `remove` reports whether it removed
    // anything. `update` overwrites existing keys and appends new ones, and equality depends on
    // key order.
    Dict d{{"a", 1}, {"b", 2}};
    d.set("a", 3);
    d.set("c", 4);
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(d.at("a"), Value(3));
    EXPECT_THROW(d.at("zz"), kel::Error);
    EXPECT_EQ(d.get("zz", 9), Value(9));
    EXPECT_TRUE(d.remove("b"));
    EXPECT_FALSE(d.remove("b"));
    d.update(Dict{{"c", 5}, {"d", 6}});
    EXPECT_EQ(d, (Dict{{"a", 3}, {"c", 5}, {"d", 6}}));
    EXPECT_NE(d, (Dict{{"c", 5}, {"a", 3}, {"d", 6}}));
}

TEST(KelDict, ManyKeysStayOrderedThroughTheIndex)
{
    // With 1000 keys, the position of "k5" must stay at index 5 after it is overwritten, while
    // "k10" goes to the end once it is removed and set again.
    Dict d;
    for (int i = 0; i < 1000; ++i)
        d.set("k" + std::to_string(i), i);
    d.remove("k10");
    d.set("k5", -5);
    d.set("k10", 10);
    EXPECT_EQ(d.size(), 1000u);
    EXPECT_EQ(d.keys()[5], "k5");
    EXPECT_EQ(d.at("k5"), Value(-5));
    EXPECT_EQ(d.keys().back(), "k10");
    EXPECT_EQ(d.at("k999"), Value(999));
}

TEST(KelDict, DottedPaths)
{
    // `setPath` creates the "settings" dict on demand. `getPath` returns the default when any step
    // is missing or passes through a non-dict, such as the string under "language".
    Dict d;
    d.setPath("settings.language", "nl");
    d.setPath("settings.zoom", 1.5);
    EXPECT_EQ(d.getPath("settings.language"), Value("nl"));
    EXPECT_EQ(d.getPath("settings.none.deeper", 7), Value(7));
    EXPECT_EQ(d.getPath("settings.language.x", 7), Value(7));
    EXPECT_EQ(d.at("settings").toDict()->keys(), (std::vector<std::string>{"language", "zoom"}));
}

TEST(KelHelpers, ClearIsSeenByEveryHolder)
{
    DictPtr shared = kel::newDict();
    shared->set("a", 1);
    Dict holder{{"x", shared}};
    // `clear` empties the shared object itself, so every holder of the pointer sees it empty.
    kel::clear(*shared);
    EXPECT_TRUE(holder.at("x").toDict()->empty());
}

TEST(KelHelpers, CopyIsDeep)
{
    DictPtr inner = kel::newDict();
    inner->set("v", List{1, 2});
    Dict d{{"inner", inner}};
    // The copy shares nothing with `d`: later changes to `inner` and to `d`'s own inner dict must
    // not reach it.
    DictPtr c = kel::copy(d);
    EXPECT_EQ(*c, d);
    inner->set("v", 3);
    d.at("inner").toDict()->set("w", 1);
    EXPECT_EQ(c->at("inner").toDict()->keys(), (std::vector<std::string>{"v"}));
    EXPECT_EQ(c->at("inner").toDict()->at("v"), Value(List{1, 2}));
}

TEST(KelHelpers, CountAndRecursion)
{
    // Every value counts as 1, and a container counts itself plus its contents: dict 1 + "a" 1 +
    // list 1 + its three items 3 = 6.
    EXPECT_EQ(kel::count(Value(1)), 1);
    EXPECT_EQ(kel::count(dict({{"a", 1}, {"b", List{1, 2, dict({})}}})), 1 + 1 + 1 + 3);
    // Shared but not cyclic still counts as met twice.
    auto shared = std::make_shared<List>(List{1});
    Value twice = dict({{"a", Value(shared)}, {"b", Value(shared)}});
    try {
        kel::count(twice);
        FAIL() << "no error";
    } catch (const kel::Error &e) {
        EXPECT_STREQ(e.what(), "recursion!");
    }
    auto cyclic = kel::newDict();
    cyclic->set("self", cyclic);
    EXPECT_THROW(kel::count(Value(cyclic)), kel::Error);
    // A cycle copies as a cycle rather than recursing forever.
    DictPtr c = kel::copy(*cyclic);
    EXPECT_EQ(c->at("self").toDict(), c);
    // Clearing both dicts breaks their self-references, which shared pointers alone would never
    // free.
    cyclic->clear();
    c->clear();
}

TEST(KelHelpers, IsStructAndAccessors)
{
    struct Record : Dict {
    };
    // A type derived from Dict counts as a struct, while a List and a string do not.
    EXPECT_TRUE(kel::isstruct(Value(DictPtr(std::make_shared<Record>()))));
    EXPECT_FALSE(kel::isstruct(Value(List{})));
    EXPECT_FALSE(kel::isstruct(Value("x")));
    // `toInt` truncates 2.9 to 2. The "Or" accessors return their default for the wrong kind,
    // empty containers and zero are falsy, an int equals the float of the same value, and `repr`
    // escapes the quote inside a string.
    EXPECT_EQ(Value(2.9).toInt(), 2);
    EXPECT_EQ(Value(2).toFloat(), 2.0);
    EXPECT_THROW(Value("x").toInt(), kel::Error);
    EXPECT_EQ(Value("x").intOr(4), 4);
    EXPECT_EQ(Value(Value()).stringOr("d"), "d");
    EXPECT_FALSE(Value(0).truthy());
    EXPECT_TRUE(Value("x").truthy());
    EXPECT_FALSE(Value(List{}).truthy());
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(std::vector<int>(3).size()), Value(3));
    EXPECT_EQ(dict({{"a", List{1, "x'"}}}).repr(), "{'a': [1, 'x\\'']}");
}

} // namespace
