/*
 * Tests StyleFormat, which parses a list of key:value parts into a normalised, ordered text and
 * merges later updates into it. It also converts parts to Qt colours, underline and line styles,
 * and builds a QTextCharFormat that is cached and refreshed on update. The tests then cover the
 * style element descriptions, for a single token kind and for the full list that CodeEditor
 * composes.
 */
#include "codeeditor/codeeditor.h"
#include "codeeditor/misc.h"
#include "codeeditor/parsers/tokens.h"
#include "codeeditor/style.h"

#include <gtest/gtest.h>

using namespace codeeditor;

TEST(StyleFormat, ParsesAndNormalisesText)
{
    struct Case {
        const char *input;
        const char *text;
    };
    // From these cases: "=" and ";" also separate parts, and keys and values are lowercased. A
    // bare key means yes, and a bare colour sets both fore and back. foreandback splits into fore
    // and back, and empty or keyless parts are dropped. For example, "fore=#334; BOLD" becomes
    // "fore:#334, bold:yes".
    const Case cases[] = {
        {"fore:#334, bold, underline:dotLine", "fore:#334, bold:yes, underline:dotline"},
        {"fore=#334; BOLD", "fore:#334, bold:yes"},
        {"bold:yes, #f88", "bold:yes, fore:#f88, back:#f88"},
        {"fore:#000,", "fore:#000"},
        {",,fore:#000", "fore:#000"},
        {"fore:#DDF,linestyle:solid", "fore:#ddf, linestyle:solid"},
        {"foreandback:#123", "fore:#123, back:#123"},
        {" : x, fore : #ABC ", "fore:#abc"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StyleFormat(c.input).toString(), QString(c.text)) << c.input;
}

TEST(StyleFormat, MergeKeepsUnmentionedPartsAndOrder)
{
    StyleFormat f("fore:#000, bold:no");
    // update overwrites parts that already exist in place and appends new ones at the end. So bold
    // keeps its second position and back comes last.
    f.update("bold:yes, back:#fff");
    EXPECT_EQ(f.toString(), "fore:#000, bold:yes, back:#fff");
    f.update(StyleFormat("fore:#111"));
    EXPECT_EQ(f.toString(), "fore:#111, bold:yes, back:#fff");
    EXPECT_EQ(f["bold"], "yes");
    EXPECT_TRUE(f.has("back"));
    // Reading an absent part throws Error, and its message names the key.
    try {
        (void)f["border"];
        FAIL() << "absent part must fail";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), "Invalid part key border for style format.");
    }
}

TEST(StyleFormat, ConvertedValues)
{
    const StyleFormat f("fore:#334, bold, underline:dotLine, italic:True, linestyle:dashes");
    EXPECT_EQ(f.fore(), QColor("#334"));
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_EQ(f.underline(), QTextCharFormat::DotLine);
    EXPECT_EQ(f.linestyle(), Qt::DashLine);
    // "True" counts as true regardless of case, but "1" does not.
    EXPECT_FALSE(StyleFormat("italic:1").italic());

    struct U {
        const char *value;
        QTextCharFormat::UnderlineStyle style;
    };
    // "full" gives NoUnderline here; whether it is a full underline is reported separately by
    // isFullUnderline.
    for (const U &u :
         {U{"yes", QTextCharFormat::SingleUnderline}, U{"true", QTextCharFormat::SingleUnderline},
          U{"dots", QTextCharFormat::DotLine}, U{"wave", QTextCharFormat::WaveUnderline},
          U{"full", QTextCharFormat::NoUnderline}, U{"no", QTextCharFormat::NoUnderline}})
        EXPECT_EQ(StyleFormat(QStringLiteral("underline:") + u.value).underline(), u.style)
            << u.value;
    EXPECT_EQ(StyleFormat("linestyle:dot").linestyle(), Qt::DotLine);
    EXPECT_EQ(StyleFormat("linestyle:full").linestyle(), Qt::SolidLine);
    // With no linestyle part, the result falls back to SolidLine, the same as "full".
    EXPECT_EQ(StyleFormat("").linestyle(), Qt::SolidLine);

    const StyleFormat full("fore:#000, underline:full");
    EXPECT_TRUE(full.isFullUnderline());
    EXPECT_EQ(full.textCharFormat().underlineStyle(), QTextCharFormat::NoUnderline);
}

TEST(StyleFormat, TextCharFormatNeedsFore)
{
    // Without a fore part no char format can be built. The OrNull variant returns null, while
    // textCharFormat and fore throw.
    const StyleFormat noFore("back:#fff");
    EXPECT_EQ(noFore.textCharFormatOrNull(), nullptr);
    EXPECT_THROW(noFore.textCharFormat(), Error);
    EXPECT_THROW(noFore.fore(), Error);

    const StyleFormat f("fore:#123456, back:#fedcba, bold, italic");
    const QTextCharFormat &cf = f.textCharFormat();
    EXPECT_EQ(cf.foreground().color(), QColor("#123456"));
    EXPECT_EQ(cf.background().color(), QColor("#fedcba"));
    EXPECT_EQ(cf.fontWeight(), QFont::Bold);
    EXPECT_TRUE(cf.fontItalic());
    // The cache follows updates.
    StyleFormat g("fore:#000");
    // Before the update the cached format carries no background property at all.
    EXPECT_FALSE(g.textCharFormat().hasProperty(QTextFormat::BackgroundBrush));
    g.update("back:#fff");
    EXPECT_TRUE(g.textCharFormat().hasProperty(QTextFormat::BackgroundBrush));
}

