// The find/replace bar over real editors in a shown window.

#include "textctrl_fixture.h"

#include "core/editor/findreplacewidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace ruva;
using namespace textctrl_test;
using ruva_test::waitFor;

namespace
{

class FindTest : public TextCtrlTest
{
protected:
    void SetUp() override
    {
        TextCtrlTest::SetUp();
        // Set before the bar is built, because the bar reads its state from the configuration when
        // it is constructed (StateComesFromTheConfiguration shows a 0 here leaves a new bar
        // hidden).
        setConfig("state.find_show", 1);
        auto *layout = new QVBoxLayout(&window);
        for (int i = 0; i < 3; ++i) {
            editors.append(new codeeditor::CodeEditor(&window));
            layout->addWidget(editors.back());
        }
        bar = new FindReplaceWidget(&window);
        layout->addWidget(bar);
        // The first callback uses QList::value, so an index past the end gives nullptr instead of
        // failing; NoMatchKeepsTheSelectionAndNoWrapDoesNotFlash sets `current` to 7 to reach the
        // no-editor path. The second callback hands over every editor, which replacing in all
        // files walks through.
        bar->setEditorSource([this] { return editors.value(current); }, [this] { return editors; });
        window.show();
        // Waiting for the window to be exposed lets focus changes and simulated keys reach the
        // widgets; several tests check hasFocus afterwards.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    codeeditor::CodeEditor *editor() const { return editors.value(current); }
    // Leaves a collapsed cursor at cursorPos, so the next search starts from that point and not
    // from the end of the inserted text.
    void setText(const QString &text, int cursorPos = 0)
    {
        editor()->setPlainText(text);
        QTextCursor c = editor()->textCursor();
        c.setPosition(cursorPos);
        editor()->setTextCursor(c);
    }
    QString selection() const { return editor()->textCursor().selectedText(); }
    int selectionStart() const { return editor()->textCursor().selectionStart(); }
    // Only fills the find box; nothing is searched until find, findNext, findPrevious or a replace
    // runs.
    void search(const QString &text) { bar->findEdit()->setText(text); }

    QWidget window;
    QList<codeeditor::CodeEditor *> editors;
    int current = 0;
    FindReplaceWidget *bar = nullptr;
};

TEST_F(FindTest, ForwardWrapsAroundAndFlashes)
{
    // "target one\n" is 11 characters, so position 12 lies inside "other". Searching forward finds
    // nothing below it and wraps to the match at 0, emitting wrapped once.
    setText(QStringLiteral("target one\nother\nmore"), 12);
    search(QStringLiteral("target"));
    int wraps = 0;
    QObject::connect(bar, &FindReplaceWidget::wrapped, [&] { ++wraps; });
    EXPECT_EQ(bar->find(), std::optional<bool>(true));
    EXPECT_EQ(selectionStart(), 0);
    EXPECT_EQ(wraps, 1);
    // The wrap briefly paints the bar red. The next check polls until the style is back to "QFrame
    // {}", so the red style has to be temporary.
    EXPECT_EQ(bar->styleSheet(), QStringLiteral("QFrame { background:#f00; }"));
    EXPECT_TRUE(waitFor([&] { return bar->styleSheet() == QStringLiteral("QFrame {}"); }));
    EXPECT_TRUE(editor()->hasFocus()) << "the focus ends in the editor";
}

TEST_F(FindTest, BackwardWalksUpAndWraps)
{
    // "ab x ab y ab" has matches at 0, 5 and 10. The cursor at 6 sits inside the middle match, and
    // the backward search selects that match at 5.
    setText(QStringLiteral("ab x ab y ab"), 6);
    search(QStringLiteral("ab"));
    int wraps = 0;
    QObject::connect(bar, &FindReplaceWidget::wrapped, [&] { ++wraps; });
    bar->findPrevious();
    EXPECT_EQ(selectionStart(), 5);
    bar->findPrevious();
    EXPECT_EQ(selectionStart(), 0);
    // Going from 5 back to 0 stays in the document, so no wrap is counted. Only the step from 0
    // back to 10 wraps.
    EXPECT_EQ(wraps, 0);
    bar->findPrevious();
    EXPECT_EQ(selectionStart(), 10) << "wrapped to the last match";
    EXPECT_EQ(wraps, 1);
    // Forward from the last match wraps to the first.
    bar->findNext();
    // With the last match (10) selected, the forward search passes the end and wraps to 0, which
    // is the second wrap.
    EXPECT_EQ(selectionStart(), 0);
    EXPECT_EQ(wraps, 2);
}

TEST_F(FindTest, NoMatchKeepsTheSelectionAndNoWrapDoesNotFlash)
{
    setText(QStringLiteral("alpha beta"), 0);
    QTextCursor c = editor()->textCursor();
    // Selects "alpha " (0..6). A failed search must leave this selection untouched.
    c.setPosition(6, QTextCursor::KeepAnchor);
    editor()->setTextCursor(c);
    search(QStringLiteral("gamma"));
    EXPECT_EQ(bar->find(), std::optional<bool>(false));
    EXPECT_EQ(selection(), QStringLiteral("alpha "));

    int wraps = 0;
    QObject::connect(bar, &FindReplaceWidget::wrapped, [&] { ++wraps; });
    // The no-wrap form of find: when nothing matches it neither emits wrapped nor turns the bar
    // red.
    EXPECT_EQ(bar->find(true, false), std::optional<bool>(false));
    EXPECT_EQ(wraps, 0);

    // Past the end of `editors`, so the editor source yields nullptr. find reports "no editor" as
    // nullopt, unlike the false it returns for "no match", and both replace calls do nothing.
    current = 7; // no such editor
    EXPECT_EQ(bar->find(), std::nullopt);
    EXPECT_FALSE(bar->replaceOne());
    EXPECT_EQ(bar->replaceAll(), 0);
}

struct ModeCase {
    const char *name;
    const char *text;
    const char *needle;
    bool matchCase, wholeWord, regExp;
    // The positions of the matches in the order they are found, starting with the cursor at 0 and
    // never wrapping.
    std::vector<int> starts; // successive matches from the start
};

class FindModes : public FindTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(FindModes, SuccessiveMatches)
{
    const ModeCase m = GetParam();
    setText(QString::fromUtf8(m.text), 0);
    search(QString::fromUtf8(m.needle));
    bar->matchCaseBox()->setChecked(m.matchCase);
    bar->wholeWordBox()->setChecked(m.wholeWord);
    bar->regExpBox()->setChecked(m.regExp);
    std::vector<int> found;
    // Runs one step more than the number of expected matches. Because this find does not wrap, the
    // extra step must fail; a repeated or extra match would then show up in `found`. value_or
    // turns nullopt into "no match".
    for (size_t i = 0; i < m.starts.size() + 1; ++i)
        if (bar->find(true, false).value_or(false))
            found.push_back(selectionStart());
    EXPECT_EQ(found, m.starts);
}

// Worked cases. In "Cat cat concatenate", ignoring case finds 0, 4 and 11 (inside "concatenate" at
// 8+3). With whole words, "cat.x" still counts at 16, and "a.b" is taken literally, so "axb" at 4
// is skipped. The regexp [a-z]\d{2,} rejects x1 and finds y22 at 3 and z333 at 7. The empty
// matches of a* are skipped, leaving 0 and 5. The invalid "((" finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindModes,
    ::testing::Values(
        ModeCase{
            "plain_ignores_case", "Cat cat concatenate", "cat", false, false, false, {0, 4, 11}},
        ModeCase{"match_case", "Cat cat concatenate", "Cat", true, false, false, {0}},
        ModeCase{"whole_words", "cat concatenate cat.x", "cat", false, true, false, {0, 16}},
        ModeCase{"whole_words_escape", "a.b axb a.b", "a.b", false, true, false, {0, 8}},
        ModeCase{"regexp", "x1 y22 z333", "[a-z]\\d{2,}", false, false, true, {3, 7}},
        ModeCase{"regexp_groups", "ab ab abab", "(ab)\\1", false, false, true, {6}},
        ModeCase{"regexp_case", "ABC abc", "abc", true, false, true, {4}},
        ModeCase{"regexp_empty_matches_skipped", "aa b aa", "a*", false, false, true, {0, 5}},
        ModeCase{"regexp_invalid", "((", "((", false, false, true, {}}),
    [](const ::testing::TestParamInfo<ModeCase> &info) { return info.param.name; });

TEST_F(FindTest, ReplaceOneReplacesAMatchingSelectionLiterally)
{
    setText(QStringLiteral("Cat and cat"), 0);
    QTextCursor c = editor()->textCursor();
    // Selects "Cat" (0..3). When case is ignored this counts as a match for "cat", so replaceOne
    // replaces the selection itself.
    c.setPosition(3, QTextCursor::KeepAnchor);
    editor()->setTextCursor(c);
    search(QStringLiteral("cat"));
    bar->replaceEdit()->setText(QStringLiteral("\\1 Dog"));
    EXPECT_TRUE(bar->replaceOne());
    // "\1" is inserted as typed and not expanded as a group reference. The following "cat" at the
    // end then becomes the selection.
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("\\1 Dog and cat"));
    EXPECT_EQ(selection(), QStringLiteral("cat")) << "the next match is selected";

