#include "util/folders.h"

#include "util/logging.h"
#include "util/privatefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QtGlobal>

namespace ruva
{

namespace
{

const char *const AppName = "ruva";

bool hasResources(const QString &dir)
{
    return !dir.isEmpty() &&
           QFileInfo::exists(QDir(dir).filePath(QStringLiteral("resources/defaultConfig.nold")));
}

// Writability is tested by really creating a file: permission bits alone do not
// tell about read-only mounts or access control lists.
bool isWritableFolder(const QString &dir)
{
    if (!QFileInfo(dir).isDir())
        return false;
    const QString probe = QDir(dir).filePath(QStringLiteral("test.write"));
    QFile f(probe);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.close();
    return QFile::remove(probe);
}

QString envFolder(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

void makeFolder(const QString &dir)
{
    if (!QDir().mkpath(dir))
        throw FolderError("could not create folder: " + dir.toStdString());
}

// The configuration holds the shells' environments and the data folder unsaved text: only
// their user may look in.
void makeUserFolder(const QString &dir)
{
    if (!makePrivateFolder(dir))
        throw FolderError("could not create folder: " + dir.toStdString());
}

// A portable settings folder holds the configuration, the tools that get loaded and the
// unsaved text: one that another user could have made or can write into is not ours.
bool isUsablePortableFolder(const QString &dir)
{
    if (!QFileInfo(dir).isDir())
        return false;
    if (!isOwnedAndNotWritableByOthers(dir)) {
        logLine(QStringLiteral("Not using the settings folder ") + dir +
                QStringLiteral(": it belongs to another user or others can write into it."));
        return false;
    }
    return isWritableFolder(dir);
}

} // namespace

QString Folders::resourcesDir() const
{
    return QDir(ruvaDir).filePath(QStringLiteral("resources"));
}

QString Folders::toolsDir() const
{
    return ruvaDir.isEmpty() ? QString() : QDir(ruvaDir).filePath(QStringLiteral("tools"));
}

QString Folders::userToolsDir() const
{
    return appDataDir.isEmpty() ? QString()
                                : QDir(appDataDir).filePath(QStringLiteral("tools"));
}

Folders &folders()
{
    static Folders f;
    return f;
}

const char *const InstalledDataPath = "../share/ruva";

namespace
{

QString installedDataDir(const QString &exeDir)
{
    if (exeDir.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(exeDir).absoluteFilePath(QLatin1String(InstalledDataPath)));
}

} // namespace

QString findRuvaDir(const QString &exeDir, const QString &sourceDir)
{
    if (hasResources(exeDir))
        return QDir(exeDir).absolutePath();
    if (isInstalled(exeDir))
        return installedDataDir(exeDir);
    if (hasResources(sourceDir))
        return QDir(sourceDir).absolutePath();
    return QString();
}

bool isPackaged(const QString &exeDir)
{
    return hasResources(exeDir);
}

bool isInstalled(const QString &exeDir)
{
    return !hasResources(exeDir) && hasResources(installedDataDir(exeDir));
}

// Portable folders are looked for inside the package only, and skipped when they belong to
// another user or others may write into them; per-user folders are made (or narrowed to)
// mode 0700.
std::pair<QString, QString> prepare_appdata_appconfig_dirs(const QString &exeDir, bool packaged)
{
    QString dataDir, configDir;

    if (packaged && !exeDir.isEmpty()) {
        const QDir base(exeDir);
        // Only inside the package: the folder above it may be a shared one such as /tmp.
        for (const char *rel : {"_internal/settings", "settings"}) {
            const QString candidate = QDir::cleanPath(base.absoluteFilePath(QLatin1String(rel)));
            if (isUsablePortableFolder(candidate)) {
                dataDir = configDir = candidate;
                break;
            }
        }
    }

    if (dataDir.isEmpty()) {
        const QString home = QDir::homePath();
        const QString dotRuva = QDir(home).filePath(QStringLiteral(".ruva"));
#if defined(Q_OS_WIN)
        dataDir = configDir = QDir(qEnvironmentVariable("APPDATA")).filePath(AppName);
#else
        if (QFileInfo(dotRuva).isDir()) {
            dataDir = configDir = dotRuva;
        } else {
#if defined(Q_OS_MACOS)
            QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QString conf = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
            if (!QCoreApplication::applicationName().isEmpty()) {
                data = QFileInfo(data).path();
                conf = QFileInfo(conf).path();
            }
            dataDir = QDir(data).filePath(AppName);
            configDir = QDir(conf).filePath(AppName);
#elif defined(Q_OS_LINUX)
            dataDir = QDir(envFolder("XDG_DATA_HOME", QDir(home).filePath(".local/share")))
                          .filePath(AppName);
            configDir = QDir(envFolder("XDG_CONFIG_HOME", QDir(home).filePath(".config")))
                            .filePath(AppName);
#else
            throw FolderError("unsupported operating system: " +
                              QSysInfo::productType().toStdString());
#endif
        }
#endif
        makeUserFolder(dataDir);
        makeUserFolder(configDir);
    }

    makeFolder(QDir(dataDir).filePath(QStringLiteral("tools")));
    return {QDir::cleanPath(dataDir), QDir::cleanPath(configDir)};
}

} // namespace ruva
