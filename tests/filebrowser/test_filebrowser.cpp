// The file browser tool loaded through the real tool manager and descriptor, on a real
// temporary folder tree: the contract calls, navigation, the filter, starred folders across
// a restart, file work through scripted answers, and search in files from the widget.

#include "core/editor/editortabs.h"
#include "core/editor/ruvaeditor.h"
#include "support/dialoganswers.h"
#include "support/files.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "tools/ruvafilebrowser/ruvafilebrowser.h"
#include "tools/tooldockwidget.h"
#include "tools/toolmanager.h"
#include "util/config.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace ruva;
using ruva::tools::RuvaFileBrowser;
using ruva::tools::SearchQuery;
using ruva_test::writeFile;

namespace
{

// Destroys every object whose deleteLater is still queued, so a tool closed just before is really
// gone before the test goes on, reloads it or ends.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each test gets a fresh temporary config, a temporary folder tree holding a.py, b.txt and
// sub/c.py, a main window and a tool manager that reads tool descriptors from the source tree.
class FileBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleted files go to a trash inside the test's folder, not the user's.
        QDir().mkpath(tree.filePath(".xdgdata"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(tree.filePath(".xdgdata")));
        manager.setToolFolders({QStringLiteral(RUVA_SOURCE_DIR "/tools")});
        // Registers this manager as the tool host, so toolAs<...>(id) lookups in the tests resolve
        // through it; TearDown unregisters it before closing the tools.
        app().toolHost.set(&manager);
        file("a.py", "import os\nprint(os.sep)\n");
        file("b.txt", "plain text\n");
        file("sub/c.py", "def sep():\n    return 'os.sep'\n");
    }
    void TearDown() override
    {
        // The host is cleared first, then every loaded tool is closed, then queued deletes are run
        // and events settled, so nothing from one test reaches into the next test's window or
        // config.
        app().toolHost.clear(&manager);
        for (const QString &id : manager.getLoadedTools())
            manager.closeTool(id);
        runDeferredDeletes();
        ruva_test::settle(20);
    }

    // Returns the cleaned absolute path, the same string form the browser reports, so tests can
    // compare the two directly.
    QString file(const QString &rel, const QByteArray &bytes)
    {
        writeFile(tree.filePath(rel), bytes);
        return path(rel);
    }
    QString path(const QString &rel = QString()) const
    {
        // An empty rel gives the tree root itself; cleanPath keeps separators and dots consistent,
        // so that equality with the browser's paths holds.
        return QDir::cleanPath(rel.isEmpty() ? tree.path() : tree.filePath(rel));
    }
    RuvaFileBrowser *load()
    {
        // qobject_cast yields nullptr if the tool did not load or is of another class, which the
        // tests check with ASSERT_NE.
        manager.loadTool(toolids::fileBrowser);
        return qobject_cast<RuvaFileBrowser *>(manager.getTool(toolids::fileBrowser));
    }
    // The names shown in the folder view, once the model has read the folder.
    static QStringList names(RuvaFileBrowser *b, int count)
    {
        // Waits up to 5 s for the expected count; if it is never reached, the current list is
        // still returned, so the comparison fails with the real names instead of hanging.
        ruva_test::waitFor([&] { return b->shownPaths().size() == count; }, 5000);
        QStringList out;
        for (const QString &p : b->shownPaths())
            out << QFileInfo(p).fileName();
        return out;
    }
    static bool search(RuvaFileBrowser *b, SearchQuery::Mode mode, const QString &text)
    {
        // The mode is set before the text, because setting the text with true starts the search at
        // once.
        b->setSearchMode(mode);
        bool finished = false;
        // Connected before starting, because a small search can finish inside setSearchText and
        // its signal would otherwise be missed.
        QMetaObject::Connection c =
            QObject::connect(b, &RuvaFileBrowser::searchFinished, [&] { finished = true; });
        b->setSearchText(text, true);
        if (!b->isSearching() && !finished)
            return false; // refused (the status says why)
        // A search that finished synchronously already has finished set, so this wait returns at
        // once.
        const bool ok = ruva_test::waitFor([&] { return finished; }, 10000);
        // The lambda captures the local flag by reference, so it must not outlive this call.
        QObject::disconnect(c);
        // Waits for the status to leave "Searching", so callers read the final status text rather
        // than the running one.
        ruva_test::waitFor([&] { return !b->statusLabel()->text().startsWith("Searching"); });
        return ok;
    }
    // "relative/file:line" of every result line.
    QStringList results(RuvaFileBrowser *b) const
    {
        QStringList out;
        // Top-level items are files and their children are matching lines; a child keeps the
        // absolute path in UserRole and the line number in UserRole+1, e.g. "sub/c.py:2".
        QTreeWidget *r = b->resultsView();
        for (int i = 0; i < r->topLevelItemCount(); ++i) {
            QTreeWidgetItem *f = r->topLevelItem(i);
            for (int j = 0; j < f->childCount(); ++j)
                out << QStringLiteral("%1:%2")
                           .arg(QDir(path()).relativeFilePath(f->child(j)->data(0, Qt::UserRole).toString()))
                           .arg(f->child(j)->data(0, Qt::UserRole + 1).toInt());
        }
        return out;
    }

