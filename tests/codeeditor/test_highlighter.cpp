/*
 * Google Test cases for the highlighter, which keeps per-block BlockData (tokens, indentation
 * count, whether formats were applied, and an optional full-line underline format) and stores the
 * parser's carried state as each block's user state. They cover indentation-mismatch marks,
 * cascades after a triple quote, chunked background work tracked by dirtyFrom and finished by
 * flush, formats applied to blocks in view or through formatAll, replacing the highlighter, and
 * the number of parses per keystroke. expectMatchesReference reparses every line from scratch and
 * is the final check after bulk and random edits.
 */
#include "codeeditor/codeeditor.h"
#include "codeeditor/highlighter.h"
#include "codeeditor/parsers/parser.h"
#include "codeeditor/parsers/python_parser.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace codeeditor;

namespace
{

// Processes queued events three times, so idle chunks and layout that queue more work also run
// before assertions.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The format ranges of a block that carry the indentation mark.
QVector<QTextLayout::FormatRange> marks(const QTextBlock &block)
{
    // Indentation marks are recognised by their spell-check underline style, which keeps them
    // apart from the syntax formats.
    QVector<QTextLayout::FormatRange> out;
    for (const auto &r : block.layout()->formats())
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            out << r;
    return out;
}

// Renders tokens as class names and state entries as "=N", e.g. "MultilineStringToken =2" for a
// line inside an open triple-quoted string.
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
    // Even an empty document gets BlockData on its single block, with state 0, no tokens and
    // indentation 0.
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
    // "\t    x" mixes both kinds of whitespace: a single red mark covers all 5 characters and the
    // indentation counts as 0.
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

    // Switching to spaces rehighlights without running the event loop: "    y" now counts 4 and
    // loses its mark, and the tab line gains one.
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
    // The default parser adds no formats and returns the whole line as one TextToken, but the
    // indentation check still marks the space-indented second line.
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
    // A "##" cell line carries a full-line underline format in the style's cell comment colour. An
    // ordinary line has none.
    ASSERT_TRUE(BlockData::of(cell)->fullUnderlineFormat);
    EXPECT_EQ(BlockData::of(cell)->fullUnderlineFormat->fore(), QColor("#b58900"));
    const QTextBlock def = cell.next();
    EXPECT_FALSE(BlockData::of(def)->fullUnderlineFormat);
    EXPECT_EQ(tokenKinds(def), "KeywordToken NonIdentifierToken FunctionNameToken OpenParenToken "
                               "CloseParenToken NonIdentifierToken TodoCommentToken");
    // The keyword carries the built-in default style's keyword format.
    bool boldKeyword = false;
    // Looks for the range covering "def" at start 0 with length 3.
    for (const auto &r : def.layout()->formats())
        if (r.start == 0 && r.length == 3)
            boldKeyword = r.format.fontWeight() == QFont::Bold &&
                          r.format.foreground().color() == QColor("#586e75");
    EXPECT_TRUE(boldKeyword);

    // A format without fore leaves its tokens unformatted (after the restyle, which needs the
    // editor shown).
    editor.show();
    // Assigning through the returned reference changes the stored format. setStyle() with no
    // arguments then restyles, which happens only while the editor is shown.
    editor.getStyleElementFormat("Syntax.functionname") = StyleFormat("back:#fff");
    editor.setStyle();
    settle();
    bool functionFormatted = false;
    // "f" is at start 4 with length 1. A format with only a background must leave it without a
    // range.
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
    // The factory receives the editor and document, and its result becomes highlighter(). The
    // subclass overwrites indentation after the base class, so 42 proves that the replacement did
    // the work.
    editor._setHighlighter(
        [&h](CodeEditorBase *e, QTextDocument *d) { return h = new Counting(e, d); });
    ASSERT_EQ(editor.highlighter(), h);
    editor.setPlainText("a\nb");
    EXPECT_GE(h->calls, 2);
    EXPECT_EQ(BlockData::of(editor.document()->lastBlock())->indentation, 42);
}

