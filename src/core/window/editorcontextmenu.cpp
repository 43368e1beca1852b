/*
 * Gives each editor in the tab set a context menu of its own. A property on the editor marks that
 * it has one, so it never gets a second, and the check runs again whenever the tab set changes.
 * Each menu records where it was opened and acts on its own editor, doing nothing once that editor
 * is gone. The find items and Run selection first make that editor the current tab, because those
 * commands act on the current editor.
 */
#include "core/window/editorcontextmenu.h"

#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/filetabwidget.h"
#include "core/editor/findreplacewidget.h"
#include "core/editor/ruvaeditor.h"
#include "core/toolcontract.h"
#include "core/window/menuhelpers.h"

#include <QCursor>
#include <QFileInfo>

namespace ruva
{

namespace
{

const char *const menuProperty = "_ruvaEditorContextMenu";

// Runs again on every tab change, and the property check leaves editors that already have a menu
// alone. Opening a third file gives a menu to that editor only.
void giveMenus(EditorTabs *tabs)
{
    for (RuvaEditor *editor : tabs->editors()) {
        if (editor->property(menuProperty).toBool())
            continue;
        editor->setProperty(menuProperty, true);
        editor->setContextMenu(makeMenu<EditorContextMenu>(editor));
    }
}

} // namespace

EditorContextMenu::EditorContextMenu(RuvaEditor *editor)
    : Menu(editor, QStringLiteral("EditorContextMenu"), Commands::Private), _editor(editor)
{
}

void EditorContextMenu::installForAllEditors()
{
    EditorTabs *tabs = app().editors.get();
    if (!tabs)
        return;
    giveMenus(tabs);
    // Three signals cover the editor tabs' changes, switches of the current tab, and changes in
    // the inner file tab widget. tabs is the context object, so the connections end with it.
    QObject::connect(tabs, &EditorTabs::fileTabsChanged, tabs, [tabs] { giveMenus(tabs); });
    QObject::connect(tabs, &EditorTabs::currentChanged, tabs, [tabs] { giveMenus(tabs); });
    QObject::connect(tabs->tabs(), &FileTabWidget::fileTabsChanged, tabs,
                     [tabs] { giveMenus(tabs); });
}

// The open point is the mouse position when it lies inside the editor's viewport. Otherwise it is
// the centre of the text cursor in global coordinates.
void EditorContextMenu::showEvent(QShowEvent *event)
{
    Menu::showEvent(event);
    if (!_editor)
        return;
    const QPoint mouse = QCursor::pos();
    QWidget *viewport = _editor->viewport();
    if (viewport->rect().contains(viewport->mapFromGlobal(mouse)))
        _openedAt = mouse;
    else
        _openedAt = viewport->mapToGlobal(_editor->cursorRect().center());
}

void EditorContextMenu::build()
{
    // Wraps an editor action so _editor is checked at trigger time, since the editor can go while
    // this menu object still exists.
    auto onEditor = [this](std::function<void(RuvaEditor *)> f) {
        return [this, f] {
            if (_editor)
                f(_editor);
        };
    };
    // The operation is captured by name and called on this menu's editor, not on the focus widget.
    auto op = [onEditor](const char *name) {
        const QString operation = QString::fromLatin1(name);
        return onEditor([operation](RuvaEditor *e) { callEditOperation(e, operation); });
    };
    auto findBar = [onEditor](void (FindReplaceWidget::*f)()) {
        return onEditor([f](RuvaEditor *e) {
            // The find bar works on the current editor: make this one current first.
            EditorTabs *tabs = app().editors.get();
            if (!tabs)
                return;
            // When no item is found for the editor, the current tab stays as it is and the find
            // bar acts on that tab.
            if (FileItem *item = tabs->itemOf(e))
                tabs->tabs()->setCurrentItem(item);
            if (FindReplaceWidget *bar = tabs->findReplace())
                (bar->*f)();
        });
    };

    addItem(menuTr("Help on this expression ::: Show help for the selected expression."),
            menuIcon("help"), onEditor([this](RuvaEditor *e) {
                // _openedAt is null until the menu has been shown. Until then the text cursor's
                // centre is used, as in showEvent.
                e->helpOnText(_openedAt.isNull()
                                  ? e->viewport()->mapToGlobal(e->cursorRect().center())
                                  : _openedAt);
            }));
    addSeparator();
    addItem(menuTr("Cut ::: Cut the selected text."), menuIcon("cut"), op("cut"));
    addItem(menuTr("Copy ::: Copy the selected text to the clipboard."),
            menuIcon("page_white_copy"), op("copy"));
    addItem(menuTr("Paste ::: Paste the text that is now on the clipboard."),
            menuIcon("paste_plain"), op("paste"));
    addItem(menuTr("Select all ::: Select all text."), menuIcon("sum"), op("selectAll"));
    addSeparator();
    addItem(menuTr("Indent ::: Indent the selected line."), menuIcon("text_indent"),
            op("indentSelection"));
    addItem(menuTr("Dedent ::: Unindent the selected line."), menuIcon("text_indent_remove"),
            op("dedentSelection"));
    addItem(menuTr("Comment ::: Comment the selected line."), menuIcon("comment_add"),
            op("commentCode"));
    addItem(menuTr("Uncomment ::: Uncomment the selected line."), menuIcon("comment_delete"),
            op("uncommentCode"));
    addItem(menuTr("Toggle Comment ::: Toggle comment for the selected line."), QIcon(),
            op("toggleCommentCode"));
    addItem(menuTr("Justify comment/docstring ::: Reshape the selected text so it is aligned to "
                   "around 70 characters."),
            menuIcon("text_align_justify"), op("justifyText"));
    addSeparator();
    addItem(menuTr("Goto Definition ::: Go to definition of word under cursor."),
            menuIcon("debug_return"), op("gotoDef"));
    addItem(menuTr("Open directory in file browser"), QIcon(), onEditor([](RuvaEditor *e) {
                // An editor without a file name changes nothing in the browser.
                if (auto *browser = toolAs<FileBrowserTool>(toolids::fileBrowser))
                    if (!e->filename().isEmpty())
                        browser->setPath(QFileInfo(e->filename()).absolutePath());
            }));
    addSeparator();
    addItem(menuTr("Find or replace ::: Show find/replace widget. Initialize with selected text."),
            menuIcon("find"), findBar(&FindReplaceWidget::startFind));
    addItem(menuTr("Find selection ::: Find the next occurrence of the selected text."), QIcon(),
            findBar(&FindReplaceWidget::findSelection));
    addItem(menuTr("Find selection backward ::: Find the previous occurrence of the selected "
                   "text."),
            QIcon(), findBar(&FindReplaceWidget::findSelectionBw));
    addSeparator();
    addItem(menuTr("Run selection ::: Run the current editor's selected lines, selected words on "
                   "the current line, or current line if there is no selection."),
            menuIcon("run_lines"), onEditor([](RuvaEditor *e) {
                // The run menu runs the current editor's selection.
                if (EditorTabs *tabs = app().editors.get())
                    if (FileItem *item = tabs->itemOf(e))
                        tabs->tabs()->setCurrentItem(item);
                // Runs the command registered under this key after the tab switch above, within
                // the same call.
                triggerCommand(QStringLiteral("run__execute_selection"));
            }));
}

} // namespace ruva
