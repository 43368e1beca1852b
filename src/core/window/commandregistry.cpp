/*
 * Keeps one record per command, keyed by its string, together with a QAction parented to the
 * registry. A separate key list keeps registration order. add wires the action's signal to _run
 * with only the key captured, and _run looks the record up again. So a command removed after its
 * action fired simply does nothing. Commands tied to an owner go when that owner is destroyed. The
 * key mapper sets shortcuts on each add and again on every mapping change.
 */
#include "core/window/commandregistry.h"

#include "core/window/keymapper.h"
#include "util/logging.h"

#include <QAction>
#include <QWidget>

#include <stdexcept>

namespace ruva
{

CommandRegistry::CommandRegistry(KeyMapper *mapper, QObject *parent)
    : QObject(parent), _mapper(mapper)
{
    // Without a mapper nothing is connected here, and add and applyShortcuts set no shortcuts.
    if (mapper)
        connect(mapper, &KeyMapper::keyMappingChanged, this, &CommandRegistry::applyShortcuts);
}

CommandRegistry::~CommandRegistry()
{
    // The actions are children of the registry and go with it; only the records remain.
    _commands.clear();
}

QAction *CommandRegistry::add(CommandInfo info, QObject *owner)
{
    if (info.key.isEmpty())
        throw std::invalid_argument("a command needs a key");
    if (_commands.contains(info.key))
        throw std::invalid_argument("command already registered: " + info.key.toStdString());

    // Parented to the registry, so the action lives until remove or the registry's destruction,
    // whichever menus show it.
    auto *action = new QAction(info.icon, info.text.label, this);
    action->setObjectName(info.key);
    action->setProperty("menuPath", info.key);
    if (!info.text.tt.isEmpty()) {
        action->setToolTip(info.text.tt);
        action->setStatusTip(info.text.tt);
    }
    const QString key = info.key;
    switch (info.kind) {
    case CommandKind::Plain:
        // Only the key is captured, so the callback always comes from the record current at
        // trigger time.
        connect(action, &QAction::triggered, this, [this, key](bool) { _run(key, false); });
        break;
    case CommandKind::Check:
        action->setCheckable(true);
        action->setChecked(info.checked);
        connect(action, &QAction::triggered, this, [this, key](bool on) { _run(key, on); });
        break;
    case CommandKind::OneOfMany:
        action->setCheckable(true);
        action->setChecked(info.checked);
        // toggled fires on unchecking too, including when another item of an exclusive group takes
        // the check. Only gaining the check runs the command, and only when QuietCheckProperty is
        // not set.
        connect(action, &QAction::toggled, this, [this, key, action](bool on) {
            if (on && !action->property(QuietCheckProperty).toBool())
                _run(key, true);
        });
        break;
    }

    Command c;
    c.info = std::move(info);
    c.action = action;
    c.owner = owner;
    _commands.insert(key, std::move(c));
    _order.append(key);

    // One destroyed connection per owner, however many commands it registers. For example, three
    // commands from one menu connect once, and all three are removed when the menu is destroyed.
    if (owner && !_watchedOwners.contains(owner)) {
        _watchedOwners.insert(owner);
        connect(owner, &QObject::destroyed, this, [this, owner] {
            _watchedOwners.remove(owner);
            removeOwnedBy(owner);
        });
    }
    if (_mapper)
        _mapper->setShortcut(action);
    emit commandAdded(key);
    return action;
}

QAction *CommandRegistry::action(const QString &key) const
{
    auto it = _commands.constFind(key);
    return it == _commands.cend() ? nullptr : it->action.data();
}

const Command *CommandRegistry::command(const QString &key) const
{
    auto it = _commands.constFind(key);
    return it == _commands.cend() ? nullptr : &*it;
}

void CommandRegistry::remove(const QString &key)
{
    auto it = _commands.find(key);
    if (it == _commands.end())
        return;
    // The action is taken out of the record before erase, because erase drops the record the
    // iterator points at.
    QPointer<QAction> action = it->action;
    _commands.erase(it);
    _order.removeOne(key);
    if (action) {
        // A menu may rebuild itself from one of its own items' callbacks, while that
        // action is still being triggered: take it out of sight now, delete it later.
        action->setShortcuts({});
        // With the registry's slots disconnected, a trigger still in flight on this action no
        // longer reaches _run.
        disconnect(action, nullptr, this, nullptr);
        for (QWidget *w : action->associatedWidgets())
            w->removeAction(action);
        action->deleteLater();
    }
    emit commandRemoved(key);
}

void CommandRegistry::removeOwnedBy(QObject *owner)
{
    // Iterates a copy because remove takes keys out of _order during the loop.
    const QStringList keys = _order;
    for (const QString &key : keys) {
        auto it = _commands.constFind(key);
        if (it != _commands.cend() && it->owner == owner)
            remove(key);
    }
}

void CommandRegistry::applyShortcuts()
{
    if (!_mapper)
        return;
    // Keys whose action is already gone return null from action() and are skipped.
    for (const QString &key : qAsConst(_order)) {
        if (QAction *a = action(key))
            _mapper->setShortcut(a);
    }
}

void CommandRegistry::_run(const QString &key, bool checked)
{
    auto it = _commands.constFind(key);
    if (it == _commands.cend())
        return;
    // Copies: the callback may remove or rebuild commands, this one included.
    const CommandInfo info = it->info;
    // Check commands call only onToggle, while Plain and OneOfMany call only onTrigger. A missing
    // callback does nothing, and only std::exception is caught.
    try {
        if (info.kind == CommandKind::Check) {
            if (info.onToggle)
                info.onToggle(checked, info.value);
        } else if (info.onTrigger) {
            info.onTrigger(info.value);
        }
    } catch (const std::exception &e) {
        // A command the user started: its failure is logged, the program goes on.
        logError(QStringLiteral("Error in command %1: %2").arg(key, QString::fromUtf8(e.what())));
    }
}

} // namespace ruva
