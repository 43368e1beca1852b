// Tools that users add themselves: the example tool's descriptor and plug-in library in a
// temporary user tool folder are found, open in a dock, reload from a rebuilt library (the
// old one is unloaded), and broken variants are refused with their log lines.

#include "toolfixture.h"

#include "support/tempconfig.h"
#include "support/testapp.h"
#include "tools/toolmanager.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

using namespace ruva;
using tools_test::CoutCapture;
using tools_test::ToolFolders;

namespace
{

const QString Id = QStringLiteral("exampletool");

QByteArray descriptor()
{
    QFile f(QStringLiteral(RUVA_SOURCE_DIR "/resources/tool_examples/exampletool/exampletool.py"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The private copies of tool libraries that this process has mapped.
QStringList mappedToolLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(slash));
        if (path.contains(QStringLiteral("/ruva-tools-")) && !found.contains(path))
            found << path;
    }
    return found;
}

// Runs the deferred deletions too (this loop is no event loop of the program's, so
// deleteLater would wait for one) until the loaded copies are down to `count`.
bool mappedBecomes(int count)
{
    return ruva_test::waitFor(
        [count] {
            tools_test::runDeferredDeletes();
            return mappedToolLibraries().size() == count;
        },
        5000);
}

class UserTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.setToolFolders(folders.both());
        folders.add(folders.user(), "exampletool.py", descriptor());
    }
    void TearDown() override
    {
        for (const QString &id : manager.getLoadedTools())
            manager.closeTool(id);
        mappedBecomes(0);
    }

    void putLibrary(const char *built, const QString &name = QStringLiteral("exampletool.so"))
    {
        const QString target = QDir(folders.user()).filePath(name);
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(built), target));
    }
    QString greeting() const
    {
        QWidget *tool = manager.getTool(Id);
        auto *label = tool ? tool->findChild<QLabel *>(QStringLiteral("greeting")) : nullptr;
        return label ? label->text() : QString();
    }

    QApplication *qapp = ruva_test::app();
    ruva_test::TempConfig tempConfig;
    ToolFolders folders;
    QMainWindow window;
    ruva::tools::ToolManager manager{nullptr, &window};
};

TEST_F(UserTools, ExampleLoadsIntoADockAndReloadsFromTheRebuiltLibrary)
{
    putLibrary(EXAMPLE_TOOL_PLUGIN);
    const QList<ToolEntry> entries = manager.toolEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, "Example tool");

    manager.loadTool(Id);
    ruva::tools::ToolDockWidget *dock = manager.dock(Id);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), "Example tool");
    EXPECT_STREQ(manager.getTool(Id)->metaObject()->className(), "ExampleTool");
    EXPECT_EQ(greeting(), "Notes for this session");
    const QStringList firstLoad = mappedToolLibraries();
    ASSERT_EQ(firstLoad.size(), 1);

    // The user rebuilds the tool and reloads: same dock, new code, old library let go.
    putLibrary(EXAMPLE_TOOL_REBUILT);
    manager.reloadTools();
    EXPECT_EQ(manager.dock(Id), dock);
    EXPECT_EQ(greeting(), "Rebuilt notes");
    ASSERT_TRUE(mappedBecomes(1));
    EXPECT_NE(mappedToolLibraries(), firstLoad);

    // Closing the tool unloads its library.
    manager.closeTool(Id);
    EXPECT_TRUE(mappedBecomes(0));
}

TEST_F(UserTools, BrokenToolsAreRefusedWithTheirReasons)
{
    const struct {
        const char *library;     // built library to put beside the descriptor, or none
        QByteArray libraryBytes; // else these bytes, when not empty
        const char *libraryName;
        QString logPrefix;
    } cases[] = {
        {nullptr, {}, "", "Invalid tool exampletool: no tool library beside "},
        {nullptr, "not a library", "exampletool.so", "Invalid tool exampletool: "},
        {EXAMPLE_TOOL_PLUGIN, {}, "othername.so", "Invalid tool exampletool: no tool library "},
        {EXAMPLE_TOOL_OTHERCLASS, {}, "exampletool.so",
         "Invalid tool, Classname must match module name 'exampletool'!"},
    };
    for (const auto &c : cases) {
        for (const QString &f : QDir(folders.user()).entryList({"*.so"}))
            QFile::remove(QDir(folders.user()).filePath(f));
        if (c.library)
            putLibrary(c.library, c.libraryName);
        else if (!c.libraryBytes.isEmpty())
            folders.add(folders.user(), c.libraryName, c.libraryBytes);

        CoutCapture out;
        manager.loadTool(Id);
        EXPECT_EQ(manager.getTool(Id), nullptr) << c.logPrefix.toStdString();
        ASSERT_EQ(out.lines().size(), 1) << c.logPrefix.toStdString();
        EXPECT_TRUE(out.lines()[0].startsWith(c.logPrefix)) << out.lines()[0].toStdString();
        // The message names the user's file, not the private copy the program loads.
        EXPECT_FALSE(out.lines()[0].contains("/ruva-tools-")) << out.lines()[0].toStdString();
    }
    EXPECT_TRUE(mappedBecomes(0));

    // A "lib" prefix is accepted too.
    for (const QString &f : QDir(folders.user()).entryList({"*.so"}))
        QFile::remove(QDir(folders.user()).filePath(f));
    putLibrary(EXAMPLE_TOOL_PLUGIN, "libexampletool.so");
    manager.loadTool(Id);
    EXPECT_NE(manager.getTool(Id), nullptr);
}

} // namespace
