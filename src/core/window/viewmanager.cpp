/*
 * Keeps named window views as dict records in the config list state.views and switches the main
 * window between them. views() creates that list on first use, and the helpers find records by
 * their "name" field. The constructor makes sure a [NORMAL] record exists and registers the
 * manager with the app; the destructor unregisters it. selectView moves the chosen view to the
 * front, so the list runs from most recently selected. [NORMAL]'s layout is read from the plain
 * state keys instead of its record.
 */
#include "core/window/viewmanager.h"

#include "core/app.h"
#include "core/toolcontract.h"
#include "core/window/mainwindow.h"
#include "util/config.h"

#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace ruva
{

const QString ViewManager::NORMAL_VIEW_NAME = QStringLiteral("[NORMAL]");

namespace
{

// Any value at state.views that is not a list, including a missing one, is replaced by an empty
// list and written back. The other functions then edit the returned list in place.
kel::ListPtr views()
{
    kel::Value v = config()->getPath("state.views");
    if (!v.isList()) {
        v = kel::Value(kel::List{});
        config()->setPath("state.views", v);
    }
    return v.toList();
}

// A record that is not a dict, or has no string name, gives an empty name.
QString nameOf(const kel::Value &record)
{
    return record.isDict()
               ? QString::fromStdString(record.toDict()->get("name").stringOr(std::string()))
               : QString();
}

// Linear scan that returns the first match, or -1 when absent. Each call reads the list from the
// config again.
int indexOf(const QString &name)
{
    const kel::ListPtr list = views();
    for (size_t i = 0; i < list->size(); ++i)
        if (nameOf((*list)[i]) == name)
            return int(i);
    return -1;
}

// Line breaks are removed before base64 decoding, so text stored across several lines decodes as
// one block. A non-string value decodes from empty bytes.
QByteArray decoded(const kel::Value &text)
{
    QByteArray bytes = QByteArray::fromStdString(text.stringOr(std::string()));
    bytes.replace('\n', QByteArray()).replace('\r', QByteArray());
    return QByteArray::fromBase64(bytes);
}

} // namespace

ViewManager::ViewManager(QObject *parent) : QObject(parent), _current(NORMAL_VIEW_NAME)
{
    // [NORMAL] needs a record only so it appears in the name history. Its layout lives in the
    // state.* keys that selectView reads.
    if (indexOf(NORMAL_VIEW_NAME) < 0) {
        auto record = std::make_shared<kel::Dict>();
        record->set("name", NORMAL_VIEW_NAME.toStdString());
        views()->push_back(kel::Value(record));
    }
    _moveToFront(NORMAL_VIEW_NAME);
    app().viewManager.set(this);
}

ViewManager::~ViewManager()
{
    app().viewManager.clear(this);
}

QStringList ViewManager::getViewNameHistory() const
{
    QStringList names;
    for (const kel::Value &record : *views())
        names << nameOf(record);
    return names;
}

void ViewManager::_moveToFront(const QString &viewName)
{
    const kel::ListPtr list = views();
    const int i = indexOf(viewName);
    // Index 0 is already in front and -1 is unknown, and both leave the list alone. Example: [A,
    // B, C] with C becomes [C, A, B].
    if (i <= 0)
        return;
    // The record is held in a local before the erase removes it from the list.
    const kel::Value record = (*list)[size_t(i)];
    list->erase(list->begin() + i);
    list->insert(list->begin(), record);
}

void ViewManager::selectView(const QString &viewName)
{
    MainWindow *main = app().main.get();
    // Leaving [NORMAL] for another view saves the ordinary window state first, so switching back
    // later restores it.
    if (isNormalViewActive() && viewName != NORMAL_VIEW_NAME && main)
        main->saveWindowState();
    // Reselecting the current view skips the restore but still moves the view to the front.
    if (viewName != _current) {
        kel::Value tools, geometry, state;
        if (viewName == NORMAL_VIEW_NAME) {
            tools = config()->getPath("state.loadedTools");
            geometry = config()->getPath("state.windowGeometry");
            state = config()->getPath("state.windowState");
        } else {
            const int i = indexOf(viewName);
            // Thrown before _current changes, so an unknown name leaves the manager on its
            // previous view.
            if (i < 0)
                throw std::invalid_argument("view not found: '" + viewName.toStdString() + "'");
            const kel::DictPtr record = (*views())[size_t(i)].toDict();
            tools = record->get("loadedTools");
            geometry = record->get("windowGeometry");
            state = record->get("windowState");
        }
        if (main) {
            QStringList ids;
            // A missing or non-list tools value restores an empty list of ids.
            if (tools.isList())
                for (const kel::Value &v : *tools.toList())
                    ids << QString::fromStdString(v.stringOr(std::string()));
            if (ToolHost *manager = app().toolHost.get())
                manager->restoreTools(ids);
            const QByteArray g = decoded(geometry), s = decoded(state);
            // Guarded, because the window may be destroyed before the timer fires.
            QPointer<MainWindow> window(main);
            // The docks of newly loaded tools settle first.
            QTimer::singleShot(200, main, [window, g, s] {
                if (!window)
                    return;
                window->restoreGeometry(g);
                window->restoreState(s);
                window->paintNow();
                window->restoreGeometry(g);
                window->restoreState(s);
            });
        }
    }
    // Set even without a main window, so the current name and the order change without any window
    // being touched.
    _current = viewName;
    _moveToFront(viewName);
}

void ViewManager::saveView(const QString &viewName)
{
    MainWindow *main = app().main.get();
    // Saving [NORMAL] only saves the main window's own state. No record in state.views changes.
    if (viewName == NORMAL_VIEW_NAME) {
        if (main)
            main->saveWindowState();
        return;
    }
    int i = indexOf(viewName);
    // An unknown name gets a new record at the end even without a main window, so the name shows
    // in the history with no layout saved yet.
    if (i < 0) {
        auto record = std::make_shared<kel::Dict>();
        record->set("name", viewName.toStdString());
        views()->push_back(kel::Value(record));
        i = int(views()->size()) - 1;
    }
    if (!main)
        return;
    const kel::DictPtr record = (*views())[size_t(i)].toDict();
    const QVariantMap state = main->getWindowState();
    kel::List tools;
    // The loaded tools, geometry and state come from the window's state map and are stored under
    // the same keys selectView reads back.
    for (const QString &t : state.value(QStringLiteral("loadedTools")).toStringList())
        tools.push_back(t.toStdString());
    record->set("loadedTools", kel::Value(tools));
    record->set("windowGeometry",
                state.value(QStringLiteral("windowGeometry")).toString().toStdString());
    record->set("windowState", state.value(QStringLiteral("windowState")).toString().toStdString());
}

bool ViewManager::removeView(const QString &viewName)
{
    if (viewName == NORMAL_VIEW_NAME)
        return false;
    const kel::ListPtr list = views();
    // Walks backwards so that erasing does not shift indexes still to be checked, and removes
    // every record with that name. Returns true for any name other than [NORMAL], found or not.
    for (size_t i = list->size(); i-- > 0;)
        if (nameOf((*list)[i]) == viewName)
            list->erase(list->begin() + long(i));
    // Removing the current view falls back to [NORMAL] and restores its layout.
    if (_current == viewName)
        selectView(NORMAL_VIEW_NAME);
    return true;
}

bool ViewManager::renameView(const QString &oldName, const QString &newName)
{
    // Refuses to rename [NORMAL] and refuses a new name already in use. Because [NORMAL]'s record
    // always exists, renaming another view to [NORMAL] is refused too.
    if (oldName == NORMAL_VIEW_NAME || indexOf(newName) >= 0)
        return false;
    const int i = indexOf(oldName);
    if (i < 0)
        return false;
    (*views())[size_t(i)].toDict()->set("name", newName.toStdString());
    // Keeps the current name pointing at the renamed record.
    if (_current == oldName)
        _current = newName;
    return true;
}

QString ViewManager::uniqueName(QString name) const
{
    const QStringList names = getViewNameHistory();
    // Example: with "A" and "A (2)" saved, "A" becomes "A (2)" and then "A (2) (2)".
    while (names.contains(name))
        name += QStringLiteral(" (2)");
    return name;
}

} // namespace ruva
