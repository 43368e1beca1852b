// The built-in themes: they read without a message, name every style element of
// the code editor with every part of its default format, and keep code readable.

#include "util/kel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{

// `name` is the element's name as the editor writes it, which `fileKey` turns into the theme's
// key. `defaultFormat` lists the parts that every theme must give that element.
struct Element {
    const char *name;
    const char *defaultFormat;
};

// The style elements of the editor, with their default formats.
const Element elements[] = {
    {"Editor.text", "fore:#000, back:#fff"},
    {"Editor.Highlight current line", "back:#ffff99"},
    {"Editor.Highlight matching occurrences", "back:#fdfda3"},
    {"Editor.Highlight matching bracket", "back:#ccc"},
    {"Editor.Highlight unmatched bracket", "back:#f7be81"},
    {"Editor.Highlight mismatching bracket", "back:#f7819f"},
    {"Editor.Indentation guides", "fore:#ddf, linestyle:solid"},
    {"Editor.Long line indicator", "fore:#bbb, linestyle:solid"},
    {"Editor.Line numbers", "fore:#222, back:#ddd"},
    {"Editor.BreakPoints", "fore:#f66, back:#dfdfe1"},
    {"Editor.calltip", "fore:#555, back:#ff9, border:1"},
    {"Syntax.comment", "fore:#007f00, bold:no, underline:no, italic:no"},
    {"Syntax.todocomment", "fore:#e00, bold:no, underline:no, italic:yes"},
    {"Syntax.string", "fore:#7f007f, bold:no, underline:no, italic:no"},
    {"Syntax.unterminatedstring", "fore:#7f007f, bold:no, underline:dotted, italic:no"},
    {"Syntax.identifier", "fore:#000, bold:no, underline:no, italic:no"},
    {"Syntax.nonidentifier", "fore:#000, bold:no, underline:no, italic:no"},
    {"Syntax.keyword", "fore:#00007f, bold:yes, underline:no, italic:no"},
    {"Syntax.builtins", "fore:#000, bold:no, underline:no, italic:no"},
    {"Syntax.instance", "fore:#000, bold:no, underline:no, italic:no"},
    {"Syntax.number", "fore:#007f7f, bold:no, underline:no, italic:no"},
    {"Syntax.functionname", "fore:#007f7f, bold:yes, underline:no, italic:no"},
    {"Syntax.classname", "fore:#0000ff, bold:yes, underline:no, italic:no"},
    {"Syntax.openparen", "fore:#000, bold:no, underline:no, italic:no"},
    {"Syntax.closeparen", "fore:#000, bold:no, underline:no, italic:no"},
    {"Syntax.illegal", "fore:#000, bold:no, underline:no, italic:no, back:#ffd7c7"},
    {"Syntax.Python.multilinestring", "fore:#7f0000, bold:no, underline:no, italic:no"},
    {"Syntax.Python.cellcomment", "fore:#007f00, bold:yes, underline:yes, italic:no"},
    {"Syntax.C.multilinecomment", "fore:#007f00, bold:no, underline:no, italic:no"},
    {"Syntax.C.char", "fore:#7f007f, bold:no, underline:no, italic:no"},
};

// The key a theme file uses: no spaces, lower case, underscores for dots.
std::string fileKey(const std::string &name)
{
    // For example, "Editor.Highlight current line" becomes "editor_highlightcurrentline". Only
    // ASCII spaces are dropped, and the dot turns into an underscore.
    std::string k;
    for (char c : name) {
        if (c == ' ')
            continue;
        k += c == '.' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    }
    return k;
}

