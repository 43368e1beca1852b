// The editor tabs on real files in a temporary folder: file commands, names, questions,
// breakpoints, the tab history switcher and the session kept in the configuration.

#include "core/app.h"
#include "support/files.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "core/editor/findreplacewidget.h"
#include "core/editor/histlist.h"
#include "core/editor/ruvaeditor.h"
#include "util/config.h"
#include "util/tooltiptext.h"

#include "support/dialoganswers.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace ruva;
using ruva_test::DialogAnswers;

namespace
{

// Wraps the shared writer in ASSERT_TRUE so a failed write fails the running test and names the
// path. The fatal assertion returns only from this void helper, so the caller keeps going.
void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(ruva_test::writeFile(path, bytes)) << path.toStdString();
}



// Joins every tab label in bar order with '|', so a single comparison checks both the names and
// their order, for example "b/x.txt|y.py|c/x.txt".
QString tabTexts(EditorTabs &t)
{
    QStringList texts;
    for (int i = 0; i < t.tabs()->count(); ++i)
        texts << t.tabs()->tabText(i);
    return texts.join(QLatin1Char('|'));
}

// Every test gets the application, a temporary configuration and an empty temporary folder of its
// own, so files and stored session state never leak from one test into the next.
class EditorTabsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before anything in the test body makes a widget or reads the configuration.
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        _dir = std::make_unique<QTemporaryDir>();
    }
    void TearDown() override
    {
        ruva_test::settle(20); // editors of closed tabs go with the event loop
        // Released in the reverse order of SetUp: the folder goes first, then the configuration.
        _dir.reset();
        _config.reset();
    }
    // Only joins the relative name onto the temporary folder; nothing is created, and parts such
    // as "sub/../" are kept as written.
    QString path(const QString &rel) const { return _dir->filePath(rel); }
    // Writes the file, "x = 1\n" unless other text is given, and returns the cleaned path. Callers
    // compare that path with the filenames the tabs report. If the write fails, the assertion in
    // writeFile stops only that helper, so the path is still returned.
    QString file(const QString &rel, const QByteArray &text = "x = 1\n")
    {
        writeFile(path(rel), text);
        return QDir::cleanPath(path(rel));
    }

    std::unique_ptr<ruva_test::TempConfig> _config;
    std::unique_ptr<QTemporaryDir> _dir;
};

} // namespace

