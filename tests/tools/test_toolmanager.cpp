// The tool manager with real docks in a real main window (offscreen): getting a tool's
// class, loading, splitting, closing (also by the dock's close button), reloading,
// restoring, the Tools menu and the dock menu following it, and callers of absent tools.

#include "toolfixture.h"

#include "core/app.h"
#include "core/window/toolsmenu.h"
#include "core/window/viewmenu.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "tools/toolmanager.h"
#include "util/config.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace ruva;
using Manager = ruva::tools::ToolManager;
using ruva::tools::ToolClass;
using ruva::tools::ToolDescription;
using ruva::tools::ToolDockWidget;
using tools_test::CoutCapture;
using tools_test::ScopedToolClass;
using tools_test::ToolFolders;

namespace
{

// A tool that counts its instances and its clean-ups.
class TestPanel : public QWidget, public CleanUpTool
{
    Q_OBJECT
public:
    // Counts instances and records the parent, so the tests can check that the main window is
    // passed as the parent and that a reload builds a second instance (made == 2).
    explicit TestPanel(QWidget *parent) : QWidget(parent)
    {
        ++made;
        madeWithParent = parent;
    }
    // Counted so RestoreToolsAndCleanUp can check that cleanUpTools reaches a loaded tool exactly
    // once.
    void cleanUp() override { ++cleanUps; }
    // These statics are shared by every test and are reset in SetUp.
    static inline int made = 0;
    static inline int cleanUps = 0;
    static inline QWidget *madeWithParent = nullptr;
};

// The same class name in another letter case than its module.
class TESTother : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Registered under "testwrong", whose class name differs from its module by more than letter case,
// so the manager refuses it with the "Classname must match" message.
class WrongName : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// A QObject that is not a widget, registered under "testnotwidget" to produce the "must inherit
// from QWidget" refusal.
class TestNotWidget : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

// Stand-ins for the two first-start tools.
class RuvaSourceStructure : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Implements FileBrowserTool so toolAs<FileBrowserTool> finds it; only setPath and path keep
// state, in shown, and the other overrides return empty values.
class RuvaFileBrowser : public QWidget, public FileBrowserTool
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    QString getDefaultSavePath() const override { return {}; }
    void setSearchText(const QString &, bool) override {}
    void setPath(const QString &folder) override { shown = folder; }
    QString path() const override { return shown; }
    QString getAddToPythonPath() const override { return {}; }
    QString shown;
};

// A stand-in logger that records the calls the program makes into it.
class RuvaLogger : public QWidget, public LoggerTool, public CleanUpTool
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Each override appends a word to calls, so a test can check which calls reached the logger
    // and in what order.
    void updateZoom() override { calls << "zoom"; }
    void updateFont() override { calls << "font"; }
    codeeditor::CodeEditor *loggerShell() const override { return nullptr; }
    void cleanUp() override { calls << "cleanUp"; }
    // Static because the instance is made by the manager; tests clear it before the calls they
    // check.
    static inline QStringList calls;
};

// The program folder holds five descriptors. Four of them have a class registered for their id;
// "testnoclass" has a descriptor but no class, and "absent" has neither.
class ToolManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        folders.add(folders.program(), "testpanel.py",
                    "tool_name = 'Test panel'\ntool_summary = A panel for tests.\n");
        folders.add(folders.program(), "TestOther.py", "tool_name = 'Other'\n");
        folders.add(folders.program(), "testwrong.py", "");
        folders.add(folders.program(), "testnotwidget.py", "");
        folders.add(folders.program(), "testnoclass.py", "");
        // The folders are set after the files are written. Tests that add files later call
        // loadToolInfo() before using them.
        manager.setToolFolders(folders.both());
        // Gives the docks enough room to sit side by side, so the split geometry can be compared.
        window.resize(900, 600);
        // Resets the shared static counters so one test's instances do not count in the next.
        TestPanel::made = TestPanel::cleanUps = 0;
    }

    // Docks are found by object name, which is the lower-case id even when the tool was loaded as
    // "TestPanel".
    ToolDockWidget *dockOf(const QString &id) { return window.findChild<ToolDockWidget *>(id); }

    // Members are built in declaration order, so the application exists before the QMainWindow,
    // and the window exists before the manager that takes its address. ScopedToolClass members are
    // destroyed first, which puts back the registry.
    QApplication *qapp = ruva_test::app(); // before any widget
    ruva_test::TempConfig tempConfig;
    ToolFolders folders;
    QMainWindow window;
    Manager manager{nullptr, &window};
    ScopedToolClass panelClass = ScopedToolClass::of<TestPanel>("testpanel");
    ScopedToolClass otherClass = ScopedToolClass::of<TESTother>("testother");
    ScopedToolClass wrongClass = ScopedToolClass::of<WrongName>("testwrong");
    ScopedToolClass notWidgetClass = ScopedToolClass::of<TestNotWidget>("testnotwidget");
};