    // Members are initialised in declaration order, so the application exists before the window is
    // built, and the manager, built last, is destroyed first.
    QApplication *qapp = ruva_test::app();
    ruva_test::TempConfig tempConfig;
    QTemporaryDir tree;
    QMainWindow window;
    ruva::tools::ToolManager manager{nullptr, &window};
};

} // namespace

TEST_F(FileBrowserTest, ContractCallsWhileLoadedAndClosed)
{
    RuvaFileBrowser *b = load();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(manager.dock(toolids::fileBrowser)->windowTitle(), "File browser");
    FileBrowserTool *tool = toolAs<FileBrowserTool>(toolids::fileBrowser);
    // The contract interface and the concrete widget are one object.
    ASSERT_EQ(tool, static_cast<FileBrowserTool *>(b));
    EXPECT_TRUE(toolAs<CleanUpTool>(toolids::fileBrowser));

    tool->setPath(path());
    EXPECT_EQ(tool->path(), path());
    EXPECT_EQ(tool->getDefaultSavePath(), path());
    // Neither a missing path nor a file path changes the shown folder.
    tool->setPath(path("missing")); // not a folder: stays
    tool->setPath(path("a.py"));
    EXPECT_EQ(tool->path(), path());

    // The module path choice holds for the folder and the folders inside it.
    EXPECT_EQ(tool->getAddToPythonPath(), "");
    b->setAddToPythonPath(path(), true);
    EXPECT_EQ(tool->getAddToPythonPath(), path());
    tool->setPath(path("sub"));
    EXPECT_EQ(tool->getAddToPythonPath(), path());
    b->setAddToPythonPath(path("sub"), true);
    EXPECT_EQ(tool->getAddToPythonPath(), path("sub")); // the nearest wins
    // The system temp folder lies outside the tree, so no stored choice covers it.
    tool->setPath(QDir::tempPath());
    EXPECT_EQ(tool->getAddToPythonPath(), "");

    // Reloading keeps the dock and the shown folder.
    tool->setPath(path("sub"));
    // The dock pointer is kept to show that the reload reuses the same dock.
    ruva::tools::ToolDockWidget *dock = manager.dock(toolids::fileBrowser);
    manager.reloadTools();
    ruva_test::settle(10);
    auto *fresh = qobject_cast<RuvaFileBrowser *>(manager.getTool(toolids::fileBrowser));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(manager.dock(toolids::fileBrowser), dock);
    EXPECT_EQ(fresh->path(), path("sub"));

    manager.closeTool(toolids::fileBrowser);
    // Once the tool is closed, the contract lookup returns nullptr.
    EXPECT_EQ(toolAs<FileBrowserTool>(toolids::fileBrowser), nullptr);
}

