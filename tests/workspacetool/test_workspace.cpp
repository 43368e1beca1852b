// The workspace tool with a real kernel: the variables after each command with their
// summaries (and no user code run), filters, sorting, looking inside a big dict page by page,
// deleting a variable; and the entry layout shared with the kernel.

#include "core/messagebox.h"
#include "core/kernel/kernelprotocol.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "core/toolcontract.h"
#include "support/dialoganswers.h"
#include "support/json_mini.h"
#include "support/shellsession.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "tools/ruvaworkspace/ruvaworkspace.h"
#include "tools/toolmanager.h"
#include "util/config.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QMainWindow>
#include <QTreeWidget>

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ruva;
using ruva::tools::RuvaWorkspace;

namespace
{

// Turns a parsed fixture node into a kernel value: numbers become 64-bit integers, arrays become
// lists item by item, and any other kind becomes an empty value.
tavik::Value toValue(const json_mini::Node &n)
{
    switch (n.type) {
    case json_mini::Node::Null:
        return tavik::Value();
    case json_mini::Node::Bool:
        return tavik::Value(n.b);
    case json_mini::Node::Number:
        return tavik::Value(int64_t(n.i64()));
    case json_mini::Node::String:
        return tavik::Value(n.text);
    case json_mini::Node::Array: {
        std::vector<tavik::Value> items;
        for (const json_mini::Node &item : n.items)
            items.push_back(toValue(item));
        return tavik::Value::list(std::move(items));
    }
    default:
        return tavik::Value();
    }
}

TEST(WorkspaceProtocol, EntriesDecodeAsTheFixtureSays)
{
    // The fixture is read from the source tree; its workspace section names the entry fields, the
    // timed-out marker and the requests that this code and the kernel must agree on.
    QFile file(QStringLiteral(RUVA_SOURCE_DIR "/tests/fixtures/wire/kernel_protocol.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const json_mini::Node spec = json_mini::parse(file.readAll().toStdString())["workspace"];
    // Field names must match in number and order.
    ASSERT_EQ(spec["entry_fields"].items.size(), WorkspaceEntry::fields().size());
    for (size_t i = 0; i < WorkspaceEntry::fields().size(); ++i)
        EXPECT_EQ(spec["entry_fields"].items[i].text, WorkspaceEntry::fields()[i]);
    EXPECT_EQ(spec["timed_out"].text, WorkspaceTimedOut);
    const std::vector<std::string> requests = {WorkspaceRequest, WorkspaceChildrenRequest,
                                               WorkspaceDeleteRequest};
    ASSERT_EQ(spec["requests"].items.size(), requests.size());
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(spec["requests"].items[i].text, requests[i]);
    // Rows marked ok must decode, with name, summary, expandable flag and step at positions 0, 3,
    // 5 and 6; every other row must throw a ProtocolError whose message equals the fixture's error
    // text.
    for (const json_mini::Node &row : spec["entries"].items) {
        const tavik::Value value = toValue(row["entry"]);
        if (row.has("ok")) {
            const WorkspaceEntry entry = WorkspaceEntry::fromValue(value);
            EXPECT_EQ(entry.name, value[0].as_string());
            EXPECT_EQ(entry.summary, value[3].as_string());
            EXPECT_EQ(entry.expandable, value[5].as_bool());
            EXPECT_EQ(entry.step, value[6]);
        } else {
            try {
                WorkspaceEntry::fromValue(value);
                // Reached only if decoding did not throw.
                ADD_FAILURE() << "accepted " << row["error"].text;
            } catch (const ProtocolError &error) {
                EXPECT_EQ(std::string(error.what()), row["error"].text);
            }
        }
    }
}

// Each test gets a ready shell, a tool manager that loads the workspace tool from the source
// tree's tools folder, and that tool at a fixed size.
class WorkspaceTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = session.addReadyShell();
        ASSERT_NE(shell, nullptr);
        manager.setToolFolders({QStringLiteral(RUVA_SOURCE_DIR "/tools")});
        // The manager is registered as the application's tool host before the tool loads, and
        // TearDown removes it again.
        app().toolHost.set(&manager);
        manager.loadTool(QStringLiteral("ruvaworkspace"));
        tool = qobject_cast<RuvaWorkspace *>(manager.getTool(QStringLiteral("ruvaworkspace")));
        ASSERT_NE(tool, nullptr);
        tool->resize(600, 400);
    }
    void TearDown() override
    {
        app().toolHost.clear(&manager);
        for (const QString &id : manager.getLoadedTools())
            manager.closeTool(id);
        // Runs the deletions that closing the tools posted, before the members go away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs a command and waits until the tool has shown the refresh that follows its last
    // prompt.
    void run(const QString &command)
    {
        // Only the prompt after the command's echo is the command's own; a refresh asked for
        // earlier may still come in after it.
        bool prompted = false, fresh = false;
        // Shell text before this point belongs to earlier commands, so the echo is looked for only
        // after it.
        const int before = shell->toPlainText().size();
        const QString firstLine = command.section(QLatin1Char('\n'), 0, 0);
        auto p = QObject::connect(shell, &PythonShell::promptShown, [&] {
            // A prompt in the More state is a continuation prompt inside a multi-line command, not
            // its end; fresh is reset so only a refresh after this prompt counts.
            if (shell->state() != KernelStatus::More &&
                shell->toPlainText().indexOf(firstLine, before) >= 0) {
                prompted = true;
                fresh = false;
            }
        });
        auto r = QObject::connect(tool, &RuvaWorkspace::refreshed, [&] { fresh = true; });
        shell->executeCommand(command + QLatin1Char('\n'));
        // The tool must also have no refresh running and the shell must be Ready; up to 30 seconds
        // are allowed.
        EXPECT_TRUE(ruva_test::waitFor(
            [&] { return prompted && fresh && !tool->isRefreshing() && !shellBusy(); }, 30000))
            << command.toStdString();
        QObject::disconnect(p);
        QObject::disconnect(r);
    }
    bool shellBusy() const { return shell->state() != KernelStatus::Ready; }

    // Names of top-level rows that the filters leave visible, in the tree's current order.
    QStringList shownNames() const
    {
        QStringList names;
        QTreeWidget *tree = tool->tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (!tree->topLevelItem(i)->isHidden())
                names << tree->topLevelItem(i)->text(RuvaWorkspace::NameColumn);
        return names;
    }
    QStringList row(const QString &name) const
    {
        // Gives the type, size and value columns, or an empty list when the tool shows no such
        // variable.
        QTreeWidgetItem *item = tool->variableItem(name);
        if (!item)
            return {};
        return {item->text(1), item->text(2), item->text(3)};
    }

    // Members are built in declaration order, so the application exists before the configuration,
    // the shell session and the widgets.
    QApplication *qapp = ruva_test::app();
    ruva_test::TempConfig tempConfig;
    ruva_test::ShellSession session;
    PythonShell *shell = nullptr;
    QMainWindow window;
    ruva::tools::ToolManager manager{nullptr, &window};
    RuvaWorkspace *tool = nullptr;
};

TEST_F(WorkspaceTool, ShowsTheVariablesAfterEachCommandWithoutRunningUserCode)
{
    EXPECT_EQ(manager.dock(QStringLiteral("ruvaworkspace"))->windowTitle(), "Workspace");
    // Loud's properties, repr and len either print RAN or loop forever, so any of them being
    // called while the tool summarizes would show in the shell or hang the refresh.
    run(QStringLiteral(
        "class Loud:\n"
        "    def __init__(self): self.a = 1\n"
        "    @property\n"
        "    def noisy(self): print('RAN noisy')\n"
        "    @property\n"
        "    def endless(self):\n"
        "        while True: pass\n"
        "    def __repr__(self): print('RAN repr'); return 'Loud'\n"
        "    def __len__(self):\n"
        "        while True: pass\n"
        "\n"));
    run(QStringLiteral("n = 5; text = 'hello'; million = list(range(10**6))"));
    run(QStringLiteral("table = {i: str(i) for i in range(10000)}; loud = Loud(); "
                       "nested = {'k': [loud, (1, 2)]}"));
    // Expected type, size and value columns: a long list is cut after twelve items with an
    // ellipsis, an instance is described from its attributes, and deeper items are reduced to
    // <Loud object> and (…).
    const struct {
        const char *name, *type, *size, *value;
    } cases[] = {
        {"n", "int", "", "5"},
        {"text", "str", "5", "'hello'"},
        {"million", "list", "1000000", "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, \u2026]"},
        {"loud", "Loud", "", "<Loud a=1>"},
        {"nested", "dict", "1", "{'k': [<Loud object>, (\u2026)]}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(row(c.name), QStringList({c.type, c.size, c.value})) << c.name;
    EXPECT_TRUE(row("table")[2].startsWith("{0: '0', 1: '1'"));
    EXPECT_TRUE(row("table")[2].endsWith(QString::fromUtf8("\u2026}")));
    // The command's own text names "RAN"; output of user code would start a line with it.
    EXPECT_FALSE(shell->toPlainText().contains(
        QRegularExpression("^RAN", QRegularExpression::MultilineOption)));
    // Seven names were defined: Loud, n, text, million, table, loud and nested; the class is the
    // one not shown.
    EXPECT_EQ(tool->statusText(), "6 of 7 names"); // the class is hidden

    // The next command's effect shows after its prompt.
    run(QStringLiteral("n = 6; del text"));
    EXPECT_EQ(row("n")[2], "6");
    EXPECT_EQ(tool->variableItem("text"), nullptr);
}

TEST_F(WorkspaceTool, FiltersAndSortingApplyAtOnce)
{
    // A module and a function, which the default filters hide together with private names while
    // upper-case names stay.
    run(QStringLiteral("import os\ndef f(): pass\n"));
    run(QStringLiteral("_hidden = 1; PI = 3.14; big = [0] * 50; small = [1]; mid = 'x' * 10"));
    // Names sort alphabetically ignoring case, which puts PI between mid and small.
    EXPECT_EQ(shownNames(), QStringList({"big", "mid", "PI", "small"}));
    tool->setFilter(RuvaWorkspace::HideUpperCase, true);
    tool->setFilter(RuvaWorkspace::HideModules, false);
    tool->setFilter(RuvaWorkspace::HideFunctions, false);
    tool->setFilter(RuvaWorkspace::HidePrivate, false);
    EXPECT_EQ(shownNames(), QStringList({"_hidden", "big", "f", "mid", "os", "small"}));
    // The filters are kept in the tool's configuration.
    EXPECT_EQ(config()->getPath("tools.ruvaworkspace.hideUpperCase").intOr(-1), 1);
    EXPECT_EQ(config()->getPath("tools.ruvaworkspace.hideModules").intOr(-1), 0);
    tool->setFilter(RuvaWorkspace::HideModules, true);
    tool->setFilter(RuvaWorkspace::HideFunctions, true);
    tool->setFilter(RuvaWorkspace::HidePrivate, true);

    // Sizes sort by number, not as text; a descending sort reverses.
    tool->tree()->sortByColumn(RuvaWorkspace::SizeColumn, Qt::AscendingOrder);
    EXPECT_EQ(shownNames(), QStringList({"small", "mid", "big"}));
    tool->tree()->sortByColumn(RuvaWorkspace::TypeColumn, Qt::DescendingOrder);
    EXPECT_EQ(shownNames().first(), "mid"); // str after list and int
    // A refresh keeps the chosen order.
    run(QStringLiteral("huge = [0] * 1000"));
    tool->tree()->sortByColumn(RuvaWorkspace::SizeColumn, Qt::DescendingOrder);
    // With huge at 1000, numeric order gives huge, big, mid, small; a descending text sort would
    // have put big ahead of huge, since 50 beats 1000 character by character.
    EXPECT_EQ(shownNames(), QStringList({"huge", "big", "mid", "small"}));
}

TEST_F(WorkspaceTool, LooksInsideBigContainersPageByPage)
{
    run(QStringLiteral("table = {i: [i, {'deep': i}] for i in range(10000)}"));
    QTreeWidgetItem *table = tool->variableItem("table");
    ASSERT_NE(table, nullptr);
    bool shown = false;
    auto c = QObject::connect(tool, &RuvaWorkspace::childrenShown, [&] { shown = true; });
    table->setExpanded(true);
    ASSERT_TRUE(ruva_test::waitFor([&] { return shown; }));
    // The first page and a row that tells how many are left.
    ASSERT_EQ(table->childCount(), RuvaWorkspace::PageSize + 1);
    EXPECT_EQ(table->child(0)->text(0), "0");
    EXPECT_EQ(table->child(0)->text(3), "[0, {'deep': 0}]");
    // Keys come in the dict's order, so child 11 is key 11 and not what a text sort would place
    // there.
    EXPECT_EQ(table->child(11)->text(0), "11"); // container order, not text order
    QTreeWidgetItem *more = table->child(RuvaWorkspace::PageSize);
    EXPECT_EQ(more->text(0), QString::fromUtf8("9900 more\u2026"));

    // Scrolling the "more" row into view asks for the next page.
    shown = false;
    // The row only counts as scrolled into view once the window is shown.
    window.show();
    tool->tree()->scrollToItem(more);
    ASSERT_TRUE(ruva_test::waitFor([&] { return shown; }));
    // The more row's place now holds key 100, the start of the second page.
    EXPECT_EQ(table->child(RuvaWorkspace::PageSize)->text(0), "100");
    EXPECT_GE(table->childCount(), 2 * RuvaWorkspace::PageSize);

    // Deeper, through the steps the kernel gave; the name is the code that reaches it.
    QTreeWidgetItem *first = table->child(3);
    shown = false;
    first->setExpanded(true);
    ASSERT_TRUE(ruva_test::waitFor([&] { return shown; }));
    QTreeWidgetItem *inner = first->child(1);
    EXPECT_EQ(RuvaWorkspace::itemExpression(inner), "table[3][1]");
    // Copying the name puts that expression on the clipboard.
    tool->copyName(inner);
    EXPECT_EQ(QApplication::clipboard()->text(), "table[3][1]");

    // What was open stays open over a refresh.
    shown = false;
    run(QStringLiteral("x = 1"));
    // After a refresh, the table must be open again with entry 3 open, showing its two items.
    ASSERT_TRUE(ruva_test::waitFor([&] {
        QTreeWidgetItem *t = tool->variableItem("table");
        return t && t->isExpanded() && t->childCount() > 3 && t->child(3)->childCount() == 2;
    }));
    QObject::disconnect(c);
}

TEST_F(WorkspaceTool, DeletesAVariableAfterAsking)
{
    run(QStringLiteral("keep = 1; drop = 2"));
    {
        ruva_test::DialogAnswers answers;
        answers.button(QMessageBox::No);
        // Answering No leaves the variable; the confirmation text names it.
        tool->deleteVariable(tool->variableItem("drop"));
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked()[0].text, "Delete the variable 'drop' from the shell?");
    }
    // Some time passes so that a deletion, had one been sent, would have shown.
    ruva_test::settle(200);
    EXPECT_NE(tool->variableItem("drop"), nullptr);
    {
        ruva_test::DialogAnswers answers;
        answers.button(QMessageBox::Yes);
        tool->deleteVariable(tool->variableItem("drop"));
    }
    ASSERT_TRUE(ruva_test::waitFor([&] { return tool->variableItem("drop") == nullptr; }));
    EXPECT_NE(tool->variableItem("keep"), nullptr);
    // The shell still runs commands and keep still holds 1.
    run(QStringLiteral("print(keep + 1)"));
    EXPECT_TRUE(shell->toPlainText().contains("\n2\n"));
}

TEST_F(WorkspaceTool, FollowsTheCurrentShell)
{
    run(QStringLiteral("first_only = 1"));
    // Adding a second shell makes it current, and the tool follows it and drops the first shell's
    // names.
    PythonShell *second = session.addReadyShell("second");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(session.stack()->getCurrentShell(), second);
    ASSERT_TRUE(ruva_test::waitFor([&] { return tool->shell() == second; }));
    ASSERT_TRUE(ruva_test::waitFor([&] { return !tool->variableItem("first_only"); }));
    // run waits on the fixture's shell, so it must point at the second one.
    shell = second;
    run(QStringLiteral("second_only = 2"));
    EXPECT_NE(tool->variableItem("second_only"), nullptr);
    // Once the current kernel stops, the tool says so and empties its tree.
    second->terminate();
    ASSERT_TRUE(ruva_test::waitFor(
        [&] { return tool->statusText() == "The kernel is not running"; }, 30000));
    EXPECT_EQ(tool->tree()->topLevelItemCount(), 0);
}

} // namespace
