// The keys that start introspection, on a shown control, and help through a real help tool
// registered with the tool manager (and without it).

#include "textctrl_fixture.h"

#include <QAction>
#include <QCompleter>
#include <QMainWindow>
#include <QTest>

using namespace ruva;
using namespace textctrl_test;
using ruva_test::waitFor;

namespace
{

class KeysTest : public TextCtrlTest
{
protected:
    void SetUp() override
    {
        TextCtrlTest::SetUp();
        // Sets the delay that typing waits before asking. TypingAsksAfterThePause depends on keys
        // typed within it being merged into one request.
        setConfig("advanced.autoCompDelay", 5);
        ctrl = new RecordingCtrl;
        window.setCentralWidget(ctrl);
        window.show();
        ctrl->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Fills the control and puts the cursor at the end, then clears the records so that only
    // requests caused by the key under test are counted.
    void type(const QString &text)
    {
        ctrl->setPlainText(text);
        ctrl->moveCursor(QTextCursor::End);
        ctrl->clearRecords();
    }
    QMainWindow window;
    RecordingCtrl *ctrl = nullptr;
};

TEST_F(KeysTest, TabAfterAWordCompletesInsteadOfInserting)
{
    type(QStringLiteral("x = os.pa"));
    QTest::keyClick(ctrl, Qt::Key_Tab);
    // After a word, Tab inserts nothing. Instead it starts a completion request, which splits
    // "os.pa" at the last dot into name "os" and needle "pa".
    EXPECT_EQ(ctrl->toPlainText(), QStringLiteral("x = os.pa"));
    ASSERT_TRUE(waitFor([&] { return !ctrl->autoComps.empty(); }));
    EXPECT_EQ(ctrl->autoComps[0]->name, QStringLiteral("os"));
    EXPECT_EQ(ctrl->autoComps[0]->needle, QStringLiteral("pa"));
}

TEST_F(KeysTest, TabAfterASpaceIndents)
{
    type(QStringLiteral("x "));
    QTest::keyClick(ctrl, Qt::Key_Tab);
    EXPECT_NE(ctrl->toPlainText(), QStringLiteral("x "));
    // Every request is made once the scheduled introspection has run.
    ASSERT_TRUE(waitFor([&] { return !ctrl->introspectionPending(); }));
    EXPECT_TRUE(ctrl->autoComps.empty());
}

TEST_F(KeysTest, TabInsertsWhenCompletionIsOff)
{
    setConfig("settings.autoComplete", 0);
    type(QStringLiteral("abc"));
    QTest::keyClick(ctrl, Qt::Key_Tab);
    // With completion switched off, Tab after a word falls back to inserting.
    EXPECT_NE(ctrl->toPlainText(), QStringLiteral("abc"));
}

TEST_F(KeysTest, CtrlSpaceAsksInAdvancedMode)
{
    type(QStringLiteral("g(1)."));
    QTest::keyClick(ctrl, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(ctrl->toPlainText(), QStringLiteral("g(1)."));
    ASSERT_TRUE(waitFor([&] { return !ctrl->autoComps.empty(); }));
    // Ctrl+Space inserts no space. Its request treats the call "g(1)" as the name and asks for an
    // intermediate result.
    EXPECT_EQ(ctrl->autoComps[0]->name, QStringLiteral("g(1)"));
    EXPECT_TRUE(ctrl->autoComps[0]->useIntermediateResult);
}

TEST_F(KeysTest, TypingAsksAfterThePause)
{
    type(QStringLiteral("os.p"));
    QTest::keyClicks(ctrl, QStringLiteral("at"));
    ASSERT_TRUE(waitFor([&] { return !ctrl->autoComps.empty(); }));
    // Every request is made once the scheduled introspection has run.
    ASSERT_TRUE(waitFor([&] { return !ctrl->introspectionPending(); }));
    // The two typed characters fall within the delay, so only one request is made, and it uses the
    // final needle "pat".
    ASSERT_EQ(ctrl->autoComps.size(), 1u) << "typing within the delay makes one request";
    EXPECT_EQ(ctrl->autoComps[0]->needle, QStringLiteral("pat"));
}

TEST_F(KeysTest, BackspaceReopensCompletionForTheShorterWord)
{
    type(QStringLiteral("os.pat"));
    QTest::keyClick(ctrl, Qt::Key_Backspace);
    ASSERT_TRUE(waitFor([&] { return !ctrl->autoComps.empty(); }));
    // back() is used because other requests may come first; the newest one must use the word
    // shortened by Backspace.
    EXPECT_EQ(ctrl->autoComps.back()->needle, QStringLiteral("pa"));
}

TEST_F(KeysTest, WithCompletionOffTypingOnlyAsksForCallTips)
{
    setConfig("settings.autoComplete", 0);
    type(QStringLiteral("f"));
    // Typing "(" after "f" makes a call-tip request. The "a" typed next must not start a
    // completion while completion is off.
    QTest::keyClicks(ctrl, QStringLiteral("(a"));
    ASSERT_TRUE(waitFor([&] { return !ctrl->callTips.empty(); }));
    // Every request is made once the scheduled introspection has run.
    ASSERT_TRUE(waitFor([&] { return !ctrl->introspectionPending(); }));
    EXPECT_TRUE(ctrl->autoComps.empty());
}

TEST_F(KeysTest, ArrowsMoveTheCallTip)
{
    ctrl->callTipAnswer = [](const QString &) { return QStringLiteral("f(a, b)"); };
    type(QStringLiteral("f(ab"));
    QTest::keyClick(ctrl, Qt::Key_Left);
    ASSERT_TRUE(waitFor([&] { return !ctrl->callTips.empty(); }));
    // "f(ab" leaves the cursor at 4, and Left moves it to 3. The recorded offset follows the
    // cursor: 3 here and 4 after Right.
    EXPECT_EQ(ctrl->callTips.back()->offset, 3) << "anchored at f";
    EXPECT_TRUE(ctrl->calltipActive());
    ctrl->clearRecords();
    QTest::keyClick(ctrl, Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return !ctrl->callTips.empty(); }));
    EXPECT_EQ(ctrl->callTips.back()->offset, 4);
    EXPECT_TRUE(ctrl->autoComps.empty()) << "arrows ask for call tips only";
}

TEST_F(KeysTest, CtrlOrAltWithALetterReachesTheWindowShortcuts)
{
    int triggered = 0;
    // One Ctrl and one Alt letter shortcut, each counted when triggered.
    for (const QKeySequence &seq :
         {QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::ALT | Qt::Key_J)}) {
        auto *action = new QAction(&window);
        action->setShortcut(seq);
        QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
        window.addAction(action);
    }
    type(QStringLiteral("abc"));
    QTest::keyClick(ctrl, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(ctrl, Qt::Key_J, Qt::AltModifier);
    // Both keys go to the window's shortcuts and neither types into the text.
    EXPECT_EQ(triggered, 2);
    EXPECT_EQ(ctrl->toPlainText(), QStringLiteral("abc"));

    // Not a letter: the editor keeps it.
    QTest::keyClick(ctrl, Qt::Key_Home, Qt::ControlModifier);
    // Ctrl+Home is not a letter, so the editor handles it itself and moves to the start.
    EXPECT_EQ(ctrl->textCursor().position(), 0);
}

// --- Help

class HelpTest : public TextCtrlTest
{
protected:
    void SetUp() override
    {
        TextCtrlTest::SetUp();
        // Registers the recording help tool under the interactive-help id. Help is delivered only
        // to a tool under this id, as WithoutTheHelpToolOnlyTheCallTipHappens checks.
        tools.registry.addTool(toolids::interactiveHelp, help);
    }
    ToolScope tools;
    HelpTool *help = new HelpTool; // owned by `owner`
    // Declared after `help` so that its initialiser reads a pointer that is already set. The
    // registry receives only the raw pointer.
    std::unique_ptr<HelpTool> owner{help};
};

TEST_F(HelpTest, ProcessHelpNeedsToolShellAndName)
{
    // No ShellScope exists yet, so processHelp sends nothing. Inside the scope, an empty name is
    // also ignored.
    BaseTextCtrl::processHelp(QStringLiteral("os.path"), QStringLiteral("calltip"));
    EXPECT_TRUE(help->fromExtension.empty()) << "no shell yet";
    {
        ShellScope shell;
        BaseTextCtrl::processHelp(QString(), QStringLiteral("calltip"));
        EXPECT_TRUE(help->fromExtension.empty()) << "no name";
        BaseTextCtrl::processHelp(QStringLiteral("os.path"), QStringLiteral("autocomplete"), true);
        ASSERT_EQ(help->fromExtension.size(), 1u);
        EXPECT_EQ(help->fromExtension[0].name, QStringLiteral("os.path"));
        EXPECT_EQ(help->fromExtension[0].source, QStringLiteral("autocomplete"));
        EXPECT_TRUE(help->fromExtension[0].addToHistory);
    }
    // Called after the shell scope has closed, yet the tool still receives it. A null name marks
    // the request as a restore.
    BaseTextCtrl::restoreHelp(QStringLiteral("calltip"));
    ASSERT_EQ(help->fromExtension.size(), 2u);
    EXPECT_TRUE(help->fromExtension[1].name.isNull()) << "null restores";
    EXPECT_EQ(help->fromExtension[1].source, QStringLiteral("calltip"));
}

TEST_F(HelpTest, CallTipShowsAndRestoresHelp)
{
    ShellScope shell;
    RecordingCtrl ctrl;
    ctrl.show();
    ctrl.callTipAnswer = [](const QString &) { return QStringLiteral("join(a, *p)"); };
    // The call tip for "os.path.join(" also sends help for the callee under the source "calltip".
    // Cancelling the tip sends the matching restore with a null name.
    ctrl.introspectText(QStringLiteral("os.path.join("));
    ASSERT_FALSE(help->fromExtension.empty());
    EXPECT_EQ(help->fromExtension.back().name, QStringLiteral("os.path.join"));
    EXPECT_EQ(help->fromExtension.back().source, QStringLiteral("calltip"));
    ctrl.calltipCancel();
    EXPECT_TRUE(help->fromExtension.back().name.isNull());
    EXPECT_EQ(help->fromExtension.back().source, QStringLiteral("calltip"));
}

TEST_F(HelpTest, HighlightedCompletionEntryAndClosingTheList)
{
    ShellScope shell;
    RecordingCtrl ctrl;
    ctrl.show();
    ctrl.autoCompAnswer = [](const QString &) {
        return QStringList{QStringLiteral("path"), QStringLiteral("pardir")};
    };
    ctrl.introspectText(QStringLiteral("os.pa"));
    ASSERT_TRUE(ctrl.autocompleteActive());
    // The completer reports the entry the user moved to.
    QCompleter *completer = ctrl.autoCompletion()->completer();
    // Emits the completer's highlighted signal as if the user had moved to "path". The entry is
    // joined to the buffer name, giving "os.path".
    QMetaObject::invokeMethod(completer, "highlighted", Q_ARG(QString, QStringLiteral("path")));
    ASSERT_FALSE(help->fromExtension.empty());
    EXPECT_EQ(help->fromExtension.back().name, QStringLiteral("os.path"));
    EXPECT_EQ(help->fromExtension.back().source, QStringLiteral("autocomplete"));
    ctrl.autocompleteCancel();
    EXPECT_TRUE(help->fromExtension.back().name.isNull());
    EXPECT_EQ(help->fromExtension.back().source, QStringLiteral("autocomplete"));
}

TEST_F(HelpTest, FullNamesOfCompletionEntries)
{
    RecordingCtrl ctrl;
    struct Case {
        QString bufferName;
        std::optional<QString> intermediate;
        std::optional<QString> expected;
    };
    // The results show the rules. An intermediate name replaces the buffer name. A buffer ending
    // in "[" puts the entry in brackets. Otherwise a dot joins the two. An empty buffer name with
    // no typed prefix gives no name.
    const QString inter = autocompIntermediateName;
    const std::vector<Case> cases = {
        {QStringLiteral("g(1)"), inter, inter + QStringLiteral(".real")},
        {QStringLiteral("d['a']["), inter, inter + QStringLiteral("[real]")},
        {QStringLiteral("os"), std::nullopt, QStringLiteral("os.real")},
        {QStringLiteral("cfg["), std::nullopt, QStringLiteral("cfg[real]")},
        {QString(), std::nullopt, std::nullopt}, // no prefix typed: no help
    };
    for (const Case &c : cases) {
        ctrl._autoCompBuffer_name = c.bufferName;
        ctrl._autoCompBuffer_intermediateResultName = c.intermediate;
        EXPECT_EQ(ctrl.fullAutocompleteName(QStringLiteral("real")), c.expected)
            << c.bufferName.toStdString();
    }
    // The buffer name is still empty from the last case. Once a prefix has been typed, the bare
    // entry "real" is returned.
    ctrl.autoCompletion()->completer()->setCompletionPrefix(QStringLiteral("re"));
    EXPECT_EQ(ctrl.fullAutocompleteName(QStringLiteral("real")), QStringLiteral("real"));
}

TEST_F(HelpTest, HelpOnTextUsesTheSelectionOrTheExpressionAtThePoint)
{
    RecordingCtrl ctrl;
    ctrl.resize(400, 200);
    ctrl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctrl));
    ctrl.setPlainText(QStringLiteral("x = box.lid.width + 1"));

    QTextCursor c = ctrl.textCursor();
    c.setPosition(8); // inside "lid": the name runs on to the end of the dotted word
    // cursorRect is in viewport coordinates, so it is mapped to global coordinates before being
    // passed as the point to look at.
    const QPoint inLid = ctrl.viewport()->mapToGlobal(ctrl.cursorRect(c).center());
    ctrl.helpOnText(inLid);
    ASSERT_EQ(help->objectNames.size(), 1u);
    // Although the point is inside "lid", the name takes the whole dotted word "box.lid.width".
    EXPECT_EQ(help->objectNames[0], QStringLiteral("box.lid.width"));

    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor);
    ctrl.setTextCursor(c);
    // With a selection, the selected "box" is used even though the point is still inside "lid".
    ctrl.helpOnText(inLid);
    EXPECT_EQ(help->objectNames.back(), QStringLiteral("box"));

    // Without a shell, help on text still goes to the tool (it needs only the tool).
    EXPECT_EQ(help->objectNames.size(), 2u);
}

