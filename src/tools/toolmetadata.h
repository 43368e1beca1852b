#pragma once
// The `tool_name` / `tool_summary` lines at the top of a tool's module, read as text (the
// module is never imported for them): the name is a string literal or a translate() call.

#include <QString>

#include <optional>
#include <stdexcept>

namespace ruva::tools
{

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

} // namespace ruva::tools