    // With match case a selection that differs in case is not replaced.
    bar->matchCaseBox()->setChecked(true);
    // The find box still holds "cat" from above. With match case on, the selected "Cat" is not a
    // match, so the text stays as it was.
    setText(QStringLiteral("Cat cat"), 0);
    c = editor()->textCursor();
    c.setPosition(3, QTextCursor::KeepAnchor);
    editor()->setTextCursor(c);
    bar->replaceOne();
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("Cat cat"));
}

TEST_F(FindTest, ReplaceAllIsOneUndoStepAndKeepsTheCursor)
{
    const QString text = QStringLiteral("cat\nCat concatenate\nxcat cat\ncat");
    setText(text, 0);
    QTextCursor c = editor()->textCursor();
    // "cat\n" takes 0..3 and "Cat" starts at 4, so 14..19 is "enate" inside "concatenate".
    c.setPosition(14); // "enate"
    c.setPosition(19, QTextCursor::KeepAnchor);
    editor()->setTextCursor(c);
    search(QStringLiteral("cat"));
    bar->replaceEdit()->setText(QStringLiteral("lion"));
    // No undo is available before the replace. After a single undo the history must be empty
    // again, which proves all six edits formed one step.
    ASSERT_FALSE(editor()->document()->isUndoAvailable());
    // The six matches are at 0, 4, 11, 21, 25 and 29.
    EXPECT_EQ(bar->replaceAll(), 6);
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("lion\nlion conlionenate\nxlion lion\nlion"));
    // The remembered selection followed the edits.
    EXPECT_EQ(editor()->textCursor().selectionStart(), 17);
    EXPECT_EQ(editor()->textCursor().selectedText(), QStringLiteral("enate"));
    editor()->undo();
    EXPECT_EQ(editor()->toPlainText(), text);
    EXPECT_FALSE(editor()->document()->isUndoAvailable()) << "one undo step";
}

