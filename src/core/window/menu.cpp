/*
 * Menus whose items are commands registered under keys built from the menu's place in the menu
 * tree. A Menu's path is its parent Menu's path joined by "__" to its own name component, and each
 * item key extends that path the same way. Items go into the key mapper's shared CommandRegistry
 * for the Shared scope when a mapper exists, otherwise into a registry that the menu owns. build()
 * runs once, on the first of aboutToShow, popup, addMenu or addMenuBarMenu. A hidden child object
 * of the menu bar records its menus by short name.
 */
#include "core/window/menu.h"

#include "core/app.h"
#include "core/window/keymapper.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenuBar>

#include <stdexcept>

namespace ruva
{

Menu::Menu(QWidget *parent, const MenuText &name, Commands scope) : QMenu(parent)
{
    // An empty label throws std::invalid_argument before any state is set.
    if (name.label.isEmpty())
        throw std::invalid_argument("a menu needs a name");
    setTitle(name.label);
    if (!name.tt.isEmpty()) {
        setStatusTip(name.tt);
        setToolTip(name.tt);
    }
    setToolTipsVisible(true);

    // A submenu of a Menu with path P gets P + "__" + its own component; a menu under any other
    // parent starts a new path.
    const QString own = menuNameComponent(name);
    if (auto *parentMenu = qobject_cast<Menu *>(parent))
        _menuPath = parentMenu->menuPath() + QStringLiteral("__") + own;
    else
        _menuPath = own;
    // The path is stored on the menu's own action, the property that getShortcut(const QAction *)
    // reads.
    menuAction()->setProperty("menuPath", _menuPath);

    // Without a key mapper, or for any scope but Shared, the registry is a child of this menu and
    // is deleted with it.
    KeyMapper *mapper = app().keyMapper.get();
    if (scope == Commands::Shared && mapper)
        _registry = &mapper->commands();
    else
        _registry = new CommandRegistry(mapper, this);

    // A menu made without makeMenu still gets its items before it is first shown.
    connect(this, &QMenu::aboutToShow, this, &Menu::ensureBuilt);
}

Menu::~Menu()
{
    // Only a registry this menu does not own needs its commands removed; an owned registry goes
    // with the menu as its child.
    if (_registry && _registry->parent() != this)
        _registry->removeOwnedBy(this);
}

void Menu::ensureBuilt()
{
    if (_built)
        return;
    // Set before build(), so that a call reached from inside build() does not build a second time.
    _built = true;
    build();
}

QString Menu::itemKey(const MenuText &text) const
{
    return _menuPath + QStringLiteral("__") + menuNameComponent(text);
}

CommandInfo Menu::_info(const MenuText &text, const QIcon &icon) const
{
    CommandInfo info;
    info.key = itemKey(text);
    info.text = text;
    info.icon = icon;
    return info;
}

QAction *Menu::_addCommand(CommandInfo info)
{
    // The registry records this menu as owner, which lets clear() and the destructor remove
    // exactly these commands.
    QAction *action = _registry->add(std::move(info), this);
    QMenu::addAction(action);
    return action;
}

QAction *Menu::addItem(const MenuText &text, const QIcon &icon, std::function<void()> callback)
{
    CommandInfo info = _info(text, icon);
    if (callback)
        info.onTrigger = [callback](const QVariant &) { callback(); };
    return _addCommand(std::move(info));
}

QAction *Menu::addItem(const MenuText &text, const QIcon &icon,
                       std::function<void(const QVariant &)> callback, const QVariant &value)
{
    // A null value routes to the plain overload, so the command carries no value and the callback
    // receives an empty QVariant.
    if (value.isNull()) {
        // Without a value the callback is called without one, as for the other overload.
        std::function<void()> plain;
        if (callback)
            plain = [callback] { callback(QVariant()); };
        return addItem(text, icon, plain);
    }
    CommandInfo info = _info(text, icon);
    info.value = value;
    info.onTrigger = std::move(callback);
    return _addCommand(std::move(info));
}

QAction *Menu::addCheckItem(const MenuText &text, const QIcon &icon,
                            std::function<void(bool)> callback, bool selected)
{
    CommandInfo info = _info(text, icon);
    info.kind = CommandKind::Check;
    info.checked = selected;
    if (callback)
        info.onToggle = [callback](bool on, const QVariant &) { callback(on); };
    return _addCommand(std::move(info));
}

QAction *Menu::addCheckItem(const MenuText &text, const QIcon &icon,
                            std::function<void(bool, const QVariant &)> callback,
                            const QVariant &value, bool selected)
{
    CommandInfo info = _info(text, icon);
    info.kind = CommandKind::Check;
    info.value = value;
    info.checked = selected;
    info.onToggle = std::move(callback);
    return _addCommand(std::move(info));
}

QAction *Menu::addGroupItem(const MenuText &text, const QIcon &icon,
                            std::function<void(const QVariant &)> callback, const QVariant &value,
                            const QString &group)
{
    // An empty group name means "default", the same mapping that groupItem uses, so both find the
    // same group.
    const QString name = group.isEmpty() ? QStringLiteral("default") : group;
    Group &g = _groups[name];
    if (!g.actions) {
        g.actions = new QActionGroup(this);
        // Exclusive: checking one item of the group unchecks the item checked before.
        g.actions->setExclusive(true);
    }
    CommandInfo info = _info(text, icon);
    info.kind = CommandKind::OneOfMany;
    info.value = value;
    info.group = name;
    info.onTrigger = std::move(callback);
    QAction *action = _addCommand(std::move(info));
    g.actions->addAction(action);
    // The QPointer turns into null once the action is deleted, so groupItem then returns null
    // instead of a dangling pointer.
    g.byValue.append({value, action});
    return action;
}

QAction *Menu::groupItem(const QString &group, const QVariant &value) const
{
    auto it = _groups.constFind(group.isEmpty() ? QStringLiteral("default") : group);
    if (it == _groups.cend())
        return nullptr;
    for (const auto &entry : it->byValue) {
        // The first entry with an equal value wins; a later item with the same value is never
        // returned.
        if (entry.first == value)
            return entry.second.data();
    }
    return nullptr;
}

void Menu::setCheckedOption(const QString &group, const QVariant &value)
{
    if (QAction *action = groupItem(group, value))
        action->setChecked(true);
}

void Menu::showCheckedOption(const QString &group, const QVariant &value)
{
    QAction *action = groupItem(group, value);
    if (!action)
        return;
    // The property exists only while the check state changes and is then removed by setting an
    // invalid QVariant.
    action->setProperty(QuietCheckProperty, true);
    action->setChecked(true);
    action->setProperty(QuietCheckProperty, QVariant());
}

QAction *Menu::addCommand(const QString &key)
{
    // An unknown key adds nothing and returns null.
    QAction *action = _registry->action(key);
    if (action)
        QMenu::addAction(action);
    return action;
}

Menu *Menu::addMenu(Menu *submenu, const QIcon &icon)
{
    if (!submenu)
        return nullptr;
    // The submenu is built before it is attached, so it is complete when this menu is shown.
    submenu->ensureBuilt();
    QAction *action = QMenu::addMenu(submenu);
    if (!icon.isNull()) {
        submenu->setIcon(icon);
        action->setIcon(icon);
    }
    action->setProperty("menuPath", submenu->menuPath());
    return submenu;
}

void Menu::popup(const QPoint &pos, QAction *atAction)
{
    ensureBuilt();
    // Remembers where the last popup was opened.
    _pos = pos;
    QMenu::popup(pos, atAction);
}

void Menu::clear()
{
    // A copy, because QMenu::clear() below changes the action list.
    const QList<QAction *> items = actions();
    for (QAction *action : items) {
        auto *sub = qobject_cast<Menu *>(action->menu());
        // Only submenus parented to this menu are cleared and deleted; deletion is deferred with
        // deleteLater.
        if (sub && sub->parent() == this) {
            // Its commands go now, so that a rebuild may register the same keys again.
            sub->clear();
            sub->deleteLater();
        }
    }
    // Group objects are deleted by hand and the map is emptied, so a rebuild starts with fresh
    // groups.
    for (Group &g : _groups)
        delete g.actions;
    _groups.clear();
    QMenu::clear();
    // Removes this menu's commands last, after every submenu has removed its own.
    if (_registry)
        _registry->removeOwnedBy(this);
}

QAction *Menu::dummyActionForHiddenEntryInKeyMapDialog()
{
    // One action shared by all callers, a child of the application instance; it is made again if
    // it was deleted.
    static QPointer<QAction> dummy;
    if (!dummy)
        dummy = new QAction(QCoreApplication::instance());
    return dummy;
}

GeneralOptionsMenu::GeneralOptionsMenu(QWidget *parent, const MenuText &name,
                                       std::function<void(const QVariant &)> callback,
                                       const QList<MenuText> &options, const QVariantList &values)
    : Menu(parent, name), _callback(std::move(callback))
{
    if (!options.isEmpty())
        setOptions(options, values);
}

void GeneralOptionsMenu::setOptions(const QList<MenuText> &options, const QVariantList &values)
{
    // Replaces every item. A missing value falls back to the label: options A, B, C with values
    // {1, 2} give 1, 2 and "C".
    clear();
    for (int i = 0; i < options.size(); ++i) {
        const QVariant value = i < values.size() ? values.at(i) : QVariant(options.at(i).label);
        addGroupItem(options.at(i), QIcon(), _callback, value);
    }
}

namespace
{

// Lives on the menu bar and records its menus.
class MenuBarIndex : public QObject
{
public:
    // As a named child of the bar it is found by findChild and deleted with the bar.
    explicit MenuBarIndex(QMenuBar *bar) : QObject(bar) { setObjectName(name()); }
    static QString name() { return QStringLiteral("_ruvaMenuBarIndex"); }

