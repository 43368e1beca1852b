/*
 * Google Test cases that drive CodeEditor and CodeEditorBase through their public and
 * underscore-prefixed calls, checking options, font and zoom, style tables, indentation, block
 * iteration, navigation, text transforms, margin bars and the extension chain. Each test builds
 * its own editor. Tests that depend on layout, painting or deferred signals show the editor and
 * pump the event loop with settle before asserting. Warnings printed to stdout are caught with
 * StdoutCapture and compared as exact strings. The local Recorder extension writes into a shared
 * list, so ChainEditor can reveal the order in which install and event handlers run.
 */
#include "codeeditor/codeeditor.h"
#include "codeeditor/manager.h"
#include "codeeditor/misc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>

#include "stdoutcapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace codeeditor;

namespace
{

// Processes queued events three times, so that events posted while earlier ones are handled are
// also processed before the test checks any state.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Walks the blocks in document order, so the text "a\nb" yields ["a", "b"].
QStringList blockTexts(const QTextDocument *doc)
{
    QStringList out;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// Sets the anchor first and then moves with KeepAnchor, so a position below the anchor gives a
// reversed selection.
void select(QPlainTextEdit &e, int anchor, int position)
{
    QTextCursor c = e.textCursor();
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
}

} // namespace

TEST(Options, KeysDefaultsAndWarnings)
{
    CodeEditor editor;
    // Every expected name must be present and the total must be exactly 17, so adding an option
    // means extending this list.
    const QStringList names = editor.optionNames();
    for (const char *name :
         {"indentWidth", "indentUsingSpaces", "highlightCurrentLine",
          "highlightMatchingOccurrences", "highlightMatchingBracket", "highlightMisMatchingBracket",
          "showIndentationGuides", "longLineIndicatorPosition", "showWhitespace", "showLineEndings",
          "wrap", "parser", "showBreakPoints", "showLineNumbers", "autoIndent",
          "autoClose_Brackets", "autoClose_Quotes"})
        EXPECT_TRUE(names.contains(name)) << name;
    EXPECT_EQ(names.size(), 17);
    EXPECT_TRUE(editor.wrap());
    EXPECT_EQ(editor.longLineIndicatorPosition(), 80);
    EXPECT_FALSE(editor.autoClose_Quotes());
    // The parser option reads back as an empty name, yet parser() still returns an object.
    EXPECT_EQ(editor.option("parser").toString(), "");
    EXPECT_NE(editor.parser(), nullptr);

    // Each spelling, whether capitalised, all upper case or prefixed with "set", must reach the
    // same wrap setter. Wrap is reset to true first so that every key's false is seen to take
    // effect, both on the getter and on the document's wrap mode.
    for (const char *key : {"Wrap", "setwrap", "WRAP", "SetWrap"}) {
        editor.setWrap(true);
        editor.setOptions({{key, false}});
        EXPECT_FALSE(editor.wrap()) << key;
        EXPECT_EQ(editor.document()->defaultTextOption().wrapMode(), QTextOption::NoWrap);
    }

    // Unknown keys from both maps appear in one warning line, while the valid keys in the same
    // call ("showWhitespace", and the lower-case "autoclose_brackets") are still applied.
    StdoutCapture capture;
    editor.setOptions({{"foo", 1}, {"showWhitespace", true}},
                      {{"autoclose_brackets", true}, {"Bar", 2}});
    EXPECT_EQ(capture.text(), "Warning, invalid options given: Bar, foo\n");
    EXPECT_TRUE(editor.showWhitespace());
    EXPECT_TRUE(editor.autoClose_Brackets());

    // The second map overrides the first.
    editor.setOptions({{"indentWidth", 2}}, {{"indentWidth", 3}});
    EXPECT_EQ(editor.indentWidth(), 3);
    // The getter accepts the same key forms as the setters, and an unknown name gives an invalid
    // QVariant instead of throwing.
    EXPECT_EQ(editor.option("SETINDENTWIDTH").toInt(), 3);
    EXPECT_FALSE(editor.option("nonsense").isValid());
}

TEST(Options, ConstructorOptionsApplyAfterDefaults)
{
    // With DeferInit absent, defaults run first and these options after them: showLineNumbers
    // becomes false while showBreakPoints keeps its default of true, the string "8" becomes the
    // integer 8, the "set" prefix is accepted, and "Python" reads back as "python".
    CodeEditor editor(nullptr, {{"showLineNumbers", false},
                                {"indentWidth", "8"},
                                {"setIndentUsingSpaces", true},
                                {"parser", "Python"}});
    EXPECT_FALSE(editor.showLineNumbers());
    EXPECT_TRUE(editor.showBreakPoints());
    EXPECT_EQ(editor.indentWidth(), 8);
    EXPECT_TRUE(editor.indentUsingSpaces());
    EXPECT_EQ(editor.parserName(), "python");
}

TEST(Options, FailingDefaultIsReportedAndConstructionContinues)
{
    // DeferInit lets the subclass register an option whose setter throws before
    // _finishConstruction applies defaults and the given options. The error is printed with the
    // setter name, and indentWidth 2 is still applied after the failure.
    struct Editor : CodeEditorBase {
        Editor() : CodeEditorBase(nullptr, DeferInit())
        {
            Option o;
            o.name = "broken";
            o.setterName = "setBroken";
            o.get = [] { return QVariant(); };
            o.set = [](const QVariant &) { throw Error("no"); };
            o.defaultValue = 1;
            _addOption(o);
            _finishConstruction({{"indentWidth", 2}});
        }
    };
    StdoutCapture capture;
    Editor editor;
    EXPECT_EQ(capture.text(), "Error initing option setBroken\n");
    EXPECT_EQ(editor.indentWidth(), 2);
}

TEST(Options, IndentWidthMustBePositive)
{
    CodeEditorBase editor;
    editor.setIndentWidth(3);
    // A width of 0 throws Error and the earlier width of 3 stays in place.
    try {
        editor.setIndentWidth(0);
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), "indentWidth must be >0");
    }
    EXPECT_EQ(editor.indentWidth(), 3);
    // With a width of 3, the tab stop equals the advance of "iii", three 'i' characters in the
    // editor font.
    const qreal advance = QFontMetricsF(editor.font()).horizontalAdvance("iii");
    EXPECT_DOUBLE_EQ(editor.tabStopDistance(), advance);
}

