#pragma once
// ToolsMenu: "Reload tools" and one check item per tool the tool manager knows (its key is
// tools__ and the tool id), checked when the tool is loaded; the items follow every change
// of the loaded tools.

#include "core/window/menu.h"

#include <QPointer>

namespace ruva
{

class ToolsMenu : public Menu
{
    Q_OBJECT
public:
    explicit ToolsMenu(QWidget *parent, const MenuText &name = QStringLiteral("Tools"));

    // Rebuilds the tool items from the tool manager.
    void updateToolItems();

protected:
    void build() override;

private:
    QPointer<QAction> _reload;
    QStringList _toolKeys;
    QPointer<QObject> _watched;
};

// The main window's dock menu (right click on a dock title): every known tool as a check
// item, checked when loaded; toggling loads or closes the tool. Empty without a tool
// manager. The caller owns the menu.
QMenu *createToolsPopupMenu(QWidget *parent);

} // namespace ruva
