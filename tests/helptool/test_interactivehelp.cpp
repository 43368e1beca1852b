// The interactive help tool with a real kernel: help on a builtin, a module attribute, a
// user function with a numpydoc docstring, an unknown name and a keyword; the history;
// completion lists that borrow the page and give it back; and what it says without a shell.
// Loaded, reloaded and closed through the real tool manager.

#include "core/app.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "support/shellsession.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "tools/ruvainteractivehelp/ruvainteractivehelp.h"
#include "tools/tooldockwidget.h"
#include "tools/toolmanager.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ruva;
using ruva::tools::RuvaInteractiveHelp;

namespace
{

class InteractiveHelp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.setToolFolders({QStringLiteral(RUVA_SOURCE_DIR "/tools")});
        app().toolHost.set(&manager);
    }
    void TearDown() override
    {
        for (const QString &id : manager.getLoadedTools())
            manager.closeTool(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app().toolHost.clear(&manager);
    }

    RuvaInteractiveHelp *load()
    {
        manager.loadTool(toolids::interactiveHelp);
        return qobject_cast<RuvaInteractiveHelp *>(manager.getTool(toolids::interactiveHelp));
    }
    static QString shown(RuvaInteractiveHelp *help) { return help->browser()->toPlainText(); }
    // Asks for help and waits for the page about that name.
    static QString ask(RuvaInteractiveHelp *help, const QString &name, bool history = true)
    {
        QSignalSpy spy(help, &RuvaInteractiveHelp::helpShown);
        help->setObjectName(name, history);
        ruva_test::waitFor([&] { return !spy.isEmpty(); });
        return waitShown(help, name);
    }
    static QString waitShown(RuvaInteractiveHelp *help, const QString &name)
    {
        const bool ok = ruva_test::waitFor([&] {
            return shown(help).startsWith(name + "\n") && !shown(help).contains("No shell");
        });
        return ok ? shown(help) : QStringLiteral("(no page for %1) %2").arg(name, shown(help));
    }

    QApplication *qapp = ruva_test::app();
    ruva_test::TempConfig tempConfig;
    QMainWindow window;
    ruva::tools::ToolManager manager{nullptr, &window};
};

TEST_F(InteractiveHelp, SaysSoWithoutAShellAndAnswersOnceOneRuns)
{
    ASSERT_EQ(app().shells.get(), nullptr);
    RuvaInteractiveHelp *help = load();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(shown(help).contains("No shell is running.")) << shown(help).toStdString();
    help->setObjectName("len", true);
    EXPECT_TRUE(shown(help).startsWith("len\nNo shell is running."));

    // The question asked meanwhile is answered as soon as a shell is there.
    ruva_test::ShellSession session;
    ASSERT_NE(session.addReadyShell(), nullptr);
    EXPECT_TRUE(ruva_test::waitFor([&] { return shown(help).contains("len(obj, /)"); }))
        << shown(help).toStdString();
}

