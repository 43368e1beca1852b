#pragma once
// ShellButtonMenu: the menu of the shell stack's selector button: the shell configurations,
// a "New shell ..." submenu with one item per configuration (renewed before every showing),
// and below a separator the list of shells that the button adds itself.

#include "core/window/menu.h"

#include <QPointer>

namespace ruva
{

class ShellButtonMenu : public Menu
{
    Q_OBJECT
public:
    explicit ShellButtonMenu(QWidget *parent,
                             const MenuText &name = QStringLiteral("Shell button menu"));

    Menu *newShellMenu() const { return _newShellMenu; }

protected:
    void build() override;

private:
    QPointer<Menu> _newShellMenu;
    QPointer<QAction> _configItem;
};

} // namespace ruva
