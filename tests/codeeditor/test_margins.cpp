// The line-number and breakpoint bars: widths, line selection, the go-to-line box, breakpoint
// toggling and tracking across edits, and their drawing.
#include "editor_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace codeeditor;
using namespace testing_editor;

namespace
{

QString lines(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QString("line %1").arg(i);
    return out.join('\n');
}

// The y of a line's middle in the coordinates of a bar.
int barY(CodeEditor &editor, QWidget *bar, int line)
{
    const QRect r = editor.cursorRect(QTextCursor(editor.document()->findBlockByNumber(line - 1)));
    return r.center().y() + editor.viewport()->y() - bar->y();
}

} // namespace

TEST(LineNumbers, WidthGrowsWithTheLineCountAndHides)
{
    auto editor = makeEditor();
    LineNumbers *numbers = editor->extension<LineNumbers>();
    setMarkedText(*editor, lines(9));
    const int one = numbers->barWidth();
    EXPECT_EQ(editor->_leftBarWidth(0), one);
    QTextCursor c(editor->document());
    c.movePosition(QTextCursor::End);
    // Nine lines need one digit and ten need two, so the bar widens after this insert and the
    // editor's left bar width follows.
    c.insertText("\nline 10");
    const int two = numbers->barWidth();
    EXPECT_GT(two, one);
    EXPECT_EQ(editor->_leftBarWidth(0), two);
    EXPECT_EQ(numbers->area()->width(), two);
    const int textX = editor->viewport()->x();
    // Hiding the numbers leaves no left bar and moves the text left by exactly the old width.
    editor->setShowLineNumbers(false);
    EXPECT_EQ(editor->_leftBarWidth(0), 0);
    EXPECT_EQ(editor->viewport()->x(), textX - two);
}

TEST(LineNumbers, DragSelectsWholeLines)
{
    auto editor = makeEditor();
    setMarkedText(*editor, lines(8));
    QWidget *bar = editor->extension<LineNumbers>()->area();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, barY(*editor, bar, 5)));
    QMouseEvent move(QEvent::MouseMove, QPoint(5, barY(*editor, bar, 2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, barY(*editor, bar, 2)));
    const QTextCursor c = editor->textCursor();
    EXPECT_EQ(c.anchor(), editor->document()->findBlockByNumber(1).position());
    EXPECT_EQ(c.selectedText(), QString("line 2\u2029line 3\u2029line 4\u2029line 5"));
}

TEST(LineNumbers, GotoLineBox)
{
    auto editor = makeEditor();
    setMarkedText(*editor, lines(30) + "|");
    // The editor is made active and focused so the check after Escape can see focus come back.
    QApplication::setActiveWindow(editor.get());
    editor->setFocus();
    settle();
    const int before = editor->textCursor().position();
    editor->gotoLinePopup();
    LineNumberChoser *box = editor->extension<LineNumbers>()->choser();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    // The box opens on the cursor's line, 30, bounded by the line count, and opening it does not
    // move the cursor.
    EXPECT_EQ(box->value(), 30);
    EXPECT_EQ(box->maximum(), 30);
    EXPECT_EQ(editor->textCursor().position(), before);
    QTest::keyClicks(box, "12");
    EXPECT_EQ(editor->textCursor().blockNumber(), 11);
    EXPECT_TRUE(editor->textCursor().atBlockStart());
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_FALSE(box->isVisible());
}

