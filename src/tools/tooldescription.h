#pragma once
// ToolDescription: one tool found in a tool folder, and the rule that finds tools: which
// folder entries are tools. How a tool is named is in toolmetadata.h.

#include "tools/toolmetadata.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

namespace ruva::tools
{

class ToolDockWidget;
class ToolManager;

class ToolDescription
{
public:
    QString modulePath; // the module file, or the package folder
    QString moduleName; // the entry's name without extension
    QString id;         // moduleName lower-cased
    QString name;       // from `tool_name`, else the id
    QString description; // from `tool_summary`, else empty
    QPointer<ToolDockWidget> instance; // the dock while the tool is loaded

    // With no value: whether the tool is loaded. With true or false: load or close it
    // through `manager`. Answers whether the tool is loaded afterwards.
    bool menuLauncher(std::optional<bool> value) const;

    QPointer<ToolManager> manager;
};

// The tools in one folder, in the order the system lists them (module files other than
// `*__.py` and `ruvaFileBrowser.py`, and package folders). An entry that cannot be read is
// logged and left out. A missing folder holds no tools.
QList<ToolDescription> scanToolFolder(const QString &folder);

} // namespace ruva::tools