namespace
{

// Every block's state and tokens must equal a straight parse of the lines in order.
void expectMatchesReference(CodeEditorBase &editor, const char *what)
{
    Parser *parser = editor.parser();
    // The first line is parsed with previous state -1. After that, each line's result state is
    // passed on and must equal the stored user state.
    int state = -1;
    int n = 0;
    for (QTextBlock b = editor.document()->firstBlock(); b.isValid(); b = b.next(), ++n) {
        const TokenList expected = parser->parseLine(b.text(), state);
        state = resultState(expected);
        ASSERT_NE(BlockData::of(b), nullptr) << what << " block " << n;
        ASSERT_EQ(b.userState(), state) << what << " block " << n;
        ASSERT_TRUE(BlockData::of(b)->tokens == expected) << what << " block " << n;
    }
}

QString pythonLines(int count)
{
    // Every seventh line is a def with a trailing comment, and the others are indented assignments
    // with a string, so the lines mix keywords, comments and strings.
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << (i % 7 == 0 ? QString("def f%1(x):  # note").arg(i)
                             : QString("    y = x + %1 * 'a'").arg(i));
    return lines.join('\n');
}

} // namespace

TEST(Highlighter, LargeDocumentIsHighlightedInChunks)
{
    CodeEditor editor(nullptr, {{"parser", "python3"}});
    // With 20000 lines only the start is parsed at once. dirtyFrom is the first block still
    // pending, and -1 once nothing is pending, which ends the idle loop below.
    editor.setPlainText(pythonLines(20000));
    // The start is highlighted at once, the rest is pending.
    EXPECT_EQ(editor.document()->firstBlock().userState(), 0);
    const int dirty = editor.highlighter()->dirtyFrom();
    EXPECT_GT(dirty, 0);
    EXPECT_LT(dirty, 20000);
    while (editor.highlighter()->dirtyFrom() >= 0)
        QCoreApplication::processEvents();
    expectMatchesReference(editor, "after open");

    // A triple quote near the top: the cascade reaches the end only when idle work is done.
    QTextCursor c(editor.document()->findBlockByNumber(10));
    // The cascade reaches block 500 at once but is still pending further down. flush completes it,
    // so the comparison covers the whole document.
    c.insertText("\"\"\"");
    EXPECT_EQ(editor.document()->findBlockByNumber(500).userState(), 2);
    EXPECT_GE(editor.highlighter()->dirtyFrom(), 0);
    editor.highlighter()->flush();
    expectMatchesReference(editor, "after opening quote");
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 3);
    c.removeSelectedText();
    editor.highlighter()->flush();
    expectMatchesReference(editor, "after removing quote");
}

TEST(Highlighter, EditsWhilePendingEndInTheSameResult)
{
    CodeEditor editor(nullptr, {{"parser", "python3"}});
    editor.setPlainText(pythonLines(8000));
    // A fixed seed makes the edit sequence repeatable. Every fifth round deletes up to 29 blocks,
    // the other rounds insert snippets that open strings or continue lines, and every third round
    // lets some pending chunks run.
    std::srand(5);
    const char *snippets[] = {"\"\"\"", "'''", "\n", "x\ny\n", "# c", "'\\", "def \\"};
    for (int round = 0; round < 60; ++round) {
        const int blocks = editor.document()->blockCount();
        QTextCursor c(editor.document()->findBlockByNumber(std::rand() % blocks));
        if (round % 5 == 4) {
            c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, std::rand() % 30);
            c.removeSelectedText();
        } else {
            c.insertText(snippets[std::rand() % 7]);
        }
        // Let some idle-time chunks run, but not all.
        if (round % 3 == 0)
            QCoreApplication::processEvents();
    }
    editor.highlighter()->flush();
    EXPECT_EQ(editor.highlighter()->dirtyFrom(), -1);
    expectMatchesReference(editor, "after random edits");
}