TEST_F(FileBrowserTest, NavigationAndFilter)
{
    // A tab set is kept in scope so that files opened by the browser land in it.
    EditorTabs tabs;
    RuvaFileBrowser *b = load();
    b->setPath(path());
    EXPECT_EQ(names(b, 3), QStringList({"sub", "a.py", "b.txt"})); // folders first

    b->setNameFilter("*.py");
    EXPECT_EQ(names(b, 2), QStringList({"sub", "a.py"}));
    // A leading "!" turns the pattern into an exclusion; folders are still shown.
    b->setNameFilter("!*.py");
    EXPECT_EQ(names(b, 2), QStringList({"sub", "b.txt"}));
    b->setNameFilter("");
    EXPECT_EQ(names(b, 3), QStringList({"sub", "a.py", "b.txt"}));

    // Activating a folder enters it; Backspace goes up again.
    QTreeView *view = b->folderView();
    // Row 0 is "sub", because folders sort before files.
    const QModelIndex subIndex = view->model()->index(0, 0, view->rootIndex());
    emit view->activated(subIndex);
    EXPECT_EQ(b->path(), path("sub"));
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(b->path(), path());
    // From the tree root, going up reaches the temporary folder's parent.
    b->goUp();
    EXPECT_EQ(b->path(), QFileInfo(path()).absolutePath());
    b->goHome();
    EXPECT_EQ(b->path(), QDir::cleanPath(QDir::homePath()));

    // The path bar: a folder is shown, a file opens in the editor beside its folder, a wrong
    // path is put back.
    b->pathEdit()->setText(path("sub"));
    QTest::keyClick(b->pathEdit(), Qt::Key_Return);
    EXPECT_EQ(b->path(), path("sub"));
    b->pathEdit()->setText(path("a.py"));
    QTest::keyClick(b->pathEdit(), Qt::Key_Return);
    EXPECT_EQ(b->path(), path());
    ASSERT_TRUE(tabs.getCurrentEditor());
    EXPECT_EQ(tabs.getCurrentEditor()->filename(), path("a.py"));
    // A path that does not exist leaves the folder unchanged and puts the shown folder back in the
    // bar; the bar may use native separators, hence fromNativeSeparators.
    b->pathEdit()->setText(path("nowhere"));
    QTest::keyClick(b->pathEdit(), Qt::Key_Return);
    EXPECT_EQ(b->path(), path());
    EXPECT_EQ(QDir::fromNativeSeparators(b->pathEdit()->text()), path());

    // Activating a file opens it; dragging one carries its address for the editor tabs.
    names(b, 3);
    // Row 2 is b.txt: sub, a.py, b.txt.
    const QModelIndex bIndex = view->model()->index(2, 0, view->rootIndex());
    // mimeData returns a new object that the caller owns, so unique_ptr frees it.
    std::unique_ptr<QMimeData> mime(view->model()->mimeData({bIndex}));
    ASSERT_TRUE(mime && view->model()->flags(bIndex).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_EQ(mime->urls(), QList<QUrl>({QUrl::fromLocalFile(path("b.txt"))}));
    emit view->activated(view->model()->index(2, 0, view->rootIndex()));
    EXPECT_EQ(tabs.getCurrentEditor()->filename(), path("b.txt"));
}

TEST_F(FileBrowserTest, StarredFoldersAndSettingsKeptAcrossARestart)
{
    RuvaFileBrowser *b = load();
    b->setPath(path("sub"));
    // The root is starred, unstarred and starred again, so it ends up after sub in the list.
    b->setStarred(path("sub"), true);
    b->setStarred(path(), true);
    b->setStarred(path(), false);
    b->setStarred(path(), true);
    b->setNameFilter("*.py");
    b->setAddToPythonPath(path(), true);
    EXPECT_EQ(b->starredFolders(), QStringList({path("sub"), path()}));
    // Closing the tool, running the deletes, saving, then reloading the temporary config makes the
    // next load see only what was stored.
    manager.closeTool(toolids::fileBrowser);
    runDeferredDeletes();

    saveConfig();
    tempConfig.reload();
    b = load();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->starredFolders(), QStringList({path("sub"), path()}));
    EXPECT_TRUE(b->isStarred(path("sub")));
    EXPECT_EQ(b->path(), path("sub"));
    EXPECT_EQ(b->nameFilter(), "*.py");
    EXPECT_EQ(b->getAddToPythonPath(), path());

    // A stored folder that has gone falls back to the home folder.
    QDir(path("sub")).removeRecursively();
    manager.closeTool(toolids::fileBrowser);
    runDeferredDeletes();
    b = load();
    EXPECT_EQ(b->path(), QDir::cleanPath(QDir::homePath()));
}

