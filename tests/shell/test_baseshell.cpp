// The console widget, offscreen: typing and Enter, the read-only output part, keys at the
// prompt, history browsing, the maximum line count, copying cut lines, drag and drop, and
// clickable file names.

#include "core/shell/baseshell.h"
#include "core/shell/history.h"
#include "util/config.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using ruva::BaseShell;

// Declaring PrintTo in Qt's namespace lets googletest find it by argument-dependent lookup. Failed
// QString comparisons then print as quoted text instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace
{

// Widens the access of protected BaseShell members so the tests can call drop handling, selection
// copying and link finding directly. It also records each command before passing it on.
class TestShell : public BaseShell
{
public:
    using BaseShell::BaseShell;
    using BaseShell::createMimeDataFromSelection;
    using BaseShell::dropEvent;
    using BaseShell::findFileLink;
    // Every command handed to executeCommand, in order, exactly as received, including its
    // trailing newline.
    QStringList executed;
    void executeCommand(const QString &command) override
    {
        executed << command;
        // The base call is kept so the shell still reacts as usual, with the echoed output and the
        // history entry that the first test checks.
        BaseShell::executeCommand(command);
    }
};

class ShellTest : public ::testing::Test
{
protected:
    // The order matters. The application must exist before any widget, and the temporary config
    // must be in place before the shell is built, since a shell reads its settings when
    // constructed. The shell is shown and exposed so that cursor rectangles and mouse positions
    // are real, and it starts with the prompt ">>> " written in mode 2.
    void SetUp() override
    {
        ruva_test::app();
        config = std::make_unique<ruva_test::TempConfig>();
        history = std::make_unique<ruva::CommandHistory>(QString(), dir.path());
        shell = std::make_unique<TestShell>(nullptr, QVariantMap(), history.get());
        shell->resize(700, 400);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        shell->write(">>> ", 2);
    }
    // Teardown runs in reverse order of setup. The shell holds a raw pointer to the history, so it
    // must go first.
    void TearDown() override
    {
        shell.reset();
        history.reset();
        config.reset();
    }

    int cursorPos() const { return shell->textCursor().position(); }
    // An anchor of -1 collapses the selection at pos. Otherwise the anchor is placed first and pos
    // second with KeepAnchor, so the cursor ends at pos. For example, setCursor(end, 6) selects
    // from 6 up to the end of the document.
    void setCursor(int pos, int anchor = -1)
    {
        QTextCursor c = shell->textCursor();
        c.setPosition(anchor < 0 ? pos : anchor);
        if (anchor >= 0)
            c.setPosition(pos, QTextCursor::KeepAnchor);
        shell->setTextCursor(c);
    }
    // Returns the viewport point at the centre of the cursor rectangle for a document position,
    // for synthetic drops and clicks. It depends on layout, which is why SetUp shows the widget.
    QPoint pointAt(int position) const
    {
        QTextCursor c(shell->document());
        c.setPosition(position);
        return shell->cursorRect(c).center();
    }

    // Declared before the history so it is destroyed after it; the history's files live in this
    // directory.
    QTemporaryDir dir;
    std::unique_ptr<ruva_test::TempConfig> config;
    std::unique_ptr<ruva::CommandHistory> history;
    std::unique_ptr<TestShell> shell;
};

TEST_F(ShellTest, TypingAndEnterRunTheCommand)
{
    EXPECT_EQ(shell->promptText(), ">>> ");
    // cursor2 marks where the edit line begins, right after the 4 characters of ">>> ".
    EXPECT_EQ(shell->cursor2().position(), 4);
    QTest::keyClicks(shell.get(), "1+1");
    EXPECT_EQ(shell->editLineText(), "1+1");
    EXPECT_EQ(shell->promptText(), ">>> ");
    QTest::keyClick(shell.get(), Qt::Key_Return);
    // The executed command keeps its newline, while the history entry checked below has none.
    EXPECT_EQ(shell->executed, QStringList({"1+1\n"}));
    EXPECT_EQ(shell->outputText(), "you executed: 1+1\n");
    EXPECT_EQ(shell->promptText(), ">>> ");
    EXPECT_EQ(shell->editLineText(), "");
    EXPECT_EQ(history->get_commands().last(), "1+1");

    // The next line is indented like the command, four more after a colon.
    QTest::keyClicks(shell.get(), "  if x:");
    // The keypad Enter key must act like Return. The new edit line has the command's 2 spaces plus
    // 4 for the trailing colon, 6 in all.
    QTest::keyClick(shell.get(), Qt::Key_Enter);
    EXPECT_EQ(shell->editLineText(), "      ");
    EXPECT_EQ(shell->executed.last(), "  if x:\n");
}

TEST_F(ShellTest, OutputPartIsReadOnly)
{
    shell->write("hello world\n");
    QTest::keyClicks(shell.get(), "ab");
    // Position 3 lies inside "hello world", in the output part.
    setCursor(3);
    EXPECT_TRUE(shell->isReadOnly());
    QTest::keyClick(shell.get(), Qt::Key_Backspace);
    QTest::keyClick(shell.get(), Qt::Key_Delete);
    EXPECT_EQ(shell->outputText(), "hello world\n");
    // A selection reaching from the output into the edit line is read-only too.
    setCursor(shell->document()->characterCount() - 1, 2);
    EXPECT_TRUE(shell->isReadOnly());
    QTest::keyClick(shell.get(), Qt::Key_Delete);
    EXPECT_EQ(shell->outputText(), "hello world\n");
    EXPECT_EQ(shell->editLineText(), "ab");
    // A key that types text goes to the edit line.
    setCursor(3);
    // A printable key typed with the cursor in the output still lands in the edit line, which here
    // appends it to give "abc".
    QTest::keyClicks(shell.get(), "c");
    EXPECT_FALSE(shell->isReadOnly());
    EXPECT_EQ(shell->editLineText(), "abc");
    EXPECT_EQ(shell->outputText(), "hello world\n");
    // Select all with the cursor already at the end moves only the anchor.
    shell->selectAll();
    EXPECT_TRUE(shell->isReadOnly());
    QTest::keyClick(shell.get(), Qt::Key_Backspace);
    EXPECT_EQ(shell->outputText(), "hello world\n");
    EXPECT_EQ(shell->editLineText(), "abc");
}

TEST_F(ShellTest, CutCopiesOnlyWhenTheSelectionReachesIntoTheOutput)
{
    shell->write("hello world\n", 0, QString(), "strm-out");
    QTest::keyClicks(shell.get(), "abc");
    const int end = shell->document()->characterCount() - 1;
    // The Edit menu calls the editor's operations.
    codeeditor::CodeEditor *editor = shell.get();
    // Anchor 6 sits just after "hello ", so the selection spans the end of the output, the prompt
    // and the edit line. Cut only copies then, with the line break as "\n".
    setCursor(end, 6); // "world\n>>> abc"
    editor->cut();
    EXPECT_EQ(QApplication::clipboard()->text(), "world\n>>> abc");
    EXPECT_EQ(shell->outputText(), "hello world\n");
    EXPECT_EQ(shell->editLineText(), "abc");
    // A selection lying wholly in the edit line is cut normally, leaving "a".
    setCursor(end, end - 2);
    editor->cut();
    EXPECT_EQ(QApplication::clipboard()->text(), "bc");
    EXPECT_EQ(shell->editLineText(), "a");
    // Paste goes to the edit line, wherever the cursor was.
    setCursor(2);
    // With the cursor in the output, the pasted "bc" goes to the edit line and gives "abc".
    editor->paste();
    EXPECT_EQ(shell->editLineText(), "abc");
    EXPECT_EQ(shell->outputText(), "hello world\n");
}

TEST_F(ShellTest, HomeBackspaceAndLeftStopAtThePrompt)
{
    QTest::keyClicks(shell.get(), "abc");
    const int start = shell->cursor2().position();
    // Home stops at the start of the edit line, not at the start of the block with the prompt.
    QTest::keyClick(shell.get(), Qt::Key_Home);
    EXPECT_EQ(cursorPos(), start);
    QTest::keyClick(shell.get(), Qt::Key_Backspace);
    QTest::keyClick(shell.get(), Qt::Key_Left);
    EXPECT_EQ(cursorPos(), start);
    EXPECT_EQ(shell->promptText(), ">>> ");
    EXPECT_EQ(shell->editLineText(), "abc");
    QTest::keyClick(shell.get(), Qt::Key_End);
    // Shift+Home from the end selects exactly the edit line, without the prompt.
    QTest::keyClick(shell.get(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(shell->textCursor().selectedText(), "abc");
    // Backspace at the start with a selection deletes only the selection.
    QTest::keyClick(shell.get(), Qt::Key_Backspace);
    EXPECT_EQ(shell->editLineText(), "");
    EXPECT_EQ(shell->promptText(), ">>> ");
    // Insert does not switch to overwriting.
    QTest::keyClicks(shell.get(), "xy");
    QTest::keyClick(shell.get(), Qt::Key_Left);
    QTest::keyClick(shell.get(), Qt::Key_Insert);
    // After Left the cursor is between x and y. "z" is inserted there, giving "xzy" rather than
    // overwriting y into "xz".
    QTest::keyClicks(shell.get(), "z");
    EXPECT_EQ(shell->editLineText(), "xzy");
    // Escape clears the edit line.
    QTest::keyClick(shell.get(), Qt::Key_Escape);
    EXPECT_EQ(shell->editLineText(), "");
}

// Keys that delete, pressed three times with the cursor ("|") in the edit line: they never
// reach into the prompt or the output, wherever the word or line they delete begins.
struct DeleteCase {
    // Used as the generated test name by the instantiation's name lambda.
    const char *name;
    // Written in mode 2 and expected back unchanged as the whole prompt after the key presses.
    const char *prompt;
    const char *typed; // the edit line, "|" at the cursor
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *expected; // the edit line afterwards, "|" at the cursor
};

class DeletingKeys : public ShellTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeletingKeys, StayInTheEditLine)
{
    const DeleteCase &c = GetParam();
    // The output line comes before the case's prompt, so any key that went too far would show up
    // in outputText or promptText.
    shell->write("output\n", 0, QString(), "strm-out");
    shell->write(c.prompt, 2);
    const QString typed = QString::fromUtf8(c.typed);
    shell->setEditLineText(QString(typed).remove('|'));
    // The cursor goes to cursor2 plus the marker's offset. For "   |x" that is 3 characters into
    // the edit line.
    setCursor(shell->cursor2().position() + typed.indexOf('|'));
    ASSERT_FALSE(shell->isReadOnly());
    // Three presses, so keys that have already emptied what lies before the cursor are pressed
    // again at the edit line's start.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(shell.get(), c.key, c.modifiers);
    EXPECT_EQ(shell->outputText(), "output\n");
    EXPECT_EQ(shell->promptText(), c.prompt);
    QString edit = shell->editLineText();
    // Puts "|" back at the cursor's offset within the edit line so the result can be compared with
    // the case's text.
    edit.insert(cursorPos() - shell->cursor2().position(), '|');
    EXPECT_EQ(edit, c.expected);
}

// Worked cases: "ab|c" with plain Backspace deletes b, then a, and the third press at the start
// does nothing, giving "|c". Three Ctrl+Backspace presses on "a = bc|" empty the line. The "Your
// answer" prompts are glued to the typed word, so deleting a word must still stop at the prompt.
INSTANTIATE_TEST_SUITE_P(
    Keys, DeletingKeys,
    ::testing::Values(
        DeleteCase{"CtrlBackspaceAtTheStart", ">>> ", "|abc", Qt::Key_Backspace, Qt::ControlModifier, "|abc"},
        DeleteCase{"CtrlBackspaceAfterSpaces", ">>> ", "   |x", Qt::Key_Backspace, Qt::ControlModifier, "|x"},
        DeleteCase{"CtrlBackspaceInAWordGluedToThePrompt", "Your answer", "ab|c", Qt::Key_Backspace,
                   Qt::ControlModifier, "|c"},
        DeleteCase{"CtrlBackspaceWordByWord", ">>> ", "a = bc|", Qt::Key_Backspace, Qt::ControlModifier, "|"},
        DeleteCase{"CtrlShiftBackspaceAtTheStart", ">>> ", "|abc", Qt::Key_Backspace,
                   Qt::ControlModifier | Qt::ShiftModifier, "|abc"},
        DeleteCase{"CtrlShiftBackspaceInTheMiddle", "Your answer", "ab|c", Qt::Key_Backspace,
                   Qt::ControlModifier | Qt::ShiftModifier, "ab|c"},
        DeleteCase{"CtrlDeleteAtTheStart", ">>> ", "|abc def", Qt::Key_Delete, Qt::ControlModifier, "|"},
        DeleteCase{"ShiftBackspaceAtTheStart", ">>> ", "|abc", Qt::Key_Backspace, Qt::ShiftModifier, "|abc"},
        DeleteCase{"BackspaceInTheMiddle", ">>> ", "ab|c", Qt::Key_Backspace, Qt::NoModifier, "|c"},
        // The editor dedents leading whitespace, which here starts in a blank prompt.
        DeleteCase{"BackspaceAfterABlankPrompt", "    ", "  |x", Qt::Key_Backspace, Qt::NoModifier, "|x"}),
    [](const ::testing::TestParamInfo<DeleteCase> &info) { return std::string(info.param.name); });

struct HistoryCase {
    const char *name;
    const char *typed; // the edit line before browsing
    // Each character is one step. 'U' presses Up, 'D' presses Down, and any other character is
    // typed as text.
    const char *keys;  // U up, D down, anything else is typed
    const char *expected;
};

class HistoryBrowsing : public ShellTest, public ::testing::WithParamInterface<HistoryCase>
{
};

TEST_P(HistoryBrowsing, WalksMatchingCommands)
{
    // The history ends up with five entries: the date line that the first entry turns out to be,
    // then these four.
    for (const char *c : {"print(1)", "x = 2", "print(3)", "import os"})
        history->append(c);
    // The date line's text is only known at run time, so expected values refer to it as "<date>"
    // and it is substituted below.
    const QString dateLine = history->get_commands().first();
    ASSERT_TRUE(dateLine.startsWith("# ==== "));
    const HistoryCase &c = GetParam();
    QTest::keyClicks(shell.get(), c.typed);
    for (const char *k = c.keys; *k; ++k) {
        if (*k == 'U')
            QTest::keyClick(shell.get(), Qt::Key_Up);
        else if (*k == 'D')
            QTest::keyClick(shell.get(), Qt::Key_Down);
        else
            QTest::keyClicks(shell.get(), QString(QChar(*k)));
    }
    QString expected = QString::fromUtf8(c.expected);
    expected.replace("<date>", dateLine);
    EXPECT_EQ(shell->editLineText(), expected);
    EXPECT_EQ(shell->promptText(), ">>> ");
}

// Worked example with an empty needle: five Up presses reach the date line, a sixth returns to the
// typed text, and a seventh wraps to "import os". With "pri", Up gives only matches: print(3),
// print(1), then "pri" again. In TypingStartsANewNeedle, typing x after Up makes "print(3)x" the
// needle, and nothing matches it, so the next Up leaves it unchanged.
INSTANTIATE_TEST_SUITE_P(
    Needles, HistoryBrowsing,
    ::testing::Values(HistoryCase{"EmptyUp", "", "U", "import os"},
                      HistoryCase{"EmptyUpUp", "", "UU", "print(3)"},
                      HistoryCase{"EmptyReachesTheDateLine", "", "UUUUU", "<date>"},
                      HistoryCase{"EmptyWrapsToTheNeedle", "", "UUUUUU", ""},
                      HistoryCase{"EmptyWrapsAround", "", "UUUUUUU", "import os"},
                      HistoryCase{"NeedleUp", "pri", "U", "print(3)"},
                      HistoryCase{"NeedleUpUp", "pri", "UU", "print(1)"},
                      HistoryCase{"NeedleWrapsToTyped", "pri", "UUU", "pri"},
                      HistoryCase{"NeedleAfterWrap", "pri", "UUUU", "print(3)"},
                      HistoryCase{"DownWalksForward", "pri", "UUD", "print(3)"},
                      HistoryCase{"DownStopsAtMostRecent", "pri", "UDD", "print(3)"},
                      HistoryCase{"DownFirst", "pri", "D", "print(3)"},
                      HistoryCase{"NoMatch", "zzz", "U", "zzz"},
                      HistoryCase{"TypingStartsANewNeedle", "pri", "UxU", "print(3)x"}),
    [](const ::testing::TestParamInfo<HistoryCase> &info) { return std::string(info.param.name); });

TEST_F(ShellTest, EchoAndPromptWrites)
{
    QTest::keyClicks(shell.get(), "abc");
    shell->write("out ", 0, QString(), "strm-out");
    shell->write("err", 0, "#f00", "strm-err");
    // The last text came from strm-err, so these backspaces on strm-out erase nothing and the
    // output stays "out err".
    shell->write("\b\b\b\b\b", 0, QString(), "strm-out"); // never erases another stream's text
    EXPECT_EQ(shell->outputText(), "out err");
    EXPECT_EQ(shell->promptText(), ">>> ");
    EXPECT_EQ(shell->editLineText(), "abc");

    // An echo makes the prompt and the command output; the new prompt starts after it.
    shell->write("print(1)\n", 1);
    EXPECT_EQ(shell->outputText(), "out err>>> print(1)\n");
    EXPECT_EQ(shell->promptText(), "");
    shell->write("1\n", 0, QString(), "strm-out");
    shell->write("... ", 2);
    EXPECT_EQ(shell->outputText(), "out err>>> print(1)\n1\n");
    EXPECT_EQ(shell->promptText(), "... ");
    EXPECT_EQ(shell->editLineText(), "abc");
    // "\b" removes the prompt and leaves the edit line.
    shell->write("\b", 2);
    EXPECT_EQ(shell->promptText(), "");
    EXPECT_EQ(shell->editLineText(), "abc");
    // Raw bytes are decoded as UTF-8.
    shell->write(QByteArray("caf\xc3\xa9\n"), 0, QString(), "strm-out");
    EXPECT_TRUE(shell->outputText().endsWith(QString::fromUtf8("café\n")));

    // Clearing the screen empties only the output; the edit line survives.
    shell->clearScreen();
    EXPECT_EQ(shell->outputText(), "");
    EXPECT_EQ(shell->editLineText(), "abc");
}

TEST_F(ShellTest, MaximumLineCountKeepsTheLastLines)
{
    EXPECT_EQ(shell->maximumBlockCount(), 10000); // advanced.shellMaxLines
    // A console made after the setting changed follows it (no value kept from the first).
    ruva::config()->setPath("advanced.shellMaxLines", kel::Value(int64_t(500)));
    // A fresh shell built after the config change reads 500.
    EXPECT_EQ(TestShell(nullptr, QVariantMap(), history.get()).maximumBlockCount(), 500);
    shell->setMaximumBlockCount(20);
    QTest::keyClicks(shell.get(), "typed");
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    shell->write(text, 0, QString(), "strm-out");
    EXPECT_EQ(shell->document()->blockCount(), 20);
    EXPECT_TRUE(shell->outputText().startsWith("line 81\n"));
    EXPECT_TRUE(shell->outputText().endsWith("line 99\n"));
    EXPECT_EQ(shell->promptText(), ">>> ");
    EXPECT_EQ(shell->editLineText(), "typed");

    // A batch over two streams: the same document as writing the pieces one by one.
    std::vector<ruva::ShellOutput> batch;
    for (int i = 0; i < 30; ++i)
        batch.push_back({QStringLiteral("o%1\n").arg(i), 0, QString(), i % 3 ? "strm-out" : "strm-err"});
    batch.push_back({QStringLiteral("half "), 0, QString(), "strm-out"});
    shell->writeBatch(batch);
    const QString batched = shell->document()->toPlainText();

    // A second shell is given the same history of writes, one write at a time, so its text is the
    // reference the batch must match.
    TestShell other(nullptr, QVariantMap(), history.get());
    other.setMaximumBlockCount(20);
    other.write(">>> ", 2);
    QTest::keyClicks(&other, "typed");
    other.write(text, 0, QString(), "strm-out");
    for (const ruva::ShellOutput &o : batch)
        other.write(o.text, o.prompt, o.color, o.stream);
    EXPECT_EQ(batched, other.document()->toPlainText());
    EXPECT_EQ(shell->document()->blockCount(), 20);
    // "half " has no newline, so the prompt and edit line follow it on the same line.
    EXPECT_TRUE(batched.endsWith("o29\nhalf >>> typed"));
}

TEST_F(ShellTest, ViewStaysStillWhileOldLinesDrop)
{
    // 250 output lines plus the prompt block make 251 blocks. Adding 100 more would make 351, so
    // the 51 oldest blocks are dropped to stay at 300.
    shell->setMaximumBlockCount(300);
    QString text;
    for (int i = 0; i < 250; ++i)
        text += QStringLiteral("old %1\n").arg(i);
    shell->write(text, 0, QString(), "strm-out");
    const QTextBlock line = shell->document()->findBlockByNumber(120);
    // With the cursor in the output the shell counts as being read, not typed into.
    setCursor(line.position() + 1); // the user reads the output
    ASSERT_TRUE(shell->isReadOnly());
    shell->verticalScrollBar()->setValue(line.firstLineNumber());
    QCoreApplication::processEvents();
    // The scroll bar value is read as a line number to find the block shown at the top.
    const QString top = shell->document()->findBlockByLineNumber(shell->verticalScrollBar()->value()).text();
    ASSERT_EQ(top, "old 120");
    QString more;
    for (int i = 0; i < 100; ++i)
        more += QStringLiteral("new %1\n").arg(i);
    shell->write(more, 0, QString(), "strm-out");
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->document()->blockCount(), 300);
    EXPECT_EQ(shell->document()->findBlockByLineNumber(shell->verticalScrollBar()->value()).text(),
              "old 120");
}

TEST_F(ShellTest, CopyingGivesTheUnbrokenLine)
{
    QString longLine;
    for (int i = 0; i < 3000; ++i)
        longLine += QChar('a' + i % 26);
    shell->write(longLine + "\nnext\n", 0, QString(), "strm-out");
    // The long line is split into several blocks. Going by the 80-character row checked below,
    // 3000 characters need 38 of them.
    ASSERT_GT(shell->document()->blockCount(), 30); // cut into rows
    // Selects from the start of the prompt block back to the document start, which is the whole
    // output.
    setCursor(shell->cursor1().position(), 0);
    std::unique_ptr<QMimeData> data(shell->createMimeDataFromSelection());
    // Copying joins the rows back into the original line, with no breaks inserted between them.
    EXPECT_EQ(data->text(), longLine + "\nnext\n");
    // A selection that ends right after a marker.
    const QTextBlock first = shell->document()->firstBlock();
    // length() - 1 leaves out the block separator, so only the first row is selected, and it is
    // copied as its 80 characters without a newline.
    setCursor(first.position() + first.length() - 1, 0);
    data.reset(shell->createMimeDataFromSelection());
    EXPECT_EQ(data->text(), longLine.left(80));
}

TEST_F(ShellTest, DropInsertsTheFirstNonBlankLine)
{
    shell->write("output\n", 0, QString(), "strm-out");
    QTest::keyClicks(shell.get(), "x = ");
    QMimeData data;
    data.setText("\n   \nfirst line\nsecond\nthird");
    // The drop lands at position 2, inside the output, yet the text still goes to the edit line.
    QDropEvent drop(QPointF(pointAt(2)), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    shell->dropEvent(&drop);
    // The leading empty and whitespace-only lines are skipped, and only "first line" is appended.
    EXPECT_EQ(shell->editLineText(), "x = first line");
    EXPECT_EQ(shell->outputText(), "output\n");
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
}

struct LinkCase {
    const char *name;
    const char *line;
    const char *clickOn; // the text the click lands in (first occurrence)
    const char *path;    // expected; "" when nothing is activated
    int lineNumber;
};

class FileLinks : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(FileLinks, FindsTheNameAndLine)
{
    const LinkCase &c = GetParam();
    const QString line = QString::fromUtf8(c.line);
    // The click column is one past the start of clickOn. For "mod.py" in the first case, the text
    // starts at index 17, so the column is 18.
    const int column = line.indexOf(QString::fromUtf8(c.clickOn)) + 1;
    const auto link = TestShell::findFileLink(line, column);
    // An empty expected path means no link may be found at that column.
    if (!*c.path) {
        EXPECT_FALSE(link);
        return;
    }
    ASSERT_TRUE(link);
    EXPECT_EQ(link->path, c.path);
    EXPECT_EQ(link->lineNumber, c.lineNumber);
    // start and length must cover the path text in the line. In the first case that is start 8 and
    // length 15.
    EXPECT_EQ(line.mid(link->start, link->length), c.path);
}

#if !defined(Q_OS_WIN)
INSTANTIATE_TEST_SUITE_P(
    Lines, FileLinks,
    ::testing::Values(
        LinkCase{"QuotedTraceback", "  File \"/tmp/pkg/mod.py\", line 12, in f", "mod.py",
                 "/tmp/pkg/mod.py", 12},
        LinkCase{"RemoteHost", "  File \"far-host:/srv/mod.py\", line 4, in f", "mod.py",
                 "far-host:/srv/mod.py", 4},
        LinkCase{"SingleQuotes", "error in '/tmp/a b.py' at lineno 7", "a b", "/tmp/a b.py", 7},
        LinkCase{"QuotedWithOffset", "  File \"<tmp 3>+10\", line 2, in <module>", "tmp",
                 "<tmp 3>", 12},
        LinkCase{"QuotedWithoutLine", "see \"/tmp/notes.txt\" for more", "notes", "/tmp/notes.txt", 0},
        LinkCase{"ClickOutsideTheQuotes", "  File \"/tmp/pkg/mod.py\", line 12, in f", "line", "", 0},
        LinkCase{"Warning", "/tmp/w.py:3: UserWarning: careful", "w.py", "/tmp/w.py", 3},
        LinkCase{"WarningBesideTheName", "/tmp/w.py:3: UserWarning: careful", "careful", "", 0},
        LinkCase{"UnquotedTraceback", "  File /tmp/t.py:40, in g", "t.py", "/tmp/t.py", 40},
        LinkCase{"UnquotedTracebackBeside", "  File /tmp/t.py:40, in g", "in g", "", 0},
        LinkCase{"NotAPath", "  File \"relative.py\", line 3", "relative", "", 0}),
    [](const ::testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });
#endif

TEST_F(ShellTest, DoubleClickOnATracebackNameEmitsTheLink)
{
    // Records each fileLinkActivated emission, with its path and line number as the first two
    // arguments.
    QSignalSpy spy(shell.get(), &BaseShell::fileLinkActivated);
    shell->write("Traceback (most recent call last):\n"
                 "  File \"/tmp/pkg/mod.py\", line 12, in f\n"
                 "/tmp/w.py:3: UserWarning: careful\n",
                 0, QString(), "strm-err");
    const QTextBlock traceback = shell->document()->findBlockByNumber(1);
    const int at = traceback.position() + traceback.text().indexOf("mod.py");
    // Double-clicks one character into "mod.py", inside the quoted path.
    QTest::mouseDClick(shell->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(at + 1));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "/tmp/pkg/mod.py");
    EXPECT_EQ(spy.at(0).at(1).toInt(), 12);
    // The double-click also selects the whole path, not just the word under the mouse.
    EXPECT_EQ(shell->textCursor().selectedText(), "/tmp/pkg/mod.py");

    // Beside the name on a warning line nothing happens.
    const QTextBlock warning = shell->document()->findBlockByNumber(2);
    const int beside = warning.position() + warning.text().indexOf("careful");
    QTest::mouseDClick(shell->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(beside + 2));
    EXPECT_EQ(spy.count(), 1);
    // warning.position() + 3 lies inside "/tmp/w.py", so the click does emit a link.
    QTest::mouseDClick(shell->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(warning.position() + 3));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), "/tmp/w.py");
    EXPECT_EQ(spy.at(1).at(1).toInt(), 3);
}

