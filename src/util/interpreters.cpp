/*
 * Finds Python interpreter executables on this machine, runs each one with -V to learn its
 * version, and returns those meeting a minimum version in ascending order. Each search helper
 * yields candidate paths for one kind of place; candidatePaths concatenates them in a fixed order,
 * and get_interpreters turns each into a PythonInterpreter, dropping paths the constructor rejects
 * and later paths equal by normalized path. Versions are cached in mutable fields: null means
 * never asked and empty means the probe failed, so each executable is run at most once. probeAll
 * runs pending probes in batches of eight that share one deadline.
 */
#include "util/interpreters.h"

#include "util/platform.h"
#include "util/winregistry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <memory>

namespace ruva
{

namespace
{

#ifdef Q_OS_WIN
const bool onWindows = true;
#else
const bool onWindows = false;
#endif

// The quoted form of a text, as in the program's messages: 'text'.
QString quoted(const QString &s)
{
    // Single quotes are the default; double quotes are used only when the text has a single quote
    // and no double quote, so it's comes out double-quoted with nothing escaped, while a text
    // holding both kinds is single-quoted with its single quotes escaped.
    const bool useDouble = s.contains(QLatin1Char('\'')) && !s.contains(QLatin1Char('"'));
    const QChar q = useDouble ? QLatin1Char('"') : QLatin1Char('\'');
    QString out(q);
    for (const QChar c : s) {
        // Backslashes are doubled so that the escapes added below stay unambiguous; a tab comes
        // out as the two characters backslash and t.
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == q)
            out += QString(QLatin1Char('\\')) + c;
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else
            out += c;
    }
    return out + q;
}

bool startsWithInterpreterName(const QString &name, bool condaToo)
{
    // Compared in lower case, so folders like Python311 or PyPy3 match; condaToo also admits
    // miniconda* and anaconda* folders.
    const QString lower = name.toLower();
    if (lower.startsWith(QLatin1String("python")) || lower.startsWith(QLatin1String("pypy")))
        return true;
    return condaToo && (lower.startsWith(QLatin1String("miniconda")) ||
                        lower.startsWith(QLatin1String("anaconda")));
}

// A file named like an interpreter: python* or pypy*, no "config", short.
bool isValidInterpreter(const QString &path)
{
    // Unlike startsWithInterpreterName this test is case-sensitive and looks at the file name
    // only, so a file inside a folder named python still needs a name starting with python or
    // pypy.
    const QString name = QFileInfo(path).fileName();
    if (!(name.startsWith(QLatin1String("python")) || name.startsWith(QLatin1String("pypy"))))
        return false;
    // Rejects helper scripts such as python3-config and long names: python3.11 (10 characters)
    // passes, while any name of 16 or more characters is refused.
    if (name.contains(QLatin1String("config")) || name.size() >= 16)
        return false;
    return QFileInfo(path).isFile();
}

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

QStringList entries(const QString &dir)
{
    QDir d(dir);
    // A missing or unreadable folder gives an empty list rather than an error, so every search
    // simply skips places absent on this machine; hidden and system entries are included, sorted
    // by name.
    if (!d.exists() || !d.isReadable())
        return {};
    return d.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDir::Name);
}

QString joined(const QString &dir, const QString &name)
{
    return QDir(dir).filePath(name);
}

void appendUnique(QStringList &list, const QString &path)
{
    if (!path.isEmpty() && !list.contains(path))
        list << path;
}

QStringList searchWindows(const DiscoveryPlaces &places)
{
    QStringList folders;
    // Registry install folders come first, so they keep their place ahead of scanned folders when
    // duplicates are removed.
    if (places.useRegistry) {
        for (const PythonInReg &reg : get_interpreters_in_reg())
            folders << reg.installPath();
    }
    for (const QString &dir : places.windowsDirs) {
        for (const QString &name : entries(dir)) {
            if (startsWithInterpreterName(name, true))
                folders << joined(dir, name);
        }
    }
    QStringList paths;
    for (QString folder : folders) {
        if (folder.isEmpty())
            continue;
        // Made absolute, backslash-separated and lower-case so that one folder found both in the
        // registry and by scanning gives the same path, letting appendUnique drop the second.
        folder = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()).toLower();
        while (folder.startsWith(QLatin1Char('\\')))
            folder.remove(0, 1);
        while (folder.endsWith(QLatin1Char('\\')))
            folder.chop(1);
        // python.exe is preferred over pypy.exe: only the first existing one per folder is kept.
        for (const char *exe : {"python.exe", "pypy.exe"}) {
            const QString path = joined(folder, QLatin1String(exe));
            if (isFile(path)) {
                appendUnique(paths, path);
                break;
            }
        }
    }
    return paths;
}