// Each row gives a file, all the open files and the label expected. A differing parent folder is
// put in front of the name; a shared middle folder leaves an empty slot, as in "b//x.txt";
// backslash paths come out with '/'; a lone or duplicated name stays bare.
TEST(ShortestUniqueFilename, Table)
{
    struct Case {
        QString file;
        QStringList all;
        QString expected;
    };
    // Rows 4 and 5 are the same pair seen from each side: "/a/x.txt" keeps its bare name, while
    // "/a/b/x.txt" gets "b/x.txt".
    const QList<Case> cases = {
        {"/a/b/x.txt", {"/a/b/x.txt", "/a/c/x.txt"}, "b/x.txt"},
        {"/a/c/x.txt", {"/a/b/x.txt", "/a/c/x.txt"}, "c/x.txt"},
        {"/a/b/c/x.txt", {"/a/b/c/x.txt", "/a/d/c/x.txt"}, "b//x.txt"},
        {"/a/x.txt", {"/a/x.txt", "/a/b/x.txt"}, "x.txt"},
        {"/a/b/x.txt", {"/a/x.txt", "/a/b/x.txt"}, "b/x.txt"},
        {"C:\\p\\q\\x.py", {"C:\\p\\q\\x.py", "C:\\p\\r\\x.py"}, "q/x.py"},
        {"/a/b/x.txt", {"/a/b/x.txt"}, "x.txt"},
        {"x.txt", {"x.txt", "x.txt"}, "x.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(get_shortest_unique_filename(c.file, c.all), c.expected) << c.file.toStdString();
}

// The inner braces end the EditorTabs' life before the second check, which expects the
// registration in app().editors to be cleared when it is destroyed.
TEST_F(EditorTabsTest, SetsItselfAsTheEditorsWhileItLives)
{
    {
        EditorTabs tabs;
        EXPECT_EQ(app().editors.get(), &tabs);
    }
    EXPECT_EQ(app().editors.get(), nullptr);
}

// Three spellings of one file must land on the same FileItem: the plain path, a path through
// "sub/../" where the folder sub is never created, and a link. The tab count stays at two.
TEST_F(EditorTabsTest, OpeningTheSameFileTwiceOrThroughALinkActivatesItsTab)
{
    const QString a = file("a.py"), b = file("b.py");
    // If links cannot be made here, the test stops rather than reporting a false mismatch.
    ASSERT_TRUE(QFile::link(a, path("link.py")));
    EditorTabs tabs;
    FileItem *ia = tabs.loadFile(a);
    ASSERT_TRUE(ia);
    tabs.loadFile(b);
    // b is current now, so the next check proves that loading a again switches back to a's tab.
    EXPECT_EQ(tabs.tabs()->currentItem()->filename(), b);
    EXPECT_EQ(tabs.loadFile(a), ia);
    EXPECT_EQ(tabs.loadFile(path("sub/../a.py")), ia);
    EXPECT_EQ(tabs.loadFile(path("link.py")), ia);
    EXPECT_EQ(tabs.tabs()->count(), 2);
    EXPECT_EQ(tabs.tabs()->currentItem(), ia);
}

// Files chosen in the open dialog must take the keyboard focus away from another widget in the
// same window.
TEST_F(EditorTabsTest, FilesOpenedFromTheDialogTakeTheFocus)
{
    const QString a = file("a.py"), b = file("b.py");
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *elsewhere = new QLineEdit(&window); // such as a shell
    auto *tabs = new EditorTabs(&window);
    layout->addWidget(elsewhere);
    layout->addWidget(tabs);
    window.show();
    // Focus only moves inside an active window, so the window is activated and awaited before
    // focus is placed on the line edit.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    elsewhere->setFocus();
    ruva_test::DialogAnswers answers;
    // Queues one dialog answer holding two files. The last file opened is expected to be the
    // current tab.
    answers.files({a, b});
    tabs->openFile();
    ASSERT_EQ(tabs->tabs()->currentItem()->filename(), b);
    // Focus may move through the event loop, so this polls instead of checking once.
    EXPECT_TRUE(ruva_test::waitFor(
        [&] { return QApplication::focusWidget() == tabs->tabs()->currentItem()->editor(); }));
}

// Two files named x.txt in different folders each show their folder, and the tooltip holds the
// full path. Once one of them is closed, the other goes back to the bare name.
TEST_F(EditorTabsTest, SameNamesInDifferentFoldersShowTheirFolder)
{
    const QString x1 = file("a/b/x.txt"), x2 = file("a/c/x.txt"), y = file("y.py");
    EditorTabs tabs;
    tabs.loadFile(x1);
    tabs.loadFile(y);
    tabs.loadFile(x2);
    EXPECT_EQ(tabTexts(tabs), "b/x.txt|y.py|c/x.txt");
    EXPECT_EQ(tabs.tabs()->tabToolTip(0), plainToolTip(x1));
    tabs.closeFile(tabs.tabs()->getItemAt(2)->editor());
    EXPECT_EQ(tabTexts(tabs), "x.txt|y.py");
}

// A missing file gives one "Error loading file" message that names it. With both flags set the
// failure stays quiet, and an empty path gives nullptr.
TEST_F(EditorTabsTest, LoadingFailuresAndFolders)
{
    EditorTabs tabs;
    {
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        EXPECT_EQ(tabs.loadFile(path("missing.py")), nullptr);
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked()[0].title, "Error loading file");
        EXPECT_TRUE(answers.asked()[0].text.contains("missing.py"));
        // Quietly when asked to ignore failures.
        EXPECT_EQ(tabs.loadFile(path("missing.py"), true, true), nullptr);
        EXPECT_EQ(tabs.loadFile(QString()), nullptr);
    }
    file("d/a.py");
    file("d/b.txt");
    file("d/c.PY");
    // With "py; .pyw", only a.py is expected from the folder: b.txt has another extension and c.PY
    // differs in case. loadDir returns the last item it loaded, or nullptr for a folder that does
    // not exist.
    config()->setPath("advanced.fileExtensionsToLoadFromDir", "py; .pyw");
    FileItem *last = tabs.loadDir(path("d"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->name(), "a.py");
    EXPECT_EQ(tabTexts(tabs), "a.py");
    EXPECT_EQ(tabs.loadDir(path("nothing")), nullptr);
}

// A new document starts clean and becomes dirty once text is typed. Choosing Save and then
// cancelling the save-as dialog must return 0 and keep the tab. Two questions are recorded: the
// save prompt, which names the document's id and defaults to Save, and the file dialog.
TEST_F(EditorTabsTest, ClosingADirtyNewDocumentAsksAndCancellingSaveAsKeepsIt)
{
    EditorTabs tabs;
    FileItem *item = tabs.newFile();
    EXPECT_FALSE(item->dirty());
    item->editor()->insertPlainText("print(1)\n");
    ASSERT_TRUE(item->dirty());

    DialogAnswers answers;
    // Queued answers are used in the order the questions are asked.
    answers.button(QMessageBox::Save).files({}); // Save, then cancel the save-as dialog
    EXPECT_EQ(tabs.closeFile(), 0);
    EXPECT_EQ(tabs.tabs()->count(), 1);
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_TRUE(answers.asked()[0].text.contains("Save modified file?"));
    EXPECT_TRUE(answers.asked()[0].text.contains(item->id()));
    EXPECT_EQ(answers.asked()[0].defaultButton, QMessageBox::Save);
    EXPECT_EQ(answers.asked()[1].kind, Question::SaveFile);
    EXPECT_EQ(answers.asked()[1].title, "Select the file to save to");

    // Discard closes the tab without writing and returns Discarded.
    answers.button(QMessageBox::Discard);
    EXPECT_EQ(tabs.closeFile(), int(EditorTabs::Discarded));
    EXPECT_EQ(tabs.tabs()->count(), 0);
}

// The save-as dialog adds ".py" to "script" but leaves "archive.tar" as it is. After saving, the
// tab takes the new name and is clean.
TEST_F(EditorTabsTest, SaveAsAddsPyOnlyToNamesWithoutADot)
{
    EditorTabs tabs;
    DialogAnswers answers;
    tabs.newFile()->editor()->insertPlainText("a = 1\n");
    answers.files({path("script")});
    EXPECT_TRUE(tabs.saveFile());
    EXPECT_EQ(ruva_test::readFile(path("script.py")), "a = 1\n");
    EXPECT_EQ(tabs.getCurrentEditor()->filename(), path("script.py"));
    EXPECT_FALSE(tabs.tabs()->currentItem()->dirty());

    tabs.newFile()->editor()->insertPlainText("b = 2\n");
    answers.files({path("archive.tar")});
    EXPECT_TRUE(tabs.saveFileAs());
    EXPECT_EQ(ruva_test::readFile(path("archive.tar")), "b = 2\n");

    // A copy leaves the document as it was.
    tabs.getCurrentEditor()->insertPlainText("c = 3\n");
    answers.files({path("copy.py")});
    // The second argument writes a copy: the file gets the current text, but the tab keeps its
    // name and its unsaved state.
    EXPECT_TRUE(tabs.saveFileAs(nullptr, true));
    EXPECT_EQ(tabs.getCurrentEditor()->filename(), path("archive.tar"));
    EXPECT_TRUE(tabs.tabs()->currentItem()->dirty());
    EXPECT_TRUE(ruva_test::readFile(path("copy.py")).contains("c = 3"));
}

// Writing over a folder fails. Exactly one "Error saving file" message is expected, and the tab
// stays dirty under its old name.
TEST_F(EditorTabsTest, SaveFailureWarnsAndKeepsTheDocumentDirty)
{
    const QString a = file("a.py");
    EditorTabs tabs;
    tabs.loadFile(a)->editor()->insertPlainText("y = 2\n");
    DialogAnswers answers;
    answers.button(QMessageBox::Ok);
    // A folder named like the target cannot be written as a file.
    QDir().mkpath(path("blocked.py"));
    EXPECT_FALSE(tabs.saveFile(nullptr, path("blocked.py")));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].title, "Error saving file");
    EXPECT_TRUE(tabs.tabs()->currentItem()->dirty());
    EXPECT_EQ(tabs.getCurrentEditor()->filename(), a);
}