TEST_F(InteractiveHelp, HelpFromTheKernel)
{
    ruva_test::ShellSession session;
    PythonShell *shell = session.addReadyShell();
    ASSERT_NE(shell, nullptr);
    RuvaInteractiveHelp *help = load();
    ASSERT_NE(help, nullptr);

    QString page = ask(help, "len");
    EXPECT_TRUE(page.contains("len(obj, /)")) << page.toStdString();
    EXPECT_TRUE(page.contains("Type: builtin_function_or_method"));
    EXPECT_TRUE(page.contains("Return the number of items in a container."));

    page = ask(help, "os.path.join");
    EXPECT_TRUE(page.contains("No object with this name")) << "os is not imported yet";
    shell->executeCommand("import os\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return !ask(help, "os.path.join").contains("No object"); }));
    page = shown(help);
    EXPECT_TRUE(page.contains("os.path.join(a, *p)")) << page.toStdString();
    EXPECT_TRUE(page.contains("Module: posixpath"));

    // A user function whose docstring carries numpydoc sections and markup.
    shell->executeCode("def scale(v, factor=2):\n"
                       "    '''Scale a value. <b>not bold</b>\n"
                       "\n"
                       "    Parameters\n"
                       "    ----------\n"
                       "    v : float\n"
                       "        The value.\n"
                       "\n"
                       "    Examples\n"
                       "    --------\n"
                       "    >>> scale(3)\n"
                       "    6\n"
                       "    '''\n"
                       "    return v * factor\n",
                       "<test>", 0);
    ASSERT_TRUE(ruva_test::waitFor([&] { return !ask(help, "scale").contains("No object"); }));
    page = shown(help);
    EXPECT_TRUE(page.contains("scale(v, factor=2)")) << page.toStdString();
    EXPECT_TRUE(page.contains("Scale a value. <b>not bold</b>"));
    EXPECT_TRUE(page.contains("Parameters\nv : float\nThe value.")) << page.toStdString();
    EXPECT_TRUE(page.contains(">>> scale(3)\n6"));
    EXPECT_FALSE(help->browser()->toHtml().contains("<b>not bold</b>"));

    page = ask(help, "no_such_name_here");
    EXPECT_TRUE(page.contains("No object with this name is known in the shell."));

    // A keyword has no object; its topic help is shown.
    page = ask(help, "for");
    EXPECT_TRUE(page.contains("Type: keyword")) << page.toStdString();
}

TEST_F(InteractiveHelp, HistoryAndBorrowedPages)
{
    ruva_test::ShellSession session;
    ASSERT_NE(session.addReadyShell(), nullptr);
    RuvaInteractiveHelp *help = load();
    ASSERT_NE(help, nullptr);

    // Typing a name in the box asks for it.
    auto *box = help->findChild<QLineEdit *>("name");
    ASSERT_NE(box, nullptr);
    box->setText("len");
    QTest::keyClick(box, Qt::Key_Return);
    waitShown(help, "len");
    ask(help, "abs");
    ask(help, "abs"); // the same name again is not a new entry
    ask(help, "repr");
    EXPECT_EQ(help->history(), QStringList({"len", "abs", "repr"}));

    help->goBack();
    EXPECT_EQ(help->currentName(), "abs");
    EXPECT_TRUE(waitShown(help, "abs").contains("abs(x, /)"));
    help->goBack();
    EXPECT_FALSE(help->canGoBack());
    EXPECT_TRUE(waitShown(help, "len").contains("len(obj, /)"));
    help->goForward();
    EXPECT_EQ(help->currentName(), "abs");
    // A new name from the middle drops the names ahead.
    ask(help, "sorted");
    EXPECT_EQ(help->history(), QStringList({"len", "abs", "sorted"}));
    EXPECT_FALSE(help->canGoForward());

    // A completion list borrows the page while it is open, then gives it back.
    help->helpFromExtension("min", "autocomplete", false);
    waitShown(help, "min");
    help->helpFromExtension("max", "autocomplete", false);
    waitShown(help, "max");
    help->helpFromExtension(QString(), "autocomplete", false);
    EXPECT_TRUE(waitShown(help, "sorted").contains("sorted(iterable, /, *, key=None, reverse=False)"));
    EXPECT_EQ(help->history(), QStringList({"len", "abs", "sorted"}));
    // A restore without a borrowed page changes nothing; a call tip may add to the history.
    help->helpFromExtension(QString(), "calltip", false);
    EXPECT_EQ(help->currentName(), "sorted");
    help->helpFromExtension("divmod", "calltip", true);
    waitShown(help, "divmod");
    EXPECT_EQ(help->history().last(), "divmod");

    // A link in a page asks for that name.
    auto *browser = qobject_cast<QTextBrowser *>(help->browser());
    ASSERT_NE(browser, nullptr);
    emit browser->anchorClicked(QUrl("help:os.path.join"));
    EXPECT_EQ(help->currentName(), "os.path.join");
}

TEST_F(InteractiveHelp, LoadedReloadedAndClosedThroughTheToolManager)
{
    const QList<ToolEntry> entries = manager.toolEntries();
    auto found = std::find_if(entries.begin(), entries.end(),
                              [](const ToolEntry &e) { return e.id == toolids::interactiveHelp; });
    ASSERT_NE(found, entries.end());
    EXPECT_EQ(found->name, "Interactive help");
    EXPECT_FALSE(found->summary.isEmpty());

    ASSERT_NE(load(), nullptr);
    auto *asTool = toolAs<InteractiveHelpTool>(toolids::interactiveHelp);
    ASSERT_NE(asTool, nullptr);
    EXPECT_NE(qobject_cast<QTextBrowser *>(asTool->browser()), nullptr);
    ruva::tools::ToolDockWidget *dock = manager.dock(toolids::interactiveHelp);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), "Interactive help");
    asTool->setObjectName("len", true);
    manager.reloadTools();
    EXPECT_EQ(manager.dock(toolids::interactiveHelp), dock);
    ASSERT_NE(toolAs<InteractiveHelpTool>(toolids::interactiveHelp), nullptr);
    EXPECT_NE(toolAs<InteractiveHelpTool>(toolids::interactiveHelp), asTool);

    dock->close();
    EXPECT_EQ(toolAs<InteractiveHelpTool>(toolids::interactiveHelp), nullptr);
    EXPECT_FALSE(manager.getLoadedTools().contains(toolids::interactiveHelp));
}

} // namespace