QStringList searchElsewhere(const DiscoveryPlaces &places)
{
    QStringList found;
    for (const QString &dir : places.systemBinDirs) {
        for (const QString &name : entries(dir)) {
            // Resolving symlinks makes /usr/bin/python3 and the python3.x file it points to the
            // same path, and the resolved file name is what isValidInterpreter tests; broken links
            // resolve to an empty path and are skipped.
            const QString resolved = QFileInfo(joined(dir, name)).canonicalFilePath();
            if (!resolved.isEmpty() && isValidInterpreter(resolved))
                found << resolved;
        }
    }
    for (const QString &dir : places.prefixDirs) {
        for (const QString &name : entries(dir)) {
            // Only entries named like an interpreter or a conda install are searched, e.g.
            // ~/miniconda3; both bin/python and bin/pypy may be taken from one folder.
            if (!startsWithInterpreterName(name, true))
                continue;
            for (const char *exe : {"bin/python", "bin/pypy"}) {
                const QString path = joined(joined(dir, name), QLatin1String(exe));
                if (isFile(path))
                    found << path;
            }
        }
    }
    // Interpreters installed by pyenv, one folder per version.
    if (!places.pyenvRoot.isEmpty()) {
        const QString versions = joined(places.pyenvRoot, QStringLiteral("versions"));
        for (const QString &name : entries(versions)) {
            const QString path = joined(joined(versions, name), QStringLiteral("bin/python"));
            if (isFile(path))
                found << path;
        }
    }
    if (!places.defaultShellExe.isEmpty()) {
        const QString resolved = QFileInfo(places.defaultShellExe).canonicalFilePath();
        if (!resolved.isEmpty() && isValidInterpreter(resolved))
            found << resolved;
    }
    QStringList unique;
    for (const QString &path : found)
        appendUnique(unique, path);
    // "python3.6m" next to "python3.6" is the same interpreter.
    QStringList result;
    // A path ending in m or w is dropped only when the same path without that last letter was also
    // found: python3.6m is skipped beside python3.6, but a lone python3.6m stays.
    for (const QString &path : unique) {
        if ((path.endsWith(QLatin1Char('m')) || path.endsWith(QLatin1Char('w'))) &&
            unique.contains(path.left(path.size() - 1)))
            continue;
        result << path;
    }
    return result;
}