// Typing "foo" in the dialog makes foo.py, a name the dialog never asked about.
TEST_F(EditorTabsTest, SaveAsAsksBeforeTheAddedPyReplacesAFile)
{
    const QString existing = file("foo.py", "keep = 1\n");
    EditorTabs tabs;
    tabs.newFile()->editor()->insertPlainText("new = 2\n");
    DialogAnswers answers;
    // The dialog answers "foo". Choice 1 cancels the replace question that follows, and the empty
    // answer then cancels the reopened dialog, which makes three questions in all.
    answers.files({path("foo")}).choice(1).files({}); // Cancel the question, then the dialog
    EXPECT_FALSE(tabs.saveFileAs());
    EXPECT_EQ(ruva_test::readFile(existing), "keep = 1\n");
    ASSERT_EQ(answers.asked().size(), 3);
    EXPECT_EQ(answers.asked()[1].title, "File already exists");
    EXPECT_TRUE(answers.asked()[1].text.contains(existing));
    // Cancel is the default choice, so the existing file is kept unless Replace is chosen
    // explicitly.
    EXPECT_EQ(answers.asked()[1].defaultChoice, 1);
    // The reopened dialog starts at the path that was refused.
    EXPECT_EQ(answers.asked()[2].text, existing); // the dialog opens again at that name

    // Choice 0 replaces foo.py, and the new document takes that name.
    answers.files({path("foo")}).choice(0); // Replace
    EXPECT_TRUE(tabs.saveFileAs());
    EXPECT_EQ(ruva_test::readFile(existing), "new = 2\n");
    EXPECT_EQ(tabs.getCurrentEditor()->filename(), existing);
}

// One file in two tabs: closing either by name took the other along, dirty or not.
TEST_F(EditorTabsTest, OneFileNeverHasTwoTabs)
{
    // a.py is open and dirty in the first tab. Saving the second, untitled tab as a.py must ask
    // first, and cancelling must leave the disk, both tabs and the untitled name untouched.
    const QString a = file("a.py", "old = 1\n");
    EditorTabs tabs;
    FileItem *first = tabs.loadFile(a);
    first->editor()->insertPlainText("mine = 1\n");
    FileItem *second = tabs.newFile();
    second->editor()->insertPlainText("other = 2\n");

    DialogAnswers answers;
    answers.files({a}).choice(1); // Cancel
    EXPECT_FALSE(tabs.saveFileAs(second->editor()));
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(answers.asked()[1].title, "File is open in another tab");
    EXPECT_TRUE(answers.asked()[1].text.contains("unsaved changes"));
    EXPECT_EQ(ruva_test::readFile(a), "old = 1\n");
    EXPECT_EQ(tabs.tabs()->count(), 2);
    EXPECT_TRUE(second->editor()->filename().isEmpty());

    // Choice 0 closes the first tab and writes the second one's text. Only the second tab remains.
    answers.files({a}).choice(0); // Close it and save
    EXPECT_TRUE(tabs.saveFileAs(second->editor()));
    EXPECT_EQ(ruva_test::readFile(a), "other = 2\n");
    EXPECT_EQ(tabs.tabs()->items(), QList<FileItem *>{second});

    // Were there two anyway (written behind the tabs' back), closing one leaves the other.
    FileItem *third = tabs.newFile();
    third->editor()->insertPlainText("third = 3\n");
    // Saving through the editor skips the tab checks, so two tabs now share a.py.
    ASSERT_TRUE(third->editor()->save(a));
    second->editor()->insertPlainText("dirty = 4\n");
    // Closing the clean third tab returns NothingToSave and must leave the second tab open, even
    // though it shares the file and is dirty.
    EXPECT_EQ(tabs.closeFile(third->editor()), int(EditorTabs::NothingToSave));
    EXPECT_EQ(tabs.tabs()->items(), QList<FileItem *>{second});
    FileItem *fourth = tabs.newFile();
    ASSERT_TRUE(fourth->editor()->save(a));
    // Removing a tab directly from the tab widget must also leave the other tab with the same
    // file.
    tabs.tabs()->removeTab(fourth->editor());
    EXPECT_EQ(tabs.tabs()->items(), QList<FileItem *>{second});
}

// A file deleted by another program, or replaced by something it cannot read: the text stays,
// as unsaved.
TEST_F(EditorTabsTest, FilesGoneFromDiskKeepTheirText)
{
    // Runs once with the file deleted and once with a folder in its place. Each pass must show the
    // same single error and keep the editor's text, marked as modified.
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "replaced by a folder" : "deleted");
        const QString a = file("gone.py", "text = 1\n");
        EditorTabs tabs;
        RuvaEditor *e = tabs.loadFile(a)->editor();
        ASSERT_TRUE(QFile::remove(a));
        if (folder) {
            ASSERT_TRUE(QDir().mkdir(a));
        }
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        tabs.reloadFile();
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked()[0].title, "Error loading file");
        EXPECT_EQ(answers.asked()[0].text, QString("File does not exist '%1'.").arg(a));
        EXPECT_EQ(e->toPlainText(), "text = 1\n");
        EXPECT_TRUE(e->document()->isModified());
        // Removes the folder, if any, so the next pass can write gone.py again. In the deleted
        // pass there is nothing to remove.
        QDir().rmdir(a);
    }
    // Noticed when the editor gets the focus, and when the tab is closed.
    const QString b = file("b.py"), c = file("c.py");
    EditorTabs tabs;
    FileItem *ib = tabs.loadFile(b), *ic = tabs.loadFile(c);
    ASSERT_TRUE(QFile::remove(b) && QFile::remove(c));
    DialogAnswers answers;
    // The focus check marks the tab as dirty without asking anything.
    ib->editor()->checkAndHandleExternalFileModifications();
    EXPECT_TRUE(ib->dirty());
    EXPECT_TRUE(answers.asked().isEmpty());
    answers.button(QMessageBox::Cancel);
    // Closing c checks the file first, finds it gone, and so asks to save. Cancel returns
    // Cancelled, keeps both tabs and leaves c dirty.
    EXPECT_EQ(tabs.closeFile(ic->editor()), int(EditorTabs::Cancelled));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked()[0].text.contains("Save modified file?"));
    EXPECT_EQ(tabs.tabs()->count(), 2);
    EXPECT_TRUE(ic->dirty());
}