    QList<QPointer<Menu>> menus;               // `_menus`
    QList<QPair<QString, QPointer<Menu>>> map; // `_menumap`
};

MenuBarIndex *indexOf(const QMenuBar *bar)
{
    if (!bar)
        return nullptr;
    // Only direct children are searched, so an index belonging to another bar is never found here.
    return dynamic_cast<MenuBarIndex *>(
        bar->findChild<QObject *>(MenuBarIndex::name(), Qt::FindDirectChildrenOnly));
}

} // namespace

void addMenuBarMenu(QMenuBar *bar, const QString &shortName, Menu *menu)
{
    if (!bar || !menu)
        return;
    MenuBarIndex *index = indexOf(bar);
    if (!index)
        index = new MenuBarIndex(bar);
    // Built before it is added, as in Menu::addMenu.
    menu->ensureBuilt();
    bar->addMenu(menu);
    index->menus.append(menu);
    index->map.append({shortName, menu});
}

QList<Menu *> menuBarMenus(const QMenuBar *bar)
{
    QList<Menu *> out;
    if (MenuBarIndex *index = indexOf(bar)) {
        for (const auto &m : index->menus) {
            // Menus deleted since they were added are skipped.
            if (m)
                out.append(m.data());
        }
    }
    return out;
}

Menu *menuBarMenu(const QMenuBar *bar, const QString &shortName)
{
    if (MenuBarIndex *index = indexOf(bar)) {
        for (const auto &entry : index->map) {
            // With repeated short names, the menu added first is returned.
            if (entry.first == shortName)
                return entry.second.data();
        }
    }
    return nullptr;
}

} // namespace ruva
