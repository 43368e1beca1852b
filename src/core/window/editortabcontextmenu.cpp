/*
 * Builds the editor tabs' context menu and the helper that shows a file's folder in the system
 * file manager. install() creates the menu and registers a callback with the editor tabs that
 * stores a tab index in the menu. Each item later turns that index into an editor through
 * _editor(), at the moment the item is triggered. Items either call the editor tabs for that
 * editor or, for the close group, collect tab indices and pass them to _closeTabs. The index stays
 * -1 until the tabs report one, and until then every item does nothing.
 */
#include "core/window/editortabcontextmenu.h"

#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "core/editor/ruvaeditor.h"
#include "core/toolcontract.h"
#include "core/window/menuhelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace ruva
{

namespace
{

// Returns null when the application has no editor tabs, and every caller checks for that.
EditorTabs *tabs()
{
    return app().editors.get();
}

} // namespace

void openDirectoryOutside(const QString &path)
{
    // A directory path is opened as it is. Any other path opens the folder that contains it, so
    // "/a/b/c.txt" gives "/a/b".
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // Stops when that folder does not exist, so no file manager is started for a missing path.
    if (!QFileInfo(folder).isDir())
        return;
#if defined(Q_OS_MACOS)
    // execute blocks until the started command exits.
    QProcess::execute(QStringLiteral("open"), {folder});
#elif defined(Q_OS_WIN)
    // Native arguments let the quotes and the /select switch reach explorer as written. A file
    // "C:\x\y.txt" gives /select,"C:\x\y.txt", which opens C:\x with y.txt selected.
    QProcess process;
    if (info.isFile())
        process.setNativeArguments(QStringLiteral("/select,\"%1\"")
                                       .arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    else
        process.setNativeArguments(QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(folder)));
    process.setProgram(QStringLiteral("explorer.exe"));
    process.start();
    // Waits with no time limit for the explorer process to exit.
    process.waitForFinished(-1);
#elif defined(Q_OS_LINUX)
    // Opens the folder with the desktop's default handler. On platforms other than these three the
    // function starts nothing.
    QProcess::execute(QStringLiteral("xdg-open"), {folder});
#endif
}

EditorTabContextMenu::EditorTabContextMenu(QWidget *parent, const MenuText &name)
    : Menu(parent, name)
{
}

EditorTabContextMenu *EditorTabContextMenu::install()
{
    EditorTabs *t = tabs();
    if (!t)
        return nullptr;
    // The menu is parented to the editor tabs.
    auto *menu = makeMenu<EditorTabContextMenu>(t, MenuText(QStringLiteral("EditorTabMenu")));
    // The callback can outlive the menu. The guarded pointer turns null when the menu is
    // destroyed, so a later call does nothing.
    QPointer<EditorTabContextMenu> guarded(menu);
    // The tabs call this with a tab index, and the items read it only when triggered.
    t->addContextMenu(menu, [guarded](int index) {
        if (guarded)
            guarded->setIndex(index);
    });
    return menu;
}

RuvaEditor *EditorTabContextMenu::_editor() const
{
    EditorTabs *t = tabs();
    // Index -1 means no tab was reported yet. getItemAt can also give null, which this code
    // checks, and then there is no editor.
    if (!t || _index < 0)
        return nullptr;
    FileItem *item = t->tabs()->getItemAt(_index);
    return item ? item->editor() : nullptr;
}

void EditorTabContextMenu::_closeTabs(QList<int> indices)
{
    EditorTabs *t = tabs();
    if (!t)
        return;
    // Closing from the highest index down keeps the lower indices pointing at the same tabs if
    // each close removes its tab at once. With 1 and 3, tab 3 goes first and tab 1 is still at
    // index 1.
    std::sort(indices.begin(), indices.end(), std::greater<int>());
    for (int i : indices) {
        FileItem *item = t->tabs()->getItemAt(i);
        // Pinned tabs and indices without an item are skipped, so "Close all" leaves pinned files
        // open.
        if (!item || item->pinned())
            continue;
        // Closing is requested by emitting the tab widget's own close-request signal, so its
        // connected handlers do the closing.
        emit t->tabs()->tabCloseRequested(i);
    }
}

void EditorTabContextMenu::build()
{
    // Every item acts on the clicked tab's editor, then refreshes the tabs' look.
    auto onEditor = [this](std::function<void(EditorTabs *, RuvaEditor *)> f) {
        // The editor is looked up when the item is triggered, not when the menu is built, so each
        // item acts on the last reported tab. Without tabs or an editor, nothing runs.
        return [this, f] {
            EditorTabs *t = tabs();
            RuvaEditor *editor = _editor();
            if (!t || !editor)
                return;
            f(t, editor);
            // The tabs are fetched again after f, because f may have closed files. updateItems
            // then refreshes the tabs' look.
            if ((t = tabs()))
                t->tabs()->updateItems();
        };
    };
    // Counted afresh on each call; gives 0 without editor tabs.
    auto count = [] { return tabs() ? tabs()->tabs()->count() : 0; };

    addItem(menuTr("Save ::: Save the current file to disk."), menuIcon("disk"),
            onEditor([](EditorTabs *t, RuvaEditor *e) { t->saveFile(e); }));
    addItem(menuTr("Save as... ::: Save the current file under another name."), menuIcon("disk_as"),
            onEditor([](EditorTabs *t, RuvaEditor *e) { t->saveFileAs(e); }));
    addItem(menuTr("Close ::: Close the current file."), menuIcon("page_delete"),
            onEditor([](EditorTabs *t, RuvaEditor *e) { t->closeFile(e); }));
    addItem(menuTr("Close others ::: Close all files but this one."), QIcon(),
            onEditor([this, count](EditorTabs *, RuvaEditor *) {
                QList<int> indices;
                // With 4 tabs and index 1, indices 0, 2 and 3 are passed on.
                for (int i = 0; i < count(); ++i)
                    if (i != _index)
                        indices << i;
                _closeTabs(indices);
            }));
    addItem(menuTr("Close all after this ::: Close all files after this one."), QIcon(),
            onEditor([this, count](EditorTabs *, RuvaEditor *) {
                QList<int> indices;
                // With 5 tabs and index 2, indices 3 and 4 are passed on. When the clicked tab is
                // last, the list is empty.
                for (int i = _index + 1; i < count(); ++i)
                    indices << i;
                _closeTabs(indices);
            }));
    addItem(menuTr("Close all ::: Close all files."), menuIcon("page_delete_all"),
            onEditor([this, count](EditorTabs *, RuvaEditor *) {
                QList<int> indices;
                for (int i = 0; i < count(); ++i)
                    indices << i;
                _closeTabs(indices);
            }));
    addItem(
        menuTr("Rename ::: Rename this file."), QIcon(),
        onEditor([](EditorTabs *t, RuvaEditor *e) { t->renameFile(e); }));
    addSeparator();
    addItem(menuTr("Copy path ::: Copy the full path of this file."), QIcon(),
            onEditor([](EditorTabs *, RuvaEditor *e) {
                // Copies the filename exactly as the editor holds it, so an empty filename gives
                // an empty clipboard text.
                QApplication::clipboard()->setText(e->filename());
            }));
    addItem(menuTr("Open directory in file browser"), QIcon(),
            onEditor([](EditorTabs *, RuvaEditor *e) {
                // Acts only when the file browser tool exists and the editor has a filename. The
                // browser is then pointed at the file's folder.
                if (auto *browser = toolAs<FileBrowserTool>(toolids::fileBrowser))
                    if (!e->filename().isEmpty())
                        browser->setPath(QFileInfo(e->filename()).absolutePath());
            }));
    addItem(menuTr("Open directory outside Ruva"), QIcon(),
            onEditor([](EditorTabs *, RuvaEditor *e) {
                // An editor without a filename opens nothing.
                if (!e->filename().isEmpty())
                    openDirectoryOutside(e->filename());
            }));
    addSeparator();
    addItem(menuTr("Pin/Unpin ::: Pinned files get closed less easily."), QIcon(),
            onEditor([](EditorTabs *t, RuvaEditor *e) {
                // Toggles the pinned state, which _closeTabs checks before closing.
                if (FileItem *item = t->itemOf(e))
                    item->setPinned(!item->pinned());
            }));
    addItem(menuTr("Set/Unset as MAIN file ::: The main file can be run while another file is "
                   "selected."),
            menuIcon("star"), onEditor([](EditorTabs *t, RuvaEditor *e) {
                FileItem *item = t->itemOf(e);
                if (!item)
                    return;
                // Toggles the main file. If this file's id is already the main one, the main file
                // becomes an empty string; otherwise this file's id becomes main.
                t->tabs()->setMainFile(t->tabs()->mainFile() == item->id() ? QString()
                                                                           : item->id());
            }));
    addSeparator();
    // The run menu runs the current file: make the clicked one current first.
    auto run = [onEditor](const char *key) {
        // The key is copied into a QString held by the closure, so each item triggers its own
        // command.
        const QString command = QString::fromLatin1(key);
        return onEditor([command](EditorTabs *t, RuvaEditor *e) {
            // The file is made current before the command runs, so the command sees it as the
            // current file.
            if (FileItem *item = t->itemOf(e))
                t->tabs()->setCurrentItem(item);
            triggerCommand(command);
        });
    };
    addItem(menuTr("Run file ::: Run the code in this file."), menuIcon("run_file"),
            run("run__execute_file"));
    addItem(menuTr("Run file as script ::: Run this file as a script (restarts the interpreter)."),
            menuIcon("run_file_script"), run("run__run_file_as_script"));
}

} // namespace ruva
