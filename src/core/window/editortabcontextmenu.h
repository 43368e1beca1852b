#pragma once
// The context menu of the editor tabs; its items act on the file of the clicked tab.

#include "core/window/menu.h"

namespace ruva
{

class RuvaEditor;

class EditorTabContextMenu : public Menu
{
    Q_OBJECT
public:
    EditorTabContextMenu(QWidget *parent, const MenuText &name);

    // The tab the next item acts on (set before the menu pops up).
    void setIndex(int index) { _index = index; }
    int index() const { return _index; }

    // Creates the menu and hands it to the editor tabs.
    static EditorTabContextMenu *install();

protected:
    void build() override;

private:
    RuvaEditor *_editor() const;
    // Asks the tab widget to close the tabs (highest index first), pinned ones skipped.
    void _closeTabs(QList<int> indices);

    int _index = -1;
};

// Opens a folder in the system's file manager (with the file selected where possible).
void openDirectoryOutside(const QString &path);

} // namespace ruva