// For each id, getToolClass must find a class or print exactly one line on stdout starting with
// the given message. A refused id must also not load through loadTool, so by the end no tool and
// no dock exist.
TEST_F(ToolManagerTest, ToolClassChecksAndTheirMessages)
{
    struct Case {
        const char *id;
        bool found;
        const char *message;
    } cases[] = {
        {"testpanel", true, nullptr},
        {"TestOther", true, nullptr}, // class TESTother: differs only in letter case
        {"testwrong", false, "Invalid tool, Classname must match module name 'testwrong'!"},
        {"testnotwidget", false, "Invalid tool, tool class must inherit from QWidget!"},
        {"testnoclass", false, "Invalid tool testnoclass: "},
        {"absent", false, "WARNING: could not find module for tool 'absent'"},
    };
    for (const Case &c : cases) {
        CoutCapture out;
        const std::optional<ToolClass> cls = manager.getToolClass(c.id);
        EXPECT_EQ(cls.has_value(), c.found) << c.id;
        if (c.message) {
            // Exactly one line: the reason is printed once per lookup.
            ASSERT_EQ(out.lines().size(), 1) << c.id;
            EXPECT_TRUE(out.lines()[0].startsWith(c.message)) << out.lines()[0].toStdString();
        } else {
            EXPECT_TRUE(out.lines().isEmpty()) << c.id;
        }
        // A refused tool does not load.
        if (!c.found) {
            manager.loadTool(c.id);
            EXPECT_EQ(manager.getTool(c.id), nullptr);
        }
    }
    EXPECT_TRUE(manager.getLoadedTools().isEmpty());
    EXPECT_TRUE(window.findChildren<ToolDockWidget *>().isEmpty());
}

TEST_F(ToolManagerTest, LoadDocksSplitsAndKeepsItsConfiguration)
{
    QSignalSpy changes(&manager, &Manager::toolInstanceChange);
    // Loaded with mixed case, but the dock is named "testpanel" and getTool("TESTPANEL") returns
    // the same widget, so ids are matched without regard to case.
    manager.loadTool("TestPanel");
    ToolDockWidget *panel = dockOf("testpanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Test panel");
    EXPECT_EQ(panel->parent(), &window);
    // The dock is parented to the window in the right dock area, the widget gets the window as its
    // parent, the title comes from tool_name, and a dict for the tool's own settings is made under
    // tools.testpanel.
    EXPECT_EQ(window.dockWidgetArea(panel), Qt::RightDockWidgetArea);
    EXPECT_EQ(TestPanel::madeWithParent, &window);
    EXPECT_NE(qobject_cast<TestPanel *>(manager.getTool("testpanel")), nullptr);
    EXPECT_EQ(panel->widget(), manager.getTool("TESTPANEL"));
    EXPECT_GE(changes.count(), 1);
    EXPECT_TRUE(config()->getPath("tools.testpanel").isDict());

    // The second argument names a loaded tool to split beside: the new dock also goes to the right
    // area and sits to the right of testpanel at the same y.
    manager.loadTool("testother", "testpanel");
    ToolDockWidget *other = dockOf("testother");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(window.dockWidgetArea(other), Qt::RightDockWidgetArea);
    // Geometry is only meaningful once the window is shown, so the test waits until both docks are
    // visible before comparing x and y.
    window.show();
    ASSERT_TRUE(ruva_test::waitFor([&] { return other->isVisible() && panel->isVisible(); }));
    // Beside, to the right.
    EXPECT_GT(other->x(), panel->x());
    EXPECT_EQ(other->y(), panel->y());

    // The list is ["testother", "testpanel"] although testpanel was loaded first, so it does not
    // follow load order.
    EXPECT_EQ(manager.getLoadedTools(), QStringList({"testother", "testpanel"}));
    // For every description, instance equals the manager's dock for that id, so it is null exactly
    // when the tool is not loaded.
    for (const ToolDescription &d : manager.getToolInfo())
        EXPECT_EQ(d.instance.data(), manager.dock(d.id)) << d.id.toStdString();

    // A tool's own settings survive closing and loading again.
    config()->getPath("tools.testpanel").toDict()->set("mine", 7);
    // Closing and loading again must not reset tools.testpanel, so the value 7 written into it is
    // still read back.
    manager.closeTool("testpanel");
    manager.loadTool("testpanel");
    EXPECT_EQ(config()->getPath("tools.testpanel.mine").intOr(0), 7);
}