TEST(FontAndZoom, ZoomAndFallback)
{
    CodeEditor editor;
    int fontChanges = 0;
    QObject::connect(&editor, &CodeEditorBase::fontChanged, [&] { ++fontChanges; });
    const QFont def = Manager::defaultFont();
    EXPECT_EQ(editor.font().pointSize(), def.pointSize());
    // The zoom is clamped so the point size never drops below 1. With a default of 10 points,
    // setZoom(-100) returns -9 and the size is 1.
    EXPECT_EQ(editor.setZoom(-100), 1 - def.pointSize());
    EXPECT_EQ(editor.font().pointSize(), 1);
    // The zoom is an offset from the default size, not added to the previous zoom, so 3 gives the
    // default size plus 3.
    EXPECT_EQ(editor.setZoom(3), 3);
    EXPECT_EQ(editor.font().pointSize(), def.pointSize() + 3);
    // An unknown family falls back to the default family but keeps the current zoom. The three
    // fontChanged signals come from the two zooms and this call.
    const QFont f = editor.setFont("NoSuchFontFamilyAnywhere42");
    EXPECT_EQ(f.family(), def.family());
    EXPECT_EQ(f.pointSize(), def.pointSize() + 3);
    EXPECT_EQ(editor.font().family(), def.family());
    EXPECT_EQ(fontChanges, 3);
}

