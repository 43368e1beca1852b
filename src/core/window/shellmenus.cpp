/*
 * Adds the Shell, Run and Tools menus to the menu bar and ties the Shell menu to the current shell
 * of a shell stack. A null `stack` falls back to the app's shell stack. When there is still no
 * stack, the three menus are added but nothing is connected and no context menus are installed.
 */
#include "core/window/shellmenus.h"

#include "core/app.h"
#include "core/shell/shellstackwidget.h"
#include "core/window/runmenu.h"
#include "core/window/shellcontextmenu.h"
#include "core/window/shellmenu.h"
#include "core/window/toolsmenu.h"

#include <QMenuBar>

namespace ruva
{

void buildShellMenus(QMenuBar *menuBar, ShellStackWidget *stack)
{
    if (!stack)
        stack = app().shells;
    auto *shell = makeMenu<ShellMenu>(menuBar, translate("menu", QStringLiteral("Shell")));
    addMenuBarMenu(menuBar, QStringLiteral("shell"), shell);
    addMenuBarMenu(menuBar, QStringLiteral("run"),
                   makeMenu<RunMenu>(menuBar, translate("menu", QStringLiteral("Run"))));
    addMenuBarMenu(menuBar, QStringLiteral("tools"),
                   makeMenu<ToolsMenu>(menuBar, translate("menu", QStringLiteral("Tools"))));
    if (stack) {
        QObject::connect(stack, &ShellStackWidget::currentShellChanged, shell,
                         &ShellMenu::onCurrentShellChanged);
        // Called once by hand so the Shell menu matches the shell that is already current, because
        // the signal only reports later changes.
        shell->onCurrentShellChanged();
        installShellContextMenus(stack);
    }
}

} // namespace ruva
