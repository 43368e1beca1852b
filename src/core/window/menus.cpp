/*
 * Creates the menu bar's menus through makeMenu, so each one is built before addMenuBarMenu
 * records it, and then installs the editor and editor-tab context menus. The order of the calls
 * fixes the order on the bar: buildShellMenus adds the shell-related menus between Settings and
 * Help.
 */
#include "core/window/menus.h"

#include "core/app.h"
#include "core/window/editmenu.h"
#include "core/window/editorcontextmenu.h"
#include "core/window/editortabcontextmenu.h"
#include "core/window/filemenu.h"
#include "core/window/helpmenu.h"
#include "core/window/menuhelpers.h"
#include "core/window/settingsmenu.h"
#include "core/window/shellmenus.h"
#include "core/window/viewmenu.h"

#include <QMenuBar>

namespace ruva
{

void buildMenus(QMenuBar *bar)
{
    // Menus are parented to the bar's window when the bar has one, and otherwise to the bar, so Qt
    // deletes them with their parent.
    QWidget *parent = bar->parentWidget() ? bar->parentWidget() : bar;
    addMenuBarMenu(bar, QStringLiteral("file"),
                   makeMenu<FileMenu>(parent, MenuText(menuTr("File"))));
    addMenuBarMenu(bar, QStringLiteral("edit"),
                   makeMenu<EditMenu>(parent, MenuText(menuTr("Edit"))));
    addMenuBarMenu(bar, QStringLiteral("view"),
                   makeMenu<ViewMenu>(parent, MenuText(menuTr("View"))));
    addMenuBarMenu(bar, QStringLiteral("settings"),
                   makeMenu<SettingsMenu>(parent, MenuText(menuTr("Settings"))));
    buildShellMenus(bar, app().shells.get());
    addMenuBarMenu(bar, QStringLiteral("help"),
                   makeMenu<HelpMenu>(parent, MenuText(menuTr("Help"))));

    EditorContextMenu::installForAllEditors();
    EditorTabContextMenu::install();
}

} // namespace ruva