// A pinned tab asks before closing, with Cancel as the default. Cancel returns 0 and keeps the
// tab; Close returns a positive value and removes it.
TEST_F(EditorTabsTest, PinnedFilesAskBeforeClosing)
{
    EditorTabs tabs;
    FileItem *item = tabs.loadFile(file("p.py"));
    item->setPinned(true);
    DialogAnswers answers;
    answers.button(QMessageBox::Cancel);
    EXPECT_EQ(tabs.closeFile(), 0);
    EXPECT_EQ(tabs.tabs()->count(), 1);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked()[0].text.contains("Are you sure you want to close this pinned file?"));
    EXPECT_EQ(answers.asked()[0].defaultButton, QMessageBox::Cancel);
    answers.button(QMessageBox::Close);
    EXPECT_GT(tabs.closeFile(), 0);
    EXPECT_EQ(tabs.tabs()->count(), 0);
}

// Discard for the first file and Cancel for the second: closeAll returns false, and both tabs
// stay, the first still dirty.
TEST_F(EditorTabsTest, CancelWhileQuittingKeepsEveryDocument)
{
    EditorTabs tabs;
    tabs.loadFile(file("a.py"))->editor()->insertPlainText("1\n");
    tabs.loadFile(file("b.py"))->editor()->insertPlainText("2\n");
    DialogAnswers answers;
    answers.button(QMessageBox::Discard).button(QMessageBox::Cancel);
    EXPECT_FALSE(tabs.closeAll());
    EXPECT_EQ(tabs.tabs()->count(), 2);
    EXPECT_TRUE(tabs.tabs()->getItemAt(0)->dirty());
    answers.button(QMessageBox::Discard).button(QMessageBox::Discard);
    EXPECT_TRUE(tabs.closeAll());
    EXPECT_EQ(tabs.tabs()->count(), 2); // nothing removed, the window closes
}

// When the file changed on disk and the editor also has changes, choice 1 keeps the editor's text.
// Choice 0 loads the file's new text and clears the dirty state.
TEST_F(EditorTabsTest, ReloadAsksWhenThereAreUnsavedChanges)
{
    const QString a = file("a.py", "old = 1\n");
    EditorTabs tabs;
    RuvaEditor *e = tabs.loadFile(a)->editor();
    e->insertPlainText("mine = 2\n");
    writeFile(a, "new = 3\n");
    DialogAnswers answers;
    answers.choice(1); // Keep this version
    tabs.reloadFile();
    EXPECT_TRUE(e->toPlainText().contains("mine"));
    EXPECT_EQ(answers.asked()[0].title, "Reload file with unsaved changes?");
    answers.choice(0); // Reload
    tabs.reloadFile();
    EXPECT_EQ(e->toPlainText(), "new = 3\n");
    EXPECT_FALSE(tabs.tabs()->currentItem()->dirty());
}

// Double-clicking a tab saves it to disk. Double-clicking the empty bar space to the right of the
// tabs opens a new "<tmp" document.
TEST_F(EditorTabsTest, DoubleClicksMakeANewDocumentOrSaveTheTab)
{
    EditorTabs tabs;
    tabs.resize(600, 400);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    const QString a = file("a.py");
    tabs.loadFile(a)->editor()->insertPlainText("z = 0\n");
    CompactTabBar *bar = tabs.tabs()->compactTabBar();
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    EXPECT_FALSE(tabs.tabs()->getItemAt(0)->dirty());
    EXPECT_TRUE(ruva_test::readFile(a).startsWith("z = 0\n"));
    // The empty space right of the tabs, on whichever widget is there.
    const QPoint beside =
        bar->mapTo(tabs.tabs(), QPoint(bar->tabRect(0).right() + 40, bar->height() / 2));
    // Makes sure the point still falls inside the tab widget.
    ASSERT_LT(beside.x(), tabs.tabs()->width());
    QWidget *target = tabs.tabs()->childAt(beside);
    // childAt gives null where no child covers the point, and then the tab widget itself receives
    // the click.
    if (!target)
        target = tabs.tabs();
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(tabs.tabs(), beside));
    EXPECT_EQ(tabs.tabs()->count(), 2);
    EXPECT_TRUE(tabs.tabs()->currentItem()->name().startsWith("<tmp "));
}

// A breakpoint set in an untitled document is stored under its temporary name. Saving moves it to
// the new path, and the last breakPointsChanged signal already carries the new key.
TEST_F(EditorTabsTest, BreakpointsMoveToTheFileNameOnSaveAs)
{
    EditorTabs tabs;
    QSignalSpy spy(&tabs, &EditorTabs::breakPointsChanged);
    FileItem *item = tabs.newFile();
    RuvaEditor *e = item->editor();
    e->setPlainText("a = 1\nb = 2\nc = 3\n");
    e->toggleBreakpoint(2, false);
    ASSERT_GE(spy.count(), 1);
    const QString tmpName = item->name();
    EXPECT_EQ(tabs.breakPoints().value(tmpName), QList<int>{2});

    DialogAnswers answers;
    answers.files({path("bp.py")});
    ASSERT_TRUE(tabs.saveFile());
    EXPECT_FALSE(tabs.breakPoints().contains(tmpName));
    EXPECT_EQ(tabs.breakPoints().value(path("bp.py")), QList<int>{2});
    // The signal's first argument is the whole map.
    const BreakPointMap last = spy.last().at(0).value<BreakPointMap>();
    EXPECT_EQ(last.value(path("bp.py")), QList<int>{2});
}