// The user moves the dock to the left; reloadTools must keep that dock and its area and swap only
// the widget inside it. The old widget is removed with deleteLater, so the test runs deferred
// deletes until its QPointer clears.
TEST_F(ToolManagerTest, ReloadKeepsTheDockAndReplacesTheWidget)
{
    manager.loadTool("testpanel");
    window.show();
    QPointer<ToolDockWidget> dock = dockOf("testpanel");
    QPointer<QWidget> before = manager.getTool("testpanel");
    ASSERT_TRUE(dock && before);
    window.removeDockWidget(dock);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->show();

    manager.reloadTools();
    EXPECT_EQ(dockOf("testpanel"), dock.data());
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    QWidget *after = manager.getTool("testpanel");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before.data());
    EXPECT_EQ(dock->widget(), after);
    EXPECT_EQ(TestPanel::made, 2);
    EXPECT_TRUE(ruva_test::waitFor([&] {
        tools_test::runDeferredDeletes();
        return before.isNull();
    }));

    // When the class cannot be had any more, the dock stays with an empty widget.
    ruva::tools::toolClasses().remove("testpanel");
    manager.reloadTools();
    EXPECT_EQ(dockOf("testpanel"), dock.data());
    EXPECT_EQ(manager.getTool("testpanel"), nullptr);
    EXPECT_NE(dock->widget(), nullptr);
    EXPECT_EQ(manager.getLoadedTools(), QStringList({"testpanel"}));
}

// Closing through the dock's own close button, not closeTool, must still emit toolInstanceChange
// exactly once, clear the loaded list and the instances, delete the dock later, and uncheck the
// Tools menu item. The manager is set as the app's tool host so the menu can read it, and cleared
// at the end.
TEST_F(ToolManagerTest, CloseButtonUpdatesInstancesAndTheToolsMenu)
{
    app().toolHost.set(&manager);
    std::unique_ptr<ToolsMenu> menu(makeMenu<ToolsMenu>(nullptr));
    auto item = [&](const char *key) { return menu->commands().action(key); };
    ASSERT_NE(item("tools__testpanel"), nullptr);
    EXPECT_FALSE(item("tools__testpanel")->isChecked());

    item("tools__testpanel")->trigger();
    QPointer<ToolDockWidget> dock = dockOf("testpanel");
    ASSERT_TRUE(dock);
    // The checked state is polled with waitFor rather than read right after trigger().
    ASSERT_TRUE(ruva_test::waitFor([&] { return item("tools__testpanel")->isChecked(); }));
    window.show();
    ASSERT_TRUE(ruva_test::waitFor([&] { return dock->isVisible(); }));

    QSignalSpy changes(&manager, &Manager::toolInstanceChange);
    // Qt gives the close button in a QDockWidget's title bar this object name.
    auto *closeButton = dock->findChild<QAbstractButton *>("qt_dockwidget_closebutton");
    ASSERT_NE(closeButton, nullptr);
    closeButton->click();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(manager.getLoadedTools().isEmpty());
    EXPECT_EQ(manager.getTool("testpanel"), nullptr);
    for (const ToolDescription &d : manager.getToolInfo())
        EXPECT_TRUE(d.instance.isNull());
    EXPECT_TRUE(ruva_test::waitFor([&] {
        tools_test::runDeferredDeletes();
        return dock.isNull();
    }));
    EXPECT_TRUE(ruva_test::waitFor([&] { return !item("tools__testpanel")->isChecked(); }));

    // The dock menu lists the same tools and loads one when checked.
    std::unique_ptr<QMenu> popup(createToolsPopupMenu(&window));
    QStringList names;
    for (QAction *a : popup->actions())
        names << a->text();
    EXPECT_TRUE(names.contains("Test panel") && names.contains("Other"));
    for (QAction *a : popup->actions())
        if (a->text() == "Other") {
            EXPECT_FALSE(a->isChecked());
            a->trigger();
        }
    EXPECT_EQ(manager.getLoadedTools(), QStringList({"testother"}));
    app().toolHost.clear(&manager);
}

