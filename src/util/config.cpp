#include "util/config.h"

#include "util/folders.h"
#include "util/kelprivate.h"
#include "util/logging.h"
#include "util/startupnotes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <mutex>

namespace ruva
{

namespace
{

bool g_saveConfigFile = true;

struct Hooks {
    std::mutex mutex;
    int nextId = 1;
    std::map<int, std::function<void()>> hooks;
};

Hooks &hooks()
{
    static Hooks h;
    return h;
}

std::string quoted(const QString &path)
{
    // The path as a quoted literal, as in the message of a corrupt file.
    QString s = path;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return "'" + s.toStdString() + "'";
}

// Reads one optional override file and merges it; reading errors and a file whose
// values do not fit the tree's shape raise ConfigError.
void mergeUserFile(kel::Dict &target, const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    try {
        kel::DictPtr d = kel::load(path.toStdString());
        replaceFields(target, *d);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Error while reading config file ") +
                QString::fromStdString(quoted(path)) + QStringLiteral(", maybe it's corrupt?"));
        throw ConfigError(e.what());
    }
}

// Moves a user file that could not be read out of the way, to "<name>.corrupt-<time>" beside
// it (with a number when that name is taken). The new path, or "" when it could not be moved.
QString setAside(const QString &path)
{
    const QString base = path + QStringLiteral(".corrupt-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

// The user's own file: one that cannot be read leaves the tree as it was without it, is set
// aside under a new name and is never written over, and the user hears of it.
void mergeOwnFile(kel::Dict &target, const QString &path)
{
    const kel::DictPtr before = kel::copy(target);
    try {
        mergeUserFile(target, path);
        return;
    } catch (const ConfigError &e) {
        target.clear();
        replaceFields(target, *before);
        const QString why = QString::fromUtf8(e.what());
        const QString kept = setAside(path);
        if (kept.isEmpty()) {
            // Left where it is: writing the configuration later would replace it.
            setSaveConfigFileEnabled(false);
            noteStartupProblem(
                QStringLiteral("The configuration file %1 could not be read (%2). Ruva started "
                               "with the default settings and will not write over that file.")
                    .arg(QString::fromStdString(quoted(path)), why));
        } else {
            noteStartupProblem(
                QStringLiteral("The configuration file %1 could not be read (%2). Ruva started "
                               "with the default settings; the file was kept as %3.")
                    .arg(QString::fromStdString(quoted(path)), why,
                         QString::fromStdString(quoted(kept))));
        }
    }
}

} // namespace

kel::DictPtr config()
{
    static kel::DictPtr c = kel::newDict();
    return c;
}

bool saveConfigFileEnabled()
{
    return g_saveConfigFile;
}

void setSaveConfigFileEnabled(bool enabled)
{
    g_saveConfigFile = enabled;
}

void replaceFields(kel::Dict &base, const kel::Dict &update)
{
    for (const auto &item : update.items()) {
        const kel::Value current = base.get(item.first);
        if (current.isDict()) {
            if (!item.second.isDict())
                throw ConfigError("the value of '" + item.first + "' must be a dict");
            replaceFields(*current.toDict(), *item.second.toDict());
        } else
            base.set(item.first, item.second);
    }
}

void loadConfig(kel::Dict &target, const QString &resourcesDir, const QString &appConfigDir)
{
    target.clear();

    const QString defaultPath = QDir(resourcesDir).filePath(QStringLiteral("defaultConfig.nold"));
    if (!QFileInfo::exists(defaultPath))
        throw ConfigError("default configuration not found: " + defaultPath.toStdString());
    // A broken default file is an installation fault: its error stops start-up.
    kel::DictPtr defaults = kel::load(defaultPath.toStdString());
    replaceFields(target, *defaults);

#if defined(Q_OS_MACOS)
    target.setPath("shortcuts2.view__select_previous_file", "Alt+Tab,");
#endif

    mergeUserFile(target, QDir(resourcesDir).filePath(QStringLiteral("siteConfig.nold")));
    if (!appConfigDir.isEmpty())
        mergeOwnFile(target, QDir(appConfigDir).filePath(QStringLiteral("config.nold")));
}

void loadConfig()
{
    loadConfig(*config(), folders().resourcesDir(), folders().appConfigDir);
}

int addSaveConfigHook(std::function<void()> hook)
{
    Hooks &h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    const int id = h.nextId++;
    h.hooks[id] = std::move(hook);
    return id;
}

void removeSaveConfigHook(int id)
{
    Hooks &h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.hooks.erase(id);
}

QString userConfigPath()
{
    return QDir(folders().appConfigDir).filePath(QStringLiteral("config.nold"));
}

void saveConfig()
{
    std::map<int, std::function<void()>> toRun;
    {
        Hooks &h = hooks();
        std::lock_guard<std::mutex> lock(h.mutex);
        toRun = h.hooks;
    }
    for (auto &entry : toRun)
        entry.second();

    if (!g_saveConfigFile || folders().appConfigDir.isEmpty())
        return;

    // The writer puts the new file beside the old one and renames it into place,
    // so that a crash or a full disk never leaves a half-written configuration.
    const QString path = userConfigPath();
    try {
        kel::savePrivate(path.toStdString(), *config());
    } catch (const std::exception &e) {
        throw ConfigError("could not write " + path.toStdString() + ": " + e.what());
    }
}

void resetConfig()
{
    const QString path = userConfigPath();
    if (!QFile::remove(path))
        throw ConfigError("could not delete " + path.toStdString());
    g_saveConfigFile = false;
    logLine(
        QStringLiteral("Deleted user config file. Restart Ruva to revert to the default config."));
}

} // namespace ruva
