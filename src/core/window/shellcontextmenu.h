#pragma once
// ShellContextMenu: the context menu of one shell, acting on that shell: help on the
// expression where it was opened, the five shell operations, the clipboard, and the working
// directory (to and from the file browser and the current editor's folder).

#include "core/window/menu.h"

#include <QPointer>

namespace ruva
{

class PythonShell;
class ShellStackWidget;

// Adds the five shell operations (clear screen, interrupt, pause, restart, close) acting on
// `shell` to `menu`.
void addShellOperations(Menu *menu, const QPointer<PythonShell> &shell);

class ShellContextMenu : public Menu
{
    Q_OBJECT
public:
    ShellContextMenu(PythonShell *shell, QWidget *parent,
                     const MenuText &name = QStringLiteral("Shellcontextmenu"));

    // What the directory items do, for their callers and tests.
    void openCurrentDirInFileBrowser();
    void changeDirToFileBrowserPath();
    void changeDirToEditorPath();

protected:
    void build() override;

private:
    QPointer<PythonShell> _shell;
};

// Shows the shell's context menu (made once per shell) at a global position.
void popupShellContextMenu(PythonShell *shell, const QPoint &globalPos);

// Gives every shell of the stack its context menu, now and for shells added later, and the
// stack its shell button menu and shell tab context menus.
void installShellContextMenus(ShellStackWidget *stack);

} // namespace ruva
