/*
 * Holds a kernel's configuration as a dictionary with fixed default keys, and turns it into what
 * starting the kernel needs: the interpreter program with its arguments, or a single command line,
 * and the process environment. The environment is built in steps from a base: the module search
 * path, the removal of variables meant for this program, the cleanup for a packaged program, the
 * interpreter's folders put first on PATH, and then the user's own variables, which may refer to
 * anything set earlier. Helpers resolve the interpreter against PATH, expand $NAME, ${NAME} and on
 * Windows %NAME% references, and quote text as a Python string literal.
 */
#include "core/kernel/kernelinfo.h"

#include "util/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace ruva
{

namespace
{

const char *const DefaultKeys[] = {"name",        "exe",        "gui",      "pythonPath",
                                   "projectPath", "scriptFile", "startDir", "startupScript",
                                   "argv",        "environ"};

QChar pathListSeparator()
{
    return QDir::listSeparator();
}

// Gives Python-style type names for the error thrown when kernel info is neither a string nor a
// dict; an unlisted kind falls back to "object".
const char *kindName(kel::Value::Kind kind)
{
    switch (kind) {
    case kel::Value::Kind::Null:
        return "NoneType";
    case kel::Value::Kind::Int:
        return "int";
    case kel::Value::Kind::Float:
        return "float";
    case kel::Value::Kind::String:
        return "str";
    case kel::Value::Kind::List:
        return "list";
    case kel::Value::Kind::Dict:
        return "Dict";
    }
    return "object";
}

QStringList splitPathList(const QString &value)
{
    // Empty entries, as from "a::b" or a trailing separator, are dropped.
    return value.split(pathListSeparator(), Qt::SkipEmptyParts);
}

// The executable as configured: the default interpreter when empty, surrounding quotes
// removed, and a path starting with "." taken relative to the executable's folder.
QString resolvedExecutable(const KernelInfo &info, const QStringList &path)
{
    QString exe = info.text("exe").trimmed();
    if (exe.isEmpty())
        exe = defaultInterpreter(path);
    // Quotes are stripped only when both ends have one, so "\"C:/My Python/python.exe\"" becomes
    // the bare path; a lone leading quote stays.
    if (exe.size() >= 2 && exe.startsWith(QLatin1Char('"')) && exe.endsWith(QLatin1Char('"')))
        exe = exe.mid(1, exe.size() - 2);
    // For example, "./py/python" with the executable folder "/opt/app" becomes
    // "/opt/app/py/python".
    if (exe.startsWith(QLatin1Char('.')))
        exe = QDir::cleanPath(QDir(executableDirectory()).absoluteFilePath(exe));
    return exe;
}

// Tells a path apart from a bare name that is looked up on PATH; on Windows a backslash also
// counts.
bool hasFolder(const QString &exe)
{
#ifdef Q_OS_WIN
    return exe.contains(QLatin1Char('/')) || exe.contains(QLatin1Char('\\'));
#else
    return exe.contains(QLatin1Char('/'));
#endif
}

QString normalised(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

bool isNameStart(QChar c)
{
    // Only underscore and ASCII letters count, so a "$" followed by a non-ASCII letter is copied
    // literally.
    return c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetter());
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c.unicode() < 128 && c.isDigit());
}

} // namespace

// --- KernelInfo

KernelInfo::KernelInfo()
{
    set("name", "Python");
    set("exe", "");
    set("gui", "Auto");
    // Index 3 onward are set to the empty string, while "name", "exe" and "gui" keep the defaults
    // set just above, so text() finds a string under every default key.
    for (size_t i = 3; i < sizeof(DefaultKeys) / sizeof(DefaultKeys[0]); ++i)
        set(DefaultKeys[i], "");
}

KernelInfo::KernelInfo(const kel::Dict &data) : KernelInfo()
{
    _fill(data);
}