// The frames are given as (file, line) pairs. The last one, b:3, becomes the active line in b, and
// every other frame shows as an inactive line in its own file. An empty list clears all of them,
// leaving 0 for no active line.
TEST_F(EditorTabsTest, DebugLineIndicatorsMarkEveryFrameAndTheCurrentOne)
{
    const QString a = file("a.py", "1\n2\n3\n4\n"), b = file("b.py", "1\n2\n3\n");
    EditorTabs tabs;
    RuvaEditor *ea = tabs.loadFile(a)->editor();
    RuvaEditor *eb = tabs.loadFile(b)->editor();
    auto marks = [](RuvaEditor *e) { return e->extension<codeeditor::BreakPoints>(); };
    tabs.setDebugLineIndicators({{a, 2}, {b, 1}, {b, 3}});
    EXPECT_EQ(marks(eb)->activeDebugLine(), 3);
    EXPECT_EQ(marks(eb)->inactiveDebugLines(), (std::set<int>{1}));
    EXPECT_EQ(marks(ea)->activeDebugLine(), 0);
    EXPECT_EQ(marks(ea)->inactiveDebugLines(), (std::set<int>{2}));
    tabs.setDebugLineIndicators({});
    EXPECT_EQ(marks(eb)->activeDebugLine(), 0);
    EXPECT_TRUE(marks(ea)->inactiveDebugLines().empty());
}

TEST_F(EditorTabsTest, HistorySwitcherWalksTheMostRecentlyUsedOrder)
{
    EditorTabs tabs;
    FileItem *a = tabs.loadFile(file("A.py"));
    FileItem *b = tabs.loadFile(file("B.py"));
    FileItem *c = tabs.loadFile(file("C.py"));
    // Making a, then c, then b current gives a history with the most recent first: b, c, a.
    for (FileItem *it : {a, c, b})
        tabs.tabs()->setCurrentItem(it);
    EXPECT_EQ(tabs.tabs()->getItemHistory(), (QList<FileItem *>{b, c, a}));

    auto press = [](Qt::Key key, Qt::KeyboardModifiers mods) {
        return QKeyEvent(QEvent::KeyPress, key, mods);
    };
    struct Case {
        QList<QKeyEvent> presses;
        FileItem *expected;
    };
    // One Ctrl+Tab steps to the previous file, c; two steps reach a; Ctrl+Shift+Backtab walks the
    // other way and wraps round to a.
    const QList<Case> cases = {
        {{press(Qt::Key_Tab, Qt::ControlModifier)}, c},
        {{press(Qt::Key_Tab, Qt::ControlModifier), press(Qt::Key_Tab, Qt::ControlModifier)}, a},
        {{press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier)}, a},
    };
    for (const Case &cs : cases) {
        // Each switch changes the history, so every case starts again from b, c, a.
        for (FileItem *it : {a, c, b})
            tabs.tabs()->setCurrentItem(it);
        QKeyEvent first = cs.presses.first();
        // The switcher is made from the key press that opens it. Any further presses are sent to
        // it afterwards.
        HistList hist(&tabs, &first);
        ASSERT_TRUE(hist.isValid());
        for (int i = 1; i < cs.presses.size(); ++i) {
            QKeyEvent more = cs.presses[i];
            QApplication::sendEvent(&hist, &more);
        }
        // Like the system's: the state before the release, which the event takes away.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
        // Releasing Control ends the switch and makes the selected row's file current.
        QApplication::sendEvent(&hist, &release);
        EXPECT_EQ(tabs.tabs()->currentItem(), cs.expected);
    }

    // Row 0 is the current file, b. Being modified, pinned and the main file, it carries all three
    // markers in front of its id.
    tabs.tabs()->setCurrentItem(b);
    b->setPinned(true);
    tabs.tabs()->setMainFile(b->id());
    b->editor()->insertPlainText("#\n");
    QKeyEvent first = press(Qt::Key_Tab, Qt::ControlModifier);
    HistList hist(&tabs, &first);
    const QString row0 = hist.list()->item(0)->text();
    EXPECT_EQ(row0, "[MOD., PIN., MAINF.] " + b->id());
    EXPECT_EQ(hist.windowTitle(), "Editor tab history");
}

