#pragma once
// The base of every menu of the program (menu bar menus, submenus, context menus).
// Items are added in one call each and registered as commands under their action key
// (`menuPath`): the menu's key, "__" and the item's name component, computed from the
// untranslated text. The key mapper gives the items their shortcuts.

#include "core/window/commandregistry.h"
#include "core/window/menutext.h"

#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QVariant>

#include <functional>

class QActionGroup;
class QMenuBar;

namespace ruva
{

class Menu : public QMenu
{
    Q_OBJECT
public:
    // Shared: the items are the program's commands (the key mapper's registry), so a
    // key exists once. Private: the menu keeps its own commands (context menus made once
    // per editor or shell). Without a key mapper a menu keeps its own commands.
    enum class Commands { Shared, Private };

    // `name` must not be empty (std::invalid_argument). Subclasses add their items in
    // build(), which runs once: through makeMenu, addMenu, buildMenus or before showing.
    Menu(QWidget *parent, const MenuText &name, Commands scope = Commands::Shared);
    ~Menu() override;

    QString menuPath() const { return _menuPath; }
    // The key of an item with this text in this menu.
    QString itemKey(const MenuText &text) const;

    // Plain item: triggering calls callback() or callback(value).
    QAction *addItem(const MenuText &text, const QIcon &icon, std::function<void()> callback);
    QAction *addItem(const MenuText &text, const QIcon &icon,
                     std::function<void(const QVariant &)> callback, const QVariant &value);
    // Check item: triggering calls callback(checked) or callback(checked, value).
    QAction *addCheckItem(const MenuText &text, const QIcon &icon,
                          std::function<void(bool)> callback, bool selected = false);
    QAction *addCheckItem(const MenuText &text, const QIcon &icon,
                          std::function<void(bool, const QVariant &)> callback,
                          const QVariant &value, bool selected = false);
    // One-of-many item in the exclusive group `group`: becoming checked calls callback(value).
    QAction *addGroupItem(const MenuText &text, const QIcon &icon,
                          std::function<void(const QVariant &)> callback, const QVariant &value,
                          const QString &group = QStringLiteral("default"));
    // Checks the item registered under `value` in the group (empty group: "default"),
    // which calls its callback when its state changes; nothing for an unknown value.
    void setCheckedOption(const QString &group, const QVariant &value);
    // Checks the item as the configured one without calling its callback; the group still
    // unchecks its other items (a blocked signal would hide the choice from the group).
    void showCheckedOption(const QString &group, const QVariant &value);
    // The item of a group registered under a value, or null.
    QAction *groupItem(const QString &group, const QVariant &value) const;

    // Adds an already registered command by its key (null when there is none).
    QAction *addCommand(const QString &key);

    // Adds a submenu (built if it was not yet); its action carries the submenu's key.
    Menu *addMenu(Menu *submenu, const QIcon &icon = QIcon());

    // Remembers where the menu was popped up (context menus act on that place).
    void popup(const QPoint &pos, QAction *atAction = nullptr);
    QPoint lastPopupPos() const { return _pos; }

    // Removes every item and unregisters this menu's commands (menus that rebuild
    // themselves call this first).
    void clear();

    // Builds the items once.
    void ensureBuilt();

    CommandRegistry &commands() const { return *_registry; }
    bool hideInKeyMapDialog() const { return _hide_in_key_map_dialog; }
    // The text-less action the key-map tree shows for a hidden submenu.
    static QAction *dummyActionForHiddenEntryInKeyMapDialog();

protected:
    virtual void build() {}
    // A command under this menu's key for `text`.
    CommandInfo _info(const MenuText &text, const QIcon &icon) const;
    QAction *_addCommand(CommandInfo info);

    // Set by menus whose items change with the installation (fonts).
    bool _hide_in_key_map_dialog = false;

private:
    struct Group {
        QActionGroup *actions = nullptr;
        QList<QPair<QVariant, QPointer<QAction>>> byValue;
    };

    QString _menuPath;
    QPointer<CommandRegistry> _registry;
    QHash<QString, Group> _groups;
    QPoint _pos;
    bool _built = false;
};

// Creates a menu and builds its items (the constructor cannot call an override).
template <class M, class... Args> M *makeMenu(Args &&...args)
{
    M *menu = new M(std::forward<Args>(args)...);
    menu->ensureBuilt();
    return menu;
}

// A menu of one-of-many options in the default group, all calling one callback.
class GeneralOptionsMenu : public Menu
{
    Q_OBJECT
public:
    GeneralOptionsMenu(QWidget *parent, const MenuText &name,
                       std::function<void(const QVariant &)> callback,
                       const QList<MenuText> &options = {}, const QVariantList &values = {});

    // Replaces the items; values default to the option texts.
    void setOptions(const QList<MenuText> &options, const QVariantList &values = {});

private:
    std::function<void(const QVariant &)> _callback;
};

// The menu bar's menus in order (`_menus`, one key-map tab each) and by short name
// (`_menumap`: "file", "edit", "view", "settings", "shell", "run", "tools", "help").
void addMenuBarMenu(QMenuBar *bar, const QString &shortName, Menu *menu);
QList<Menu *> menuBarMenus(const QMenuBar *bar);
Menu *menuBarMenu(const QMenuBar *bar, const QString &shortName);

} // namespace ruva