// "fore:#000, bold:no" -> ordered (key, value) pairs.
std::vector<std::pair<std::string, std::string>> parts(const std::string &format)
{
    // Pieces are split on commas and keep their order. A piece without a colon gets the value
    // "yes", and empty pieces are skipped, so "fore:#000, bold," gives (fore, #000) and (bold,
    // yes).
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    // The `<=` lets a trailing comma yield one last, empty piece at `start == size`, which the
    // empty check below then drops.
    while (start <= format.size()) {
        size_t comma = format.find(',', start);
        std::string piece =
            format.substr(start, comma == std::string::npos ? comma : comma - start);
        // Only leading spaces are removed. A piece made only of spaces finds no non-space, so
        // erase(0, npos) empties it and it is skipped.
        piece.erase(0, piece.find_first_not_of(' '));
        size_t colon = piece.find(':');
        if (!piece.empty())
            out.emplace_back(piece.substr(0, colon),
                             colon == std::string::npos ? "yes" : piece.substr(colon + 1));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

// Relative luminance in the sRGB/WCAG sense, from 0 for "#000" to 1 for "#fff". The colour must be
// "#" followed by three or six hex digits, and the three-digit form doubles each digit, so "#f60"
// is read as "ff6600".
double luminance(const std::string &colour)
{
    std::string hex = colour.substr(1);
    if (hex.size() == 3)
        hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    EXPECT_EQ(hex.size(), 6u) << colour;
    double lin[3];
    for (int i = 0; i < 3; ++i) {
        double v = std::stoi(hex.substr(size_t(i) * 2, 2), nullptr, 16) / 255.0;
        // Each channel (0 to 1) is turned into linear light, with a straight-line part below
        // 0.04045 and a power curve above it.
        lin[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    // Green weighs most and blue least in perceived brightness.
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
}

double contrast(const std::string &a, const std::string &b)
{
    double la = luminance(a), lb = luminance(b);
    // The ratio is always at least 1 and at most 21, whichever colour is passed first; black on
    // white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One run for each built-in theme name, which also names its file under resources/themes.
class Themes : public ::testing::TestWithParam<const char *>
{
};

TEST_P(Themes, ReadCleanlyAndCoverEveryElement)
{
    const std::string name = GetParam();
    std::vector<std::string> messages;
    // The sink is set only around the load, so that only messages from reading the theme are
    // counted.
    kel::setMessageSink([&](const std::string &m) { messages.push_back(m); });
    kel::DictPtr theme =
        kel::load(std::string(RUVA_SOURCE_DIR) + "/resources/themes/" + name + ".theme");
    kel::setMessageSink({});
    // gtest evaluates the streamed text only when the check fails, so `front()` is reached only
    // when there is at least one message.
    EXPECT_TRUE(messages.empty()) << messages.front();

    EXPECT_EQ(theme->get("name"), kel::Value(name));
    // An ASSERT is used because the `at` and `toDict` calls below need `data` to be a Dict.
    ASSERT_TRUE(theme->get("data").isDict());
    kel::DictPtr data = theme->at("data").toDict();

    // Maps each element name to its parsed parts; a later part with the same key overwrites an
    // earlier one.
    std::map<std::string, std::map<std::string, std::string>> styles;
    for (const Element &e : elements) {
        const std::string key = fileKey(e.name);
        // The test stops at the first missing element, since `at` on a missing key throws.
        ASSERT_TRUE(data->contains(key)) << name << " lacks " << key;
        ASSERT_TRUE(data->at(key).isString()) << key;
        auto &style = styles[e.name];
        for (const auto &part : parts(data->at(key).toString()))
            style[part.first] = part.second;
        // Readers rely on the parts of the default format being there.
        for (const auto &part : parts(e.defaultFormat))
            EXPECT_TRUE(style.count(part.first)) << name << ": " << key << " lacks " << part.first;
    }
    // The reverse check: every key in the theme must belong to some element, which catches
    // misspelt or leftover keys.
    for (const std::string &key : data->keys())
        EXPECT_TRUE(std::any_of(std::begin(elements), std::end(elements),
                                [&](const Element &e) { return fileKey(e.name) == key; }))
            << name << ": unknown element " << key;

    // The completion list reads the first two parts of the text style as fore and back.
    auto textParts = parts(data->at("editor_text").toString());
    // Guards the indexing of the first two parts below.
    ASSERT_GE(textParts.size(), 2u);
    EXPECT_EQ(textParts[0].first, "fore");
    EXPECT_EQ(textParts[1].first, "back");

    // A dark theme has light text on a dark background, the light theme the reverse.
    const std::string fore = styles["Editor.text"]["fore"], back = styles["Editor.text"]["back"];
    // Darkness is judged by name, so "default_dark" must have lighter text than background and
    // "default" the reverse. Equal luminance counts as light.
    const bool dark = name.find("dark") != std::string::npos;
    EXPECT_EQ(luminance(fore) > luminance(back), dark);

    // Code stays readable (contrast of at least 4.5) on the plain and current-line
    // backgrounds, and so do the margins and the call tip.
    const std::string current = styles["Editor.Highlight current line"]["back"];
    for (const Element &e : elements) {
        auto &style = styles[e.name];
        // `rfind(..., 0) == 0` is a prefix test: only "Syntax." elements take part in the
        // text-contrast loop.
        if (std::string(e.name).rfind("Syntax.", 0) != 0)
            continue;
        // A style without its own background can land on either the plain or the current-line
        // background, so it is checked against both. A style with a background, such as
        // Syntax.illegal, is checked only against that background.
        std::vector<std::string> backs{back, current};
        if (style.count("back"))
            backs = {style["back"]};
        for (const std::string &b : backs)
            EXPECT_GE(contrast(style["fore"], b), 4.5) << name << ": " << e.name << " on " << b;
    }
    for (const char *e : {"Editor.Line numbers", "Editor.calltip"})
        EXPECT_GE(contrast(styles[e]["fore"], styles[e]["back"]), 4.5) << name << ": " << e;
    // These highlights keep the plain text colour on a coloured background, so the plain fore is
    // measured against each of them.
    for (const char *e :
         {"Editor.Highlight matching occurrences", "Editor.Highlight matching bracket",
          "Editor.Highlight unmatched bracket", "Editor.Highlight mismatching bracket"})
        EXPECT_GE(contrast(fore, styles[e]["back"]), 4.5) << name << ": " << e;
}

INSTANTIATE_TEST_SUITE_P(Kel, Themes, ::testing::Values("default", "default_dark"));

} // namespace
