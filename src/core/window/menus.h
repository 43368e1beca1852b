#pragma once
// Builds the menu bar's menus in their fixed order and the editors' context menus.

class QMenuBar;

namespace ruva
{

// Creates File, Edit, View, Settings, Shell, Run, Tools and Help in this order and
// records them on the bar (menuBarMenus, menuBarMenu). Needs the key mapper, so that the
// items are the program's shared commands, and the editor tabs.
void buildMenus(QMenuBar *bar);

} // namespace ruva
