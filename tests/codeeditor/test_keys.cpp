// The key rules on a real editor: text with the cursor marker before, keys, text after.
#include "editor_fixture.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace codeeditor;
using namespace testing_editor;

namespace
{

// One key press for type(): a named key with its modifiers, or a printable character. Both
// constructors are implicit, so a case can list {Qt::Key_Tab} or {'('} directly. A character
// stroke keeps key at Key_unknown, and a zero ch means the key fields are used instead, so '\0'
// itself can't be sent.
struct Stroke {
    Stroke(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) : key(k), mods(m) {}
    Stroke(char c) : ch(c) {}
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods;
    char ch = 0;
};

// Sends the strokes one by one as full press-and-release clicks; a nonzero ch goes through the
// character overload, anything else as key plus modifiers.
void type(QWidget *w, const std::vector<Stroke> &strokes)
{
    for (const Stroke &s : strokes) {
        if (s.ch)
            QTest::keyClick(w, s.ch);
        else
            QTest::keyClick(w, s.key, s.mods);
    }
}

// One named row: the marked text to start from, the strokes, and the marked text expected after
// them.
struct Case {
    const char *name;
    QString before;
    std::vector<Stroke> keys;
    QString after;
};

// Every case resets text and cursor through setMarkedText, so the cases share one editor and its
// settings but never each other's text. EXPECT_EQ rather than an assertion keeps going after a
// failing row, and the case name goes into the failure message.
void runCases(CodeEditor &editor, const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        setMarkedText(editor, c.before);
        type(&editor, c.keys);
        EXPECT_EQ(markedText(editor), c.after) << c.name;
    }
}

// The chord that moves the lines under the cursor or selection up and down.
const Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

} // namespace

TEST(KeyRules, IndentationMovingHomeEndAndAutoIndent)
{
    // In these cases '|' is the cursor and '^' the other end of a selection, as the shift-end row
    // shows. Tab stops fall every four columns: at column 5 tab adds three spaces to reach 8, at
    // column 4 a full four. Inside indentation, tab and backspace jump to the text and round the
    // indentation, six spaces up to eight or down to four. Delete at a line end pulls up the next
    // line without its leading spaces.
    auto editor = makeEditor();
    runCases(
        *editor,
        {
            {"tab to next stop", "abcde|", {Qt::Key_Tab}, "abcde   |"},
            {"tab at a stop", "abcd|e", {Qt::Key_Tab}, "abcd    |e"},
            {"tab in indentation", "   |   x", {Qt::Key_Tab}, "        |x"},
            {"tab at line start", "|x", {Qt::Key_Tab}, "    |x"},
            {"backspace in indentation", "   |   x", {Qt::Key_Backspace}, "    |x"},
            {"backspace at column 0", "a\n|    x", {Qt::Key_Backspace}, "a|    x"},
            {"backspace in text", "ab|c", {Qt::Key_Backspace}, "a|c"},
            {"delete joins without indentation", "a = (|\n    b)", {Qt::Key_Delete}, "a = (|b)"},
            {"delete inside a line", "a|b\nc", {Qt::Key_Delete}, "a|\nc"},
            {"delete at the document end", "ab|", {Qt::Key_Delete}, "ab|"},
            {"move down", "1\n^2\n3|\n4\n5", {Stroke(Qt::Key_Down, CtrlShift)}, "1\n4\n^2\n3|\n5"},
            {"move up", "1\n2\n3|\n4", {Stroke(Qt::Key_Up, CtrlShift)}, "1\n^3|\n2\n4"},
            {"selection ending at a line start",
             "1\n^2\n|3\n4",
             {Stroke(Qt::Key_Down, CtrlShift)},
             "1\n4\n^2\n3|"},
            {"move up on the first line", "a|b\nc", {Stroke(Qt::Key_Up, CtrlShift)}, "^ab|\nc"},
            {"move down on the last line", "a\nb|c", {Stroke(Qt::Key_Down, CtrlShift)}, "a\n^bc|"},
            {"home to text", "    x =| 1", {Qt::Key_Home}, "    |x = 1"},
            {"home twice", "    x =| 1", {Qt::Key_Home, Qt::Key_Home}, "|    x = 1"},
            {"home thrice", "    x =| 1", {Qt::Key_Home, Qt::Key_Home, Qt::Key_Home}, "    |x = 1"},
            {"shift home", "    x =| 1", {Stroke(Qt::Key_Home, Qt::ShiftModifier)}, "    |x =^ 1"},
            {"end", "a|bc\nd", {Qt::Key_End}, "abc|\nd"},
            {"shift end", "a|bc", {Stroke(Qt::Key_End, Qt::ShiftModifier)}, "a^bc|"},
            {"enter after colon and comment",
             "    if x:  # check|",
             {Qt::Key_Return},
             "    if x:  # check\n        |"},
            {"enter after a slice", "    x = d[1:]|", {Qt::Key_Return}, "    x = d[1:]\n    |"},
            {"enter without colon", "  y = 1|", {Qt::Key_Enter}, "  y = 1\n  |"},
            {"shift enter in a line",
             "def f():|pass",
             {Stroke(Qt::Key_Return, Qt::ShiftModifier)},
             "def f():\n    |pass"},
        });
}