QStringList searchConda(const DiscoveryPlaces &places)
{
    QStringList paths;
    if (places.home.isEmpty())
        return paths;
    // Each line of this file names one conda environment folder; a missing home or file means no
    // conda candidates.
    QFile file(joined(places.home, QStringLiteral(".conda/environments.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return paths;
    const QString exe = onWindows ? QStringLiteral("python.exe") : QStringLiteral("bin/python");
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of CRLF line ends; blank lines are skipped.
        const QString env = line.trimmed();
        if (env.isEmpty())
            continue;
        const QString path = joined(env, exe);
        if (isFile(path))
            paths << path;
    }
    return paths;
}

QStringList searchVirtualenvs(const DiscoveryPlaces &places)
{
    QStringList paths;
    if (places.home.isEmpty())
        return paths;
    const QString exe =
        onWindows ? QStringLiteral("Scripts/python.exe") : QStringLiteral("bin/python");
    const QString root = joined(places.home, QStringLiteral(".virtualenvs"));
    for (const QString &name : entries(root)) {
        const QString path = joined(joined(root, name), exe);
        if (isFile(path))
            paths << path;
    }
    return paths;
}

// Interpreters of a conda environment that the program itself is installed in.
QStringList searchNextToExecutable(const DiscoveryPlaces &places)
{
    QStringList paths;
    if (places.exeDir.isEmpty())
        return paths;
    const QString name = onWindows ? QStringLiteral("python.exe") : QStringLiteral("python");
    // Looks in the executable's folder and its parent; for each, bin/python is preferred over
    // python directly inside, so at most two paths result.
    for (const char *folder : {".", ".."}) {
        for (const QString &rel : {QLatin1String(folder) + QStringLiteral("/bin/") + name,
                                   QLatin1String(folder) + QLatin1Char('/') + name}) {
            if (isFile(joined(places.exeDir, rel))) {
                // The path is stored relative, e.g. ./bin/python or ../python; PythonInterpreter
                // keeps such paths as they are and resolves them against exeDir when used.
                paths << rel;
                break;
            }
        }
    }
    return paths;
}

} // namespace

// ---- places -------------------------------------------------------------------------------

DiscoveryPlaces DiscoveryPlaces::defaults()
{
    DiscoveryPlaces p;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    p.home = QDir::homePath();
    p.exeDir = executableDir();
    if (onWindows) {
        const QString h = p.home + QLatin1Char('/');
        p.windowsDirs = QStringList{QStringLiteral("C:/"),
                                    h,
                                    QStringLiteral("C:/program files/"),
                                    QStringLiteral("C:/program files (x86)/"),
                                    QStringLiteral("C:/ProgramData/"),
                                    h + QStringLiteral("appdata/local/programs/python/"),
                                    h + QStringLiteral("appdata/local/continuum/"),
                                    h + QStringLiteral("appdata/local/anaconda/")};
        p.useRegistry = true;
    } else {
        p.systemBinDirs = QStringList{QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
                                      QStringLiteral("/opt/local/bin")};
        p.prefixDirs = QStringList{p.home, QStringLiteral("/usr/local")};
        p.pyenvRoot = env.value(QStringLiteral("PYENV_ROOT"));
        if (p.pyenvRoot.isEmpty())
            p.pyenvRoot = joined(p.home, QStringLiteral(".pyenv"));
    }
    p.defaultShellExe = env.value(QStringLiteral("RUVA_DEFAULT_SHELL_PYTHON_EXE"));
    return p;
}

QString executableDir()
{
    // applicationDirPath needs a Qt application object; without one the platform helper supplies
    // the executable path, and the current folder is the last resort when that is empty too.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QString self = platform::ownExecutablePath();
    return self.isEmpty() ? QDir::currentPath() : QFileInfo(self).path();
}

// ---- PythonInterpreter ----------------------------------------------------------------------

PythonInterpreter::PythonInterpreter(const QString &path, const QString &exeDir)
    : _exeDir(exeDir.isEmpty() ? executableDir() : exeDir)
{
    // Paths starting with '.' are kept unresolved so they stay relative to _exeDir, which may
    // differ from the current folder; all other paths become clean absolute paths, with
    // backslashes on Windows.
    if (path.startsWith(QLatin1Char('.'))) {
        _path = path;
    } else {
        _path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (onWindows)
            _path = QDir::toNativeSeparators(_path);
    }
    // get_interpreters catches this throw to skip files that vanished since the search.
    if (path.isEmpty() || !QFileInfo(absolutePath()).isFile())
        throw std::invalid_argument(
            (QStringLiteral("Path for PythonInterpreter is invalid: ") + quoted(path))
                .toStdString());
    // One file reached through two relative spellings is one candidate.
    _normpath = onWindows ? QDir::toNativeSeparators(absolutePath()).toLower() : absolutePath();
    // The prefix is the interpreter's folder, or its parent when that folder is named bin:
    // /opt/conda/bin/python gives /opt/conda, and ./bin/python gives '.'.
    QString dir = QFileInfo(_path).path();
    if (QFileInfo(dir).fileName() == QLatin1String("bin"))
        dir = QFileInfo(dir).path();
    _prefix = dir;
}

QString PythonInterpreter::absolutePath() const
{
    if (_path.startsWith(QLatin1Char('.')))
        return QDir::cleanPath(QDir(_exeDir).absoluteFilePath(_path));
    return _path;
}

bool PythonInterpreter::is_conda() const
{
    // A relative prefix such as '.' is resolved against the executable's folder, matching how
    // absolutePath treats relative paths.
    const QString prefix = _prefix.startsWith(QLatin1Char('.'))
                               ? QDir(_exeDir).absoluteFilePath(_prefix)
                               : QFileInfo(_prefix).absoluteFilePath();
    return QFileInfo(joined(prefix, QStringLiteral("conda-meta"))).isDir();
}

QString PythonInterpreter::version() const
{
    if (_version.isNull())
        _getversion();
    return _version;
}

QVector<int> PythonInterpreter::version_info() const
{
    return versionStringToTuple(version());
}

void PythonInterpreter::_takeOutput(const QByteArray &output) const
{
    QByteArray ascii;
    ascii.reserve(output.size());
    for (const char c : output) {
        if (static_cast<unsigned char>(c) < 128)
            ascii += c;
    }
    // Bytes of 128 and above are dropped before decoding, and the text is trimmed and lowered, so
    // "Python 3.11.2\n" becomes "python 3.11.2".
    const QString text = QString::fromLatin1(ascii).trimmed().toLower();
    QString word = text;
    // When the text starts with python the second word is the version, otherwise the first word is
    // taken.
    if (text.startsWith(QLatin1String("python")))
        word = text.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
    _version = word.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // Empty output would leave a null string, which versionKnown reads as never probed; an empty
    // string marks it as probed without a version.
    if (_version.isNull())
        _version = QLatin1String("");
}

// One running "-V" probe.
struct VersionProbe {
    // The probe writes its result into this interpreter's mutable fields through friend access.
    const PythonInterpreter *interpreter;
    std::unique_ptr<QProcess> process;

    void start()
    {
        const QString exe = interpreter->absolutePath();
        if (!QFileInfo(exe).isFile()) {
            fail(QStringLiteral("not a file: ") + exe);
            return;
        }
        // Only started here, not waited for, so probeAll can start a whole batch before waiting on
        // any of them.
        process.reset(new QProcess);
        // Both output streams are read together, so the version is found whichever stream the
        // interpreter prints it to.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setProgram(exe);
        process->setArguments({QStringLiteral("-V")});
        process->start(QIODevice::ReadOnly);
    }

    void finish(const QDeadlineTimer &deadline)
    {
        if (!process)
            return;
        // remainingTime is clamped so an expired deadline becomes a 0 or 1 ms wait rather than a
        // negative timeout, which QProcess treats as waiting without limit.
        if (!process->waitForStarted(int(std::max<qint64>(0, deadline.remainingTime())))) {
            fail(process->errorString());
            return;
        }
        if (!process->waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())))) {
            // Killed and briefly reaped before failing, so no probe stays running after the
            // deadline.
            process->kill();
            process->waitForFinished(1000);
            fail(QStringLiteral("no answer within %1 ms").arg(PythonInterpreter::probeTimeoutMs));
            return;
        }
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
            fail(QStringLiteral("exit code %1").arg(process->exitCode()));
            return;
        }
        interpreter->_takeOutput(process->readAll());
        process.reset();
    }

    void fail(const QString &why)
    {
        // An empty rather than null version means the failure is remembered and the interpreter is
        // not probed again.
        interpreter->_version = QLatin1String("");
        interpreter->_problem = why;
        process.reset();
    }
};