// 400 lines make the text long enough to scroll. The pinned, main and current state, the cursor,
// the scroll position and the history must all come back. The untitled tab and the file deleted
// before the restore must not.
TEST_F(EditorTabsTest, SessionComesBackAfterARestart)
{
    QByteArray longText;
    for (int i = 0; i < 400; ++i)
        longText += "line_" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
    const QString f1 = file("one.py", longText), f2 = file("two.py", longText),
                  f3 = file("three.py", longText), gone = file("gone.py");
    int pos2 = 0, scroll2 = 0;
    {
        EditorTabs tabs;
        tabs.resize(500, 300);
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
        for (const QString &f : {f1, f2, f3, gone})
            tabs.loadFile(f);
        FileItem *second = tabs.tabs()->getItemAt(1);
        second->setPinned(true);
        tabs.tabs()->setMainFile(second->id());
        tabs.tabs()->setCurrentItem(second);
        RuvaEditor *e = second->editor();
        QTextCursor c = e->textCursor();
        // 2345 lies inside the text. The actual positions are read back, so the later checks
        // compare against what the editor really holds.
        c.setPosition(2345);
        e->setTextCursor(c);
        e->verticalScrollBar()->setValue(120);
        pos2 = e->textCursor().position();
        scroll2 = e->verticalScrollBar()->value();
        ASSERT_GT(scroll2, 0);
        tabs.newFile(); // not stored
        tabs.tabs()->setCurrentItem(second);
        // Writes the session while the tabs are still alive, as an exit would.
        saveConfig();
    }
    // Deleting gone.py before the restore checks that missing files are left out and not reopened.
    QFile::remove(gone);
    // Reloads the temporary configuration, standing for a restart.
    _config->reload();

    EditorTabs tabs;
    tabs.resize(500, 300);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    QSignalSpy finished(&tabs, &EditorTabs::restoreFinished);
    tabs.restoreEditorState();
    // The current file comes first, the others follow.
    EXPECT_EQ(tabTexts(tabs), "two.py");
    ASSERT_TRUE(ruva_test::waitFor([&] { return !tabs.isRestoring(); }));
    EXPECT_EQ(finished.count(), 1);
    // restoreFinished must fire exactly once, and the final order matches the stored one, without
    // gone.py.
    EXPECT_EQ(tabTexts(tabs), "one.py|two.py|three.py");
    FileItem *second = tabs.tabs()->getItemAt(1);
    // The scroll range, and so the restored value, comes with the layout of the whole text.
    ASSERT_TRUE(ruva_test::waitFor([&] {
        return second->editor()->isLoaded() &&
               second->editor()->verticalScrollBar()->value() == scroll2;
    }));
    EXPECT_EQ(tabs.tabs()->currentItem(), second);
    EXPECT_TRUE(second->pinned());
    EXPECT_EQ(tabs.tabs()->mainItem(), second);
    EXPECT_FALSE(tabs.tabs()->getItemAt(0)->pinned());
    EXPECT_EQ(second->editor()->textCursor().position(), pos2);
    EXPECT_EQ(second->editor()->verticalScrollBar()->value(), scroll2);
    EXPECT_EQ(tabs.tabs()->getItemHistory().first(), second);
}

TEST_F(EditorTabsTest, SavingTheStateDuringARestoreKeepsTheWholeSession)
{
    // Each stored file entry is a path, a cursor, a scroll value and an optional flag such as
    // "pinned" or "main". Entries of the form path plus "hist" give the history. This session
    // holds three files and two history entries.
    const QString a = file("a.py"), b = file("b.py"), c = file("c.py");
    config()->setPath("state.editorState2",
                      kel::Value(kel::List{kel::Value(kel::List{a.toStdString(), 0, 0}),
                                           kel::Value(kel::List{b.toStdString(), 0, 0, "pinned"}),
                                           kel::Value(kel::List{c.toStdString(), 0, 0}),
                                           kel::Value(kel::List{c.toStdString(), "hist"}),
                                           kel::Value(kel::List{a.toStdString(), "hist"})}));
    EditorTabs tabs;
    tabs.restoreEditorState();
    ASSERT_TRUE(tabs.isRestoring());
    EXPECT_EQ(tabTexts(tabs), "a.py");
    // Saving the configuration in the middle of a restore must first finish it. Otherwise the
    // stored session would hold only the tabs opened so far.
    saveConfig();
    EXPECT_FALSE(tabs.isRestoring());
    EXPECT_EQ(tabTexts(tabs), "a.py|b.py|c.py");
    EXPECT_EQ(tabs.tabs()->currentItem()->filename(), a);
    EXPECT_TRUE(tabs.tabs()->getItemAt(1)->pinned());
    EXPECT_EQ(tabs.tabs()->getItemHistory().size(), 2);
    const kel::Value stored = config()->getPath("state.editorState2");
    ASSERT_TRUE(stored.isList());
    // Five entries again: three files and two history entries.
    EXPECT_EQ(stored.toList()->size(), 5u);
}

// Restored tabs that were never shown hold their text outside the document; every caller
// that needs the text must still get the file's, and nothing may write an empty file.
TEST_F(EditorTabsTest, RestoredTabsThatWereNeverShownActLikeLoadedOnes)
{
    QByteArray longText;
    for (int i = 0; i < 600; ++i)
        longText += "value_" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\r\n";
    const QString shown = file("shown.py"), lazy = file("lazy.py", longText),
                  other = file("other.py", "name = 'cat'\r\n");
    config()->setPath(
        "state.editorState2",
        kel::Value(kel::List{kel::Value(kel::List{shown.toStdString(), 0, 0}),
                             kel::Value(kel::List{lazy.toStdString(), 5000, 200, "main"}),
                             kel::Value(kel::List{other.toStdString(), 0, 0}),
                             kel::Value(kel::List{shown.toStdString(), "hist"})}));
    EditorTabs tabs;
    tabs.resize(500, 300);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    DialogAnswers answers; // no question may come up
    tabs.restoreEditorState();
    ASSERT_TRUE(ruva_test::waitFor([&] { return !tabs.isRestoring(); }));
    // The shown tab fills in after its first paint; the others wait until they are shown.
    ASSERT_TRUE(ruva_test::waitFor([&] { return tabs.getCurrentEditor()->isLoaded(); }));
    RuvaEditor *lazyEditor = tabs.tabs()->getItemAt(1)->editor();
    RuvaEditor *otherEditor = tabs.tabs()->getItemAt(2)->editor();
    // Both tabs that were never shown are still unloaded at this point.
    ASSERT_FALSE(lazyEditor->isLoaded());
    ASSERT_FALSE(otherEditor->isLoaded());

    // Nothing to ask on closing, no breakpoints, the session keeps the stored position.
    EXPECT_TRUE(tabs.closeAll());
    EXPECT_TRUE(tabs.breakPoints().isEmpty());
    tabs.saveEditorState();
    const kel::ListPtr state = config()->getPath("state.editorState2").toList();
    ASSERT_TRUE(state && state->size() >= 2);
    // The unloaded tab still reports its stored cursor and scroll, not zeros.
    EXPECT_EQ((*state)[1].toList()->at(1).toInt(), 5000);
    EXPECT_EQ((*state)[1].toList()->at(2).toInt(), 200);

    // Saving all writes the files' own bytes, line endings included.
    tabs.saveAllFiles();
    EXPECT_EQ(ruva_test::readFile(lazy), longText);
    EXPECT_EQ(ruva_test::readFile(other), QByteArray("name = 'cat'\r\n"));

    // Replacing in all files reaches a tab that was never shown.
    tabs.findReplace()->findEdit()->setText("cat");
    tabs.findReplace()->replaceEdit()->setText("dog");
    EXPECT_EQ(tabs.findReplace()->replaceInAllFiles(), 1);
    EXPECT_EQ(otherEditor->toPlainText(), QStringLiteral("name = 'dog'\n"));
    EXPECT_TRUE(otherEditor->document()->isModified());

    // The main file is asked for to run its whole text.
    RuvaEditor *main = tabs.getMainEditor();
    ASSERT_EQ(main, lazyEditor);
    // The main editor gives the whole file with '\n' endings. Loading the text marks nothing as
    // modified and leaves no undo step.
    EXPECT_EQ(main->toPlainText().toUtf8(), QByteArray(longText).replace("\r\n", "\n"));
    EXPECT_FALSE(main->document()->isModified());
    EXPECT_FALSE(main->document()->isUndoAvailable());

    // Shown for the first time: the stored cursor and scroll position come back.
    tabs.tabs()->setCurrentItem(tabs.tabs()->getItemAt(1));
    // The scroll value only arrives after layout, so this polls for it before checking the cursor.
    ASSERT_TRUE(ruva_test::waitFor([&] { return lazyEditor->verticalScrollBar()->value() == 200; }));
    EXPECT_EQ(lazyEditor->textCursor().position(), 5000);
}

