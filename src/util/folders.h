#pragma once
// Where Ruva keeps its files: the installation folder (`ruvaDir`, holding
// `resources`), and the per-user data and configuration folders.

#include <QString>

#include <stdexcept>
#include <utility>

namespace ruva
{

class FolderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The process-wide folders, set once at start-up.
struct Folders {
    QString ruvaDir;      // installation folder; its `resources` holds the read-only files
    QString appDataDir;   // per-user data: themes, tools, history
    QString appConfigDir; // per-user configuration: config.nold and its backup
    QString exeDir;       // folder of the running executable

    QString resourcesDir() const;
    // The tool folders, scanned in this order: the installation's `tools` (the source
    // tree's in a development build), then the user's.
    QString toolsDir() const;
    QString userToolsDir() const;
};

Folders &folders();

// Where an installation keeps its data, relative to the folder of the executable
// (prefix/bin/ruva beside prefix/share/ruva). Relative, so that a moved or copied
// installation still finds its own files.
extern const char *const InstalledDataPath;

// The installation folder, the first that holds `resources/defaultConfig.nold` of:
// the executable's folder (a packaged program that carries its files beside it),
// `InstalledDataPath` from the executable's folder (an installed program), and
// `sourceDir` (a development build run from its build folder). Empty when none has.
QString findRuvaDir(const QString &exeDir, const QString &sourceDir);

// True when the program runs as a packaged executable: its resources ship next to it.
bool isPackaged(const QString &exeDir);

// True when the program runs from an installation: its resources are at
// `InstalledDataPath` from its folder (and not beside it).
bool isInstalled(const QString &exeDir);

// Chooses and creates the data and configuration folders (in this order in the
// result). `exeDir` is where portable `settings` folders are looked for, which
// happens only when `packaged` is true. Raises FolderError when a folder cannot be
// created or the system is not supported.
std::pair<QString, QString> prepare_appdata_appconfig_dirs(const QString &exeDir, bool packaged);

} // namespace ruva
