#include "core/window/toolsmenu.h"

#include "core/app.h"
#include "core/editor/iconartist.h"
#include "core/toolcontract.h"

namespace ruva
{

namespace
{

ToolMenuSource *source()
{
    return dynamic_cast<ToolMenuSource *>(app().toolManager.get());
}

} // namespace

ToolsMenu::ToolsMenu(QWidget *parent, const MenuText &name) : Menu(parent, name)
{
}

void ToolsMenu::build()
{
    _reload = addItem(translate("menu", QStringLiteral("Reload tools ::: For people who develop "
                                                       "tools.")),
                      namedIcon("plugin_refresh"), [] {
                          if (ToolMenuSource *s = source())
                              s->reloadTools();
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
    ToolMenuSource *s = source();
    if (_reload)
        _reload->setEnabled(s != nullptr);
    if (!s)
        return;
    for (const ToolMenuSource::Entry &entry : s->toolEntries()) {
        const QString id = entry.id;
        const QString key = itemKey(entry.name);
        if (commands().contains(key))
            continue;
        addCheckItem(
            entry.name, namedIcon("plugin"),
            [id](bool checked) {
                if (ToolMenuSource *src = source())
                    src->launchTool(id, checked);
            },
            entry.loaded);
        _toolKeys << key;
    }
}

} // namespace ruva