TEST(StyleElements, DescriptionKeyAndTokenDefaults)
{
    const StyleElementDescription d("Editor.Line numbers", "x", "fore:#222, back:#ddd");
    // The key is the name lowercased, with its spaces removed.
    EXPECT_EQ(d.key(), "editor.linenumbers");

    struct Row {
        TokenKind kind;
        const char *name;
        const char *format;
    };
    // Each token default lists fore, bold, underline and italic in that order, and back is
    // appended only for Illegal. Python- and C-specific kinds carry their language in the name.
    const Row rows[] = {
        {TokenKind::Comment, "Syntax.comment", "fore:#007f00, bold:no, underline:no, italic:no"},
        {TokenKind::TodoComment, "Syntax.todocomment",
         "fore:#e00, bold:no, underline:no, italic:yes"},
        {TokenKind::UnterminatedString, "Syntax.unterminatedstring",
         "fore:#7f007f, bold:no, underline:dotted, italic:no"},
        {TokenKind::Keyword, "Syntax.keyword", "fore:#00007f, bold:yes, underline:no, italic:no"},
        {TokenKind::Illegal, "Syntax.illegal",
         "fore:#000, bold:no, underline:no, italic:no, back:#ffd7c7"},
        {TokenKind::MultilineString, "Syntax.Python.multilinestring",
         "fore:#7f0000, bold:no, underline:no, italic:no"},
        {TokenKind::CellComment, "Syntax.Python.cellcomment",
         "fore:#007f00, bold:yes, underline:yes, italic:no"},
        {TokenKind::MultilineComment, "Syntax.C.multilinecomment",
         "fore:#007f00, bold:no, underline:no, italic:no"},
        {TokenKind::Char, "Syntax.C.char", "fore:#7f007f, bold:no, underline:no, italic:no"},
        {TokenKind::FunctionName, "Syntax.functionname",
         "fore:#007f7f, bold:yes, underline:no, italic:no"},
    };
    for (const Row &r : rows) {
        const StyleElementDescription desc = tokenStyleElementDescription(r.kind);
        EXPECT_EQ(desc.name(), r.name);
        EXPECT_EQ(desc.defaultFormat().toString(), r.format) << r.name;
        EXPECT_TRUE(desc.description().startsWith("syntax: "));
    }
    EXPECT_EQ(tokenStyleElementDescription(TokenKind::Illegal).description(),
              "syntax: Illegal tokens, eg. NBSP  .");
}

TEST(StyleElements, ComposedEditorOrder)
{
    // The composed list puts ten fixed Editor elements first, then the syntax elements, and ends
    // with Editor.text.
    const StyleElementDescriptions all = CodeEditor::getStyleElementDescriptions();
    QStringList names;
    for (const auto &d : all)
        names << d.name();
    const QStringList editorFirst = {"Editor.Highlight current line",
                                     "Editor.Highlight matching occurrences",
                                     "Editor.Highlight matching bracket",
                                     "Editor.Highlight unmatched bracket",
                                     "Editor.Highlight mismatching bracket",
                                     "Editor.Indentation guides",
                                     "Editor.Long line indicator",
                                     "Editor.BreakPoints",
                                     "Editor.Line numbers",
                                     "Editor.calltip"};
    // At least one element must sit between the editor block and the last entry, or the slices
    // below would be meaningless.
    ASSERT_GT(names.size(), editorFirst.size() + 1);
    EXPECT_EQ(names.mid(0, editorFirst.size()), editorFirst);
    EXPECT_EQ(names.last(), "Editor.text");
    // Every syntax element once; the never-registered ones absent.
    QStringList syntax = names.mid(editorFirst.size(), names.size() - editorFirst.size() - 1);
    // Nineteen distinct syntax elements, so removeDuplicates must remove none.
    EXPECT_EQ(syntax.size(), 19);
    EXPECT_EQ(syntax.removeDuplicates(), 0);
    for (const QString &n : syntax)
        EXPECT_TRUE(n.startsWith("Syntax.")) << n.toStdString();
    EXPECT_FALSE(syntax.contains("Syntax.text"));
    EXPECT_FALSE(syntax.contains("Syntax.parenthesis"));
    EXPECT_TRUE(syntax.contains("Syntax.C.char"));
    EXPECT_EQ(all.last().description(),
              "The style of the default text. One can set the background color here.");
    // Index 9 is Editor.calltip, the last of the fixed editor block.
    EXPECT_EQ(all[9].description(), "The style of the calltip. ");
    EXPECT_EQ(all[9].defaultFormat().toString(), "fore:#555, back:#ff9, border:1");
}
