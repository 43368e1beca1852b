// The stack button of the debugger: the trace from a "stat-debug" map, the frame menu, the
// wheel that skips frozen modules, and showing a frame in the editor.

#include "core/shell/debugstack.h"

#include "support/testapp.h"

#include <QMenu>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

// Builds one frame as the three-part tuple (file, line, function) that DebugState::fromValue
// reads; an entry of any other shape is dropped, as the "junk" entry in the first test shows.
tavik::Value frame(const char *file, int line, const char *func)
{
    return tavik::Value::tuple({tavik::Value(file), tavik::Value(line), tavik::Value(func)});
}

// Builds the map the button reads. The index counts frames from 1: index 2 with three frames makes
// the second frame current, as the "Stack (2/3)" label and the checked second menu entry show.
tavik::Value debugMap(int mode, int index, std::vector<tavik::Value> frames)
{
    return tavik::Value::map({{"debugmode", mode},
                              {"index", index},
                              {"frames", tavik::Value::list(std::move(frames))}});
}

// What the button asked of the shell and the editor.
struct Recorder {
    // Read through hasShell; one test sets it false to check that choosing a frame then sends no
    // command.
    bool shell = true;
    QStringList commands;
    QStringList shown; // "file:line"
    int focused = 0;
    // Each setIndicators call appends one list, so the last entry is the set now in force and an
    // empty entry means the indicators were cleared.
    QVector<QVector<DebugFrame>> indicators;
    QStringList openable; // files that "open"

    // The lambdas capture this, so the Recorder must outlive any DebugStack holding these hooks;
    // the fixture declares rec before stack, so stack is destroyed first.
    DebugStack::Hooks hooks()
    {
        DebugStack::Hooks h;
        h.hasShell = [this] { return shell; };
        h.execute = [this](const QString &c) { commands << c; };
        // Fails for files outside openable, which lets the tests tell a shown frame from one that
        // makes the button focus the shell instead.
        h.showLine = [this](const QString &f, int line) {
            if (!openable.contains(f))
                return false;
            shown << QStringLiteral("%1:%2").arg(f).arg(line);
            return true;
        };
        h.focusShell = [this] { ++focused; };
        h.setIndicators = [this](const QVector<DebugFrame> &f) { indicators << f; };
        return h;
    }
};

class DebugStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        // Only these three paths open; any other file makes showLine fail.
        rec.openable = QStringList{"/src/a.py", "/src/b.py", "/src/c.py"};
        stack.setHooks(rec.hooks());
    }

    // Sends a wheel event with a vertical angle delta of dy straight to the button: 120 is one
    // notch up in Qt's units, a negative value is down and zero is neither.
    void wheel(int dy)
    {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&stack, &e);
    }

    QApplication *qapp = ruva_test::app(); // before any widget
    Recorder rec;
    DebugStack stack;
};

} // namespace

TEST(DebugStateValue, FromTheStatDebugMap)
{
    const DebugState s = DebugState::fromValue(
        debugMap(2, 2, {frame("/src/a.py", 3, "<module>"), tavik::Value("junk"),
                        frame("/src/b.py", 10, "f")}));
    EXPECT_TRUE(s.present);
    EXPECT_EQ(s.debugmode, 2);
    EXPECT_EQ(s.index, 2);
    ASSERT_EQ(s.frames.size(), 2);
    EXPECT_EQ(s.frames[1], (DebugFrame{"/src/b.py", 10, "f"}));

    // A null value, an empty map and a plain string all give a state whose present flag is false.
    EXPECT_FALSE(DebugState::fromValue(tavik::Value()).present);
    EXPECT_FALSE(DebugState::fromValue(tavik::Value::map()).present);
    EXPECT_FALSE(DebugState::fromValue(tavik::Value("Debug")).present);
}

