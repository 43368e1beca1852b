#include "core/window/toolsmenu.h"

#include "core/app.h"
#include "core/editor/iconartist.h"
#include "core/toolcontract.h"
#include "util/tooltiptext.h"

namespace ruva
{

ToolsMenu::ToolsMenu(QWidget *parent, const MenuText &name) : Menu(parent, name)
{
}

void ToolsMenu::build()
{
    _reload = addItem(translate("menu", QStringLiteral("Reload tools ::: For people who develop "
                                                       "tools.")),
                      namedIcon("plugin_refresh"), [] {
                          if (ToolManager *manager = app().toolManager.get())
                              manager->reloadTools();
                      });
    addSeparator();
    updateToolItems();
}

void ToolsMenu::updateToolItems()
{
    ToolManager *manager = app().toolManager.get();
    if (manager && _watched != manager) {
        _watched = manager;
        // Queued: the change may come from an item's own trigger, and rebuilding deletes it.
        connect(manager, &ToolManager::toolInstanceChange, this, &ToolsMenu::updateToolItems,
                Qt::QueuedConnection);
    }
    for (const QString &key : _toolKeys)
        if (commands().contains(key))
            commands().remove(key);
    _toolKeys.clear();
    if (_reload)
        _reload->setEnabled(manager != nullptr);
    if (!manager)
        return;
    for (const ToolEntry &entry : manager->toolEntries()) {
        const QString id = entry.id;
        const QString key = itemKey(entry.name);
        if (commands().contains(key))
            continue;
        addCheckItem(
            entry.name, namedIcon("plugin"),
            [id](bool checked) {
                if (ToolManager *m = app().toolManager.get())
                    m->launchTool(id, checked);
            },
            entry.loaded);
        _toolKeys << key;
    }
}

QMenu *createToolsPopupMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    ToolManager *manager = app().toolManager.get();
    if (!manager)
        return menu;
    for (const ToolEntry &entry : manager->toolEntries()) {
        QAction *action = menu->addAction(entry.name);
        action->setCheckable(true);
        action->setChecked(entry.loaded);
        action->setToolTip(plainToolTip(entry.summary));
        const QString id = entry.id;
        QObject::connect(action, &QAction::toggled, menu, [id](bool checked) {
            if (ToolManager *m = app().toolManager.get())
                m->launchTool(id, checked);
        });
    }
    return menu;
}

} // namespace ruva