TEST_F(ShellTest, HighlighterMarksMixedIndentationInTheEditLine)
{
    shell->write("output line\n", 0, QString(), "strm-out");
    // The prompt "... " is 4 characters long, so the edit line's formats start at column 4 of its
    // block.
    shell->write("... ", 2);
    shell->setIndentUsingSpaces(true);
    auto marked = [&](const QString &editLine, const QString &tip, int length) {
        shell->setEditLineText(editLine);
        QCoreApplication::processEvents();
        bool found = false;
        for (const QTextLayout::FormatRange &r : shell->cursor2().block().layout()->formats())
            found |= r.format.toolTip() == tip && r.start == 4 && r.length == length;
        return found;
    };
    // " \t" mixes a space and a tab, so both leading characters are marked.
    EXPECT_TRUE(marked(" \tx", "Mixed tabs and spaces", 2));
    EXPECT_TRUE(marked("\t\tx", "Whitespace differs from document setting", 2));
    // Four spaces agree with the space-indent setting, so no mark is expected.
    EXPECT_FALSE(marked("    x", "Whitespace differs from document setting", 4));
    const QTextBlock block = shell->cursor2().block();
    bool boldPrompt = false;
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        boldPrompt |= r.start == 0 && r.length == 4 && r.format.fontWeight() == QFont::Bold;
    EXPECT_TRUE(boldPrompt);
    // The output stays as written.
    EXPECT_TRUE(shell->document()->firstBlock().layout()->formats().isEmpty());
}

