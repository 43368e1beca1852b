// The history tool on a real command history: the list follows every change of the history
// (whoever makes it), the filter keeps the date lines of the days it shows, and commands run
// from the list in a real shell.

#include "core/app.h"
#include "core/shell/history.h"
#include "core/shell/pythonshell.h"
#include "support/files.h"
#include "support/shellsession.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "tools/ruvahistory/ruvahistory.h"

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ruva;
using ruva::tools::RuvaHistory;

namespace
{

class HistoryTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::writeFile(dir.filePath("command_history.py"),
                             "# ==== 2026-01-01\nprint(1)\nx = 2\n# ==== 2026-01-02\nprint(3)");
        history = std::make_unique<CommandHistory>("command_history.py", dir.path());
        app().command_history.set(history.get());
        tool = std::make_unique<RuvaHistory>();
    }
    void TearDown() override
    {
        tool.reset();
        app().command_history.clear(history.get());
    }

    QApplication *qapp = ruva_test::app();
    QTemporaryDir dir;
    std::unique_ptr<CommandHistory> history;
    std::unique_ptr<RuvaHistory> tool;
};

TEST_F(HistoryTool, FilterKeepsTheDatesOfTheDaysShown)
{
    const QString day1 = "# ==== 2026-01-01", day2 = "# ==== 2026-01-02";
    const struct {
        const char *filter;
        QStringList shown;
    } cases[] = {
        {"", {day1, "print(1)", "x = 2", day2, "print(3)"}},
        {"print", {day1, "print(1)", day2, "print(3)"}},
        {"X =", {day1, "x = 2"}},               // case does not matter
        {"(3", {day2, "print(3)"}},
        {"2026", {}},                           // date lines are not searched
        {"nothing like it", {}},
    };
    for (const auto &c : cases) {
        tool->setFilter(c.filter);
        EXPECT_EQ(tool->visibleEntries(), c.shown) << c.filter;
    }
}

TEST_F(HistoryTool, FollowsEveryChangeOfTheHistory)
{
    // Commands typed in another shell arrive through the shared history.
    history->append("y = 5");
    history->append("print(1)"); // used again: moves to the end
    EXPECT_EQ(tool->visibleEntries(), history->get_commands());
    EXPECT_EQ(tool->visibleEntries().last(), "print(1)");
    EXPECT_FALSE(tool->visibleEntries().mid(0, 2).contains("print(1)"));

    // Deleting from a filtered list removes exactly the selected commands.
    tool->setFilter("=");
    tool->selectCommands({"x = 2", "y = 5"});
    EXPECT_EQ(tool->selectedCommands(), QStringList({"x = 2", "y = 5"}));
    tool->copySelected();
    EXPECT_EQ(QApplication::clipboard()->text(), "x = 2\ny = 5");
    tool->deleteSelected();
    EXPECT_FALSE(history->get_commands().contains("x = 2"));
    EXPECT_FALSE(history->get_commands().contains("y = 5"));
    tool->setFilter("");
    EXPECT_EQ(tool->visibleEntries(), history->get_commands());

    // The bulk removal past the maximum rebuilds the list.
    for (int i = 0; i < CommandHistory::max_commands; ++i)
        history->append(QStringLiteral("v = %1").arg(i));
    EXPECT_EQ(tool->visibleEntries(), history->get_commands());

    // Date lines are never selected, so never run or deleted.
    tool->selectCommands(history->get_commands());
    for (const QString &c : tool->selectedCommands())
        EXPECT_FALSE(c.startsWith("# ===="));
}

TEST_F(HistoryTool, RunsCommandsInTheCurrentShell)
{
    EXPECT_FALSE(RuvaHistory::runInShell({"print(1)"})); // no shell: nothing happens

    ruva_test::TempConfig tempConfig;
    ruva_test::ShellSession session;
    PythonShell *shell = session.addReadyShell();
    ASSERT_NE(shell, nullptr);
    history->append("print(6 * 7)");
    history->append("print('after')");
    tool->selectCommands({"print(6 * 7)"});
    tool->runSelected();
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->toPlainText().contains("\n42\n"); }))
        << shell->toPlainText().toStdString();
    // Run as if typed: it is the newest entry now.
    EXPECT_EQ(history->get_commands().last(), "print(6 * 7)");
    EXPECT_EQ(tool->visibleEntries(), history->get_commands());
}

} // namespace