void PythonInterpreter::_getversion() const
{
    // A single probe gets the full timeout to itself; version() relies on this when probeAll did
    // not run first.
    VersionProbe probe{this, nullptr};
    probe.start();
    probe.finish(QDeadlineTimer(probeTimeoutMs));
}

void PythonInterpreter::probeAll(QVector<PythonInterpreter> &interpreters)
{
    // A few at a time: each probe is a short process start, mostly waiting.
    const int batch = 8;
    // Holds pointers to the vector's elements, so the vector must not be resized until all batches
    // are done.
    std::vector<VersionProbe> pending;
    for (const PythonInterpreter &interpreter : interpreters) {
        if (!interpreter.versionKnown())
            pending.push_back({&interpreter, nullptr});
    }
    // With 20 pending probes the batches are 0-7, 8-15 and 16-19; each batch waits about
    // probeTimeoutMs at most in total because its probes share one deadline.
    for (size_t first = 0; first < pending.size(); first += batch) {
        const size_t last = std::min(pending.size(), first + batch);
        for (size_t i = first; i < last; ++i)
            pending[i].start();
        const QDeadlineTimer deadline(probeTimeoutMs);
        for (size_t i = first; i < last; ++i)
            pending[i].finish(deadline);
    }
}

// ---- registry ---------------------------------------------------------------------------------