TEST(Style, TableLookupAndDefaultStyle)
{
    CodeEditor editor;
    // Lookups ignore case and spaces, so all three spellings return a reference to the same stored
    // format object.
    StyleFormat &a = editor.getStyleElementFormat("Editor.Line numbers");
    EXPECT_EQ(&a, &editor.getStyleElementFormat("editor.LineNumbers"));
    EXPECT_EQ(&a, &editor.getStyleElementFormat("editor.linenumbers"));
    EXPECT_EQ(a.toString(), "fore:#93a1a1, back:#eee8d5");
    EXPECT_EQ(editor.getStyleElementFormat("Syntax.Python.cellcomment").toString(),
              "fore:#b58900, bold:yes, underline:full, italic:no");
    EXPECT_EQ(editor.getStyleElementFormat("Editor.text").toString(), "fore:#657b83, back:#fff");
    // An unknown element name throws, with the name quoted in the message.
    try {
        editor.getStyleElementFormat("Editor.Nothing");
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), "Not a known style element name: \"Editor.Nothing\".");
    }
    // Each editor owns its table.
    CodeEditor other;
    // Restyling another editor leaves this editor's format unchanged, which shows that each editor
    // owns its table.
    other.setStyle({{"Editor.Line numbers", "fore:#111"}});
    EXPECT_EQ(a["fore"], "#93a1a1");
    EXPECT_EQ(CodeEditorBase::getStyleElementDescriptions().size(), 1);
}

TEST(Style, SetStyleMergesAndReportsUnknownNames)
{
    CodeEditor editor;
    StdoutCapture capture;
    // The second map is applied over the first, and underscores in names stand for dots. The
    // unknown names are reported together, with "bar_x" shown as "bar.x" and joined by a comma
    // without a space.
    editor.setStyle({{"Editor.text", "fore:#123, back:#456"}, {"foo", "bold"}},
                    {{"syntax_keyword", "italic"}, {"bar_x", "bold"}});
    EXPECT_EQ(capture.text(), "Warning, invalid style names given: foo,bar.x\n");
    // A bare "italic" flag is stored as "yes".
    EXPECT_EQ(editor.getStyleElementFormat("syntax.keyword")["italic"], "yes");
    EXPECT_EQ(editor.getStyleElementFormat("Editor.text").toString(), "fore:#123, back:#456");
}

TEST(Style, RestyleWhileHiddenHappensOnceAtShow)
{
    // While the editor is hidden, setStyle only marks a pending change. Showing it applies the
    // change once, emits styleChanged and builds the stylesheet from Editor.text's fore and back
    // colours. Hiding and showing again does not emit. While visible, every setStyle call is
    // emitted, but only from the event loop.
    CodeEditor editor;
    int restyles = 0;
    QObject::connect(&editor, &CodeEditorBase::styleChanged, [&] { ++restyles; });
    settle();
    editor.setStyle({{"Editor.text", "fore:#010203, back:#040506"}});
    settle();
    EXPECT_EQ(restyles, 0);
    EXPECT_TRUE(editor.isStyleChangePending());
    editor.show();
    settle();
    EXPECT_EQ(restyles, 1);
    EXPECT_FALSE(editor.isStyleChangePending());
    EXPECT_EQ(editor.styleSheet(), "QPlainTextEdit{ color:#010203; background-color:#040506; }");
    editor.hide();
    editor.show();
    settle();
    EXPECT_EQ(restyles, 1);
    // Visible: each request is emitted, deferred.
    editor.setStyle();
    editor.setStyle();
    EXPECT_EQ(restyles, 1);
    settle();
    EXPECT_EQ(restyles, 3);
}

