#pragma once
// The tool manager: finds the tools in the two tool folders, opens them in docks of the
// main window, closes and reloads them, and answers which are loaded.

#include "core/toolcontract.h"
#include "tools/toolclasses.h"
#include "tools/tooldescription.h"
#include "tools/tooldockwidget.h"
#include "tools/toollibrary.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <optional>

namespace ruva::tools
{

class ToolManager : public ruva::ToolHost
{
    Q_OBJECT
public:
    // Docks go into `mainWindow`, or into app().main when none is given.
    explicit ToolManager(QObject *parent = nullptr, QMainWindow *mainWindow = nullptr);
    ~ToolManager() override;

    void setMainWindow(QMainWindow *mainWindow) { _mainWindow = mainWindow; }
    QMainWindow *mainWindow() const;

    // The tool folders in scan order; by default the installation's and the user's.
    void setToolFolders(const QStringList &folders) { _folders = folders; }
    QStringList toolFolders() const;

    // Scans the tool folders and updates the instances.
    const QList<ToolDescription> &loadToolInfo();
    // The descriptions, scanning once when there are none yet.
    const QList<ToolDescription> &getToolInfo();
    // Sets every description's instance and emits toolInstanceChange.
    void updateToolInstances();
    // The widget class of a tool, or nothing (the reason is logged): the class built into
    // the program under the id, else the plug-in library beside the tool's module.
    std::optional<ToolClass> getToolClass(const QString &toolId);

    void loadTool(const QString &toolId, const QString &splitWith = QString()) override;
    void reloadTools() override;
    void closeTool(const QString &toolId) override;
    QWidget *getTool(const QString &toolId) const override;
    QStringList getLoadedTools() const override;
    QList<ToolEntry> toolEntries() override;
    void cleanUpTools() override;

    // A closing dock says goodbye: forget it and update the instances.
    void onToolClose(const QString &toolId);
    // The dock of a loaded tool, or null.
    ToolDockWidget *dock(const QString &toolId) const;

    // Registers a widget made elsewhere as the loaded tool `id`, without a dock (tests and
    // embedders); closing it only forgets it, and a destroyed widget drops out by itself.
    void addTool(const QString &id, QWidget *widget);

private:
    void _forget(const QString &toolId);
    void _ensureToolConfig(const QString &toolId);
    void _retireLibrary(const QString &toolId);

    QPointer<QMainWindow> _mainWindow;
    std::optional<QStringList> _folders;
    std::optional<QList<ToolDescription>> _toolInfo;
    QHash<QString, QPointer<ToolDockWidget>> _activeTools;
    QHash<QString, QPointer<QWidget>> _addedTools;
    // The loaded plug-in libraries of user tools, by id.
    QHash<QString, QPointer<ToolLibrary>> _libraries;
};

// Creates the program's tool manager and makes it app().toolHost (it clears that entry
// when it goes).
ToolManager *installToolManager(QObject *parent, QMainWindow *mainWindow = nullptr);

} // namespace ruva::tools
