// What the appearance extensions draw, read back from a grab of the viewport: the right
// colour at the right place, and the stacking of the paint chain (behind or over the text).
#include "editor_fixture.h"

#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

using namespace codeeditor;
using namespace testing_editor;

namespace
{

// Each extension gets its own pure colour, so an exact pixel match shows which one drew there.
const QColor kBand("#ff0000"), kMatch("#0000ff"), kUnmatched("#ff00ff"), kMismatch("#00ffff"),
    kLongLine("#00ff00"), kGuide("#ffaa00"), kOccurrence("#aa00ff");

// Builds an editor whose appearance extensions use the test colours. The long-line indicator and
// the current-line band start off, so they don't cover what other tests look at; tests turn them
// on when needed.
std::unique_ptr<CodeEditor> makeDrawingEditor(const QString &parser = "python3")
{
    auto editor = makeEditor(parser);
    editor->setStyle({{"Editor.Highlight current line", "back:#ff0000"},
                      {"Editor.Highlight matching bracket", "back:#0000ff"},
                      {"Editor.Highlight unmatched bracket", "back:#ff00ff"},
                      {"Editor.Highlight mismatching bracket", "back:#00ffff"},
                      {"Editor.Long line indicator", "fore:#00ff00, linestyle:solid"},
                      {"Editor.Indentation guides", "fore:#ffaa00, linestyle:solid"},
                      {"Editor.Highlight matching occurrences", "back:#aa00ff"}});
    editor->setLongLineIndicatorPosition(0);
    editor->setHighlightCurrentLine(false);
    settle();
    return editor;
}

// repaint paints at once, so the grab shows the state just set rather than an older frame.
QImage grab(CodeEditor &editor)
{
    editor.viewport()->repaint();
    return editor.viewport()->grab().toImage();
}

// Counts the pixels of exactly that colour inside the rectangle, clipped to the image first so
// that out-of-range pixels are never read.
int countColor(const QImage &image, const QRect &rect, const QColor &color)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) == color)
                ++n;
    return n;
}

// The rectangle of the character before document position `position`.
QRect charRect(CodeEditor &editor, int position)
{
    QTextCursor c(editor.document());
    c.setPosition(position);
    const QRect after = editor.cursorRect(c);
    c.setPosition(position - 1);
    const QRect before = editor.cursorRect(c);
    return QRect(before.left(), before.top(), std::max(after.left() - before.left(), 2),
                 before.height());
}

// Gives the x of the given column boundary, measured with the advance of 'i' times the column
// count. The document margin is added, plus one pixel so the point lands inside the column. For 10
// columns this is the advance of "iiiiiiiiii" plus the margin plus 1.
int columnX(CodeEditor &editor, int columns)
{
    return int(QFontMetricsF(editor.font()).horizontalAdvance(QString(columns, 'i'))) +
           int(editor.document()->documentMargin()) + 1;
}

} // namespace

// The band spans the full width of the cursor's line, from its top row down; it is checked near
// the right edge, far from any text. The band is absent while switched off and never drawn on
// other lines.
TEST(Drawing, CurrentLineBandFollowsTheCursor)
{
    auto editor = makeDrawingEditor();
    setMarkedText(*editor, "a\nb|\nc");
    const QRect line1 = editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(0)));
    const QRect line2 = editor->cursorRect();
    const int x = editor->viewport()->width() - 30;
    EXPECT_NE(grab(*editor).pixelColor(x, line2.center().y()), kBand);
    editor->setHighlightCurrentLine(true);
    QImage image = grab(*editor);
    EXPECT_EQ(image.pixelColor(x, line2.center().y()), kBand);
    EXPECT_EQ(image.pixelColor(x, line2.top()), kBand);
    EXPECT_NE(image.pixelColor(x, line1.center().y()), kBand);
}

