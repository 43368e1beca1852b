#pragma once
// What the environment asks of tools. Tools are widgets docked by the tool manager; the
// environment knows them only through `ToolHost::getTool(id)` and the small interfaces
// below. Every caller copes with a tool that is not loaded (a null answer): the call is
// skipped or the documented fallback is used.

#include "core/app.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QTextCursor;
class QTextEdit;

namespace codeeditor
{
class CodeEditor;
}

namespace ruva
{

namespace toolids
{
inline const QString fileBrowser = QStringLiteral("ruvafilebrowser");
inline const QString sourceStructure = QStringLiteral("ruvasourcestructure");
inline const QString interactiveHelp = QStringLiteral("ruvainteractivehelp");
inline const QString logger = QStringLiteral("ruvalogger");
inline const QString snippets = QStringLiteral("ruvasnippets");
} // namespace toolids

// One tool the manager knows of, as the menus list it.
struct ToolEntry {
    QString id;
    QString name;    // readable name, or the id
    QString summary; // one-line description, or empty
    bool loaded = false;
};

// The host of the tools as the environment sees it: the contract that the tool manager
// fulfils. The manager lives with the tools and is put into app().toolHost by the launcher
// before the main window is built.
// Tool ids are compared lower-cased everywhere.
class ToolHost : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The widget of a loaded tool, or null.
    virtual QWidget *getTool(const QString &id) const = 0;
    // Called when the main window closes: every loaded tool that offers cleanUp() gets it.
    virtual void cleanUpTools() = 0;

    // Every known tool in id order (a tool found in both tool folders is listed twice).
    virtual QList<ToolEntry> toolEntries() = 0;
    // Opens a tool in a dock (beside the loaded tool `splitWith` when given), or gives a
    // loaded tool a fresh widget. Failures are logged and leave the tool closed.
    virtual void loadTool(const QString &id, const QString &splitWith = QString()) = 0;
    // Closes the tool's dock when it is loaded.
    virtual void closeTool(const QString &id) = 0;
    // Scans the tool folders again and gives every loaded tool a fresh widget.
    virtual void reloadTools() = 0;
    // Ids of the loaded tools, in id order.
    virtual QStringList getLoadedTools() const = 0;

    // Loads or closes a tool (a check item of the Tools menu or the dock menu toggled).
    void launchTool(const QString &id, bool load);
    // Makes the loaded tools equal to `ids`: closes the others first, then loads the
    // missing ones (the saved dock layout puts them in place afterwards).
    void restoreTools(const QStringList &ids);
    // The same with the stored `state.loadedTools`.
    void restoreTools();
    // The tools of a new window: on a first start (`state.newUser` and nothing stored)
    // the source structure with the file browser beside it, otherwise the stored tools.
    void loadStartTools();

signals:
    // After every change of the set of loaded tools.
    void toolInstanceChange();
};

// A tool that wants to be told when the main window closes.
class CleanUpTool
{
public:
    virtual ~CleanUpTool() = default;
    virtual void cleanUp() = 0;
};

class FileBrowserTool
{
public:
    virtual ~FileBrowserTool() = default;
    // A folder for saving a new document, or empty for the home folder.
    virtual QString getDefaultSavePath() const = 0;
    virtual void setSearchText(const QString &text, bool setFocus = true) = 0;
    virtual void setPath(const QString &folder) = 0;
    virtual QString path() const = 0;
    // A folder to add to a starting kernel's module search path, or empty.
    virtual QString getAddToPythonPath() const = 0;
};

class LoggerTool
{
public:
    virtual ~LoggerTool() = default;
    virtual void updateZoom() = 0;
    virtual void updateFont() = 0;
    virtual codeeditor::CodeEditor *loggerShell() const = 0;
};

class InteractiveHelpTool
{
public:
    virtual ~InteractiveHelpTool() = default;
    // Shows help on a dotted name; callers pass true to keep it in the help history.
    virtual void setObjectName(const QString &name, bool addToHistory) = 0;
    // A null name restores what was shown before; source is "autocomplete" or "calltip".
    virtual void helpFromExtension(const QString &name, const QString &source,
                                   bool addToHistory) = 0;
    virtual QTextEdit *browser() const = 0;
};

class SnippetsTool
{
public:
    virtual ~SnippetsTool() = default;
    // Names to complete after "name.", or nothing when `name` is not the snippet word.
    virtual std::optional<QStringList> getAutocompleteNames(const QString &name) = 0;
    // Expands the word left of the cursor when it is a snippet.
    virtual void applyAutoCompletion(QTextCursor &cursor) = 0;
    virtual bool isSnipName(const QString &fullName) = 0;
    virtual void showHelpForSnip(const QString &fullName) = 0;
};

// The loaded tool `id` as the interface `T`, or null when it is not loaded or does not
// offer that interface.
template <class T> T *toolAs(const QString &id)
{
    ToolHost *manager = app().toolHost.get();
    if (!manager)
        return nullptr;
    return dynamic_cast<T *>(manager->getTool(id));
}

} // namespace ruva
