/*
 * Finds tools, makes their classes and puts them in docks on the main window. loadToolInfo scans
 * the tool folders into a list sorted by id. getToolClass finds an id there and takes the built-in
 * class from toolClasses() or loads the tool's plug-in library, then checks the class. loadTool
 * reloads an open dock or makes a new one. _activeTools holds docks and _addedTools holds widgets
 * put in from outside, both by lower-cased id; each change goes through updateToolInstances, which
 * copies the docks into the descriptions and emits toolInstanceChange.
 */
#include "tools/toolmanager.h"

#include "core/app.h"
#include "core/memorytrim.h"
#include "core/window/mainwindow.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/logging.h"

#include <algorithm>

namespace ruva::tools
{

ToolManager::ToolManager(QObject *parent, QMainWindow *mainWindow)
    : ruva::ToolHost(parent), _mainWindow(mainWindow)
{
}

ToolManager::~ToolManager()
{
    // Each library still held is retired, so it unloads once the last widget it made is gone.
    for (const QString &id : _libraries.keys())
        _retireLibrary(id);
    app().toolHost.clear(this);
}

QMainWindow *ToolManager::mainWindow() const
{
    // Without a window given at construction, the application's main window is used, which may be
    // null.
    if (_mainWindow)
        return _mainWindow;
    return app().main.get();
}

QStringList ToolManager::toolFolders() const
{
    // A folder list set on the manager replaces the program and user tool folders.
    if (_folders)
        return *_folders;
    return {folders().toolsDir(), folders().userToolsDir()};
}

const QList<ToolDescription> &ToolManager::loadToolInfo()
{
    // The program folder is scanned before the user's, so an entry of the program folder comes
    // first for a duplicate id.
    QList<ToolDescription> info;
    for (const QString &folder : toolFolders())
        info += scanToolFolder(folder);
    // Stable: of two tools with one id, the program folder's stays first and is the one
    // that loads.
    std::stable_sort(info.begin(), info.end(),
                     [](const ToolDescription &a, const ToolDescription &b) { return a.id < b.id; });
    // The back-pointer lets each description's menuLauncher load and close through this manager.
    for (ToolDescription &d : info)
        d.manager = this;
    _toolInfo = info;
    updateToolInstances();
    return *_toolInfo;
}

const QList<ToolDescription> &ToolManager::getToolInfo()
{
    // The scan runs only on first use; later calls return the cached list until loadToolInfo runs
    // again.
    if (!_toolInfo)
        return loadToolInfo();
    return *_toolInfo;
}

void ToolManager::updateToolInstances()
{
    if (_toolInfo)
        for (ToolDescription &d : *_toolInfo)
            d.instance = _activeTools.value(d.id);
    emit toolInstanceChange();
}

std::optional<ToolClass> ToolManager::getToolClass(const QString &toolId)
{
    const QString id = toolId.toLower();
    const QList<ToolDescription> &info = getToolInfo();
    // find_if takes the first match, which for a duplicate id is the program folder's entry,
    // thanks to the stable sort.
    const auto found = std::find_if(info.begin(), info.end(),
                                    [&](const ToolDescription &d) { return d.id == id; });
    if (found == info.end()) {
        logLine(QStringLiteral("WARNING: could not find module for tool '%1'").arg(id));
        return std::nullopt;
    }
    // The code is loaded afresh: a library loaded before is let go (it unloads once its
    // last widget is gone).
    _retireLibrary(id);
    // A class registered under the id wins; a plug-in library is looked for only when there is
    // none.
    std::optional<ToolClass> cls = toolClasses().find(id);
    ToolLibrary *library = nullptr;
    if (!cls) {
        const QString file = findToolLibrary(*found);
        if (file.isEmpty()) {
            logLine(QStringLiteral("Invalid tool %1: no tool library beside %2 (looked for %3)")
                        .arg(id, found->modulePath,
                             toolLibraryNames(found->moduleName).join(QStringLiteral(", "))));
            return std::nullopt;
        }
        QString error;
        library = ToolLibrary::load(file, &error);
        if (!library) {
            logLine(QStringLiteral("Invalid tool %1: %2").arg(id, error));
            return std::nullopt;
        }
        cls = library->toolClass();
    }
    QString problem;
    // The check ignores case: class "RuvaLogger" fits id "ruvalogger", while "Logger" is refused.
    // A library whose class fails is retired at once; it has made no widget, so it goes right
    // away.
    if (cls->className.toLower() != id)
        problem = QStringLiteral("Invalid tool, Classname must match module name '%1'!").arg(id);
    else if (!cls->isWidgetClass() || !cls->create)
        problem = QStringLiteral("Invalid tool, tool class must inherit from QWidget!");
    if (!problem.isEmpty()) {
        logLine(problem);
        if (library)
            library->retire();
        return std::nullopt;
    }
    // Only a library that passed the checks is kept; the next getToolClass for the id or the
    // tool's close retires it.
    if (library)
        _libraries.insert(id, library);
    return cls;
}

void ToolManager::_retireLibrary(const QString &toolId)
{
    if (QPointer<ToolLibrary> library = _libraries.take(toolId))
        library->retire();
}

void ToolManager::loadTool(const QString &toolId, const QString &splitWith)
{
    const QString id = toolId.toLower();
    // An open dock first shows the placeholder, so the old widget is closed before the class is
    // fetched again. If the fetch fails, the dock stays empty.
    ToolDockWidget *loaded = dock(id);
    if (loaded)
        loaded->showPlaceholder();

    std::optional<ToolClass> cls;
    try {
        cls = getToolClass(id);
    } catch (...) {
        logLine(QStringLiteral("Invalid tool %1: %2").arg(id, thrownText()));
        return;
    }
    if (!cls)
        return;

    // A tool that is already open keeps its dock and position, and only its widget is replaced. A
    // failed reload is logged and leaves the placeholder.
    if (loaded) {
        try {
            loaded->reload(*cls);
        } catch (...) {
            logLine(QStringLiteral("Invalid tool %1: %2").arg(id, thrownText()));
        }
        updateToolInstances();
        return;
    }

    QMainWindow *window = mainWindow();
    if (!window) {
        logLine(QStringLiteral("Could not load tool %1: there is no main window").arg(id));
        return;
    }

    // The dock's title is the description's name; the id serves when no description matches.
    QString name = id;
    for (const ToolDescription &d : getToolInfo())
        if (d.id == id) {
            name = d.name;
            break;
        }

    // The config's "tools" dict and the tool's own dict inside it exist before the widget is made.
    _ensureToolConfig(id);

    auto *newDock = new ToolDockWidget(window, this);
    try {
        newDock->setTool(id, name, *cls);
    } catch (...) {
        logLine(QStringLiteral("Invalid tool %1: %2").arg(id, thrownText()));
        // The dock was never added to the window, so deleting it at once leaves nothing behind.
        delete newDock;
        return;
    }

    // The new dock is split in only beside a named dock that is docked; with a floating dock, no
    // such dock or no name, it goes to the right area.
    ToolDockWidget *beside = splitWith.isEmpty() ? nullptr : dock(splitWith.toLower());
    if (beside && !beside->isFloating())
        window->splitDockWidget(beside, newDock, Qt::Horizontal);
    else
        window->addDockWidget(Qt::RightDockWidgetArea, newDock);

    _activeTools.insert(id, newDock);
    // A dock that goes without closing (its window is deleted) must not linger as loaded.
    // (A widget's guarded pointers still point to it while it announces its destruction.)
    connect(newDock, &QObject::destroyed, this, [this, id, newDock] {
        auto it = _activeTools.find(id);
        if (it != _activeTools.end() && (it->isNull() || it->data() == newDock))
            _forget(id);
    });
    updateToolInstances();
}

void ToolManager::reloadTools()
{
    loadToolInfo();
    // Only tools with a dock are reloaded; widgets put in through addTool stay as they are.
    for (const QString &id : getLoadedTools())
        if (dock(id))
            loadTool(id);
}

void ToolManager::closeTool(const QString &toolId)
{
    const QString id = toolId.toLower();
    // The dock's closeEvent calls onToolClose and so _forget, so nothing is removed here.
    if (ToolDockWidget *d = dock(id)) {
        d->close();
        return;
    }
    // An added widget only leaves the table; it is neither closed nor deleted.
    if (_addedTools.remove(id))
        updateToolInstances();
}

QWidget *ToolManager::getTool(const QString &toolId) const
{
    const QString id = toolId.toLower();
    if (ToolDockWidget *d = dock(id))
        return d->toolWidget();
    return _addedTools.value(id).data();
}

QStringList ToolManager::getLoadedTools() const
{
    QStringList loaded;
    // Entries whose object is gone are skipped, and an id in both tables is listed once.
    for (auto it = _activeTools.begin(); it != _activeTools.end(); ++it)
        if (it.value())
            loaded << it.key();
    for (auto it = _addedTools.begin(); it != _addedTools.end(); ++it)
        if (it.value() && !loaded.contains(it.key()))
            loaded << it.key();
    // The description list is sorted by id, so id order is its order.
    loaded.sort();
    return loaded;
}

QList<ToolEntry> ToolManager::toolEntries()
{
    QList<ToolEntry> entries;
    const QStringList loaded = getLoadedTools();
    // Entries follow the description list, so a loaded widget without a description gets no entry.
    for (const ToolDescription &d : getToolInfo())
        entries.append({d.id, d.name, d.description, loaded.contains(d.id)});
    return entries;
}

void ToolManager::cleanUpTools()
{
    for (const QString &id : getLoadedTools()) {
        // Only widgets that also derive from CleanUpTool are asked; a standard exception from one
        // is logged and the others still get their turn.
        auto *tool = dynamic_cast<CleanUpTool *>(getTool(id));
        if (!tool)
            continue;
        try {
            tool->cleanUp();
        } catch (const std::exception &e) {
            logLine(QStringLiteral("Could not clean up tool %1: %2")
                        .arg(id, QString::fromUtf8(e.what())));
        }
    }
}

void ToolManager::onToolClose(const QString &toolId)
{
    _forget(toolId.toLower());
}

ToolDockWidget *ToolManager::dock(const QString &toolId) const
{
    // A dock that is gone gives null, the same as an unknown id.
    return _activeTools.value(toolId.toLower()).data();
}

void ToolManager::addTool(const QString &id, QWidget *widget)
{
    const QString key = id.toLower();
    _addedTools.insert(key, widget);
    // As with docks, only the widget still stored under the key removes the entry.
    connect(widget, &QObject::destroyed, this, [this, key, widget] {
        auto it = _addedTools.find(key);
        if (it != _addedTools.end() && (it->isNull() || it->data() == widget)) {
            _addedTools.erase(it);
            updateToolInstances();
        }
    });
    updateToolInstances();
}

void ToolManager::_forget(const QString &toolId)
{
    // The library is retired whether or not a dock was recorded; the notice and the memory release
    // follow only when one was removed.
    _retireLibrary(toolId);
    if (_activeTools.remove(toolId)) {
        updateToolInstances();
        releaseFreeMemorySoon(true);
    }
}

void ToolManager::_ensureToolConfig(const QString &toolId)
{
    // A missing or non-dict "tools" section is replaced by a new dict, and so is the tool's own
    // entry; an existing dict keeps its settings.
    kel::Dict &cfg = *config();
    kel::Value section = cfg.get("tools");
    if (!section.isDict()) {
        section = kel::Value(kel::newDict());
        cfg.set("tools", section);
    }
    const kel::DictPtr tools = section.toDict();
    if (!tools->get(toolId.toStdString()).isDict())
        tools->set(toolId.toStdString(), kel::Value(kel::newDict()));
}

ToolManager *installToolManager(QObject *parent, QMainWindow *mainWindow)
{
    auto *manager = new ToolManager(parent, mainWindow);
    // The new manager becomes the application's tool host; its destructor clears it again.
    app().toolHost.set(manager);
    return manager;
}

} // namespace ruva::tools