// Each case lists the positions just after each boxed bracket, by kind. Any kind with no positions
// must leave no pixel of its colour anywhere. For example, in "f(a, (b))|" the outer pair at 1 and
// 8 is boxed, so the positions are 2 and 9. In "(|]", the pair is boxed as mismatching, or, with
// mismatch highlighting off, only the '(' is boxed as unmatched. Brackets inside a Python string
// get no boxes, but with no parser they do.
TEST(Drawing, BracketBoxes)
{
    auto editor = makeDrawingEditor();
    struct Case {
        QString parser, text;
        QList<int> matching, unmatched, mismatching; // positions right after boxed brackets
        // Mismatch highlighting is on unless a case turns it off.
        bool misMatching = true;
    };
    const Case cases[] = {
        {"python3", "f(a, (b))|", {2, 9}, {}, {}}, {"", "f(a, (b))|", {2, 9}, {}, {}},
        {"python3", "(|]", {}, {}, {1, 2}},        {"python3", "(|]", {}, {1}, {}, false},
        {"python3", "(|a", {}, {1}, {}},           {"python3", "s = '(|a)'", {}, {}, {}},
        {"", "s = '(|a)'", {6, 8}, {}, {}},        {"python3", "x\n|[1]", {3, 5}, {}, {}},
        {"python3", "|\nf(x)", {}, {}, {}},        {"python3", "x = [a|]", {5, 7}, {}, {}},
        {"python3", "x = a|b", {}, {}, {}},        {"python3", "x = [a]|", {5, 7}, {}, {}},
    };
    for (const Case &c : cases) {
        editor->setParser(c.parser);
        editor->setHighlightMisMatchingBracket(c.misMatching);
        setMarkedText(*editor, c.text);
        const QImage image = grab(*editor);
        int total[3] = {0, 0, 0};
        const QColor colors[3] = {kMatch, kUnmatched, kMismatch};
        const QList<int> *expected[3] = {&c.matching, &c.unmatched, &c.mismatching};
        for (int k = 0; k < 3; ++k) {
            for (int pos : *expected[k])
                EXPECT_GT(countColor(image, charRect(*editor, pos), colors[k]), 0)
                    << c.text.toStdString() << " kind " << k << " at " << pos;
            total[k] = countColor(image, image.rect(), colors[k]);
            if (expected[k]->isEmpty()) {
                EXPECT_EQ(total[k], 0) << c.text.toStdString() << " kind " << k;
            }
        }
    }
    // With matching-bracket highlighting off, a matched pair gets no box.
    editor->setParser("python3");
    editor->setHighlightMatchingBracket(false);
    setMarkedText(*editor, "f(a)|");
    EXPECT_EQ(countColor(grab(*editor), editor->viewport()->rect(), kMatch), 0);
}

// Positions 0 and -1 switch the indicator off. At column 10 it is drawn over the current-line band
// of an empty line, but under selected text: on the selected line's row the column shows the
// selection, not green.
TEST(Drawing, LongLineIndicatorLiesBehindTextAndSelection)
{
    auto editor = makeDrawingEditor();
    setMarkedText(*editor, "^xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx|\n\n\n");
    // This row is below the three short lines, so only the indicator can draw on it.
    const int y = editor->viewport()->height() - 5;
    EXPECT_EQ(countColor(grab(*editor), QRect(0, y, editor->viewport()->width(), 1), kLongLine), 0);
    for (int n : {0, -1})
        editor->setLongLineIndicatorPosition(n);
    EXPECT_EQ(countColor(grab(*editor), QRect(0, y, editor->viewport()->width(), 1), kLongLine), 0);
    editor->setLongLineIndicatorPosition(10);
    editor->setHighlightCurrentLine(true);
    const int x = columnX(*editor, 10);
    QImage image = grab(*editor);
    EXPECT_EQ(image.pixelColor(x, y), kLongLine);
    // Over the current-line band of an empty line, under the selected text.
    QTextCursor c(editor->document()->findBlockByNumber(2));
    editor->setTextCursor(c);
    image = grab(*editor);
    EXPECT_EQ(image.pixelColor(x, editor->cursorRect().center().y()), kLongLine);
    setMarkedText(*editor, "^xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx|\n\n\n");
    image = grab(*editor);
    const int lineY = editor->cursorRect().center().y();
    EXPECT_NE(image.pixelColor(x, lineY), kLongLine);
    EXPECT_EQ(image.pixelColor(x, y), kLongLine);
}

// Eight spaces of indent under "if x:", with an indent width of 4, give exactly one guide, at
// column 4. It is one pixel wide on that row, is drawn over a selection, and is gone once switched
// off.
TEST(Drawing, IndentationGuidesOverTheText)
{
    auto editor = makeDrawingEditor();
    setMarkedText(*editor, "if x:\n        y = 1\n\n|");
    const int line2 =
        editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(1))).center().y();
    const QRect row(0, line2, editor->viewport()->width(), 1);
    QImage image = grab(*editor);
    EXPECT_EQ(image.pixelColor(columnX(*editor, 4), line2), kGuide);
    EXPECT_EQ(countColor(image, row, kGuide), 1);
    // Drawn over the selection too.
    setMarkedText(*editor, "if x:\n^        y = 1|\n\n");
    image = grab(*editor);
    EXPECT_EQ(image.pixelColor(columnX(*editor, 4), line2), kGuide);
    editor->setShowIndentationGuides(false);
    EXPECT_EQ(countColor(grab(*editor), row, kGuide), 0);
}

