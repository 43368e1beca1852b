#pragma once
// ToolDescription: one tool found in a tool folder, and the rules that find and name tools:
// which folder entries are tools, and the `tool_name` / `tool_summary` lines at the top of
// a tool's module.

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>
#include <stdexcept>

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

// A tool module's metadata lines.
struct ToolMetadata {
    std::optional<QString> name;
    QString summary;
};

class ToolReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the metadata from the first 50 lines of a module file (UTF-8). Raises
// ToolReadError when the file cannot be read or is not UTF-8.
ToolMetadata readToolMetadata(const QString &moduleFile);

// The value of a `tool_name` expression: a string literal, or translate("ctx", "text")
// (translated). Nothing for any other expression.
std::optional<QString> toolNameFromExpression(const QString &expression);

// The value of a `tool_summary` line's right-hand side: trimmed, then single quotes and
// then double quotes stripped from both ends.
QString toolSummaryFromText(const QString &text);

// The tools in one folder, in the order the system lists them (module files other than
// `*__.py` and `ruvaFileBrowser.py`, and package folders). An entry that cannot be read is
// logged and left out. A missing folder holds no tools.
QList<ToolDescription> scanToolFolder(const QString &folder);

} // namespace ruva::tools