QString PythonInReg::installPath() const
{
#ifdef Q_OS_WIN
    // Per-user registrations are read from the current-user hive and all-user ones from the
    // local-machine hive.
    return winreg::defaultValue(_root == CurrentUser ? winreg::CurrentUser : winreg::LocalMachine,
                                key() + QStringLiteral("\\InstallPath"));
#else
    return QString();
#endif
}

QVector<PythonInReg> get_interpreters_in_reg()
{
    QVector<PythonInReg> found;
#ifdef Q_OS_WIN
    // The Wow6432Node key holds 32-bit installs registered on 64-bit Windows.
    const QString keys[] = {QStringLiteral("SOFTWARE\\Python\\PythonCore"),
                            QStringLiteral("SOFTWARE\\Wow6432Node\\Python\\PythonCore")};
    for (const PythonInReg::Root root : {PythonInReg::CurrentUser, PythonInReg::AllUsers}) {
        const winreg::Root r =
            root == PythonInReg::CurrentUser ? winreg::CurrentUser : winreg::LocalMachine;
        for (const QString &key : keys) {
            for (const QString &version : winreg::subKeys(r, key))
                found.append(PythonInReg(root, key, version));
        }
    }
#endif
    return found;
}

// ---- gathering ----------------------------------------------------------------------------------

QVector<int> versionStringToTuple(const QString &version)
{
    QString kept;
    for (const QChar c : version) {
        // Letters and other marks are dropped rather than ending the parse: 3.12.0rc1 keeps
        // 3.12.01 and gives {3, 12, 1}; a text with no digits gives an empty vector.
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept += c;
    }
    QVector<int> parts;
    // Each part is cut to nine digits so it fits in an int; empty parts from doubled dots are
    // skipped.
    for (const QString &part : kept.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        parts << part.left(9).toInt();
    return parts;
}

QStringList candidatePaths(const DiscoveryPlaces &places)
{
    // Candidates come in this order: platform search, conda environments, next to the executable,
    // virtualenvs; duplicates across them are removed in get_interpreters.
    QStringList paths = onWindows ? searchWindows(places) : searchElsewhere(places);
    paths << searchConda(places) << searchNextToExecutable(places) << searchVirtualenvs(places);
    return paths;
}

QVector<PythonInterpreter> get_interpreters(const QString &minimumVersion)
{
    return get_interpreters(minimumVersion, DiscoveryPlaces::defaults());
}

QVector<PythonInterpreter> get_interpreters(const QString &minimumVersion,
                                            const DiscoveryPlaces &places)
{
    QVector<PythonInterpreter> candidates;
    for (const QString &path : candidatePaths(places)) {
        try {
            PythonInterpreter interpreter(path, places.exeDir);
            // Equality compares normpath, so the first path found for a file wins and later
            // spellings of it are dropped.
            if (!candidates.contains(interpreter))
                candidates.append(interpreter);
        } catch (const std::invalid_argument &) {
            // A path that vanished meanwhile is simply not a candidate.
        }
    }
    // All versions are probed up front, in parallel batches, so the loop below only reads cached
    // results.
    PythonInterpreter::probeAll(candidates);
    // A null minimum becomes {0}, which admits every version whose tuple is not empty.
    const QVector<int> minimum =
        versionStringToTuple(minimumVersion.isNull() ? QStringLiteral("0") : minimumVersion);
    QVector<PythonInterpreter> selected;
    for (const PythonInterpreter &interpreter : candidates) {
        if (interpreter.version().isEmpty())
            continue;
        // Tuples compare element by element and a shorter prefix sorts first: with minimum 3.8,
        // 3.7.9 ({3,7,9}) is dropped while 3.8.0 ({3,8,0}) and 3.10.1 pass.
        if (interpreter.version_info() < minimum)
            continue;
        selected.append(interpreter);
    }
    // The stable sort keeps discovery order among interpreters of equal version.
    std::stable_sort(selected.begin(), selected.end(),
                     [](const PythonInterpreter &a, const PythonInterpreter &b) {
                         return a.version_info() < b.version_info();
                     });
    return selected;
}

} // namespace ruva
