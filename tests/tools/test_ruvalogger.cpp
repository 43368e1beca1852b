// The logger tool loaded through the real descriptor: it shows the log so far and every
// later line, follows the zoom and font settings, and stops listening when cleaned up or
// closed.

#include "toolfixture.h"

#include "codeeditor/codeeditor.h"
#include "core/ruvalogging.h"
#include "core/window/viewmenu.h"
#include "support/pendingcalls.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "tools/ruvalogger/ruvalogger.h"
#include "tools/toolmanager.h"
#include "util/config.h"

#include <QMainWindow>

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

using namespace ruva;
using ruva::tools::RuvaLogger;

namespace
{

class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        splitConsole();
        manager.setToolFolders({QStringLiteral(RUVA_SOURCE_DIR "/tools")});
        app().toolHost.set(&manager);
    }
    void TearDown() override
    {
        app().toolHost.clear(&manager);
        for (const QString &id : manager.getLoadedTools())
            manager.closeTool(id);
        tools_test::runDeferredDeletes();
        stopCapture();
    }

    QString shown() const
    {
        auto *logger = toolAs<LoggerTool>(toolids::logger);
        return logger ? logger->loggerShell()->toPlainText() : QString();
    }

    QApplication *qapp = ruva_test::app(); // before any widget
    ruva_test::TempConfig tempConfig;
    QMainWindow window;
    ruva::tools::ToolManager manager{nullptr, &window};
};

TEST_F(LoggerTest, ShowsTheHistoryThenEveryNewLine)
{
    std::cout << "written before the logger opened" << std::endl;
    manager.loadTool(toolids::logger);
    auto *logger = toolAs<LoggerTool>(toolids::logger);
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(manager.dock(toolids::logger)->windowTitle(), "Logger");
    EXPECT_TRUE(shown().contains("written before the logger opened\n"));
    EXPECT_TRUE(logger->loggerShell()->isReadOnly());

    std::cout << "written after loading" << std::endl;
    std::cerr << "an error line" << std::endl;
    ASSERT_TRUE(ruva_test::waitFor([&] { return shown().contains("an error line"); }));
    EXPECT_TRUE(shown().endsWith("written after loading\nan error line\n"));

    // The zoom and font commands reach it through the tool contract.
    config()->setPath("view.zoom", 0);
    ZoomMenu::zoom(+2, false);
    EXPECT_EQ(logger->loggerShell()->zoom(), config()->getPath("view.zoom").intOr(-1));
    EXPECT_NE(logger->loggerShell()->zoom(), 0);
    // A new font is applied with the configured zoom: a zoom changed behind the logger's
    // back shows only when the font command reached it.
    config()->setPath("view.zoom", 5);
    FontMenu::setFontFamily("DejaVu Sans Mono");
    EXPECT_EQ(logger->loggerShell()->zoom(), 5);
    EXPECT_EQ(logger->loggerShell()->font().family(), "DejaVu Sans Mono");
}

TEST_F(LoggerTest, StopsListeningAfterCleanUpAndClose)
{
    manager.loadTool(toolids::logger);
    ASSERT_NE(toolAs<LoggerTool>(toolids::logger), nullptr);
    manager.cleanUpTools();
    EXPECT_FALSE(consoleHasListener());
    // A logger that still listens is the witness: once it has the line, a listening tool
    // would have it too.
    RuvaLogger witness;
    std::cout << "after clean-up" << std::endl;
    ASSERT_TRUE(ruva_test::waitFor(
        [&] { return witness.loggerShell()->toPlainText().contains("after clean-up"); }));
    EXPECT_FALSE(shown().contains("after clean-up"));

    // Reloading gives a fresh logger that listens again; closing it leaves no listener
    // behind, and writing from another thread meanwhile is harmless.
    manager.reloadTools();
    std::cout << "after reload" << std::endl;
    ASSERT_TRUE(ruva_test::waitFor([&] { return shown().contains("after reload"); }));
    QPointer<QWidget> widget = manager.getTool(toolids::logger);
    std::thread writer([] {
        for (int i = 0; i < 200; ++i)
            std::cout << "from a thread " << i << std::endl;
    });
    manager.closeTool(toolids::logger);
    writer.join();
    ASSERT_TRUE(ruva_test::waitFor([&] {
        tools_test::runDeferredDeletes();
        return widget.isNull();
    }));
    EXPECT_FALSE(consoleHasListener());
    std::cout << "after close" << std::endl;
    EXPECT_TRUE(logHistory().contains("after close"));
    EXPECT_TRUE(ruva_test::runCallsMadeSoFar());
}

TEST_F(LoggerTest, AnOlderLoggerGoingDoesNotSilenceANewerOne)
{
    auto *first = new RuvaLogger;
    auto *second = new RuvaLogger;
    delete first;
    EXPECT_TRUE(consoleHasListener());
    std::cout << "for the second" << std::endl;
    ASSERT_TRUE(ruva_test::waitFor(
        [&] { return second->loggerShell()->toPlainText().contains("for the second"); }));
    // The newest one going takes its listener with it; what is written later only goes
    // into the history.
    delete second;
    EXPECT_FALSE(consoleHasListener());
    std::cout << "for nobody" << std::endl;
    EXPECT_TRUE(logHistory().endsWith("for nobody\n"));
    EXPECT_TRUE(ruva_test::runCallsMadeSoFar());
}

} // namespace
