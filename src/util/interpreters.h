#pragma once
// Interpreter discovery: finds Python interpreters installed on this machine (the
// usual system folders, pyenv versions, conda environment lists, virtual
// environment folders, the Windows registry, next to the program's own
// executable and RUVA_DEFAULT_SHELL_PYTHON_EXE), asks each for its version once
// and returns those that meet a minimum version, ascending by version.
//
// PythonInterpreter: one candidate executable with its lazily probed version.
// PythonInReg: one interpreter version registered in the Windows registry.
// DiscoveryPlaces: where discovery looks; the defaults describe this machine,
// and tests point them at a temporary home folder.

#include <QString>
#include <QStringList>
#include <QVector>

#include <stdexcept>

namespace ruva
{

// Where discovery looks. defaults() describes this machine; a default-constructed
// value searches nowhere, so tests fill in only the places they prepare.
struct DiscoveryPlaces {
    QString home;              // the user's home folder ("~")
    QString exeDir;            // the folder of the program's executable
    QStringList systemBinDirs; // "/usr/bin", "/usr/local/bin", "/opt/local/bin"
    QStringList prefixDirs;    // "~" and "/usr/local"
    QStringList windowsDirs;   // Windows: folders whose python* entries hold interpreters
    QString pyenvRoot;         // PYENV_ROOT or "~/.pyenv"
    QString defaultShellExe;   // RUVA_DEFAULT_SHELL_PYTHON_EXE
    bool useRegistry = false;  // Windows: the registered interpreters

    static DiscoveryPlaces defaults();
};

// The folder of the running executable (the application's folder when a Qt
// application exists, else the folder of the running executable or the current folder).
QString executableDir();

class PythonInterpreter
{
public:
    // Longest wait for an interpreter to tell its version.
    static constexpr int probeTimeoutMs = 5000;

    // Throws std::invalid_argument when the path is not an existing file.
    explicit PythonInterpreter(const QString &path, const QString &exeDir = QString());

    const QString &path() const { return _path; }
    const QString &normpath() const { return _normpath; }
    QString prefix() const { return _prefix; }
    bool is_conda() const;
    // Runs the interpreter on first use, then keeps the answer ("" when unknown).
    QString version() const;
    QVector<int> version_info() const;
    bool versionKnown() const { return !_version.isNull(); }
    QString problem() const { return _problem; }
    QString absolutePath() const;

    bool operator==(const PythonInterpreter &other) const { return _normpath == other._normpath; }

    // Probes every interpreter whose version is not known yet, several at a time.
    static void probeAll(QVector<PythonInterpreter> &interpreters);

private:
    friend struct VersionProbe;
    void _getversion() const;
    void _takeOutput(const QByteArray &output) const;

    QString _path;
    QString _normpath;
    QString _prefix;
    QString _exeDir;
    mutable QString _version; // null until asked
    mutable QString _problem;
};

class PythonInReg
{
public:
    enum Root { CurrentUser = 1, AllUsers = 2 };
    PythonInReg(Root root, const QString &key, const QString &versionName)
        : _root(root), _key(key), _version(versionName)
    {
    }
    Root root() const { return _root; }
    QString key() const { return _key + QLatin1Char('\\') + _version; }
    QString versionName() const { return _version; }
    // The default value of the "InstallPath" sub-key; null when unreadable.
    QString installPath() const;

private:
    Root _root;
    QString _key;
    QString _version;
};

// Only digits and "." are kept; "3.11.2" gives {3, 11, 2}.
QVector<int> versionStringToTuple(const QString &version);

// Registered interpreters (Windows; empty elsewhere).
QVector<PythonInReg> get_interpreters_in_reg();

// Candidates with a known version of at least `minimumVersion` (null: "0"),
// ascending by version.
QVector<PythonInterpreter> get_interpreters(const QString &minimumVersion = QString());
QVector<PythonInterpreter> get_interpreters(const QString &minimumVersion,
                                            const DiscoveryPlaces &places);

// The candidate paths before probing, for diagnostics.
QStringList candidatePaths(const DiscoveryPlaces &places);

} // namespace ruva