TEST_F(FindTest, ReplaceAllWithWholeWordsAndAGrowingReplacement)
{
    setText(QStringLiteral("cat concatenate cat"), 0);
    search(QStringLiteral("cat"));
    bar->wholeWordBox()->setChecked(true);
    bar->replaceEdit()->setText(QStringLiteral("cat cat"));
    // With whole words, only the two standalone "cat"s match; the one inside "concatenate" is
    // skipped.
    EXPECT_EQ(bar->replaceAll(), 2);
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("cat cat concatenate cat cat"));
    // Each replacement is "cat cat", so the text now holds four whole-word "cat"s. The count of 4
    // shows that replaceAll does not search again inside the text it just inserted, which would
    // otherwise never end.
    EXPECT_EQ(bar->replaceAll(), 4) << "terminates although the replacement holds the needle";
}

TEST_F(FindTest, ReplaceInAllFilesChangesEveryDocumentWithMatches)
{
    editors[0]->setPlainText(QStringLiteral("one foo"));
    editors[1]->setPlainText(QStringLiteral("nothing here"));
    editors[2]->setPlainText(QStringLiteral("foo foo"));
    for (auto *e : editors)
        e->document()->setModified(false);
    search(QStringLiteral("foo"));
    bar->replaceEdit()->setText(QStringLiteral("bar"));
    bar->replaceKindBox()->setCurrentIndex(FindReplaceWidget::ReplaceAllInAllFiles);
    // Clicking the button takes the path that dispatches on the selected replace kind, rather than
    // calling replaceAll directly.
    QTest::mouseClick(bar->replaceButton(), Qt::LeftButton);
    EXPECT_EQ(editors[0]->toPlainText(), QStringLiteral("one bar"));
    EXPECT_EQ(editors[1]->toPlainText(), QStringLiteral("nothing here"));
    EXPECT_EQ(editors[2]->toPlainText(), QStringLiteral("bar bar"));
    EXPECT_TRUE(editors[0]->document()->isModified());
    EXPECT_FALSE(editors[1]->document()->isModified());
    EXPECT_TRUE(editors[2]->document()->isModified());
}

