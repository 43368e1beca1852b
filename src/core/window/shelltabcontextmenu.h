#pragma once
// ShellTabContextMenu: the five shell operations, acting on the shell of the clicked tab.

#include "core/window/menu.h"

#include <QPointer>

namespace ruva
{

class PythonShell;

class ShellTabContextMenu : public Menu
{
    Q_OBJECT
public:
    ShellTabContextMenu(PythonShell *shell, QWidget *parent,
                        const MenuText &name = QStringLiteral("Shellcontextmenu"));

protected:
    void build() override;

private:
    QPointer<PythonShell> _shell;
};

} // namespace ruva