// menuLauncher(nullopt) only reports the state (false, not loaded). true loads the tool and
// returns true, and false closes it and returns false.
TEST_F(ToolManagerTest, DescriptionMenuLauncher)
{
    const QList<ToolDescription> &info = manager.getToolInfo();
    const ToolDescription panel = *std::find_if(
        info.begin(), info.end(), [](const ToolDescription &d) { return d.id == "testpanel"; });
    EXPECT_FALSE(panel.menuLauncher(std::nullopt));
    EXPECT_TRUE(panel.menuLauncher(true));
    EXPECT_NE(manager.getTool("testpanel"), nullptr);
    EXPECT_FALSE(panel.menuLauncher(false));
    EXPECT_EQ(manager.getTool("testpanel"), nullptr);
}

// restoreTools makes the loaded set equal to the given list. "TestOther" and "testother" count
// once, "absent" is skipped, and testpanel, loaded before but not listed, is closed. A tool
// already loaded keeps its widget. Without an argument the list comes from state.loadedTools.
TEST_F(ToolManagerTest, RestoreToolsAndCleanUp)
{
    manager.loadTool("testpanel");
    manager.restoreTools({"TestOther", "absent", "testother"});
    EXPECT_EQ(manager.getLoadedTools(), QStringList({"testother"}));
    QPointer<QWidget> other = manager.getTool("testother");

    manager.restoreTools({"testpanel", "testother"});
    EXPECT_EQ(manager.getLoadedTools(), QStringList({"testother", "testpanel"}));
    EXPECT_EQ(manager.getTool("testother"), other.data()); // a kept tool is not reloaded

    // The stored list is the default.
    kel::List stored{kel::Value("testpanel")};
    config()->setPath("state.loadedTools", kel::Value(stored));
    manager.restoreTools();
    EXPECT_EQ(manager.getLoadedTools(), QStringList({"testpanel"}));

    manager.cleanUpTools();
    EXPECT_EQ(TestPanel::cleanUps, 1);
}

// With state.newUser at 1 and an empty stored list, loadStartTools opens the source structure and
// the file browser, with the browser to the right. On the second call newUser is still 1, but the
// stored list is not empty, and it is restored instead.
TEST_F(ToolManagerTest, FirstStartOpensStructureAndFileBrowserSideBySide)
{
    folders.add(folders.program(), "ruvasourcestructure.py", "");
    folders.add(folders.program(), "ruvafilebrowser.py", "");
    // The two descriptors are added after SetUp, so the folders are scanned again; the classes
    // only need to be registered before loading.
    manager.loadToolInfo();
    ScopedToolClass structure = ScopedToolClass::of<RuvaSourceStructure>(toolids::sourceStructure);
    ScopedToolClass browser = ScopedToolClass::of<RuvaFileBrowser>(toolids::fileBrowser);
    config()->setPath("state.newUser", 1);
    config()->setPath("state.loadedTools", kel::Value(kel::List{}));

    manager.loadStartTools();
    EXPECT_EQ(manager.getLoadedTools(),
              QStringList({toolids::fileBrowser, toolids::sourceStructure}));
    window.show();
    ToolDockWidget *left = dockOf(toolids::sourceStructure);
    ToolDockWidget *right = dockOf(toolids::fileBrowser);
    ASSERT_TRUE(ruva_test::waitFor([&] { return left->isVisible() && right->isVisible(); }));
    EXPECT_GT(right->x(), left->x());

    // A later start restores what was stored instead.
    for (const QString &id : manager.getLoadedTools())
        manager.closeTool(id);
    config()->setPath("state.loadedTools", kel::Value(kel::List{kel::Value("testother")}));
    manager.loadStartTools();
    EXPECT_EQ(manager.getLoadedTools(), QStringList({"testother"}));
}

