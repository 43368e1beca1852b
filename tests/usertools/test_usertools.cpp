// Tools that users add themselves: the example tool's descriptor and plug-in library in a
// temporary user tool folder are found, open in a dock, reload from a rebuilt library (the
// old one is unloaded), and broken variants are refused with their log lines.

#include "toolfixture.h"

#include "support/tempconfig.h"
#include "support/testapp.h"
#include "tools/toolmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// The library is loaded from a copy; another user must not be able to put that copy in
// place first or swap it: it lives in a folder of this user's with a random name, mode 0700,
// inside the runtime folder (when that is a safe one) or else the data folder, never at a
// predictable name in the shared temp folder.
TEST_F(UserTools, LibraryCopiesLiveInAPrivateFolderOfTheUser)
{
    putLibrary(EXAMPLE_TOOL_PLUGIN);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const bool runtimeWasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    QTemporaryDir runtime, openRuntime;
    ASSERT_TRUE(runtime.isValid() && openRuntime.isValid());
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ExeOwner));
    ::chmod(QFile::encodeName(openRuntime.path()).constData(), 0777);
    // The name the copies once had: whoever makes it first must not matter.
    const QString predictable = QDir(QDir::tempPath())
                                    .filePath(QStringLiteral("ruva-tools-%1")
                                                  .arg(QCoreApplication::applicationPid()));
    QDir().mkpath(predictable);
    const struct {
        const char *what;
        QString runtime; // empty: unset
        QString expectedBase;
    } cases[] = {
        {"a private runtime folder", runtime.path(), runtime.path()},
        {"no runtime folder", QString(), ruva::folders().appDataDir},
        {"a runtime folder others may write", openRuntime.path(), ruva::folders().appDataDir},
    };
    for (const auto &c : cases) {
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtime.toUtf8());
        manager.loadTool(Id);
        ASSERT_NE(manager.getTool(Id), nullptr) << c.what;
        const QStringList mapped = mappedToolLibraries();
        ASSERT_EQ(mapped.size(), 1) << c.what;
        const QFileInfo folder(QFileInfo(mapped[0]).path());
        EXPECT_EQ(QFileInfo(folder.path()).canonicalFilePath(),
                  QFileInfo(c.expectedBase).canonicalFilePath())
            << c.what << ": " << mapped[0].toStdString();
        EXPECT_EQ(folder.ownerId(), ::geteuid()) << c.what;
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(folder.filePath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
        manager.closeTool(Id);
        ASSERT_TRUE(mappedBecomes(0)) << c.what;
        // The folder goes with its last copy.
        EXPECT_FALSE(QFileInfo::exists(folder.filePath())) << c.what;
    }
    EXPECT_TRUE(QDir(predictable).isEmpty());
    QDir().rmdir(predictable);
    if (runtimeWasSet)
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

TEST_F(UserTools, BrokenToolsAreRefusedWithTheirReasons)
{
    const struct {
        const char *library;     // built library to put beside the descriptor, or none
        QByteArray libraryBytes; // else these bytes, when not empty
        const char *libraryName;
        QString logPrefix;
        QString logPart = QString(); // and somewhere in the line
    } cases[] = {
        {nullptr, {}, "", "Invalid tool exampletool: no tool library beside "},
        {nullptr, "not a library", "exampletool.so", "Invalid tool exampletool: "},
        {EXAMPLE_TOOL_PLUGIN, {}, "othername.so", "Invalid tool exampletool: no tool library "},
        {EXAMPLE_TOOL_OTHERCLASS,
         {},
         "exampletool.so",
         "Invalid tool, Classname must match module name 'exampletool'!"},
        // The tool's own code throws: the message names the tool and what it threw.
        {FAULTY_TOOL_CREATE, {}, "exampletool.so", "Invalid tool exampletool: no notes today"},
        {FAULTY_TOOL_CLASS,
         {},
         "exampletool.so",
         "Invalid tool exampletool: ",
         "exampletool.so failed while loading: an exception that is not a standard one"},
        {FAULTY_TOOL_PLUGIN,
         {},
         "exampletool.so",
         "Invalid tool exampletool: ",
         "exampletool.so failed while loading: the plug-in object failed"},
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
        EXPECT_TRUE(out.lines()[0].contains(c.logPart)) << out.lines()[0].toStdString();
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
