/*
 * Fills a theme table from the installation's theme folder and then the user's, keyed by
 * lower-case theme name. Each *.theme file is loaded with kel::load. It must hold a text name
 * equal to its file stem (ignoring case) and a data mapping. The data keys get dots for
 * underscores, and the entry is marked built-in or not. A file that fails is logged and skipped;
 * it becomes a start-up notice only when it is the configured theme.
 */
#include "util/themes.h"

#include "util/config.h"
#include "util/folders.h"
#include "util/logging.h"
#include "util/startupnotes.h"

#include <QDir>
#include <QFileInfo>

namespace ruva
{

namespace
{

void loadThemeFolder(kel::Dict &table, const QString &dir, bool builtin)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    const QStringList files =
        QDir(dir).entryList(QStringList{QStringLiteral("*.theme")}, QDir::Files, QDir::Name);
    for (const QString &fileName : files) {
        // Entries such as "x.THEME" can pass the filter, and only the exact lower-case ending is
        // read.
        if (!fileName.endsWith(QLatin1String(".theme")))
            continue; // the name filter ignores case on some systems
        try {
            kel::DictPtr theme = kel::load(QDir(dir).filePath(fileName).toStdString());
            const kel::Value nameValue = theme->get("name");
            const kel::Value dataValue = theme->get("data");
            if (!nameValue.isString())
                throw kel::Error("Theme has no name");
            if (!dataValue.isDict())
                throw kel::Error("Theme has no data");
            const QString name = QString::fromStdString(nameValue.toString());
            // The stem is the text before the first dot, so "my.dark.theme" has the stem "my", and
            // the name inside the file must then be "my" in some casing.
            const QString stem = fileName.section(QLatin1Char('.'), 0, 0);
            if (name.toLower() != stem.toLower())
                throw kel::Error("Theme name does not match filename");

            kel::DictPtr data = kel::newDict();
            for (const auto &item : dataValue.toDict()->items()) {
                std::string key = item.first;
                // "editor_text" is stored as "editor.text".
                for (char &c : key)
                    if (c == '_')
                        c = '.';
                data->set(key, item.second);
            }
            theme->set("data", data);
            theme->set("builtin", builtin);
            // Lower-cased so that lookups ignore case; the theme keeps its `name` entry as
            // written.
            table.set(name.toLower().toStdString(), theme);
            logLine(QStringLiteral("Loaded theme '") + name + QStringLiteral("'"));
        } catch (const std::exception &e) {
            logLine(QStringLiteral("Warning! Error while reading ") + fileName +
                    QStringLiteral(": ") + QString::fromUtf8(e.what()));
            // The user hears of it when it is the theme the editors are set to use.
            const std::string chosen = config()->getPath("settings.theme").stringOr("");
            const QString stem = fileName.section(QLatin1Char('.'), 0, 0);
            if (!chosen.empty() && stem.toLower() == QString::fromStdString(chosen).toLower())
                noteStartupProblem(
                    QStringLiteral("The theme file '%1' could not be read (%2); the theme "
                                   "'%3' is not available.")
                        .arg(QDir(dir).filePath(fileName), QString::fromUtf8(e.what()),
                             QString::fromStdString(chosen)));
        }
    }
}

} // namespace

kel::DictPtr themes()
{
    // Created on the first call; every call returns this same pointer.
    static kel::DictPtr t = kel::newDict();
    return t;
}

void loadThemes(kel::Dict &table, const QString &builtinDir, const QString &userDir)
{
    // The built-in folder is read first and the user's folder second.
    loadThemeFolder(table, builtinDir, true);
    loadThemeFolder(table, userDir, false);
}

void loadThemes()
{
    const Folders &f = folders();
    // Without a data folder the user directory is empty, and loadThemeFolder skips it.
    loadThemes(*themes(), QDir(f.resourcesDir()).filePath(QStringLiteral("themes")),
               f.appDataDir.isEmpty() ? QString()
                                      : QDir(f.appDataDir).filePath(QStringLiteral("themes")));
}

} // namespace ruva