TEST(KeyRules, TabsModeAndAutoIndentOff)
{
    auto editor = makeEditor("python3", {{"indentUsingSpaces", false}});
    editor->setIndentUsingSpaces(false);
    // With tabs, tab in text inserts one tab character instead of spaces up to a stop, and Enter
    // after a colon copies the tab and adds another.
    runCases(*editor,
             {
                 {"tab in text inserts a tab", "ab|c", {Qt::Key_Tab}, "ab\t|c"},
                 {"enter after colon adds a tab", "\tif x:|", {Qt::Key_Return}, "\tif x:\n\t\t|"},
             });
    // With auto-indent off, Enter starts the new line at column 0, dropping even the copied tab;
    // the editor stays in tabs mode.
    editor->setAutoIndent(false);
    runCases(*editor, {{"no auto-indent", "\tif x:|", {Qt::Key_Return}, "\tif x:\n|"}});
}

TEST(KeyRules, CasePlainParserOnlyCopiesIndentationAndCIndentsAfterCase)
{
    // An empty name gives the plain parser: Enter only copies the two spaces, colon or not. With
    // the C parser, a line ending in 'case 1:' gets four more columns, two to six.
    auto plain = makeEditor("");
    runCases(*plain, {{"plain", "  if x:|", {Qt::Key_Return}, "  if x:\n  |"}});
    auto c = makeEditor("c");
    runCases(*c, {{"c case", "  case 1:|", {Qt::Key_Return}, "  case 1:\n      |"}});
}

TEST(KeyRules, MoveLinesIsOneUndoStep)
{
    auto editor = makeEditor();
    setMarkedText(*editor, "1\n^2\n3|\n4\n5");
    // A single undo below restores the whole order, so moving two lines below a third is recorded
    // as one undoable step.
    QTest::keyClick(editor.get(), Qt::Key_Down, CtrlShift);
    EXPECT_EQ(editor->toPlainText(), "1\n4\n2\n3\n5");
    editor->undo();
    EXPECT_EQ(editor->toPlainText(), "1\n2\n3\n4\n5");
}

