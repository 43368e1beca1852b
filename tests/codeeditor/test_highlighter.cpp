#include "codeeditor/codeeditor.h"
#include "codeeditor/highlighter.h"
#include "codeeditor/parsers/parser.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace codeeditor;

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The format ranges of a block that carry the indentation mark.
QVector<QTextLayout::FormatRange> marks(const QTextBlock &block)
{
    QVector<QTextLayout::FormatRange> out;
    for (const auto &r : block.layout()->formats())
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            out << r;
    return out;
}

QString tokenKinds(const QTextBlock &block)
{
    QStringList out;
    for (const Token &t : BlockData::of(block)->tokens)
        out << (t.isToken() ? QString(tokenClassName(t.kind)) : QString("=%1").arg(t.state()));
    return out.join(' ');
}

} // namespace

TEST(Highlighter, EmptyDocument)
{
    CodeEditor editor(nullptr, {{"parser", "python3"}});
    editor.show();
    settle();
    const QTextBlock block = editor.document()->firstBlock();
    ASSERT_NE(BlockData::of(block), nullptr);
    EXPECT_EQ(block.userState(), 0);
    EXPECT_TRUE(BlockData::of(block)->tokens.empty());
    EXPECT_EQ(BlockData::of(block)->indentation, 0);
}

TEST(Highlighter, IndentationMarks)
{
    CodeEditor editor(nullptr, {{"parser", "python3"}});
    editor.setPlainText("\t    x\n    y\n\tz\n");
    settle();
    const QTextBlock mixed = editor.document()->findBlockByNumber(0);
    ASSERT_EQ(marks(mixed).size(), 1);
    EXPECT_EQ(marks(mixed)[0].start, 0);
    EXPECT_EQ(marks(mixed)[0].length, 5);
    EXPECT_EQ(marks(mixed)[0].format.underlineColor(), QColor(Qt::red));
    EXPECT_EQ(marks(mixed)[0].format.toolTip(), "Mixed tabs and spaces");
    EXPECT_EQ(BlockData::of(mixed)->indentation, 0);

    // Tabs mode (the default): spaces are marked blue, tabs are fine.
    const QTextBlock spaces = editor.document()->findBlockByNumber(1);
    ASSERT_EQ(marks(spaces).size(), 1);
    EXPECT_EQ(marks(spaces)[0].format.underlineColor(), QColor(Qt::blue));
    EXPECT_EQ(marks(spaces)[0].format.toolTip(), "Whitespace differs from document setting");
    EXPECT_EQ(BlockData::of(spaces)->indentation, 0);
    EXPECT_TRUE(marks(editor.document()->findBlockByNumber(2)).isEmpty());
    EXPECT_EQ(BlockData::of(editor.document()->findBlockByNumber(2))->indentation, 1);

    editor.setIndentUsingSpaces(true);
    EXPECT_TRUE(marks(spaces).isEmpty());
    EXPECT_EQ(BlockData::of(spaces)->indentation, 4);
    EXPECT_EQ(marks(editor.document()->findBlockByNumber(2)).size(), 1);
}

TEST(Highlighter, PlainParserFormatsNothingButChecksIndentation)
{
    CodeEditor editor;
    editor.setPlainText("def f():\n    return 1");
    settle();
    const QTextBlock first = editor.document()->firstBlock();
    EXPECT_TRUE(first.layout()->formats().isEmpty());
    EXPECT_EQ(tokenKinds(first), "TextToken");
    EXPECT_EQ(marks(first.next()).size(), 1);
}

TEST(Highlighter, TokensFormatsAndFullUnderline)
{
    CodeEditor editor(nullptr, {{"parser", "python3"}});
    editor.setPlainText("## Section\ndef f():  # TODO: x\n");
    settle();
    const QTextBlock cell = editor.document()->firstBlock();
    ASSERT_TRUE(BlockData::of(cell)->fullUnderlineFormat);
    EXPECT_EQ(BlockData::of(cell)->fullUnderlineFormat->fore(), QColor("#b58900"));
    const QTextBlock def = cell.next();
    EXPECT_FALSE(BlockData::of(def)->fullUnderlineFormat);
    EXPECT_EQ(tokenKinds(def), "KeywordToken NonIdentifierToken FunctionNameToken OpenParenToken "
                               "CloseParenToken NonIdentifierToken TodoCommentToken");
    // The keyword carries the built-in default style's keyword format.
    bool boldKeyword = false;
    for (const auto &r : def.layout()->formats())
        if (r.start == 0 && r.length == 3)
            boldKeyword = r.format.fontWeight() == QFont::Bold &&
                          r.format.foreground().color() == QColor("#586e75");
    EXPECT_TRUE(boldKeyword);

    // A format without fore leaves its tokens unformatted (after the restyle, which needs the
    // editor shown).
    editor.show();
    editor.getStyleElementFormat("Syntax.functionname") = StyleFormat("back:#fff");
    editor.setStyle();
    settle();
    bool functionFormatted = false;
    for (const auto &r : def.layout()->formats())
        if (r.start == 4 && r.length == 1)
            functionFormatted = true;
    EXPECT_FALSE(functionFormatted);
}

TEST(Highlighter, MultilineStringCascade)
{
    CodeEditor editor(nullptr, {{"parser", "python3"}});
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines << QString("x%1 = %1").arg(i);
    editor.setPlainText(lines.join('\n'));
    settle();
    QTextCursor c(editor.document()->findBlockByNumber(10));
    c.insertText("\"\"\"");
    const QTextBlock later = editor.document()->findBlockByNumber(40);
    EXPECT_EQ(later.userState(), 2);
    EXPECT_EQ(tokenKinds(later), "MultilineStringToken =2");
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 3);
    c.removeSelectedText();
    EXPECT_EQ(later.userState(), 0);
    EXPECT_EQ(tokenKinds(later), "IdentifierToken NonIdentifierToken NumberToken");
}

TEST(Highlighter, ReplacedByAnotherKind)
{
    struct Counting : Highlighter {
        using Highlighter::Highlighter;
        int calls = 0;
        void highlightBlock(const QString &line) override
        {
            ++calls;
            Highlighter::highlightBlock(line);
            getCurrentBlockUserData()->indentation = 42;
        }
    };
    CodeEditor editor(nullptr, {{"parser", "python3"}});
    Counting *h = nullptr;
    editor._setHighlighter([&h](CodeEditorBase *e, QTextDocument *d) {
        return h = new Counting(e, d);
    });
    ASSERT_EQ(editor.highlighter(), h);
    editor.setPlainText("a\nb");
    EXPECT_GE(h->calls, 2);
    EXPECT_EQ(BlockData::of(editor.document()->lastBlock())->indentation, 42);
}
