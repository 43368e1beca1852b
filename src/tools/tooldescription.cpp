/*
 * Turns the entries of one tool folder into ToolDescriptions, and lets a description load or close
 * its tool through its manager. scanToolFolder takes package folders that hold an __init__.py, and
 * .py files not ending in "__" and not named ruvaFileBrowser. It reads each entry's name and
 * summary with readToolMetadata. The manager's loadToolInfo later sorts the results and sets their
 * manager pointer.
 */
#include "tools/tooldescription.h"

#include "tools/toolmanager.h"
#include "util/logging.h"

#include <QDir>
#include <QFileInfo>

namespace ruva::tools
{

bool ToolDescription::menuLauncher(std::optional<bool> value) const
{
    // A value given without a manager changes nothing, so the call only reports the state.
    if (value && manager) {
        if (*value)
            manager->loadTool(id);
        else
            manager->closeTool(id);
    }
    // With a manager, the answer is whether the id is among its loaded tools; without one, it is
    // whether the stored dock pointer still lives.
    return manager ? manager->getLoadedTools().contains(id) : !instance.isNull();
}

QList<ToolDescription> scanToolFolder(const QString &folder)
{
    QList<ToolDescription> found;
    if (folder.isEmpty())
        return found;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDir::Unsorted);
    // The listing is unsorted, so the found list follows the file system's order until the manager
    // sorts it by id.
    for (const QFileInfo &entry : entries) {
        QString moduleName, metadataFile;
        if (entry.isDir()) {
            const QString init = QDir(entry.filePath()).filePath(QStringLiteral("__init__.py"));
            if (!QFileInfo(init).isFile())
                continue;
            moduleName = entry.fileName();
            metadataFile = init;
        } else {
            if (entry.suffix() != QLatin1String("py"))
                continue;
            // completeBaseName keeps everything before the last dot, so "my.tool.py" gives
            // "my.tool" and the id "my.tool".
            moduleName = entry.completeBaseName();
            if (moduleName.endsWith(QLatin1String("__")) ||
                moduleName == QLatin1String("ruvaFileBrowser"))
                continue;
            metadataFile = entry.filePath();
        }
        ToolDescription d;
        d.modulePath = entry.filePath();
        d.moduleName = moduleName;
        d.id = moduleName.toLower();
        try {
            const ToolMetadata meta = readToolMetadata(metadataFile);
            // A tool_name that is missing or empty falls back on the lower-cased id.
            d.name = meta.name && !meta.name->isEmpty() ? *meta.name : d.id;
            d.description = meta.summary;
        } catch (const ToolReadError &e) {
            logLine(QStringLiteral("Could not read tool ") + d.modulePath + QStringLiteral(": ") +
                    QString::fromUtf8(e.what()));
            continue;
        }
        found << d;
    }
    return found;
}

} // namespace ruva::tools