// Two tabs give the same single guide at column 4 as eight spaces do.
TEST(Drawing, IndentationGuidesWithTabs)
{
    auto editor = makeDrawingEditor();
    editor->setIndentUsingSpaces(false);
    setMarkedText(*editor, "if x:\n\t\ty = 1\n|");
    const int line2 =
        editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(1))).center().y();
    const QImage image = grab(*editor);
    EXPECT_EQ(countColor(image, QRect(0, line2, editor->viewport()->width(), 1), kGuide), 1);
    EXPECT_EQ(image.pixelColor(columnX(*editor, 4), line2), kGuide);
}

// Only whole-word "foo" outside the selection is marked, such as at positions 11 and 21. "food"
// and the selected word itself stay unmarked. A selection with a leading space marks nothing, and
// neither does turning the feature off.
TEST(Drawing, MatchingOccurrencesOfTheSelectedWord)
{
    auto editor = makeDrawingEditor();
    setMarkedText(*editor, "^foo|.bar(foo)\nfood foo");
    QImage image = grab(*editor);
    EXPECT_GT(countColor(image, charRect(*editor, 11), kOccurrence), 0);
    EXPECT_GT(countColor(image, charRect(*editor, 21), kOccurrence), 0);
    EXPECT_EQ(countColor(image, charRect(*editor, 16), kOccurrence), 0); // "food"
    EXPECT_EQ(countColor(image, charRect(*editor, 2), kOccurrence), 0);  // the selection itself
    setMarkedText(*editor, "^ foo|.bar(foo)\nfood foo");
    EXPECT_EQ(countColor(grab(*editor), editor->viewport()->rect(), kOccurrence), 0);
    editor->setHighlightMatchingOccurrences(false);
    setMarkedText(*editor, "^foo|.bar(foo)\nfood foo");
    EXPECT_EQ(countColor(grab(*editor), editor->viewport()->rect(), kOccurrence), 0);
}

// Checks that an editor with every extension active grabs to a non-null image. The image is saved
// only when RUVA_EDITOR_SCREENSHOT names a path.
TEST(Drawing, ScreenshotOfAllExtensions)
{
    auto editor = makeEditor();
    editor->resize(700, 420);
    QStringList lines = {"## Cell one",
                         "import os",
                         "",
                         "def spam(eggs, ham):",
                         "    if eggs:",
                         "        return [eggs, (ham + 1)]",
                         "    # a comment that goes on and on beyond the long line indicator .."};
    for (int i = 0; i < 8; ++i)
        lines << QString("    x%1 = spam(%1, 'text')").arg(i);
    setMarkedText(*editor, lines.join('\n'));
    QTextCursor c(editor->document()->findBlockByNumber(5));
    c.movePosition(QTextCursor::EndOfBlock);
    c.movePosition(QTextCursor::Left);
    editor->setTextCursor(c);
    // Toggling a breakpoint twice on the same line leaves it off, so only one breakpoint is shown.
    editor->toggleBreakpoint(2);
    editor->toggleBreakpoint(5);
    editor->toggleBreakpoint(5);
    editor->setDebugLineIndicator(8);
    settle();
    const QString path = qEnvironmentVariable("RUVA_EDITOR_SCREENSHOT");
    if (!path.isEmpty())
        editor->grab().save(path);
    EXPECT_FALSE(editor->grab().isNull());
}

// "underline:full" draws the header's underline across the whole viewport. It fills more than half
// the width in a three-row band at the header's bottom, while the plain first line has none in its
// right half.
TEST(Drawing, FullWidthUnderlineUnderCellHeaders)
{
    auto editor = makeDrawingEditor();
    editor->setStyle({{"Syntax.python.cellcomment", "fore:#008800, underline:full"}});
    settle();
    setMarkedText(*editor, "x = 1\n## Cell\ny = 2|");
    const QTextCursor header(editor->document()->findBlockByNumber(1));
    const int y = editor->cursorRect(header).bottom();
    const int width = editor->viewport()->width();
    const QImage image = grab(*editor);
    // Across the whole width, not only under the text.
    EXPECT_GT(countColor(image, QRect(0, y - 1, width, 3), QColor("#008800")), width / 2);
    const int y0 = editor->cursorRect(QTextCursor(editor->document()->firstBlock())).bottom();
    EXPECT_EQ(countColor(image, QRect(width / 2, y0 - 1, width / 2, 3), QColor("#008800")), 0);
}

// A focus-out event alone is enough to end an active call tip.
TEST(Drawing, FocusLossHidesTheCalltip)
{
    auto editor = makeEditor();
    QApplication::setActiveWindow(editor.get());
    editor->setFocus();
    setMarkedText(*editor, "f(|");
    editor->calltipShow(0, "f(x)");
    ASSERT_TRUE(editor->calltipActive());
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(editor.get(), &out);
    EXPECT_FALSE(editor->calltipActive());
}
