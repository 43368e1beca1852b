#include "core/window/shelltabcontextmenu.h"

#include "core/shell/pythonshell.h"
#include "core/window/shellcontextmenu.h"

namespace ruva
{

// Private commands: there is one such menu per shell, all with the same keys.
ShellTabContextMenu::ShellTabContextMenu(PythonShell *shell, QWidget *parent, const MenuText &name)
    : Menu(parent, name, Commands::Private), _shell(shell)
{
}

void ShellTabContextMenu::build()
{
    addShellOperations(this, _shell);
}

} // namespace ruva