TEST_F(FileBrowserTest, NewRenameAndDeleteAskFirst)
{
    EditorTabs tabs;
    RuvaFileBrowser *b = load();
    b->setPath(path());
    {
        ruva_test::DialogAnswers answers;
        // Answers are used in order: the two names create new.py and folder, the empty name makes
        // nothing, and "x" given with false is a cancelled prompt.
        answers.text("new.py").text("folder").text("").text("x", false);
        b->newFile(path());
        b->newFolder(path());
        b->newFile(path());         // empty name: nothing
        b->newFolder(path());       // cancelled
        // Zero pending shows that every scripted answer was asked for, no more and no fewer.
        EXPECT_EQ(answers.pending(), 0);
    }
    EXPECT_TRUE(QFileInfo(path("new.py")).isFile());
    EXPECT_EQ(tabs.getCurrentEditor()->filename(), path("new.py"));
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("x")));

    {
        // Names in use and paths are refused with a warning; a good name renames.
        ruva_test::DialogAnswers answers;
        // Each refused rename asks for a name and then shows a warning, so asked() indices 1 and 3
        // are the two warnings, while 0 and 2 are name prompts.
        answers.text("b.txt").button(QMessageBox::Ok);
        answers.text("../escape.txt").button(QMessageBox::Ok);
        answers.text("renamed.txt");
        EXPECT_EQ(b->rename(path("a.py")), "");
        EXPECT_EQ(b->rename(path("a.py")), "");
        EXPECT_EQ(b->rename(path("a.py")), path("renamed.txt"));
        EXPECT_EQ(answers.pending(), 0);
        EXPECT_EQ(answers.asked()[1].title, "Name in use");
        EXPECT_EQ(answers.asked()[3].title, "Invalid name");
    }
    EXPECT_FALSE(QFileInfo::exists(path("a.py")));
    EXPECT_EQ(ruva_test::readFile(path("renamed.txt")), "import os\nprint(os.sep)\n");

    {
        // No keeps the file; Yes moves it to the trash, or where there is none asks again
        // before deleting for good (answered Yes too).
        ruva_test::DialogAnswers noAnswer;
        // One No answer; the file must still be there afterwards.
        noAnswer.button(QMessageBox::No);
        EXPECT_FALSE(b->remove(path("b.txt")));
        EXPECT_TRUE(QFileInfo::exists(path("b.txt")));
    }
    QStringList asked;
    // The handler answers Yes to every question, which covers both the trash prompt and any second
    // confirmation; the previous handler is restored afterwards.
    const QuestionHandler previous = ask::setHandler([&](QWidget *, const Question &q) {
        asked << q.text;
        Answer a;
        a.button = QMessageBox::Yes;
        return a;
    });
    EXPECT_TRUE(b->remove(path("b.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("b.txt")));
    // The question shows the path with native separators.
    EXPECT_EQ(asked.value(0),
              QStringLiteral("Move %1 to the trash?").arg(QDir::toNativeSeparators(path("b.txt"))));
    // A folder that still holds files is removed as well.
    EXPECT_TRUE(b->remove(path("sub")));
    EXPECT_FALSE(QFileInfo::exists(path("sub")));
    ask::setHandler(previous);

    // The context menu offers the file work for an entry and for the folder itself.
    names(b, 3);
    QTreeView *view = b->folderView();
    QStringList texts;
    for (QAction *a : b->contextMenuFor(view->model()->index(0, 0, view->rootIndex()))->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, QStringList({"Open", "Open outside Ruva", "New file...", "New folder...",
                                  "Rename...", "Delete", "Copy path"}));
    texts.clear();
    // An invalid index stands for the shown folder itself: no Open, Rename or Delete, since there
    // is no entry to act on.
    for (QAction *a : b->contextMenuFor(QModelIndex())->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, QStringList({"Open outside Ruva", "New file...", "New folder...", "Copy path"}));
}

TEST_F(FileBrowserTest, SearchInFilesShowsEachModesHitsAndOpensTheLine)
{
    EditorTabs tabs;
    // In d.txt, "Sep" differs only in case, and "separator" contains sep but not as a whole word.
    file("sub/deeper/d.txt", "Sep\nseparator\nsep\n");
    RuvaFileBrowser *b = load();
    b->setPath(path());
    struct Case {
        SearchQuery::Mode mode;
        QString text;
        bool matchCase;
        QStringList expected;
    };
    const QList<Case> cases = {
        {SearchQuery::Plain, "os.sep", false, {"a.py:2", "sub/c.py:2"}},
        {SearchQuery::Plain, "sep", true,
         {"a.py:2", "sub/c.py:1", "sub/c.py:2", "sub/deeper/d.txt:2", "sub/deeper/d.txt:3"}},
        {SearchQuery::WholeWord, "sep", false,
         {"a.py:2", "sub/c.py:1", "sub/c.py:2", "sub/deeper/d.txt:1", "sub/deeper/d.txt:3"}},
        {SearchQuery::Regex, "^(import|def) ", false, {"a.py:1", "sub/c.py:1"}},
        {SearchQuery::Regex, "[", false, {}},
    };
    for (const Case &c : cases) {
        b->setMatchCase(c.matchCase);
        // A refused search returns false, so the empty expectation lets the invalid expression
        // case pass.
        ASSERT_TRUE(search(b, c.mode, c.text) || c.expected.isEmpty()) << c.text.toStdString();
        EXPECT_EQ(results(b), c.expected) << c.text.toStdString();
    }
    // The status still explains the last case's refusal.
    EXPECT_TRUE(b->statusLabel()->text().startsWith("Invalid regular expression"));

    // The filter limits the search too.
    b->setNameFilter("*.txt");
    b->setMatchCase(false);
    ASSERT_TRUE(search(b, SearchQuery::WholeWord, "sep"));
    EXPECT_EQ(results(b), QStringList({"sub/deeper/d.txt:1", "sub/deeper/d.txt:3"}));
    EXPECT_TRUE(b->statusLabel()->text().contains("2 matching lines in 1 files"));
    EXPECT_EQ(b->searchEdit()->text(), "sep");

    // Clicking a line opens the file there with the match selected.
    QTreeWidgetItem *line = b->resultsView()->topLevelItem(0)->child(1);
    emit b->resultsView()->itemClicked(line, 0);
    RuvaEditor *editor = tabs.getCurrentEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->filename(), path("sub/deeper/d.txt"));
    EXPECT_EQ(editor->textCursor().blockNumber(), 2);
    EXPECT_EQ(editor->textCursor().selectedText(), "sep");
}

TEST_F(FileBrowserTest, StopButtonEndsALongSearch)
{
    // 3000 files with 20 matching lines each, 60000 possible hits, so the search is certainly
    // still running when Stop is pressed.
    for (int i = 0; i < 3000; ++i)
        file(QStringLiteral("many/f%1.txt").arg(i, 4, 10, QLatin1Char('0')),
             QByteArray("needle\n").repeated(20));
    RuvaFileBrowser *b = load();
    b->setPath(path("many"));
    bool finished = false, stopped = false;
    QObject::connect(b, &RuvaFileBrowser::searchFinished, [&](bool s) {
        finished = true;
        stopped = s;
    });
    b->setSearchText("needle", false);
    ASSERT_TRUE(b->isSearching());
    EXPECT_EQ(b->searchButton()->text(), "Stop");
    b->searchButton()->click();
    // Stopping updates the state and the button at once, before the finished signal arrives.
    EXPECT_FALSE(b->isSearching());
    EXPECT_EQ(b->searchButton()->text(), "Search");
    ASSERT_TRUE(ruva_test::waitFor([&] { return finished; }));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(b->statusLabel()->text().contains("Stopped after"));
    // Equal counts across two settles show that no batch is added after the stop.
    ruva_test::settle(50);
    const int shown = results(b).size();
    EXPECT_LT(shown, 3000 * 20);
    ruva_test::settle(50);
    EXPECT_EQ(results(b).size(), shown); // nothing comes after the stop

    // A search can run to its end while the window goes on; cleaning up mid-search is safe.
    b->setSearchText("needle", false);
    // cleanUp ends a search that is still running.
    b->cleanUp();
    EXPECT_FALSE(b->isSearching());
}