namespace
{

// Each of the count lines ends with '\n', so the editor shows count + 1 lines: 3000 lines give a
// line count of 3001, the last one empty.
QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line_" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
    return text;
}

// Shows `tabs` and restores a session of the one file `path` with its cursor at `cursor`.
RuvaEditor *restoreShown(EditorTabs &tabs, const QString &path, int cursor)
{
    // A session of one file, with scroll 0.
    config()->setPath("state.editorState2",
                      kel::Value(kel::List{kel::Value(kel::List{path.toStdString(), cursor, 0})}));
    tabs.resize(500, 300);
    tabs.show();
    // Returns nullptr if the window never appears; callers assert on the result.
    if (!QTest::qWaitForWindowExposed(&tabs))
        return nullptr;
    tabs.restoreEditorState();
    // The only restored file is the current tab.
    return tabs.getCurrentEditor();
}

} // namespace

// The shown tab of a restored session gets its first screen at once and the rest after its
// first paint; a key pressed before that acts on the whole text and stays one undo step.
TEST_F(EditorTabsTest, TheShownRestoredTabFillsInAndKeysActOnTheWholeText)
{
    const QByteArray text = numberedLines(3000);
    EditorTabs tabs;
    RuvaEditor *e = restoreShown(tabs, file("big.py", text), 0);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->isLoaded());
    // What the display sees: the base editor's document, not yet filled.
    const QTextDocument *shown = static_cast<QPlainTextEdit *>(e)->document();
    // Only part of the text is in yet: more than 20 blocks, but fewer than the 3000 lines of the
    // file.
    EXPECT_GT(shown->blockCount(), 20);
    EXPECT_LT(shown->blockCount(), 3000);
    // The line count still covers the whole file.
    EXPECT_EQ(e->lineCount(), 3001);
    // Typing loads the rest of the text first, so the x goes in at cursor 0 of the full text. One
    // undo then gives back the file's exact text and a clean state.
    QTest::keyClick(e, Qt::Key_X);
    EXPECT_TRUE(e->isLoaded());
    EXPECT_EQ(e->toPlainText().toUtf8(), "x" + text);
    e->undo();
    EXPECT_EQ(e->toPlainText().toUtf8(), text);
    EXPECT_FALSE(e->document()->isModified());
}

TEST_F(EditorTabsTest, TheRestOfTheShownRestoredTabComesInWithoutInput)
{
    const QByteArray text = numberedLines(3000);
    EditorTabs tabs;
    // Position 40000 is past the lines up to line_999, which end at 14780. Counting 17 characters
    // a line after that, the cursor lands 9 characters into line_2483, far below the first screen.
    RuvaEditor *e = restoreShown(tabs, file("big.py", text), 40000);
    ASSERT_TRUE(e);
    // The cursor's line is in from the start.
    EXPECT_EQ(e->textCursor().position(), 40000);
    // No key is pressed; the rest of the text must load on its own.
    ASSERT_TRUE(ruva_test::waitFor([&] { return e->isLoaded(); }));
    EXPECT_EQ(e->toPlainText().toUtf8(), text);
    EXPECT_EQ(e->textCursor().position(), 40000);
    // Loading the rest leaves no modified state and no undo step.
    EXPECT_FALSE(e->document()->isModified());
    EXPECT_FALSE(e->document()->isUndoAvailable());
}