TEST(Indentation, BlockPrimitivesInBothModes)
{
    struct Case {
        bool spaces;
        const char *line;
        int amount;
        const char *expected;
    };
    // In spaces mode a step moves to the next multiple of four columns, with a tab counted as
    // four: six columns +1 gives 8, −1 gives 4, and large negative amounts stop at no indentation.
    // In tabs mode the result is written only with tabs, as listed.
    const Case cases[] = {
        {true, "      x", 1, "        x"},
        {true, "      x", -1, "    x"},
        {true, "x", -1, "x"},
        {true, "\t  x", 1, "        x"},
        {true, "\t  x", -1, "    x"},
        {true, "    x", -99, "x"},
        {true, "", 1, "    "},
        {true, "  ", -1, ""},
        {false, "      x", 1, "\t\tx"},
        {false, "      x", -1, "x"},
        {false, "\tx", 1, "\t\tx"},
        {false, "\t\tx", -1, "\tx"},
        {false, "x", -1, "x"},
        {false, "   x", 1, "\tx"},
    };
    for (const Case &c : cases) {
        CodeEditorBase editor(nullptr, {{"indentUsingSpaces", c.spaces}});
        editor.setPlainText(QString("first\n") + c.line + "\nlast");
        // The cursor starts at the end of the line. After indentBlock it must sit just past the
        // new indentation, e.g. at 8 for "        x".
        QTextCursor cursor(editor.document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        editor.indentBlock(cursor, c.amount);
        EXPECT_EQ(editor.document()->findBlockByNumber(1).text(), c.expected)
            << c.line << " " << c.amount << (c.spaces ? " spaces" : " tabs");
        const QString expected = c.expected;
        // Counts the leading whitespace of the expected line to find where the cursor must land.
        int lead = 0;
        while (lead < expected.size() && expected.at(lead).isSpace())
            ++lead;
        EXPECT_EQ(cursor.positionInBlock(), lead);
    }
}

TEST(Indentation, SelectionIsOneUndoStep)
{
    CodeEditorBase editor(nullptr, {{"indentUsingSpaces", true}});
    editor.setPlainText("a\nb\nc\nd");
    // Positions 0 to 5 run from the start of "a" to just after "c", so three blocks are affected.
    // Each indent and dedent of the selection must undo as a single step.
    select(editor, 0, 5); // from "a" into "c"
    editor.indentSelection();
    EXPECT_EQ(blockTexts(editor.document()), QStringList({"    a", "    b", "    c", "d"}));
    editor.dedentSelection();
    EXPECT_EQ(blockTexts(editor.document()), QStringList({"a", "b", "c", "d"}));
    editor.undo();
    EXPECT_EQ(blockTexts(editor.document()), QStringList({"    a", "    b", "    c", "d"}));
    editor.undo();
    EXPECT_EQ(blockTexts(editor.document()), QStringList({"a", "b", "c", "d"}));
}

TEST(Iteration, DoForSelectedBlocks)
{
    CodeEditorBase editor;
    editor.setPlainText("line1\nline2\nline3\nline4\nline5\nline6");
    // Records the block numbers that doForSelectedBlocks visits for the current selection.
    const auto visited = [&] {
        QList<int> out;
        editor.doForSelectedBlocks([&](QTextCursor &c) { out << c.blockNumber(); });
        return out;
    };
    const int line3 = editor.document()->findBlockByNumber(2).position();
    const int line5 = editor.document()->findBlockByNumber(4).position();
    // A selection ending exactly at the start of line5 does not include that block, one position
    // further does, a reversed selection visits the same blocks, and a collapsed cursor visits its
    // own block.
    select(editor, line3 + 2, line5);
    EXPECT_EQ(visited(), QList<int>({2, 3}));
    select(editor, line5, line3 + 2); // reversed direction
    EXPECT_EQ(visited(), QList<int>({2, 3}));
    select(editor, line3 + 2, line3 + 2);
    EXPECT_EQ(visited(), QList<int>({2}));
    select(editor, line3, line5 + 1);
    EXPECT_EQ(visited(), QList<int>({2, 3, 4}));
    select(editor, 0, editor.document()->characterCount() - 1);
    EXPECT_EQ(visited().size(), 6);
}

TEST(Iteration, DoForVisibleBlocksOnlyWhenShown)
{
    CodeEditorBase editor;
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines << QString::number(i);
    editor.setPlainText(lines.join('\n'));
    QList<int> seen;
    // A hidden editor has no visible blocks, so the callback is never called.
    editor.doForVisibleBlocks([&](QTextCursor &c) { seen << c.blockNumber(); });
    EXPECT_TRUE(seen.isEmpty());
    editor.resize(300, 200);
    editor.show();
    settle();
    editor.verticalScrollBar()->setValue(100);
    settle();
    // After scrolling, the visited blocks start at the one at the viewport's top-left, are
    // consecutive, and number between 3 and 60, which rules out a walk of all 500 lines.
    editor.doForVisibleBlocks([&](QTextCursor &c) { seen << c.blockNumber(); });
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), editor.cursorForPosition(QPoint(0, 0)).blockNumber());
    EXPECT_GT(seen.size(), 3);
    EXPECT_LT(seen.size(), 60);
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i - 1] + 1);
}