TEST_F(FindTest, ReplaceButtonFollowsTheKind)
{
    setText(QStringLiteral("a a a"), 0);
    search(QStringLiteral("a"));
    bar->replaceEdit()->setText(QStringLiteral("b"));
    bar->replaceKindBox()->setCurrentIndex(FindReplaceWidget::ReplaceOne);
    // The cursor at 0 has no selection that matches, so this first call only selects the first
    // "a".
    bar->replace(); // selects the first match only
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("a a a"));
    bar->replace();
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("b a a"));
    bar->replaceKindBox()->setCurrentIndex(FindReplaceWidget::ReplaceAllInFile);
    // The first "a" is already "b", so replacing all in the file changes the remaining two.
    bar->replace();
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("b b b"));
}

TEST_F(FindTest, RegExpDisablesReplacing)
{
    // The three replace controls switch off and back on together with the regexp box.
    bar->regExpBox()->setChecked(true);
    EXPECT_FALSE(bar->replaceEdit()->isEnabled());
    EXPECT_FALSE(bar->replaceButton()->isEnabled());
    EXPECT_FALSE(bar->replaceKindBox()->isEnabled());
    bar->regExpBox()->setChecked(false);
    EXPECT_TRUE(bar->replaceEdit()->isEnabled());
    EXPECT_TRUE(bar->replaceButton()->isEnabled());
    EXPECT_TRUE(bar->replaceKindBox()->isEnabled());
}

TEST_F(FindTest, StateComesFromTheConfiguration)
{
    setConfig("state.find_show", 0);
    setConfig("state.find_regExp", 1);
    setConfig("state.find_matchCase", 1);
    setConfig("state.find_wholeWord", 1);
    setConfig("state.find_autoHide", 1);
    // A second bar built after the settings above, so it must take every value from the
    // configuration. Because regExp is on, its replace box is disabled from the start, without any
    // toggle of the checkbox.
    FindReplaceWidget other(&window);
    EXPECT_TRUE(other.isHidden());
    EXPECT_TRUE(other.matchCase());
    EXPECT_TRUE(other.regExp());
    EXPECT_TRUE(other.wholeWord());
    EXPECT_TRUE(other.autoHide());
    EXPECT_FALSE(other.replaceEdit()->isEnabled()) << "disabled right after construction";
}

TEST_F(FindTest, StartFindTakesTheSelectionAndFindSelectionSearches)
{
    setText(QStringLiteral("one two\nthree one two"), 0);
    QTextCursor c = editor()->textCursor();
    // "one two" spans 0..6. The next occurrence begins after "one two\nthree " (8 + 6 characters),
    // at 14.
    c.setPosition(7, QTextCursor::KeepAnchor); // "one two"
    editor()->setTextCursor(c);
    bar->hide();
    bar->findSelection();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->findEdit()->text(), QStringLiteral("one two"));
    EXPECT_EQ(selectionStart(), 14);

    // A selection over lines becomes text with line feeds.
    c.setPosition(4);
    // Selects 4..12, which is "two\nthree". In the cursor's selectedText the line break appears as
    // a paragraph separator, and the bar turns it back into "\n".
    c.setPosition(13, QTextCursor::KeepAnchor);
    editor()->setTextCursor(c);
    bar->startFind();
    EXPECT_EQ(bar->findEdit()->text(), QStringLiteral("two\nthree"));
    EXPECT_TRUE(bar->findEdit()->hasFocus());
}

TEST_F(FindTest, KeysOnTheBar)
{
    bar->startFind();
    bar->replaceKindBox()->setCurrentIndex(FindReplaceWidget::ReplaceAllInFile);
    bar->findEdit()->setText(QStringLiteral("x"));
    // Called after the find text is set, so the cursor is back at 0 and Return finds the "x" at 2.
    setText(QStringLiteral("a x"), 0);
    bar->findEdit()->setFocus();
    QTest::keyClick(bar->findEdit(), Qt::Key_Return);
    EXPECT_EQ(selectionStart(), 2) << "Return finds the next match";

    bar->findEdit()->setFocus();
    QTest::keyClick(bar, Qt::Key_Tab);
    EXPECT_TRUE(bar->findEdit()->hasFocus()) << "Tab on the bar does nothing";
    // Escape hides the bar, sets the kind back to ReplaceOne and returns focus to the editor.
    QTest::keyClick(bar->findEdit(), Qt::Key_Escape);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->replaceKind(), FindReplaceWidget::ReplaceOne);
    EXPECT_TRUE(editor()->hasFocus());
}

