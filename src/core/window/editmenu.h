#pragma once
// The menu bar's Edit menu: editing operations on whichever widget has the keyboard
// focus (editor, shell or any text widget that offers them) and the find bar.

#include "core/window/menu.h"

namespace ruva
{

class EditMenu : public Menu
{
    Q_OBJECT
public:
    using Menu::Menu;

protected:
    void build() override;
};

// The text that "Find via File Browser" searches for: the selection of the first of the
// current editor, the current shell, the logger and the help browser that has the focus.
QString fileBrowserSearchText();

} // namespace ruva
