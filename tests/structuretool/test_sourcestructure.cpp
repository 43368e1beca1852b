// The source structure tool on real files in real editor tabs with the real structure
// parser: the tree of a fixture with nested classes, decorators, cells and to-do comments,
// the kinds shown, following the cursor, going to a line, and edits seen through the parser.
// Loaded, reloaded and closed through the real tool manager.

#include "core/app.h"
#include "core/toolcontract.h"
#include "core/editor/codeparser.h"
#include "core/editor/editortabs.h"
#include "core/editor/ruvaeditor.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "tools/ruvasourcestructure/ruvasourcestructure.h"
#include "tools/tooldockwidget.h"
#include "tools/toolmanager.h"
#include "util/config.h"

#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace ruva;
using ruva::tools::RuvaSourceStructure;

namespace
{

const char *const Fixture = R"(import os
from collections import OrderedDict as OD

## Setup
# TODO: tidy the constants
LIMIT = 3


class Outer(Base, metaclass=Meta):
    """A class with a def-looking docstring:
    def fake(self): pass
    """

    class Inner:
        def deep(self, x):
            self.value, self.other = x, 1  # fixme later

    @staticmethod
    def helper(a,
               b=2):
        return a


@decorator
async def top(*args, **kwargs):
    pass

## Run
if __name__ == "__main__":
    top()
)";

// The tree as indented "text @line" lines.
QString dump(QTreeWidget *tree)
{
    QString out;
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        out += QString(depth * 2, ' ') + item->text(0) + " @" +
               QString::number(RuvaSourceStructure::itemLine(item)) + "\n";
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

class SourceStructure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parser.start();
        app().parser.set(&parser);
        tabs = std::make_unique<EditorTabs>();
        manager.setToolFolders({QStringLiteral(RUVA_SOURCE_DIR "/tools")});
        app().toolHost.set(&manager);
        path = dir.filePath("fixture.py");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Fixture);
    }
    void TearDown() override
    {
        for (const QString &id : manager.getLoadedTools())
            manager.closeTool(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app().toolHost.clear(&manager);
        tabs.reset();
        app().parser.clear(&parser);
        parser.stop();
    }

    RuvaSourceStructure *load()
    {
        manager.loadTool(toolids::sourceStructure);
        return qobject_cast<RuvaSourceStructure *>(manager.getTool(toolids::sourceStructure));
    }
    RuvaEditor *open()
    {
        FileItem *item = tabs->loadFile(path);
        return item ? tabs->getCurrentEditor() : nullptr;
    }
    bool waitForTree(RuvaSourceStructure *tool, const QString &contains)
    {
        return ruva_test::waitFor([&] { return dump(tool->tree()).contains(contains); }, 10000);
    }
    void setCursorLine(RuvaEditor *editor, int line)
    {
        QTextCursor c(editor->document()->findBlockByNumber(line - 1));
        editor->setTextCursor(c);
    }

    QApplication *qapp = ruva_test::app();
    ruva_test::TempConfig tempConfig;
    QTemporaryDir dir;
    QString path;
    CodeParser parser;
    std::unique_ptr<EditorTabs> tabs;
    QMainWindow window;
    ruva::tools::ToolManager manager{nullptr, &window};
};

TEST_F(SourceStructure, TreeOfTheFixtureAndTheKindsShown)
{
    RuvaSourceStructure *tool = load();
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(waitForTree(tool, "top"));
    // Leaves before the first definition go to the front; the docstring's def is not code;
    // a to-do after code belongs to the method it is in; the cell after the last function
    // follows it at the top level.
    EXPECT_EQ(dump(tool->tree()).toStdString(),
              "Setup @4\n"
              "TODO: tidy the constants @5\n"
              "Outer(Base, metaclass=Meta) @9\n"
              "  Inner @14\n"
              "    deep(self, x) @15\n"
              "      fixme later @16\n"
              "  helper(a, b=2) @19\n"
              "top(*args, **kwargs) @25\n"
              "Run @28\n"
              "if __name__ == \"__main__\": @29\n");

    // Imports and attributes on: kept in the configuration section.
    tool->setTypeShown("import", true);
    tool->setTypeShown("attribute", true);
    const QString withAll = dump(tool->tree());
    EXPECT_TRUE(withAll.startsWith("os @1\nOD @2\n")) << withAll.toStdString();
    EXPECT_TRUE(withAll.contains("    deep(self, x) @15\n      fixme later @16\n      value @16\n      other @16\n"))
        << withAll.toStdString();
    const kel::Value stored = config()->getPath("tools.ruvasourcestructure.showTypes");
    ASSERT_TRUE(stored.isList());
    QStringList storedTypes;
    for (const kel::Value &v : *stored.toList())
        storedTypes << QString::fromStdString(v.toString());
    EXPECT_TRUE(storedTypes.contains("import") && storedTypes.contains("attribute"));

    // Classes off: their methods move up a level instead of vanishing.
    tool->setTypeShown("class", false);
    tool->setTypeShown("import", false);
    tool->setTypeShown("attribute", false);
    EXPECT_EQ(dump(tool->tree()).toStdString(),
              "Setup @4\n"
              "TODO: tidy the constants @5\n"
              "deep(self, x) @15\n"
              "  fixme later @16\n"
              "helper(a, b=2) @19\n"
              "top(*args, **kwargs) @25\n"
              "Run @28\n"
              "if __name__ == \"__main__\": @29\n");

    // A new tool reads the stored choice.
    manager.reloadTools();
    tool = qobject_cast<RuvaSourceStructure *>(manager.getTool(toolids::sourceStructure));
    ASSERT_NE(tool, nullptr);
    EXPECT_FALSE(tool->shownTypes().contains("class"));
    EXPECT_TRUE(waitForTree(tool, "deep(self, x) @15"));
}

