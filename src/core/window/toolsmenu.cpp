/*
 * Builds the Tools menu: a reload item plus one check item per tool entry of the tool host, along
 * with a standalone popup variant for dock titles. updateToolItems removes the commands it added
 * last time, using the keys in _toolKeys, then adds fresh ones. It connects itself to the host's
 * change signal whenever the host differs from the one last watched. Toggling an item or action
 * looks the host up again at that moment and loads or closes the tool by id.
 */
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
                          // The host is fetched when the item is triggered, not when it is built,
                          // so the item does nothing if no host exists then.
                          if (ToolHost *manager = app().toolHost.get())
                              manager->reloadTools();
                      });
    addSeparator();
    updateToolItems();
}

void ToolsMenu::updateToolItems()
{
    ToolHost *manager = app().toolHost.get();
    // _watched is a QPointer, so a destroyed host reads as null and a replacement host gets its
    // own connection. The same host is never connected twice.
    if (manager && _watched != manager) {
        _watched = manager;
        // Queued: the change may come from an item's own trigger, and rebuilding deletes it.
        connect(manager, &ToolHost::toolInstanceChange, this, &ToolsMenu::updateToolItems,
                Qt::QueuedConnection);
    }
    // Only the keys this menu added are removed. Reload and other commands stay.
    for (const QString &key : _toolKeys)
        if (commands().contains(key))
            commands().remove(key);
    _toolKeys.clear();
    // Without a host, Reload is disabled and the menu keeps no tool items.
    if (_reload)
        _reload->setEnabled(manager != nullptr);
    if (!manager)
        return;
    for (const ToolEntry &entry : manager->toolEntries()) {
        const QString id = entry.id;
        // Keyed by the id: two tools may carry the same name, and a shortcut stays with its
        // tool when the name changes.
        CommandInfo info = _info(entry.name, namedIcon("plugin"));
        info.key = itemKey(id);
        // An entry whose key already exists, for example a second entry with the same id, is
        // skipped, so the first one wins.
        if (commands().contains(info.key))
            continue;
        info.kind = CommandKind::Check;
        info.checked = entry.loaded;
        // Captures a copy of the id because the loop's entry reference does not outlive the loop.
        info.onToggle = [id](bool checked, const QVariant &) {
            if (ToolHost *m = app().toolHost.get())
                m->launchTool(id, checked);
        };
        _toolKeys << info.key;
        _addCommand(std::move(info));
    }
}

QMenu *createToolsPopupMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    ToolHost *manager = app().toolHost.get();
    // Without a host the popup is returned empty rather than null, so the caller can still show
    // it.
    if (!manager)
        return menu;
    for (const ToolEntry &entry : manager->toolEntries()) {
        QAction *action = menu->addAction(entry.name);
        action->setCheckable(true);
        action->setChecked(entry.loaded);
        action->setToolTip(plainToolTip(entry.summary));
        const QString id = entry.id;
        // The menu is the connection context, so the connections end when the caller deletes the
        // menu.
        QObject::connect(action, &QAction::toggled, menu, [id](bool checked) {
            if (ToolHost *m = app().toolHost.get())
                m->launchTool(id, checked);
        });
    }
    return menu;
}

} // namespace ruva