TEST_F(DebugStackTest, ThreeFramesWithTheSecondCurrent)
{
    // Before any trace the button reads "Stack:" and stays disabled.
    EXPECT_EQ(stack.text(), "Stack:");
    EXPECT_FALSE(stack.isEnabled());

    stack.setTrace(DebugState::fromValue(debugMap(
        2, 2,
        {frame("/src/a.py", 3, "<module>"), frame("/src/b.py", 10, "f"), frame("/src/c.py", 7, "g")})));

    // The label is the 1-based current index over the frame count, "2/3", followed by two spaces.
    EXPECT_EQ(stack.text(), "Stack (2/3):  ");
    EXPECT_TRUE(stack.isEnabled());
    QMenu *menu = stack.frameMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    // Menu entries are numbered from 1 in traceback form; the current frame's entry is both the
    // default action and the only checked one.
    EXPECT_EQ(menu->actions()[1]->text(), "2: File \"/src/b.py\", line 10, in f");
    EXPECT_EQ(menu->defaultAction(), menu->actions()[1]);
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    EXPECT_FALSE(menu->actions()[2]->isChecked());
    // The editor shows the current frame; indicators on frames 1 and 2, the last active.
    EXPECT_EQ(rec.shown, QStringList{"/src/b.py:10"});
    ASSERT_EQ(rec.indicators.size(), 1);
    // Two indicators for three frames: they run from the first frame up to the current one, here
    // frames 1 and 2, and leave out frame 3.
    EXPECT_EQ(rec.indicators[0].size(), 2);
    EXPECT_EQ(rec.indicators[0][1].file, "/src/b.py");

    // Choosing another frame asks the kernel for it; choosing the current one only shows it.
    menu->actions()[2]->trigger();
    menu->actions()[1]->trigger();
    // Only the move to frame 3 sends a command, "DB FRAME 3" with a newline and the frame numbered
    // from 1; choosing the current frame 2 again sends nothing.
    EXPECT_EQ(rec.commands, QStringList{"DB FRAME 3\n"});
    // Every choice shows its frame, whether or not a command was sent: c.py:7 for frame 3, then
    // b.py:10 again for frame 2.
    EXPECT_EQ(rec.shown, (QStringList{"/src/b.py:10", "/src/c.py:7", "/src/b.py:10"}));

    // Without a shell, choosing does nothing.
    rec.shell = false;
    menu->actions()[0]->trigger();
    // The count stays at one: with hasShell false, choosing frame 1 sends no "DB FRAME" command.
    EXPECT_EQ(rec.commands.size(), 1);

    // The trace ends: no menu, no text, disabled, indicators cleared.
    stack.setTrace(DebugState::fromValue(debugMap(0, -1, {})));
    // Mode 0 with an empty list and index -1 removes the menu and the text and disables the
    // button; the last indicator set is empty.
    EXPECT_EQ(stack.frameMenu(), nullptr);
    EXPECT_EQ(stack.menu(), nullptr);
    EXPECT_EQ(stack.text(), "");
    EXPECT_FALSE(stack.isEnabled());
    EXPECT_TRUE(rec.indicators.last().isEmpty());
}

TEST_F(DebugStackTest, ModeZeroWithFramesShowsNothing)
{
    // Mode 0 hides the trace even though a frame and a valid index are given, and the editor is
    // not asked to show anything.
    stack.setTrace(DebugState::fromValue(debugMap(0, 1, {frame("/src/a.py", 3, "f")})));
    EXPECT_FALSE(stack.isEnabled());
    EXPECT_EQ(stack.frameMenu(), nullptr);
    EXPECT_TRUE(rec.shown.isEmpty());
}

TEST_F(DebugStackTest, FramesWithoutAFileFocusTheShell)
{
    // Each name is in angle brackets or is a path missing from openable, so showLine cannot show
    // it and debugFocus focuses the shell instead.
    const char *noFile[] = {"<console>", "<string>", "<startup>", "<startup_after_gui>",
                            "<ipython-input-3-abc>", "<frozen importlib._bootstrap>",
                            "/src/deleted.py"};
    for (const char *file : noFile) {
        SCOPED_TRACE(file);
        const int before = rec.focused;
        // frameText builds the same "n: File ..." text as a menu entry, and debugFocus parses the
        // file and line back out of it.
        stack.debugFocus(DebugStack::frameText(1, DebugFrame{file, 4, "f"}));
        EXPECT_EQ(rec.focused, before + 1);
    }
    // Text not in the entry format neither shows a line nor is counted as shown.
    stack.debugFocus("1: something else");
    EXPECT_TRUE(rec.shown.isEmpty());
    // A file name with quotes and commas still parses.
    rec.openable << "/src/odd \"name\", line 2.py";
    stack.debugFocus(DebugStack::frameText(2, DebugFrame{"/src/odd \"name\", line 2.py", 5, "g"}));
    EXPECT_EQ(rec.shown, QStringList{"/src/odd \"name\", line 2.py:5"});
}

TEST_F(DebugStackTest, WheelSkipsFrozenFrames)
{
    // Frame 3 of five is current; frames 2, 4 and 5 have frozen names.
    stack.setTrace(DebugState::fromValue(
        debugMap(2, 3,
                 {frame("/src/a.py", 1, "<module>"), frame("<frozen runpy>", 2, "r"),
                  frame("/src/b.py", 3, "f"), frame("<frozen importlib._bootstrap>", 4, "i"),
                  frame("<frozen importlib._bootstrap>", 5, "j")})));
    wheel(120); // up: over frame 2 to frame 1
    wheel(-120); // down: frames 4 and 5 are frozen, nothing to go to
    wheel(0);
    // Only the upward notch sends a command; the downward notch has no target and the zero delta
    // moves neither way.
    EXPECT_EQ(rec.commands, QStringList{"DB FRAME 1\n"});

    struct Case {
        int current;
        bool up;
        int target;
    };
    // lastFrames gives the frames of the last trace, reused here to call wheelTarget directly.
    const QVector<DebugFrame> frames = stack.lastFrames();
    // wheelTarget takes and returns 1-based numbers, with 0 for no target: up from 1 finds
    // nothing; down from 1 skips frozen 2 and gives 3; up from 5 skips frozen 4 and gives 3; down
    // from 3 meets only frozen frames and gives 0; a current of -1 gives 0.
    for (const Case &c : {Case{1, true, 0}, Case{1, false, 3}, Case{5, true, 3}, Case{3, false, 0},
                          Case{-1, false, 0}})
        EXPECT_EQ(DebugStack::wheelTarget(frames, c.current, c.up), c.target)
            << c.current << (c.up ? " up" : " down");
}