TEST(BreakPoints, TriStateToggling)
{
    auto editor = makeEditor();
    setMarkedText(*editor, lines(5));
    QSignalSpy spy(editor.get(), &CodeEditorBase::breakPointsChanged);
    // On one line the states cycle: off, enabled, disabled, off. breakPoints() lists only enabled
    // lines, the tri-state list holds both kinds, and each of the three toggles emits
    // breakPointsChanged once.
    editor->toggleBreakpoint(3);
    EXPECT_EQ(editor->breakPoints(), QList<int>{3});
    editor->toggleBreakpoint(3);
    EXPECT_EQ(editor->breakPoints(), QList<int>{});
    EXPECT_EQ(editor->breakPointsTriState(), (QList<QPair<int, bool>>{{3, false}}));
    editor->toggleBreakpoint(3);
    EXPECT_TRUE(editor->breakPointsTriState().isEmpty());
    EXPECT_EQ(spy.count(), 3);
    // With false as the second argument, two toggles go from nothing back to nothing and leave no
    // disabled entry.
    editor->toggleBreakpoint(2, false);
    editor->toggleBreakpoint(2, false);
    EXPECT_TRUE(editor->breakPointsTriState().isEmpty());

    // A click on the bar toggles with three states.
    QWidget *bar = editor->extension<BreakPoints>()->area();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, barY(*editor, bar, 4)));
    EXPECT_EQ(editor->breakPoints(), QList<int>{4});
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, barY(*editor, bar, 4)));
    EXPECT_EQ(editor->breakPointsTriState(), (QList<QPair<int, bool>>{{4, false}}));
    // Below the text: nothing.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, bar->height() - 5));
    EXPECT_EQ(editor->breakPointsTriState(), (QList<QPair<int, bool>>{{4, false}}));

    // The cursor's line by default; clearing keeps disabled ones.
    setMarkedText(*editor, lines(5));
    editor->toggleBreakpoint(4);
    editor->toggleBreakpoint(4);
    QTextCursor c(editor->document()->findBlockByNumber(1));
    editor->setTextCursor(c);
    editor->toggleBreakpoint();
    editor->clearBreakPoints();
    EXPECT_EQ(editor->breakPointsTriState(), (QList<QPair<int, bool>>{{4, false}}));
}

TEST(BreakPoints, TrackingAcrossInsertionsAndDeletions)
{
    auto editor = makeEditor();
    setMarkedText(*editor, lines(20));
    editor->toggleBreakpoint(10);
    editor->toggleBreakpoint(15);
    editor->toggleBreakpoint(15); // disabled
    QSignalSpy spy(editor.get(), &CodeEditorBase::breakPointsChanged);

    // Two lines inserted above: one block-count change.
    QTextCursor c(editor->document()->findBlockByNumber(2));
    // Breakpoints on 10 and 15 move to 12 and 17, and the signal fires once even though two lines
    // came in.
    c.insertText("new a\nnew b\n");
    EXPECT_EQ(editor->breakPointsTriState(), (QList<QPair<int, bool>>{{12, true}, {17, false}}));
    EXPECT_EQ(spy.count(), 1);

    // A line added right below moves only what lies under it.
    c = QTextCursor(editor->document()->findBlockByNumber(11));
    c.movePosition(QTextCursor::EndOfBlock);
    c.insertText("x");
    c.insertText("\n");
    EXPECT_EQ(editor->breakPointsTriState(), (QList<QPair<int, bool>>{{12, true}, {18, false}}));

    // Lines removed above.
    c = QTextCursor(editor->document()->findBlockByNumber(0));
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 3);
    c.removeSelectedText();
    EXPECT_EQ(editor->breakPointsTriState(), (QList<QPair<int, bool>>{{9, true}, {15, false}}));

    // The line holding a breakpoint removed: the breakpoint goes.
    spy.clear();
    c = QTextCursor(editor->document()->findBlockByNumber(8));
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    EXPECT_EQ(editor->breakPointsTriState(), (QList<QPair<int, bool>>{{14, false}}));
    EXPECT_GE(spy.count(), 1);
}

TEST(BreakPoints, HidingClearsEnabledAndMovesTheText)
{
    auto editor = makeEditor();
    setMarkedText(*editor, lines(5));
    editor->toggleBreakpoint(1);
    editor->toggleBreakpoint(2);
    editor->toggleBreakpoint(2);
    const int width = editor->extension<BreakPoints>()->barWidth();
    EXPECT_GT(width, 0);
    const int textX = editor->viewport()->x();
    editor->setShowBreakPoints(false);
    EXPECT_EQ(editor->breakPointsTriState(), (QList<QPair<int, bool>>{{2, false}}));
    EXPECT_EQ(editor->viewport()->x(), textX - width);
}