TEST_F(EditorTabsTest, FindBarWorksOnTheCurrentEditorAndKeepsItsOptions)
{
    {
        EditorTabs tabs;
        FindReplaceWidget *bar = tabs.findReplace();
        // Whole word must change the standalone "cat" but not the "cat" inside "concatenate".
        tabs.loadFile(file("a.py", "cat = 1\nconcatenate = cat\n"));
        RuvaEditor *b = tabs.loadFile(file("b.py", "cat\ncat\n"))->editor();
        bar->findEdit()->setText("cat");
        bar->wholeWordBox()->setChecked(true);
        // With this replace kind, a single replace() covers every open file, including a.py, which
        // is not the current tab.
        bar->setReplaceKind(FindReplaceWidget::ReplaceAllInAllFiles);
        bar->replaceEdit()->setText("dog");
        bar->replace();
        EXPECT_EQ(b->toPlainText(), "dog\ndog\n");
        EXPECT_EQ(tabs.tabs()->getItemAt(0)->editor()->toPlainText(),
                  "dog = 1\nconcatenate = dog\n");
        bar->matchCaseBox()->setChecked(true);
        bar->startFind();
        EXPECT_TRUE(bar->isVisibleTo(&tabs));
        // Writes the find options and whether the bar is shown into the configuration.
        saveConfig();
    }
    _config->reload();
    EXPECT_TRUE(config()->getPath("state.find_wholeWord").truthy());
    EXPECT_TRUE(config()->getPath("state.find_matchCase").truthy());
    // Regular expressions were never switched on, so that option is stored as false.
    EXPECT_FALSE(config()->getPath("state.find_regExp").truthy());
    EXPECT_TRUE(config()->getPath("state.find_show").truthy());
    // A new EditorTabs takes its find options and the bar's visibility from the reloaded
    // configuration.
    EditorTabs tabs;
    EXPECT_TRUE(tabs.findReplace()->wholeWord());
    EXPECT_TRUE(tabs.findReplace()->isVisibleTo(&tabs));
}

TEST_F(EditorTabsTest, EmptyOrVanishedSessionGivesOneNewDocument)
{
    // An empty session and a session whose only file has vanished must both leave one new "<tmp"
    // document. Neither may leave a main file, even though the stale entry was flagged "main".
    for (bool stale : {false, true}) {
        config()->setPath("state.editorState2",
                          stale ? kel::Value(kel::List{kel::Value(kel::List{
                                      path("vanished.py").toStdString(), 0, 0, "main"})})
                                : kel::Value(kel::List{}));
        EditorTabs tabs;
        tabs.restoreEditorState();
        ASSERT_EQ(tabs.tabs()->count(), 1);
        EXPECT_TRUE(tabs.tabs()->currentItem()->name().startsWith("<tmp "));
        EXPECT_EQ(tabs.tabs()->mainItem(), nullptr);
    }
}

// Whoever reads a restored tab that was never shown gets its whole text, whichever way they
// ask; what saving the session needs comes without putting the text into the document.
TEST_F(EditorTabsTest, ReadersOfANeverShownRestoredTabGetTheWholeText)
{
    // The files on disk use CRLF endings. Every reader is expected to see '\n' endings.
    const QByteArray crlf = QByteArray(numberedLines(500)).replace("\n", "\r\n");
    const QString whole = QString::fromUtf8(numberedLines(500));
    struct Reader {
        const char *name;
        std::function<QString(RuvaEditor *)> read;
        QString expected;
    };
    const std::vector<Reader> readers = {
        {"document", [](RuvaEditor *e) { return e->document()->toPlainText(); }, whole},
        {"toPlainText", [](RuvaEditor *e) { return e->toPlainText(); }, whole},
        {"fileText", [](RuvaEditor *e) { return e->fileText(); }, whole},
        {"a block by number",
         [](RuvaEditor *e) { return e->document()->findBlockByNumber(499).text(); },
         QStringLiteral("line_499 = 499")},
        {"gotoLine",
         [](RuvaEditor *e) {
             e->gotoLine(500);
             return e->textCursor().block().text();
         },
         QStringLiteral("line_499 = 499")},
    };
    const QString shownPath = file("shown.py");
    kel::List session{kel::Value(kel::List{shownPath.toStdString(), 0, 0})};
    // Reading loads a tab, so each reader gets its own file, r0.py to r4.py, stored with cursor
    // 120 and scroll 7.
    for (size_t i = 0; i < readers.size(); ++i)
        session.push_back(kel::Value(kel::List{
            file(QStringLiteral("r%1.py").arg(i), crlf).toStdString(), 120, 7}));
    // The history entry makes shown.py the current tab, so the reader tabs stay unloaded.
    session.push_back(kel::Value(kel::List{shownPath.toStdString(), "hist"}));
    config()->setPath("state.editorState2", kel::Value(session));

    EditorTabs tabs;
    tabs.resize(500, 300);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    tabs.restoreEditorState();
    ASSERT_TRUE(ruva_test::waitFor([&] { return !tabs.isRestoring(); }));
    ASSERT_EQ(tabs.tabs()->count(), int(readers.size()) + 1);

    // Saves the session before any reader runs, so the unloaded tabs must supply their entries on
    // their own.
    tabs.saveEditorState();
    for (size_t i = 0; i < readers.size(); ++i) {
        RuvaEditor *e = tabs.tabs()->getItemAt(int(i) + 1)->editor();
        SCOPED_TRACE(readers[i].name);
        ASSERT_FALSE(e->isLoaded());
        // The session entry gives the file, position, modified state and CRLF endings without
        // loading the text. The check at 826 confirms this.
        const RuvaEditor::SessionEntry entry = e->sessionEntry();
        EXPECT_EQ(entry.filename, QDir::cleanPath(path(QStringLiteral("r%1.py").arg(i))));
        EXPECT_EQ(entry.cursor, 120);
        EXPECT_EQ(entry.scroll, 7);
        EXPECT_FALSE(entry.modified);
        EXPECT_EQ(entry.lineEndings, QStringLiteral("\r\n"));
        EXPECT_EQ(e->lineCount(), 501);
        EXPECT_FALSE(e->isLoaded()) << "the session entry put the text in";

        // Each reader gets the whole text. Afterwards the tab is loaded, still unmodified, and has
        // nothing to undo.
        EXPECT_EQ(readers[i].read(e), readers[i].expected);
        EXPECT_TRUE(e->isLoaded());
        EXPECT_FALSE(e->isModified());
        EXPECT_FALSE(e->document()->isUndoAvailable());
    }
    const kel::ListPtr stored = config()->getPath("state.editorState2").toList();
    ASSERT_TRUE(stored);
    // Entry 1 is r0.py. Its stored cursor, 120, was kept while the tab was unloaded.
    EXPECT_EQ((*stored)[1].toList()->at(1).toInt(), 120);
}