// Help goes only to the tool loaded under the interactive help's id. Without one, call tips
// still work and a help tool of another id is asked nothing.
TEST_F(TextCtrlTest, WithoutTheHelpToolOnlyTheCallTipHappens)
{
    ShellScope shell;
    // Goes through the call tip, help on text, processHelp and restoreHelp. The call tip must be
    // asked for once and shown whether or not a help tool exists.
    auto driveHelp = [] {
        RecordingCtrl ctrl;
        ctrl.show();
        ctrl.callTipAnswer = [](const QString &) { return QStringLiteral("f()"); };
        ctrl.introspectText(QStringLiteral("f("));
        EXPECT_EQ(ctrl.askedCallTip, 1);
        EXPECT_TRUE(ctrl.calltipActive());
        ctrl.calltipCancel();
        ctrl.helpOnText(QPoint(1, 1));
        BaseTextCtrl::processHelp(QStringLiteral("f"), QStringLiteral("calltip"));
        BaseTextCtrl::restoreHelp(QStringLiteral("calltip"));
    };
    driveHelp(); // no tool manager at all

    ToolScope tools;
    HelpTool *other = new HelpTool; // owned by `owner`
    std::unique_ptr<HelpTool> owner{other};
    // A help tool registered under any other id must receive neither help names nor restores.
    tools.registry.addTool(QStringLiteral("otherhelp"), other);
    driveHelp();
    EXPECT_TRUE(other->fromExtension.empty());
    EXPECT_TRUE(other->objectNames.empty());
}

} // namespace
