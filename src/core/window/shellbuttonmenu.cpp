/*
 * Builds the menu of the shell stack's selector button. It has an item that triggers the Shell
 * menu's "edit shell configurations" command and a submenu of "Create shell" items. That submenu
 * fills itself through fillCreateShellItems when it is built and again before each showing. It
 * passes back the keys of its last fill so that those commands are dropped before the new ones are
 * added.
 */
#include "core/window/shellbuttonmenu.h"

#include "core/editor/iconartist.h"
#include "core/window/menuhelpers.h"
#include "core/window/shellmenu.h"

namespace ruva
{

namespace
{

class NewShellMenu : public Menu
{
public:
    NewShellMenu(QWidget *parent, const MenuText &name) : Menu(parent, name)
    {
        // Rebuilding before each showing picks up shell configurations added or edited since the
        // last time.
        connect(this, &QMenu::aboutToShow, this,
                [this] { _keys = fillCreateShellItems(this, _keys); });
    }

protected:
    void build() override { _keys = fillCreateShellItems(this, _keys); }

private:
    // The keys from the last fill. They are handed back to fillCreateShellItems so that it can
    // drop those commands before adding fresh ones.
    QStringList _keys;
};

} // namespace

ShellButtonMenu::ShellButtonMenu(QWidget *parent, const MenuText &name) : Menu(parent, name)
{
}

void ShellButtonMenu::build()
{
    // The Shell menu's command, under this menu's own key.
    _configItem = addItem(trShellMenu("Edit shell configurations... ::: Add new shell configs "
                                      "and edit interpreter properties."),
                          namedIcon("application_wrench"), [] {
                              // The item forwards to the Shell menu's command and adds no second
                              // action, so both menus run the same code under their own keys.
                              triggerCommand(QStringLiteral("shell__edit_shell_configurations"));
                          });
    _newShellMenu = addMenu(
        new NewShellMenu(this, trShellMenu("New shell ... ::: Create new shell to run code in.")),
        namedIcon("application_add"));
    addSeparator();
}

} // namespace ruva