// Output never changes how the input is coloured: the prompt and a two-line edit line inside
// a string keep their formats and states (the prompt's relative to its column), and output lines
// have none, also the line that held the prompt and a piece longer than the highlighter takes
// at once. A command echoed in one batch with output is coloured as when written alone.
TEST_F(ShellTest, OutputLeavesTheInputsHighlighting)
{
    // Records a block's user state and each format range. Starts are taken relative to column so
    // that a prompt shifted right by output on its line still compares equal.
    auto snapshot = [](const QTextBlock &b, int column) {
        QStringList s{QString::number(b.userState())};
        for (const QTextLayout::FormatRange &r : b.layout()->formats())
            s << QStringLiteral("%1+%2 %3 %4")
                     .arg(r.start - column)
                     .arg(r.length)
                     .arg(r.format.fontWeight())
                     .arg(r.format.foreground().color().name());
        return s;
    };
    shell->write("welcome\n", 0, QString(), "strm-out"); // the first line is never coloured
    // The '\'' escapes make this a triple single quote, so the string opened on the first edit
    // line is still open on the second.
    shell->setEditLineText("s = '\'\'abc\n  def");
    QCoreApplication::processEvents();
    const QStringList prompt = snapshot(shell->cursor1().block(), 0);
    const QStringList second = snapshot(shell->cursor1().block().next(), 0);
    ASSERT_GE(prompt.size(), 3); // bold prompt and at least one token format
    ASSERT_NE(second.front(), "0"); // the string goes on below

    // "partial" has no newline and ends up on the prompt's line. " line\n" then completes that
    // line, and the last piece is 3000 lines written at once.
    for (const QString &out : {QString("partial"), QString(" line\n"), QString("x\n").repeated(3000)}) {
        shell->write(out, 0, QString(), "strm-out");
        QCoreApplication::processEvents();
        const QTextBlock p = shell->cursor1().block();
        // After "partial" the prompt starts at column 7, and cursor1().positionInBlock() supplies
        // that offset.
        EXPECT_EQ(snapshot(p, shell->cursor1().positionInBlock()), prompt) << out.left(8).toStdString();
        EXPECT_EQ(snapshot(p.next(), 0), second) << out.left(8).toStdString();
        for (QTextBlock b = shell->document()->firstBlock(); b != p; b = b.next())
            ASSERT_TRUE(b.layout()->formats().isEmpty()) << out.left(8).toStdString() << " " << b.blockNumber();
    }

    // Builds a separate shell and writes output, an echoed command (mode 1, no stream) and more
    // output, either as one batch or piece by piece. It returns the colouring of the echoed
    // command's block.
    auto lastCommand = [&](bool batched) {
        TestShell other(nullptr, QVariantMap(), history.get());
        other.write(">>> ", 2);
        const std::vector<ruva::ShellOutput> outputs{{"out\n", 0, QString(), "strm-out"},
                                                     {"print('x', 12)\n", 1, QString(), QString()},
                                                     {"x 12\n", 0, QString(), "strm-out"}};
        if (batched) {
            other.writeBatch(outputs);
        } else {
            for (const ruva::ShellOutput &o : outputs)
                other.write(o.text, o.prompt, o.color, o.stream);
        }
        QCoreApplication::processEvents();
        return snapshot(other.lastCommandCursor().block(), 0);
    };
    const QStringList alone = lastCommand(false);
    EXPECT_GE(alone.size(), 3);
    EXPECT_EQ(lastCommand(true), alone);
}

} // namespace

TEST_F(ShellTest, TakesTheColoursOfTheTheme)
{
    ruva::config()->setPath("settings.theme", "default_dark");
    // Only a shell built after the theme change is compared. The fixture's shell was built under
    // the earlier theme, so the two style sheets must differ.
    TestShell dark(nullptr, QVariantMap(), history.get());
    EXPECT_TRUE(dark.styleSheet().contains("background-color:#")) << dark.styleSheet().toStdString();
    EXPECT_NE(dark.styleSheet(), shell->styleSheet());
}