KernelInfo::KernelInfo(const std::string &text) : KernelInfo()
{
    _fill(*kel::loads(text));
}

KernelInfo::KernelInfo(const kel::Value &data) : KernelInfo()
{
    // Null keeps the defaults, a string is parsed like the text constructor, a dict is read in
    // directly, and any other kind throws KernelInfoError naming that kind.
    if (data.isNull())
        return;
    if (data.isString())
        _fill(*kel::loads(data.toString()));
    else if (data.isDict())
        _fill(*data.toDict());
    else
        throw KernelInfoError(std::string("Kernel info should be a string or nold struct, not ") +
                              kindName(data.kind()));
}

void KernelInfo::_fill(const kel::Dict &data)
{
    // Keys from the data replace or add to the defaults; each value that is not truthy is stored
    // as an empty string instead.
    for (const auto &item : data.items())
        set(item.first, item.second.truthy() ? kel::copy(item.second) : kel::Value(""));
}

std::string KernelInfo::tostring() const
{
    return kel::saves(*this);
}

QString KernelInfo::text(const std::string &key) const
{
    kel::Value v = get(key);
    // A value that is not a string, such as a list stored under the key, reads as an empty
    // QString.
    return v.isString() ? QString::fromStdString(v.toString()) : QString();
}

// --- paths and the command

QString executableDirectory()
{
    QString dir = folders().exeDir;
    if (dir.isEmpty())
        return dir;
    dir = normalised(dir);
    // Inside a macOS app bundle the executable sits in "X.app/Contents/MacOS"; going up three
    // levels gives the folder holding the bundle, e.g. "/Apps/R.app/Contents/MacOS" becomes
    // "/Apps".
    if (dir.endsWith(QLatin1String(".app/Contents/MacOS")))
        return QFileInfo(QDir::cleanPath(dir + QStringLiteral("/../../.."))).absoluteFilePath();
    return dir;
}

QString kernelStartScript()
{
    return QDir::toNativeSeparators(
        QDir(folders().ruvaDir).filePath(QStringLiteral("ruvakernel/start.py")));
}

QString defaultInterpreter(const QStringList &path)
{
    // Plain systems often have only python3; "python" stays the answer when neither is
    // there, so that the failure names what the configuration asked for.
    const QString python = QStringLiteral("python");
    const QString python3 = QStringLiteral("python3");
    // An empty search path answers "python" without searching.
    if (path.isEmpty() || !QStandardPaths::findExecutable(python, path).isEmpty())
        return python;
    return QStandardPaths::findExecutable(python3, path).isEmpty() ? python : python3;
}