TEST_F(SourceStructure, FollowsTheCursorAndGoesToTheClickedLine)
{
    RuvaSourceStructure *tool = load();
    RuvaEditor *editor = open();
    ASSERT_TRUE(tool && editor);
    ASSERT_TRUE(waitForTree(tool, "top"));

    struct Case {
        int line;
        const char *selected; // "" for none
    };
    const Case cases[] = {
        {1, ""},                        // before anything with a span
        {4, "Setup"},                   // a cell runs to the next cell
        {5, "TODO: tidy the constants"},
        {6, "Setup"},
        {11, "Outer(Base, metaclass=Meta)"}, // inside the docstring
        {16, "fixme later"},
        {17, "deep(self, x)"},          // blank line still inside the method's block
        {20, "helper(a, b=2)"},
        {27, "top(*args, **kwargs)"},
        {30, "if __name__ == \"__main__\":"},
    };
    for (const Case &c : cases) {
        setCursorLine(editor, c.line);
        QTreeWidgetItem *current = tool->tree()->currentItem();
        EXPECT_EQ(current ? current->text(0).toStdString() : std::string(), c.selected)
            << "line " << c.line;
    }

    // A click puts the editor's cursor on the item's line.
    tool->show();
    QTreeWidgetItem *helper = tool->tree()->findItems("helper(a, b=2)", Qt::MatchRecursive).value(0);
    ASSERT_NE(helper, nullptr);
    tool->tree()->scrollToItem(helper);
    QTest::mouseClick(tool->tree()->viewport(), Qt::LeftButton, {},
                      tool->tree()->visualItemRect(helper).center());
    EXPECT_EQ(editor->textCursor().blockNumber() + 1, 19);
}

TEST_F(SourceStructure, FollowsEditsAndTheCurrentEditor)
{
    RuvaSourceStructure *tool = load();
    RuvaEditor *editor = open();
    ASSERT_TRUE(tool && editor);
    ASSERT_TRUE(waitForTree(tool, "top"));
    const int rebuilds = tool->rebuildCount();

    // Two lines on top: same items, new lines, no rebuild; a click finds the new line.
    QTextCursor start(editor->document());
    start.insertText("# header\n\n");
    ASSERT_TRUE(waitForTree(tool, "helper(a, b=2) @21"));
    EXPECT_EQ(tool->rebuildCount(), rebuilds);
    setCursorLine(editor, 22);
    ASSERT_NE(tool->tree()->currentItem(), nullptr);
    EXPECT_EQ(tool->tree()->currentItem()->text(0), "helper(a, b=2)");

    // A new function appears; a collapsed class stays collapsed across the rebuild.
    QTreeWidgetItem *outer = tool->tree()->topLevelItem(2);
    ASSERT_EQ(outer->text(0), "Outer(Base, metaclass=Meta)");
    outer->setExpanded(false);
    QTextCursor end(editor->document());
    end.movePosition(QTextCursor::End);
    end.insertText("\ndef added(z):\n    pass\n");
    ASSERT_TRUE(waitForTree(tool, "added(z)"));
    EXPECT_GT(tool->rebuildCount(), rebuilds);
    outer = tool->tree()->topLevelItem(2);
    EXPECT_FALSE(outer->isExpanded());

    // Another editor becomes current: its own tree; back again: the first one.
    FileItem *other = tabs->newFile();
    ASSERT_NE(other, nullptr);
    RuvaEditor *second = tabs->getCurrentEditor();
    ASSERT_NE(second, editor);
    second->setPlainText("class Lonely:\n    pass\n");
    second->document()->setModified(false);
    ASSERT_TRUE(waitForTree(tool, "Lonely @1"));
    EXPECT_FALSE(dump(tool->tree()).contains("Outer"));
    tabs->closeFile(second);
    ASSERT_TRUE(waitForTree(tool, "Outer"));
    editor->document()->setModified(false);
    tabs->closeFile(editor);
    EXPECT_TRUE(ruva_test::waitFor([&] { return tool->tree()->topLevelItemCount() == 0; }));
}

TEST_F(SourceStructure, LoadedReloadedAndClosedThroughTheToolManager)
{
    const QList<ToolEntry> entries = manager.toolEntries();
    auto found = std::find_if(entries.begin(), entries.end(),
                              [](const ToolEntry &e) { return e.id == toolids::sourceStructure; });
    ASSERT_NE(found, entries.end());
    EXPECT_EQ(found->name, "Source structure");
    EXPECT_EQ(found->summary, "Shows the structure of your source code.");

    ASSERT_NE(load(), nullptr);
    ASSERT_NE(open(), nullptr);
    ruva::tools::ToolDockWidget *dock = manager.dock(toolids::sourceStructure);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), "Source structure");
    QWidget *before = manager.getTool(toolids::sourceStructure);
    manager.reloadTools();
    EXPECT_EQ(manager.dock(toolids::sourceStructure), dock);
    auto *fresh = qobject_cast<RuvaSourceStructure *>(manager.getTool(toolids::sourceStructure));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(static_cast<QWidget *>(fresh), before);
    EXPECT_TRUE(waitForTree(fresh, "top"));

    dock->close();
    EXPECT_FALSE(manager.getLoadedTools().contains(toolids::sourceStructure));
    EXPECT_EQ(manager.getTool(toolids::sourceStructure), nullptr);
    // The parser keeps reporting with the tool gone.
    tabs->getCurrentEditor()->insertPlainText("\n");
    ruva_test::settle(300);
}

} // namespace
