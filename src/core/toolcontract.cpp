/*
 * Applies a set of tool ids, either given or read from the stored `state.loadedTools`, by calling
 * the host's own loadTool and closeTool. It also picks the set of tools a new window starts with.
 */
#include "core/toolcontract.h"

#include "util/config.h"

namespace ruva
{

namespace
{

QStringList storedLoadedTools()
{
    QStringList ids;
    const kel::Value stored = config()->getPath("state.loadedTools");
    // Any setting that is not a list yields an empty list, and entries that are not strings are
    // dropped instead of raising an error.
    if (stored.isList())
        for (const kel::Value &v : *stored.toList())
            if (v.isString())
                ids << QString::fromStdString(v.toString());
    return ids;
}

} // namespace

void ToolHost::launchTool(const QString &id, bool load)
{
    if (load)
        loadTool(id);
    else
        closeTool(id);
}

void ToolHost::restoreTools(const QStringList &ids)
{
    QStringList wanted;
    // Lower-cased so the ids compare with the loaded ones: "RuvaLogger" matches a loaded
    // "ruvalogger".
    for (const QString &id : ids)
        wanted << id.toLower();
    for (const QString &id : getLoadedTools())
        if (!wanted.contains(id))
            closeTool(id);
    for (const QString &id : wanted)
        if (!getLoadedTools().contains(id))
            loadTool(id);
}

void ToolHost::restoreTools()
{
    restoreTools(storedLoadedTools());
}

void ToolHost::loadStartTools()
{
    const QStringList stored = storedLoadedTools();
    // A new user who already has stored tools gets them restored. With no stored tools and no
    // `state.newUser` flag, nothing is loaded.
    if (config()->getPath("state.newUser").truthy() && stored.isEmpty()) {
        loadTool(toolids::sourceStructure);
        loadTool(toolids::fileBrowser, toolids::sourceStructure);
    } else if (!stored.isEmpty()) {
        restoreTools(stored);
    }
}

} // namespace ruva