TEST(BreakPoints, Drawing)
{
    auto editor = makeEditor();
    setMarkedText(*editor, lines(12));
    BreakPoints *bp = editor->extension<BreakPoints>();
    QWidget *bar = bp->area();
    // Repaints, then samples the bar's middle column at the middle of the given line.
    auto colorAt = [&](int line) {
        bar->repaint();
        return bar->grab().toImage().pixelColor(bar->width() / 2, barY(*editor, bar, line));
    };
    ASSERT_GT(bp->barWidth(), 0);
    ASSERT_EQ(bar->width(), bp->barWidth());
    const QColor back("#dfdfe1"), fore("#f66");
    EXPECT_EQ(colorAt(3), back);
    editor->toggleBreakpoint(3);
    EXPECT_EQ(colorAt(3), fore);
    editor->setDebugLineIndicator(7);
    editor->setDebugLineIndicator(9, false);
    EXPECT_EQ(colorAt(7), QColor("#6f6"));
    EXPECT_EQ(colorAt(9), QColor("#ddd"));
    EXPECT_EQ(bp->activeDebugLine(), 7);
    // Making 9 active takes it off the inactive list, which is then empty.
    editor->setDebugLineIndicator(9);
    EXPECT_EQ(bp->activeDebugLine(), 9);
    EXPECT_TRUE(bp->inactiveDebugLines().empty());
    editor->setDebugLineIndicator(0);
    EXPECT_EQ(colorAt(9), back);
    EXPECT_EQ(bp->activeDebugLine(), 0);

    // Hovering line 1 draws the outline circle.
    QTest::mouseMove(bar, QPoint(bar->width() / 2, barY(*editor, bar, 1)));
    QMouseEvent move(QEvent::MouseMove, QPoint(bar->width() / 2, barY(*editor, bar, 1)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    EXPECT_EQ(static_cast<BreakPointArea *>(bar)->hoveredLine(), 1);
    bar->repaint();
    const QImage image = bar->grab().toImage();
    int outline = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < barY(*editor, bar, 2); ++y)
            outline += image.pixelColor(x, y) != back;
    EXPECT_GT(outline, 0);
}

TEST(BreakPoints, JumpToPreviousAndNextKeepsTheColumn)
{
    auto editor = makeEditor();
    setMarkedText(*editor, lines(20));
    editor->toggleBreakpoint(4);
    editor->toggleBreakpoint(15);
    editor->toggleBreakpoint(15); // disabled ones count too
    QTextCursor c(editor->document()->findBlockByNumber(9));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    editor->setTextCursor(c);
    editor->jumpNextBreakpoint();
    EXPECT_EQ(editor->textCursor().blockNumber(), 14);
    EXPECT_EQ(editor->textCursor().positionInBlock(), 3);
    editor->jumpNextBreakpoint();
    EXPECT_EQ(editor->textCursor().blockNumber(), 14);
    editor->jumpPreviousBreakpoint();
    EXPECT_EQ(editor->textCursor().blockNumber(), 3);
    editor->jumpPreviousBreakpoint();
    EXPECT_EQ(editor->textCursor().blockNumber(), 3);
}

TEST(LineNumbers, DoubleClickOpensTheGotoLineBox)
{
    auto editor = makeEditor();
    setMarkedText(*editor, lines(5));
    QWidget *bar = editor->extension<LineNumbers>()->area();
    // A double click on a line of the number bar creates and shows the go-to-line box.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(3, barY(*editor, bar, 2)));
    ASSERT_TRUE(editor->extension<LineNumbers>()->choser());
    EXPECT_TRUE(editor->extension<LineNumbers>()->choser()->isVisible());
}
