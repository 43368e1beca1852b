// The completion list and the call tip on a real editor.
#include "editor_fixture.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace codeeditor;
using namespace testing_editor;

namespace
{

// Test fixture for completion and call tips. It holds a shown editor that is made the active
// window and given focus, so that simulated keys are handled as typing. It also records the ok
// flag of each finished callback in order, so a test can check how many sessions ended and how.
struct Completion {
    std::unique_ptr<CodeEditor> editor;
    AutoCompletion *ac = nullptr;
    QList<bool> finished;

    explicit Completion(QVariantMap options = {})
    {
        editor = makeEditor("python3", options);
        QApplication::setActiveWindow(editor.get());
        editor->setFocus();
        ac = editor->autoCompletion();
        // Each session that ends appends one flag: true when a name was inserted, false when
        // cancelled.
        ac->setAutocompleteFinishedCallback([this](bool ok) { finished << ok; });
    }
    // Reads the completer's filtered model, so the rows are those currently offered, in their
    // shown order.
    QStringList rows() const
    {
        QStringList out;
        QAbstractItemModel *m = ac->completer()->completionModel();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 0)).toString();
        return out;
    }
    // Returns the name on the highlighted row of the popup.
    QString current() const { return ac->completer()->popup()->currentIndex().data().toString(); }
};

// "Pr" differs from the typed "pr" only in case, which is what lets the tests tell case-exact
// prefixes apart; "zip" matches nothing.
const QStringList kNames = {"Pr", "print", "property", "zip"};

} // namespace

// The highlighted row goes first to a prefix that matches in exact case, then to a recent
// completion. With "pr" typed, "Pr" is listed but "print" is chosen. Once "property" has been
// completed, the same prefix highlights "property" instead.
TEST(Completion, ExactCasePrefixFirstThenRecency)
{
    Completion t;
    t.ac->setAutocompleteMinChars(2);
    setMarkedText(*t.editor, "pr|");
    // As in each call here, the first argument equals the length of the word before the cursor
    // that the chosen name replaces ("pr" is 2).
    t.editor->autocompleteShow(2, kNames);
    EXPECT_TRUE(t.editor->autocompleteVisible());
    EXPECT_EQ(t.rows(), QStringList({"Pr", "print", "property"}));
    EXPECT_EQ(t.current(), "print");
    // Below the line.
    const QRect line = t.editor->cursorRect();
    // Both sides are compared in global coordinates, since the popup is a separate window.
    EXPECT_GE(t.ac->completer()->popup()->geometry().top(),
              t.editor->viewport()->mapToGlobal(line.bottomLeft()).y());

    // Accepting replaces the prefix, ends the session with true and records the name as recent.
    t.editor->extension<AutoCompletion>()->onAutoComplete(QString("property"));
    EXPECT_EQ(markedText(*t.editor), "property|");
    EXPECT_FALSE(t.editor->autocompleteActive());
    EXPECT_EQ(t.finished, QList<bool>{true});
    EXPECT_EQ(t.ac->recentCompletionsList(), QStringList{"property"});

    setMarkedText(*t.editor, "pr|");
    t.editor->autocompleteShow(2, kNames);
    EXPECT_EQ(t.current(), "property");
    // Typing narrows the list; Tab accepts the highlighted name.
    QTest::keyClick(t.editor.get(), 'i');
    EXPECT_EQ(t.rows(), QStringList({"print"}));
    // Tab accepts "print", the only remaining row. The recent list grows at its end, giving
    // ["property", "print"].
    QTest::keyClick(t.editor.get(), Qt::Key_Tab);
    EXPECT_EQ(markedText(*t.editor), "print|");
    EXPECT_EQ(t.ac->recentCompletionsList(), QStringList({"property", "print"}));
}

