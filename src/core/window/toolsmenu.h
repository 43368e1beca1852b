#pragma once
// ToolsMenu: "Reload tools" and one check item per tool the tool manager knows, checked
// when the tool is loaded; the items follow every change of the loaded tools.

#include "core/window/menu.h"

#include <QPointer>

namespace ruva
{

// What a tool manager offers the Tools menu. A manager that does not implement it gives a
// menu with the reload item only (disabled).
class ToolMenuSource
{
public:
    struct Entry {
        QString id;
        QString name;
        bool loaded = false;
    };
    virtual ~ToolMenuSource() = default;
    // Every known tool, in id order.
    virtual QList<Entry> toolEntries() const = 0;
    // Loads or unloads the tool (its description's menu launcher).
    virtual void launchTool(const QString &id, bool load) = 0;
    virtual void reloadTools() = 0;
};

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

} // namespace ruva
