#pragma once
// The menu bar's View menu: focus, the editors' view options (stored in the section
// `view` and applied to every editor, and to the shells for some), moving between cells
// and top-level objects, the long-line indicator, font, zoom and widget style.

#include "core/window/menu.h"

namespace ruva
{

class RuvaEditor;

// Stores a view option (`view.<name>`) and sets it on every editor, and on every shell
// and the logger when `shellsToo`.
void applyViewOption(const QString &name, bool state, bool shellsToo);

// Moves the cursor of `editor` to the previous or next top-level object of the parser's
// last result (of kind `kind`, or any kind when empty). False when nothing moved.
bool gotoPreviousObject(RuvaEditor *editor, const QString &kind);
bool gotoNextObject(RuvaEditor *editor, const QString &kind);

class ZoomMenu : public Menu
{
    Q_OBJECT
public:
    using Menu::Menu;
    // Adds `delta` to `view.zoom` (a reset sets it to 0) and applies it everywhere.
    static void zoom(int delta, bool reset);

protected:
    void build() override;
};

// One option per monospace font family, rebuilt each time it is shown.
class FontMenu : public Menu
{
    Q_OBJECT
public:
    FontMenu(QWidget *parent, const MenuText &name);
    static void setFontFamily(const QString &family);

protected:
    void build() override;

private:
    void _rebuild();
};

class ViewMenu : public Menu
{
    Q_OBJECT
public:
    using Menu::Menu;

protected:
    void build() override;
};

} // namespace ruva
