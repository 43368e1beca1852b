#pragma once
// The menu bar's Settings menu: editing behaviour stored in the section `settings`
// and applied to the editors and shells, autocompletion, key mappings and language.

#include "core/window/menu.h"

namespace ruva
{

class AutocompMenu : public Menu
{
    Q_OBJECT
public:
    using Menu::Menu;

protected:
    void build() override;
};

class SettingsMenu : public Menu
{
    Q_OBJECT
public:
    using Menu::Menu;

protected:
    void build() override;
};

// The message shown after the language was changed.
QString languageChangedText();

} // namespace ruva