TEST_F(FindTest, AutoHideWhenUnusedAndTheEditorHasTheFocus)
{
    // A zero timeout makes the auto-hide timer tick almost at once, so the waits below finish
    // quickly.
    setConfig("advanced.find_autoHide_timeout", 0);
    bar->replaceKindBox()->setCurrentIndex(FindReplaceWidget::ReplaceAllInFile);
    bar->findEdit()->setFocus();
    bar->autoHideBox()->setChecked(true);
    // The tick that sets the kind back also looked at the focus.
    ASSERT_TRUE(waitFor([&] { return bar->replaceKind() == FindReplaceWidget::ReplaceOne; }));
    // The same tick leaves the bar shown, because the focus is still in the find box. Hiding needs
    // the focus to be in the editor.
    EXPECT_TRUE(bar->isVisible()) << "stays while the focus is in the bar";

    editor()->setFocus();
    EXPECT_TRUE(waitFor([&] { return bar->isHidden(); }));
}

TEST_F(FindTest, NoAutoHideWhenUnchecked)
{
    setConfig("advanced.find_autoHide_timeout", 0);
    bar->autoHideBox()->setChecked(false);
    editor()->setFocus();
    QTimer *autoHideTimer = nullptr;
    // Picks the direct child timer that repeats, which is the auto-hide timer; the single-shot
    // timers are skipped.
    for (QTimer *t : bar->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        if (!t->isSingleShot())
            autoHideTimer = t;
    ASSERT_NE(autoHideTimer, nullptr);
    QSignalSpy ticks(autoHideTimer, &QTimer::timeout);
    // Two ticks with the box unchecked and the editor focused prove that the timer runs but does
    // not hide the bar.
    ASSERT_TRUE(waitFor([&] { return ticks.count() >= 2; }));
    EXPECT_TRUE(bar->isVisible());

    bar->autoHideBox()->setChecked(true);
    EXPECT_TRUE(waitFor([&] { return bar->isHidden(); }));
}

TEST_F(FindTest, EmptyOrInvalidPatternSearchesNothingAndMarksTheBox)
{
    // In "a ( b (" the parentheses are at 2 and 6, and the cursor starts at 4.
    setText(QStringLiteral("a ( b ("), 4);
    int wraps = 0;
    QObject::connect(bar, &FindReplaceWidget::wrapped, [&] { ++wraps; });

    // An empty pattern finds nothing in either direction, leaves the cursor in place and is not
    // marked invalid.
    search(QString());
    EXPECT_EQ(bar->find(), std::optional<bool>(false));
    EXPECT_EQ(bar->find(false), std::optional<bool>(false));
    EXPECT_EQ(editor()->textCursor().position(), 4);
    EXPECT_FALSE(bar->patternMarkedInvalid());

    bar->regExpBox()->setChecked(true);
    // "(" is an invalid regexp. It is marked as soon as it is typed. find then fails without
    // moving the cursor or wrapping, puts the focus into the box and skips the red flash.
    search(QStringLiteral("("));
    EXPECT_TRUE(bar->patternMarkedInvalid()) << "marked while typing";
    EXPECT_EQ(bar->find(), std::optional<bool>(false));
    EXPECT_EQ(editor()->textCursor().position(), 4);
    EXPECT_TRUE(bar->findEdit()->hasFocus()) << "left in the box to be corrected";
    EXPECT_EQ(bar->replaceAll(), 0);
    EXPECT_EQ(wraps, 0);
    EXPECT_NE(bar->styleSheet(), QStringLiteral("QFrame { background:#f00; }"));

    // Valid again: unmarked, and the search runs (and wraps) as always.
    search(QStringLiteral("\\("));
    EXPECT_FALSE(bar->patternMarkedInvalid());
    EXPECT_EQ(bar->find(), std::optional<bool>(true));
    // The escaped "\(" is valid, and searching forward from 4 reaches the parenthesis at 6 without
    // wrapping.
    EXPECT_EQ(selectionStart(), 6);
    search(QStringLiteral("("));
    EXPECT_TRUE(bar->patternMarkedInvalid());
    bar->regExpBox()->setChecked(false);
    EXPECT_FALSE(bar->patternMarkedInvalid()) << "as plain text it is fine";
    EXPECT_EQ(bar->find(), std::optional<bool>(true));
    // As plain text, "(" is searched forward from the selection at 6..7, finds nothing after it
    // and wraps to 2. That is the first wrap in this test.
    EXPECT_EQ(selectionStart(), 2);
    EXPECT_EQ(wraps, 1);
}

} // namespace