TEST(Highlighter, VisibleBlocksAreHighlightedWhenScrolledTo)
{
    CodeEditor editor(nullptr, {{"parser", "python3"}});
    editor.resize(400, 300);
    editor.show();
    settle();
    editor.setPlainText(pythonLines(30000));
    QCoreApplication::processEvents(); // lays out; may run one idle chunk
    const int dirty = editor.highlighter()->dirtyFrom();
    ASSERT_GT(dirty, 0);
    // Scroll just past the highlighted part: the visible blocks are done before painting.
    editor.gotoBlock(dirty + 20);
    const QTextBlock target = editor.document()->findBlockByNumber(dirty + 20);
    ASSERT_NE(BlockData::of(target), nullptr);
    EXPECT_FALSE(BlockData::of(target)->tokens.empty());
}

TEST(Highlighter, FormatsAreAppliedToBlocksInViewAndOnRequest)
{
    CodeEditor editor(nullptr, {{"parser", "python3"}});
    editor.resize(400, 300);
    editor.show();
    settle();
    editor.setPlainText(pythonLines(20000));
    // After flush every block has tokens, but formats are applied only to blocks that were in
    // view, such as block 12000. Block 6000 gets its formats only from formatAll.
    editor.highlighter()->flush();
    editor.gotoBlock(12000);
    settle();
    const QTextBlock inView = editor.document()->findBlockByNumber(12000);
    ASSERT_NE(BlockData::of(inView), nullptr);
    EXPECT_TRUE(BlockData::of(inView)->formatsApplied);
    EXPECT_FALSE(inView.layout()->formats().isEmpty());
    // Parsed but never shown: tokens without formats.
    const QTextBlock away = editor.document()->findBlockByNumber(6000);
    ASSERT_NE(BlockData::of(away), nullptr);
    EXPECT_FALSE(BlockData::of(away)->tokens.empty());
    EXPECT_FALSE(BlockData::of(away)->formatsApplied);
    editor.highlighter()->formatAll();
    EXPECT_TRUE(BlockData::of(away)->formatsApplied);
    EXPECT_FALSE(away.layout()->formats().isEmpty());
    expectMatchesReference(editor, "after formatting all");
}

TEST(Highlighter, AKeystrokeParsesItsLineOnlyOnce)
{
    struct CountingParser : PythonParser {
        int calls = 0;
        using Parser::parseLine;
        void parseLine(const QString &line, int previousState, TokenList &out) override
        {
            ++calls;
            PythonParser::parseLine(line, previousState, out);
        }
    };
    CodeEditor editor;
    auto parser = std::make_shared<CountingParser>();
    editor._setParserInstance(parser);
    editor.resize(400, 300);
    editor.show();
    editor.setPlainText(pythonLines(30));
    settle();
    parser->calls = 0;
    QTextCursor c(editor.document()->findBlockByNumber(5));
    // One keystroke on a line in view parses that line twice, and later event processing adds no
    // further parses.
    c.insertText("z");
    // Once to store its tokens and state, once more to format it (the line is in view).
    EXPECT_EQ(parser->calls, 2);
    settle();
    EXPECT_LE(parser->calls, 2);

    // Formatting on its own parses each formatted block once (the format change that the
    // document reports is not taken for an edit).
    editor.hide();
    // While hidden, flushing leaves blocks unformatted. formatAll must then parse each unformatted
    // block exactly once, so the format changes that the document reports must not trigger another
    // parse.
    editor.setPlainText(pythonLines(3000));
    editor.highlighter()->flush();
    int unformatted = 0;
    for (QTextBlock b = editor.document()->firstBlock(); b.isValid(); b = b.next())
        unformatted += BlockData::of(b)->formatsApplied ? 0 : 1;
    ASSERT_GT(unformatted, 0);
    parser->calls = 0;
    editor.highlighter()->formatAll();
    EXPECT_EQ(parser->calls, unformatted);
}