// With no tool loaded, getTool and toolAs return null for each of these ids. The zoom and font
// commands still write view.zoom (0 + 1 gives 1) and view.fontname, and cleanUpTools runs without
// a tool to reach.
TEST_F(ToolManagerTest, CallersOfAbsentToolsKeepWorking)
{
    app().toolHost.set(&manager);
    folders.add(folders.program(), "ruvafilebrowser.py", "");
    manager.loadToolInfo();
    ScopedToolClass browser = ScopedToolClass::of<RuvaFileBrowser>(toolids::fileBrowser);

    // Nothing loaded: every tool call is skipped.
    for (const QString &id : {toolids::fileBrowser, toolids::logger, toolids::interactiveHelp,
                              toolids::snippets, toolids::sourceStructure})
        EXPECT_EQ(manager.getTool(id), nullptr);
    EXPECT_EQ(toolAs<FileBrowserTool>(toolids::fileBrowser), nullptr);
    EXPECT_EQ(toolAs<LoggerTool>(toolids::logger), nullptr);
    // The commands still do their own part.
    config()->setPath("view.zoom", 0);
    ZoomMenu::zoom(+1, false);
    EXPECT_EQ(config()->getPath("view.zoom"), kel::Value(1));
    FontMenu::setFontFamily("Some Family");
    EXPECT_EQ(config()->getPath("view.fontname"), kel::Value("Some Family"));
    manager.cleanUpTools();

    // With the logger loaded, the zoom and font commands and the clean-up reach it; closed,
    // they no longer do.
    folders.add(folders.program(), "ruvalogger.py", "");
    manager.loadToolInfo();
    ScopedToolClass logger = ScopedToolClass::of<RuvaLogger>(toolids::logger);
    manager.loadTool(toolids::logger);
    ASSERT_NE(toolAs<LoggerTool>(toolids::logger), nullptr);
    RuvaLogger::calls.clear();
    ZoomMenu::zoom(-1, false);
    FontMenu::setFontFamily("DejaVu Sans Mono");
    manager.cleanUpTools();
    EXPECT_EQ(RuvaLogger::calls, QStringList({"zoom", "font", "cleanUp"}));
    manager.closeTool(toolids::logger);
    RuvaLogger::calls.clear();
    ZoomMenu::zoom(+1, false);
    FontMenu::setFontFamily("DejaVu Sans Mono");
    manager.cleanUpTools();
    EXPECT_TRUE(RuvaLogger::calls.isEmpty()) << RuvaLogger::calls.join(',').toStdString();

    // Loaded: found through the interface; closed again: gone.
    manager.loadTool(toolids::fileBrowser);
    FileBrowserTool *tool = toolAs<FileBrowserTool>(toolids::fileBrowser);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(toolAs<InteractiveHelpTool>(toolids::fileBrowser), nullptr);
    manager.closeTool(toolids::fileBrowser);
    EXPECT_EQ(toolAs<FileBrowserTool>(toolids::fileBrowser), nullptr);
    app().toolHost.clear(&manager);
    EXPECT_EQ(toolAs<FileBrowserTool>(toolids::fileBrowser), nullptr);
}

// A manager built without a main window has nowhere to dock: loadTool prints one line and makes no
// tool.
TEST_F(ToolManagerTest, WithoutAMainWindowNothingIsDocked)
{
    Manager alone;
    alone.setToolFolders(folders.both());
    CoutCapture out;
    alone.loadTool("testpanel");
    EXPECT_EQ(alone.getTool("testpanel"), nullptr);
    EXPECT_EQ(out.lines().size(), 1);
}

// The window is deleted directly while a tool is loaded in it. The manager must drop the tool from
// its loaded list and from getTool, and emit toolInstanceChange at least once.
TEST_F(ToolManagerTest, DeletedWindowLeavesNoLoadedTools)
{
    auto *window2 = new QMainWindow;
    manager.setMainWindow(window2);
    manager.loadTool("testpanel");
    ASSERT_NE(manager.getTool("testpanel"), nullptr);
    QSignalSpy changes(&manager, &Manager::toolInstanceChange);
    delete window2;
    EXPECT_TRUE(manager.getLoadedTools().isEmpty());
    EXPECT_EQ(manager.getTool("testpanel"), nullptr);
    EXPECT_GE(changes.count(), 1);
}

} // namespace

#include "test_toolmanager.moc"
