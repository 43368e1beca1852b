/*
 * Keeps the widgets of loaded tools, keyed by lower-cased id, and registers itself in
 * app().toolManager for its lifetime. Entries are weak pointers: a destroyed widget leaves a null
 * entry, so getTool returns null for it and loadedTools skips it.
 */
#include "tools/toolregistry.h"

#include <QDebug>

namespace ruva
{

ToolRegistry::ToolRegistry(QObject *parent) : ToolManager(parent)
{
    app().toolManager.set(this);
}

ToolRegistry::~ToolRegistry()
{
    app().toolManager.clear(this);
}

QWidget *ToolRegistry::getTool(const QString &id) const
{
    return _tools.value(id.toLower()).data();
}

void ToolRegistry::cleanUpTools()
{
    // Only widgets that are CleanUpTool instances are cleaned up; null entries fail the cast and
    // are skipped.
    for (const auto &widget : qAsConst(_tools)) {
        if (auto *tool = dynamic_cast<CleanUpTool *>(widget.data()))
            tool->cleanUp();
    }
}

void ToolRegistry::addTool(const QString &id, QWidget *widget)
{
    _tools.insert(id.toLower(), widget);
    emit toolInstanceChange();
}

void ToolRegistry::removeTool(const QString &id)
{
    if (_tools.remove(id.toLower()))
        emit toolInstanceChange();
}

QStringList ToolRegistry::loadedTools() const
{
    QStringList ids;
    for (auto it = _tools.begin(); it != _tools.end(); ++it)
        if (it.value())
            ids << it.key();
    ids.sort();
    return ids;
}

} // namespace ruva
