#pragma once
// Commands registered once under their stable key (the action key of the menu item
// that offers them). Each command owns one QAction, so every menu and toolbar that
// shows the command shares it, and the key mapper gives it its shortcuts.

#include "core/window/menutext.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAction;

namespace ruva
{

class KeyMapper;

// Set on a one-of-many action while it is checked only to show the configured option: its
// callback does not run.
inline constexpr char QuietCheckProperty[] = "_ruvaQuietCheck";

enum class CommandKind {
    Plain,    // triggering calls the callback with the value
    Check,    // a checkable action; triggering calls the callback with the state and value
    OneOfMany // a checkable action in an exclusive group; becoming checked calls the callback
};

struct CommandInfo {
    QString key;
    MenuText text = QString();
    QIcon icon;
    CommandKind kind = CommandKind::Plain;
    QVariant value;       // null when the callback takes no value
    bool checked = false; // initial state of Check and OneOfMany commands
    QString group;        // OneOfMany: the group name within its menu
    std::function<void(const QVariant &)> onTrigger;      // Plain, OneOfMany
    std::function<void(bool, const QVariant &)> onToggle; // Check
};

struct Command {
    CommandInfo info;
    QPointer<QAction> action;
    const QObject *owner = nullptr; // identity only: the commands go when it is destroyed
};

class CommandRegistry : public QObject
{
    Q_OBJECT
public:
    // `mapper` gives the commands their shortcuts now and on every mapping change.
    explicit CommandRegistry(KeyMapper *mapper, QObject *parent = nullptr);
    ~CommandRegistry() override;

    // Registers a command and creates its action. The action carries the key as its
    // object name and as the property "menuPath". Raises std::invalid_argument for an
    // empty key or a key that is already registered. When `owner` goes, so do its commands.
    QAction *add(CommandInfo info, QObject *owner = nullptr);

    bool contains(const QString &key) const { return _commands.contains(key); }
    QAction *action(const QString &key) const;
    const Command *command(const QString &key) const;
    QStringList keys() const { return _order; } // in registration order

    // Unregisters and deletes the action (it leaves every menu and toolbar).
    void remove(const QString &key);
    void removeOwnedBy(QObject *owner);

    // Gives every action its shortcuts again.
    void applyShortcuts();

signals:
    void commandAdded(const QString &key);
    void commandRemoved(const QString &key);

private:
    void _run(const QString &key, bool checked);

    QPointer<KeyMapper> _mapper;
    QHash<QString, Command> _commands;
    QStringList _order;
    QSet<const QObject *> _watchedOwners;
};

} // namespace ruva