TEST(Navigation, GotoLineCentresAndKeepsColumn)
{
    CodeEditorBase editor;
    editor.setOptions({{"indentWidth", 4}});
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << QString("line number %1 with some text").arg(i + 1);
    editor.setPlainText(lines.join('\n'));
    editor.resize(400, 300);
    editor.show();
    settle();

    // Line numbers are 1-based, so 500 is block 499. The line ends up within two line heights of
    // the viewport's middle.
    editor.gotoLine(500);
    settle();
    EXPECT_EQ(editor.textCursor().blockNumber(), 499);
    const QRect rect = editor.cursorRect();
    const int lineHeight = rect.height();
    EXPECT_NEAR(rect.center().y(), editor.viewport()->height() / 2, 2 * lineHeight);

    // Scrolled far down, line 1 lies above the view: it is brought back and the view is at top.
    editor.gotoLine(1);
    settle();
    EXPECT_EQ(editor.textCursor().blockNumber(), 0);
    EXPECT_EQ(editor.verticalScrollBar()->value(), 0);

    // A line already well inside the view does not scroll.
    const int before = editor.verticalScrollBar()->value();
    editor.gotoLine(5);
    EXPECT_EQ(editor.verticalScrollBar()->value(), before);

    // Keeping the horizontal position.
    QTextCursor c = editor.textCursor();
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 7);
    editor.setTextCursor(c);
    editor.moveCursor(QTextCursor::Down);
    EXPECT_EQ(editor.textCursor().positionInBlock(), 7);
    editor.gotoLine(20, true);
    EXPECT_EQ(editor.textCursor().blockNumber(), 19);
    EXPECT_EQ(editor.textCursor().positionInBlock(), 7);
    editor.gotoLine(30);
    EXPECT_EQ(editor.textCursor().positionInBlock(), 0);
    editor.gotoLine(5000);
    EXPECT_EQ(editor.textCursor().blockNumber(), 999);
}

TEST(Text, ToggleCase)
{
    struct Case {
        const char *in, *out;
    };
    // Text containing upper case becomes lower case, otherwise it becomes upper case, and digits
    // and punctuation stay as they are. "straße" grows from 6 to 7 characters, and the selection
    // is reset to the new length.
    for (const Case &c : {Case{"abc", "ABC"}, Case{"ABC", "abc"}, Case{"Abc", "abc"},
                          Case{"123", "123"}, Case{"a1-b", "A1-B"}, Case{"straße", "STRASSE"}}) {
        CodeEditorBase editor;
        editor.setPlainText(QString("x ") + QString::fromUtf8(c.in) + " y");
        const int len = QString::fromUtf8(c.in).size();
        select(editor, 2, 2 + len);
        editor.toggleCase();
        const QString out = QString::fromUtf8(c.out);
        EXPECT_EQ(editor.toPlainText(), "x " + out + " y") << c.in;
        EXPECT_EQ(editor.textCursor().anchor(), 2);
        EXPECT_EQ(editor.textCursor().position(), 2 + out.size());
    }
}

TEST(Text, PlainTextAndJustify)
{
    CodeEditorBase editor;
    editor.setPlainText("a");
    QTextCursor c(editor.document());
    c.movePosition(QTextCursor::End);
    // toPlainText turns the U+2028 line separator into "\n".
    c.insertText(QString(QChar(0x2028)) + "b");
    EXPECT_EQ(editor.toPlainText(), "a\nb");

    editor.setPlainText("keep\n# one two three four five six\nseven eight\ntail");
    // The selection runs from inside the comment line into "seven eight". At width 20 the comment
    // is rewrapped as "# one two three four", exactly 20 characters, and "# five six" repeats the
    // prefix. "seven eight" comes out unchanged.
    const int start = editor.document()->findBlockByNumber(1).position() + 3;
    const int end = editor.document()->findBlockByNumber(2).position() + 2;
    select(editor, start, end);
    editor.justifyText(20);
    EXPECT_EQ(blockTexts(editor.document()),
              QStringList({"keep", "# one two three four", "# five six", "seven eight", "tail"}));
}