// With the default minimum, two typed characters are too few. The list is not shown, and the
// session ends at once with false.
TEST(Completion, MinimumCharactersAndCancelling)
{
    Completion t;
    setMarkedText(*t.editor, "pr|");
    t.editor->autocompleteShow(2, kNames);
    EXPECT_FALSE(t.editor->autocompleteVisible());
    EXPECT_FALSE(t.editor->autocompleteActive());
    EXPECT_EQ(t.finished, QList<bool>{false});
    // From an object the minimum does not apply.
    setMarkedText(*t.editor, "x.pr|");
    // The third argument marks a completion after an object, "x."; in that case the minimum is
    // skipped.
    t.editor->autocompleteShow(2, kNames, true);
    EXPECT_TRUE(t.editor->autocompleteVisible());
    // A non-word key cancels and is inserted.
    QTest::keyClick(t.editor.get(), '.');
    EXPECT_FALSE(t.editor->autocompleteActive());
    // The '.' both ends the session and lands in the text.
    EXPECT_EQ(markedText(*t.editor), "x.pr.|");
    // Escape cancels and is consumed; so does a mouse press.
    setMarkedText(*t.editor, "x.pr|");
    t.editor->autocompleteShow(2, kNames, true);
    QTest::keyClick(t.editor.get(), Qt::Key_Escape);
    EXPECT_FALSE(t.editor->autocompleteActive());
    t.editor->autocompleteShow(2, kNames, true);
    // A press anywhere in the viewport ends the session.
    QTest::mouseClick(t.editor->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(t.editor->autocompleteActive());
    // Nothing matches any more.
    setMarkedText(*t.editor, "x.pr|");
    t.editor->autocompleteShow(2, kNames, true);
    // Typing 'q' leaves "prq", which no name starts with, so the list closes.
    QTest::keyClick(t.editor.get(), 'q');
    EXPECT_FALSE(t.editor->autocompleteActive());
    // None of the sessions above ended with a completion.
    EXPECT_EQ(t.finished.count(true), 0);
}

// A printable accept key such as '(' completes the name and is then typed itself, so "pri" becomes
// "print(" and the session ends with true.
TEST(Completion, PrintableAcceptKeyCompletesAndIsInserted)
{
    Completion t;
    t.ac->setAutoCompletionAcceptKeys({Qt::Key_Tab, Qt::Key_ParenLeft});
    setMarkedText(*t.editor, "pri|");
    t.editor->autocompleteShow(3, kNames);
    QTest::keyClick(t.editor.get(), '(');
    EXPECT_EQ(markedText(*t.editor), "print(|");
    EXPECT_EQ(t.finished, QList<bool>{true});
    // Enter is not an accept key: it cancels and makes a new line.
    setMarkedText(*t.editor, "pri|");
    t.editor->autocompleteShow(3, kNames);
    QTest::keyClick(t.editor.get(), Qt::Key_Return);
    EXPECT_EQ(markedText(*t.editor), "pri\n|");
}

// With 200 lines above the cursor there is no room below, so the popup is placed with its bottom
// at or above the top of the cursor's line.
TEST(Completion, OpensAboveTheLineNearTheBottom)
{
    Completion t;
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << "x";
    setMarkedText(*t.editor, lines.join('\n') + "pri|");
    t.editor->autocompleteShow(3, kNames);
    ASSERT_TRUE(t.editor->autocompleteVisible());
    const QRect line = t.editor->cursorRect();
    EXPECT_LE(t.ac->completer()->popup()->geometry().bottom(),
              t.editor->viewport()->mapToGlobal(line.topLeft()).y());
}

// Typing '[' and then a quote, with auto-closing on, gives "d['|']". The offered name carries its
// own closing quote, and accepting it must not double that quote: the cursor ends after the
// bracket.
TEST(Completion, DictionaryKeyAfterAutoClosedQuote)
{
    Completion t({{"autoClose_Brackets", true}, {"autoClose_Quotes", true}});
    setMarkedText(*t.editor, "d|");
    QTest::keyClick(t.editor.get(), '[');
    QTest::keyClick(t.editor.get(), '\'');
    EXPECT_EQ(markedText(*t.editor), "d['|']");
    t.editor->autocompleteShow(0, QStringList{"key'", "other'"}, true);
    t.ac->onAutoComplete(QString("key'"));
    EXPECT_EQ(markedText(*t.editor), "d['key']|");
}

// On a Wayland session the popup is a tool-tip window, and Up and Down sent to the editor move the
// highlighted row without changing the text. From "print", Down goes to "property", Down again
// wraps to "Pr", and Up wraps back to "property". The variable is set only while the fixture is
// built, so no later test sees it.
TEST(Completion, WaylandSessionMovesRowsInTheEditor)
{
    qputenv("XDG_SESSION_TYPE", "Wayland");
    Completion t;
    qunsetenv("XDG_SESSION_TYPE");
    EXPECT_TRUE(t.ac->completer()->popup()->windowFlags() & Qt::ToolTip);
    setMarkedText(*t.editor, "pr|");
    t.editor->autocompleteShow(2, kNames, true);
    EXPECT_EQ(t.current(), "print");
    QTest::keyClick(t.editor.get(), Qt::Key_Down);
    EXPECT_EQ(t.current(), "property");
    QTest::keyClick(t.editor.get(), Qt::Key_Down);
    EXPECT_EQ(t.current(), "Pr");
    QTest::keyClick(t.editor.get(), Qt::Key_Up);
    EXPECT_EQ(t.current(), "property");
    EXPECT_EQ(markedText(*t.editor), "pr|");
}

// With the third argument true, the part before '(' is shown bold; without it the text is shown as
// given. Escape ends the tip and calls the finished callback once. After that, a new show is
// refused until '(' is typed again. ')' or leaving the line ends the tip, and an empty text hides
// it.
TEST(Calltip, ShowStyleAndSuppression)
{
    Completion t;
    Calltip *tip = t.editor->extension<Calltip>();
    int cancels = 0;
    tip->setCalltipFinishedCallback([&] { ++cancels; });
    // Three empty lines above the cursor give the tip room to open above the line.
    setMarkedText(*t.editor, "\n\n\nfoo(|");
    t.editor->calltipShow(0, "foo(a, b)", true);
    EXPECT_TRUE(t.editor->calltipActive());
    EXPECT_EQ(tip->label()->text(), "<b>foo</b>(a, b)");
    EXPECT_EQ(tip->label()->font(), t.editor->font());
    // Above the cursor's line.
    EXPECT_LT(tip->label()->geometry().top(),
              t.editor->viewport()->mapToGlobal(t.editor->cursorRect().topLeft()).y());
    QTest::keyClick(t.editor.get(), Qt::Key_Escape);
    EXPECT_FALSE(t.editor->calltipActive());
    EXPECT_EQ(cancels, 1);
    t.editor->calltipShow(0, "foo(a, b)", true);
    EXPECT_FALSE(t.editor->calltipActive());
    QTest::keyClick(t.editor.get(), '(');
    t.editor->calltipShow(0, "foo(a, b)");
    EXPECT_TRUE(t.editor->calltipActive());
    EXPECT_EQ(tip->label()->text(), "foo(a, b)");
    // ")" cancels; so does leaving the line.
    QTest::keyClick(t.editor.get(), ')');
    EXPECT_FALSE(t.editor->calltipActive());
    t.editor->calltipShow(0, "foo(a, b)");
    QTest::keyClick(t.editor.get(), Qt::Key_Return);
    EXPECT_FALSE(t.editor->calltipActive());
    // An empty text hides.
    t.editor->calltipShow(0, "foo(a, b)");
    t.editor->calltipShow(0, "");
    EXPECT_FALSE(t.editor->calltipActive());

    // The border takes the fore colour, and its width is in pixels: "border:2" becomes "2px solid
    // #123456".
    t.editor->setStyle({{"Editor.calltip", "fore:#123456, back:#abcdef, border:2"}});
    settle();
    EXPECT_EQ(tip->label()->styleSheet(),
              "QLabel { color:#123456; background:#abcdef; border:2px solid #123456; }");
}

// A signature too long for one line wraps and grows upward: its bottom stays where the one-line
// tip's was, it stays inside the screen, and it is tall enough for all the wrapped text. On the
// first line there is no room above, so the tip goes under the line.
TEST(Calltip, ALongSignatureWrapsOnTheScreenAboveTheLine)
{
    Completion t;
    t.editor->resize(400, 300);
    t.editor->show();
    // Screen geometry is only meaningful once the window is really shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.editor.get()));
    Calltip *tip = t.editor->extension<Calltip>();
    setMarkedText(*t.editor, QString("x = 1\n").repeated(12) + "read_csv(|");
    t.editor->calltipShow(0, "foo(a, b)", true);
    const QRect oneLine = tip->label()->geometry();

    QStringList params;
    for (int i = 0; i < 25; ++i)
        params << QStringLiteral("parameter_%1=None").arg(i);
    t.editor->calltipShow(0, "read_csv(" + params.join(", ") + ")", true);
    ASSERT_TRUE(t.editor->calltipActive());
    const QRect screen = t.editor->screen()->availableGeometry();
    const QRect label = tip->label()->geometry();
    EXPECT_TRUE(screen.contains(tip->label()->frameGeometry()));
    EXPECT_GT(label.height(), 3 * oneLine.height());
    EXPECT_EQ(label.bottom(), oneLine.bottom());
    // Every parameter is shown: the label is tall enough for its wrapped text.
    EXPECT_GE(label.height(), tip->label()->heightForWidth(label.width()));

    t.editor->calltipShow(0, "foo(a, b)", true);
    // A short signature afterwards goes back to exactly the one-line geometry, so no size is left
    // over from the long one.
    EXPECT_EQ(tip->label()->geometry(), oneLine);

    // On the first line there is no room above: it goes under the line.
    QTextCursor c = t.editor->textCursor();
    c.setPosition(0);
    t.editor->setTextCursor(c);
    t.editor->calltipShow(0, "read_csv(" + params.join(", ") + ")", true);
    const int lineBottom =
        t.editor->viewport()->mapToGlobal(t.editor->cursorRect().bottomLeft()).y();
    EXPECT_GT(tip->label()->geometry().top(), lineBottom);
    EXPECT_TRUE(screen.contains(tip->label()->frameGeometry()));
}

// Here the popup must go below the line, even beyond the editor's bottom, and still fit on the
// screen.
TEST(Completion, TheListStaysOnTheScreen)
{
    // A short editor at the top of the screen, as a shell dock is: there is no room in the
    // editor below the line, and none on the screen above it.
    Completion t;
    t.editor->setGeometry(0, 0, 300, 80);
    // A 200-pixel popup cannot fit inside the 80-pixel-tall editor.
    t.ac->setAutocompletPopupSize(300, 200);
    setMarkedText(*t.editor, "pri|");
    t.editor->autocompleteShow(3, kNames);
    ASSERT_TRUE(t.editor->autocompleteVisible());
    const QRect screen = t.editor->screen()->availableGeometry();
    const QRect popup = t.ac->completer()->popup()->geometry();
    EXPECT_TRUE(screen.contains(popup)) << popup.x() << "," << popup.y();
    const int lineBottom =
        t.editor->viewport()->mapToGlobal(t.editor->cursorRect().bottomLeft()).y();
    EXPECT_GE(popup.top(), lineBottom);
}

// With case-sensitive matching, "Pr" matches only "Pr"; "print" and "property" drop out.
TEST(Completion, CaseSensitiveMatching)
{
    Completion t;
    t.ac->setAutocompleteCaseSensitive(true);
    setMarkedText(*t.editor, "Pr|");
    t.editor->autocompleteShow(2, kNames, true);
    EXPECT_EQ(t.rows(), QStringList({"Pr"}));
}