// Builds one command-line string. Unlike getProgramFromKernelInfo, it takes PATH from the system
// environment, keeps surrounding quotes and does not search PATH. It quotes an executable
// containing a space unless it already starts with a quote, e.g. "/opt/my py/python" with port
// 5000 gives the quoted program, the quoted start script, then 5000.
QString getCommandFromKernelInfo(const KernelInfo &info, int port)
{
    QString exe = info.text("exe").trimmed();
    if (exe.isEmpty())
        exe = defaultInterpreter(
            splitPathList(QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"))));
    if (exe.startsWith(QLatin1Char('.')))
        exe = QDir::cleanPath(QDir(executableDirectory()).absoluteFilePath(exe));
    if (exe.contains(QLatin1Char(' ')) && !exe.startsWith(QLatin1Char('"')))
        exe = QLatin1Char('"') + exe + QLatin1Char('"');
    return exe + QStringLiteral(" \"") + kernelStartScript() + QStringLiteral("\" ") +
           QString::number(port);
}

KernelCommand getProgramFromKernelInfo(const KernelInfo &info, int port,
                                       const QProcessEnvironment &env)
{
    KernelCommand cmd;
    const QStringList path = splitPathList(env.value("PATH"));
    cmd.program = resolvedExecutable(info, path);
    // A bare name is looked up only in the kernel's own PATH; when it is not found there it stays
    // bare.
    if (!hasFolder(cmd.program) && !path.isEmpty()) {
        // The kernel's PATH decides, as it would when a shell started the program.
        const QString found = QStandardPaths::findExecutable(cmd.program, path);
        if (!found.isEmpty())
            cmd.program = found;
    }
    // The arguments are passed as a list, so paths with spaces need no quoting here.
    cmd.arguments << kernelStartScript() << QString::number(port);
    return cmd;
}

// --- the environment

QString expandEnvReferences(const QString &text, const QProcessEnvironment &env)
{
    QString out;
    out.reserve(text.size());
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const QChar c = text[i];
        // ${NAME} needs a name made of ASCII letters, digits and underscores that does not start
        // with a digit; $NAME takes the longest such run. A malformed reference or one to a
        // variable not in env is copied unchanged, e.g. with HOME=/h, "$HOME/x" becomes "/h/x" and
        // "$NOPE/x" stays as is.
        if (c == QLatin1Char('$') && i + 1 < n) {
            if (text[i + 1] == QLatin1Char('{')) {
                const int end = text.indexOf(QLatin1Char('}'), i + 2);
                // Requiring end > i + 2 rejects "${}", so name[0] below always exists.
                if (end > i + 2) {
                    const QString name = text.mid(i + 2, end - i - 2);
                    bool valid = isNameStart(name[0]);
                    for (QChar ch : name)
                        valid = valid && isNameChar(ch);
                    if (valid && env.contains(name)) {
                        out += env.value(name);
                        i = end + 1;
                        continue;
                    }
                }
            } else if (isNameStart(text[i + 1])) {
                int end = i + 1;
                while (end < n && isNameChar(text[end]))
                    ++end;
                const QString name = text.mid(i + 1, end - i - 1);
                if (env.contains(name)) {
                    out += env.value(name);
                    i = end;
                    continue;
                }
            }
        }
#ifdef Q_OS_WIN
        // An unknown %NAME% leaves its first % as text and scanning resumes just after it, e.g.
        // "%A%B%" with only B set gives "%A" followed by B's value.
        if (c == QLatin1Char('%')) {
            const int end = text.indexOf(QLatin1Char('%'), i + 1);
            if (end > i + 1) {
                const QString name = text.mid(i + 1, end - i - 1);
                if (env.contains(name)) {
                    out += env.value(name);
                    i = end + 1;
                    continue;
                }
            }
        }
#endif
        out += c;
        ++i;
    }
    return out;
}

// Removes traces of the packaged program's own folder: LD_LIBRARY_PATH entries equal to it, QT_
// and QML2_ variables whose value mentions it, and PATH entries that start with it. The last two
// comparisons ignore case.
void removePackagedPaths(QProcessEnvironment &env, const QString &prefix)
{
    const QChar sep = pathListSeparator();
    const QString exeFolder = normalised(prefix);
    const QString lowPrefix = exeFolder.toLower();
    if (env.contains("LD_LIBRARY_PATH")) {
        QStringList keep;
        for (const QString &entry : env.value("LD_LIBRARY_PATH").split(sep))
            if (normalised(entry) != exeFolder)
                keep << entry;
        env.insert("LD_LIBRARY_PATH", keep.join(sep));
    }
    for (const QString &name : env.keys()) {
        if ((name.startsWith("QT_") || name.startsWith("QML2_")) &&
            normalised(env.value(name)).toLower().contains(lowPrefix))
            env.remove(name);
    }
    if (env.contains("PATH")) {
        QStringList keep;
        for (const QString &entry : env.value("PATH").split(sep))
            if (!normalised(entry).toLower().startsWith(lowPrefix))
                keep << entry;
        env.insert("PATH", keep.join(sep));
    }
}

QProcessEnvironment getEnvFromKernelInfo(const KernelInfo &info, const QProcessEnvironment &base)
{
    QProcessEnvironment env = base;
    const QChar sep = pathListSeparator();
    const QString appDir = QDir::toNativeSeparators(folders().ruvaDir);

    // 1. Module search path.
    QString pythonPath = info.text("pythonPath");
    const QString marker = QStringLiteral("$PYTHONPATH");
    // The first "$PYTHONPATH" is replaced by the base PYTHONPATH on lines of its own, and any
    // later occurrence is dropped. For example, with ";" as separator and base "x",
    // "a;$PYTHONPATH;b$PYTHONPATH" gives the entries a, x, b.
    const int at = pythonPath.indexOf(marker);
    if (at >= 0) {
        QString rest = pythonPath.mid(at + marker.size());
        rest.remove(marker);
        pythonPath = pythonPath.left(at) + QLatin1Char('\n') + base.value("PYTHONPATH") +
                     QLatin1Char('\n') + rest;
    }
    pythonPath.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Newlines, carriage returns and the platform's list separator all separate entries; blank
    // entries are dropped after trimming.
    pythonPath.replace(sep, QLatin1Char('\n'));
    QStringList entries;
    for (const QString &line : pythonPath.split(QLatin1Char('\n'))) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty())
            entries << entry;
    }
    // An empty last entry would add the current folder to the module path.
    env.insert("PYTHONPATH", entries.isEmpty() ? appDir : appDir + sep + entries.join(sep));

    // 2. Variables meant for this program only.
    env.remove("TK_LIBRARY");
    env.remove("TCL_LIBRARY");
    env.remove("QT_MAC_WANTS_LAYER");

    // 3.
    const QString jython = base.value("JYTHONPATH");
    env.insert("JYTHONPATH", jython.isEmpty() ? appDir : appDir + sep + jython);
    env.insert("TERM", "dumb");

    // 5. A packaged program keeps its own libraries to itself.
    if (isPackaged(folders().exeDir))
        removePackagedPaths(env, executableDirectory());

    // 6. The interpreter's folders first on PATH (the tools of a conda-style environment).
    const QString exe = resolvedExecutable(info, splitPathList(env.value("PATH")));
    // Only a configured path adds folders, never a bare name. For example, "/env/bin/python" puts
    // "/env/bin", "/env/bin/Library/usr/bin", "/env/bin/Library/bin" and "/env/bin/bin" before the
    // old PATH.
    if (hasFolder(exe)) {
        const QString p = QFileInfo(exe).path();
        QStringList subs = {QString(), "Library/usr/bin", "Library/bin", "bin"};
#ifdef Q_OS_WIN
        subs << "Scripts"
             << "Library\\mingw-w64\\bin"
             << "Library\\mingw-w32\\bin";
#endif
        QStringList dirs;
        for (const QString &sub : subs)
            dirs << (sub.isEmpty() ? p : QDir::toNativeSeparators(QDir(p).filePath(sub)));
        QString old = env.value("PATH");
        // Separators at the ends of the old PATH are trimmed so that joining it after the new
        // folders does not add empty entries.
        while (old.startsWith(sep))
            old.remove(0, 1);
        while (old.endsWith(sep))
            old.chop(1);
        env.insert("PATH", dirs.join(sep) + sep + old);
    }

    // 7. The user's own variables.
    for (const QString &raw : info.text("environ").split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        if (name.isEmpty())
            continue;
        env.insert(name, expandEnvReferences(line.mid(eq + 1).trimmed(), env));
    }
    return env;
}

// Makes a single-quoted Python string literal. Backslash and quote are escaped, \n, \r and \t get
// their short escapes, other control bytes and DEL become \xNN, and every other byte, including
// UTF-8 bytes above 0x7f, is copied unchanged. For example, it's becomes 'it\'s'.
std::string pythonQuoted(const std::string &text)
{
    std::string out = "'";
    for (unsigned char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof(buf), "\\x%02x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "'";
}

} // namespace ruva