TEST(KeyRules, ControlUpScrollsTheViewDown)
{
    auto editor = makeEditor();
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString::number(i);
    // Two hundred lines make the document taller than the view, so scroll value 50 is in range;
    // the cursor starts at the end of the text.
    setMarkedText(*editor, lines.join('\n') + "|");
    QScrollBar *bar = editor->verticalScrollBar();
    bar->setValue(50);
    const int cursor = editor->textCursor().position();
    // Control+Up raises the scroll value by one, 50 to 51, and two Control+Down lower it to 49,
    // while the cursor position never changes.
    QTest::keyClick(editor.get(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 51);
    QTest::keyClick(editor.get(), Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(editor.get(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 49);
    EXPECT_EQ(editor->textCursor().position(), cursor);
}

TEST(KeyRules, AutoClosingBracketsAndQuotes)
{
    // Both auto-close settings are on here. An opening bracket gets its partner only before the
    // end of the line or document, a space or a closing bracket. With a selection, both brackets
    // wrap it and the cursor lands before the opening one. A typed closing bracket steps over an
    // identical next character, backspace between an empty pair removes both, and nothing pairs
    // inside comments or strings.
    auto editor = makeEditor("python3", {{"autoClose_Brackets", true}, {"autoClose_Quotes", true}});
    // Quotes pair at an empty spot or after a string prefix such as rb, but not after or before an
    // identifier. A selection is wrapped, a multi-line one in triple quotes; a selection that is a
    // lone quote is only collapsed. A quote equal to the next character steps over it, and inside
    // a string another kind of quote is typed plainly.
    runCases(*editor, {
                          {"open before a word", "|x", {'('}, "(|x"},
                          {"open at line end", "f|", {'('}, "f(|)"},
                          {"open before space", "f| x", {'['}, "f[|] x"},
                          {"open before closing", "f(|)", {'{'}, "f({|})"},
                          {"open at document end", "|", {'('}, "(|)"},
                          {"open around a selection", "^abc|", {'('}, "|(abc)^"},
                          {"type over", "f(|)", {')'}, "f()|"},
                          {"closing inserted otherwise", "f(x|", {')'}, "f(x)|"},
                          {"closing replaces a selection", "^ab|", {')'}, ")|"},
                          {"pair deletion", "f(|)", {Qt::Key_Backspace}, "f|"},
                          {"no pair deletion", "f(|x)", {Qt::Key_Backspace}, "f|x)"},
                          {"bracket in comment", "# x|", {'('}, "# x(|"},
                          {"bracket in string", "s = 'a|b'", {'('}, "s = 'a(|b'"},
                          {"quote in comment", "# x|", {'"'}, "# x\"|"},
                          {"quote around selection", "^abc|", {'"'}, "|\"abc\"^"},
                          {"quote around lines", "^a\nb|", {'"'}, "|\"\"\"a\nb\"\"\"^"},
                          {"selected quote collapses", "^\"|", {'\''}, "\"|"},
                          {"empty string", "x = |", {'"'}, "x = \"|\""},
                          {"after a prefix", "x = rb|", {'\''}, "x = rb'|'"},
                          {"after an identifier", "print|", {'"'}, "print\"|"},
                          {"before an identifier", "|abc", {'"'}, "\"|abc"},
                          {"type over a quote", "x = \"|\"", {'"'}, "x = \"\"|"},
                          {"inside a string", "x = \"a|b\"", {'\''}, "x = \"a'|b\""},
                      });
}

TEST(KeyRules, AutoClosingOffByDefault)
{
    // A bare makeEditor leaves both auto-close settings off, so brackets and quotes are typed
    // alone.
    auto editor = makeEditor();
    runCases(*editor, {{"bracket", "f|", {'('}, "f(|"}, {"quote", "x = |", {'"'}, "x = \"|"}});
}

TEST(KeyRules, TabWithSelectionIndentsEveryTouchedLineAndModifiersPassOn)
{
    auto editor = makeEditor();
    setMarkedText(*editor, "a\n^b\nc|\nd");
    // Both touched lines, b and c, get four spaces; the selected text is not replaced by a tab.
    QTest::keyClick(editor.get(), Qt::Key_Tab);
    EXPECT_EQ(editor->toPlainText(), "a\n    b\n    c\nd");
    // One undo takes back the indentation of every line at once.
    editor->undo();
    EXPECT_EQ(editor->toPlainText(), "a\nb\nc\nd");
    // Control+Tab is not indentation.
    setMarkedText(*editor, "ab|c");
    QTest::keyClick(editor.get(), Qt::Key_Tab, Qt::ControlModifier);
    // Text and cursor are both unchanged, so the modified key inserts nothing.
    EXPECT_EQ(markedText(*editor), "ab|c");
}

TEST(KeyRules, ReadOnlyEditorIsNotEdited)
{
    auto editor = makeEditor("python3", {{"autoClose_Brackets", true}, {"autoClose_Quotes", true}});
    editor->setReadOnly(true);
    // Every case expects text and cursor unchanged, including keys the editor handles itself and
    // the bracket that auto-close would pair.
    runCases(*editor, {
                          {"tab", "ab|c", {Qt::Key_Tab}, "ab|c"},
                          {"backspace in indentation", "    |x", {Qt::Key_Backspace}, "    |x"},
                          {"delete at line end", "a|\n  b", {Qt::Key_Delete}, "a|\n  b"},
                          {"move lines", "a|\nb", {Stroke(Qt::Key_Down, CtrlShift)}, "a|\nb"},
                          {"enter", "if x:|", {Qt::Key_Return}, "if x:|"},
                          {"bracket", "f|", {'('}, "f|"},
                      });
    setMarkedText(*editor, "x\n  |");
    // Pasting into the read-only editor changes nothing either, whatever the clipboard holds.
    editor->paste();
    EXPECT_EQ(markedText(*editor), "x\n  |");
}

TEST(KeyRules, EndGoesToTheVisualLineEndFirst)
{
    auto editor = makeEditor();
    editor->resize(260, 300);
    settle();
    QString line;
    for (int i = 0; i < 20; ++i)
        line += "word ";
    // Twenty 'word ' pieces trimmed make 99 characters, too long for 260 pixels, so the line wraps
    // into several visual lines.
    setMarkedText(*editor, "|" + line.trimmed());
    const int length = line.trimmed().size();
    // The first End stops at the end of the first visual line, strictly between 0 and 99; the
    // second reaches the logical end at 99.
    QTest::keyClick(editor.get(), Qt::Key_End);
    const int first = editor->textCursor().position();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, length);
    QTest::keyClick(editor.get(), Qt::Key_End);
    EXPECT_EQ(editor->textCursor().position(), length);
}
