#include "core/shell/shellicons.h"

#include "core/app.h"
#include "util/folders.h"

#include <QDir>
#include <QFileInfo>

namespace ruva
{

QIcon namedIcon(const QString &name)
{
    const auto it = app().icons.constFind(name);
    if (it != app().icons.constEnd())
        return *it;
    // The icon set may not be loaded (tests, early start): read the file and keep it.
    const QString path = QDir(folders().resourcesDir())
                             .filePath(QStringLiteral("icons/%1.png").arg(name));
    QIcon icon;
    if (QFileInfo::exists(path)) {
        icon = QIcon(path);
        app().icons.insert(name, icon);
    }
    return icon;
}

} // namespace ruva