TEST(MarginBars, HandlesAndOffsets)
{
    CodeEditorBase editor;
    // Handle -1 adds a new bar and returns its index, 0 and then 1. The margin before bar 1 is bar
    // 0's width of 10, and the viewport is offset by the sum, 30. Resizing handle 0 to 5 moves bar
    // 1 to 5 and the viewport offset to 25.
    EXPECT_EQ(editor._setLeftBarMargin(-1, 10), 0);
    EXPECT_EQ(editor._setLeftBarMargin(-1, 20), 1);
    EXPECT_EQ(editor._getMarginBeforeLeftBar(0), 0);
    EXPECT_EQ(editor._getMarginBeforeLeftBar(1), 10);
    EXPECT_EQ(editor.viewport()->geometry().left() - editor.contentsRect().left(), 30);
    EXPECT_EQ(editor._setLeftBarMargin(0, 5), 0);
    EXPECT_EQ(editor._getMarginBeforeLeftBar(1), 5);
    EXPECT_EQ(editor.viewport()->geometry().left() - editor.contentsRect().left(), 25);
}

namespace
{

// Records its calls in a shared log; optionally consumes key events.
class Recorder : public Extension
{
public:
    // Logs entries as "<name>.<event>" into the shared list. consumeKeys stops key events from
    // reaching the rest of the chain, and after chooses whether to log before or after passing an
    // event on.
    Recorder(CodeEditorBase *editor, QStringList *log, QString name, bool consumeKeys, bool after)
        : Extension(editor), _log(log), _name(std::move(name)), _consume(consumeKeys), _after(after)
    {
    }
    // Bitmask of the events for which this extension is put into the chain.
    unsigned handlers() const override { return KeyPress | Paint | Resize | Show; }
    void install() override { *_log << _name + ".install"; }
    void keyPressEvent(QKeyEvent *, const Next &next) override
    {
        *_log << _name + ".key";
        if (!_consume)
            next();
    }
    void paintEvent(QPaintEvent *, const Next &next) override { run("paint", next); }
    void resizeEvent(QResizeEvent *, const Next &next) override { run("resize", next); }
    void showEvent(QShowEvent *, const Next &next) override { run("show", next); }

private:
    // Logs each event kind only once, because paint, resize and show can arrive repeatedly.
    void run(const char *what, const Next &next)
    {
        if (_after)
            next();
        if (!_log->contains(_name + "." + what))
            *_log << _name + "." + what;
        if (!_after)
            next();
    }
    QStringList *_log;
    QString _name;
    bool _consume, _after;
};

class ChainEditor : public CodeEditor
{
public:
    // DeferInit lets both extensions be added before _finishConstruction installs them.
    // Installation runs in reverse order of adding, so B installs first.
    ChainEditor(QStringList *log, bool firstConsumes) : CodeEditor(nullptr, DeferInit())
    {
        _addExtension(std::make_unique<Recorder>(this, log, "A", false, false));
        _addExtension(std::make_unique<Recorder>(this, log, "B", firstConsumes, true));
        _finishConstruction({});
    }
};

} // namespace

TEST(Chains, OrderConsumptionAndConstructionSteps)
{
    QStringList log;
    {
        // A handles keys before B, and the typed "x" reaches the document because neither
        // extension consumes it. Since A logs before calling next and B after, A's paint entry
        // comes first.
        ChainEditor editor(&log, false);
        EXPECT_EQ(log, QStringList({"B.install", "A.install"}));
        log.clear();
        editor.resize(300, 200);
        editor.show();
        settle();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(&editor, &press);
        EXPECT_EQ(editor.toPlainText(), "x");
        editor.viewport()->repaint();
        EXPECT_EQ(log.mid(log.indexOf("A.key"), 2), QStringList({"A.key", "B.key"}));
        // A works before passing on, B after: A's paint comes first.
        EXPECT_LT(log.indexOf("A.paint"), log.indexOf("B.paint"));
    }
    log.clear();
    // B does not call next, so the key never reaches the document and the text stays empty.
    ChainEditor consuming(&log, true);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(&consuming, &press);
    EXPECT_EQ(consuming.toPlainText(), "");
    EXPECT_TRUE(log.contains("B.key"));
    // The registry of extension types holds 23 entries, in order from HighlightCurrentLine to
    // SmartCopyAndPaste.
    EXPECT_EQ(CodeEditor::extensionTypes().size(), 23u);
    EXPECT_STREQ(CodeEditor::extensionTypes().front().name, "HighlightCurrentLine");
    EXPECT_STREQ(CodeEditor::extensionTypes().back().name, "SmartCopyAndPaste");
}
