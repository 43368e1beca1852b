/*
 * Parses version numbers leniently and opens a folder in the system's file manager.
 * directoryOpenCommand only builds a program and its arguments for a given system name, so it can
 * be exercised for any system on any host; open_directory_outside_ruva pairs it with
 * currentOsName, runs the result through QProcess and blocks until that program exits.
 */
#include "util/osutil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace ruva
{

std::vector<int> parse_version_crudely(const QString &text)
{
    std::vector<int> result;
    // Prepending a dot puts the first component after a dot too: "v2.0" splits into "", "v2" and
    // "0", and only 0 results.
    const QStringList parts = (QLatin1Char('.') + text).split(QLatin1Char('.'));
    // The text before the first dot we put in front is empty and gives nothing.
    for (const QString &part : parts) {
        int n = 0;
        // The code-point test keeps ASCII digits only, since isDigit also accepts digits of other
        // scripts that toInt would not parse.
        while (n < part.size() && part.at(n).isDigit() && part.at(n).unicode() < 128)
            ++n;
        if (n == 0)
            continue;
        bool ok = false;
        // A run of digits too large for an int makes toInt fail, and that component is dropped.
        const int value = part.left(n).toInt(&ok);
        if (ok)
            result.push_back(value);
    }
    return result;
}

QString currentOsName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QStringLiteral("other");
#endif
}

OpenCommand directoryOpenCommand(const QString &folder, const QString &fileName, const QString &os)
{
    OpenCommand cmd;
    // A missing folder, or a path that is a file, gives an empty program, which the caller treats
    // as nothing to run.
    if (!QFileInfo(folder).isDir())
        return cmd;
    if (os == QLatin1String("macos")) {
        cmd.program = QStringLiteral("open");
        cmd.arguments << folder;
    } else if (os == QLatin1String("linux")) {
        cmd.program = QStringLiteral("xdg-open");
        cmd.arguments << folder;
    } else if (os == QLatin1String("windows")) {
        cmd.program = QStringLiteral("explorer.exe");
        const QString file = fileName.isEmpty() ? QString() : QDir(folder).filePath(fileName);
        // The file manager parses its own command line, so the path is passed raw
        // in double quotes rather than through the usual argument quoting.
        if (!file.isEmpty() && QFileInfo(file).isFile())
            cmd.nativeArguments =
                QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(file));
        else
            cmd.nativeArguments = QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(folder));
    }
    // Any os other than the three named leaves the program empty.
    return cmd;
}

void open_directory_outside_ruva(const QString &folder, const QString &fileName)
{
    const OpenCommand cmd = directoryOpenCommand(folder, fileName, currentOsName());
    if (cmd.program.isEmpty())
        return;
    QProcess proc;
    proc.setProgram(cmd.program);
    proc.setArguments(cmd.arguments);
#if defined(Q_OS_WIN)
    // The raw command-line tail is only applied on Windows, the one system for which
    // directoryOpenCommand fills it.
    proc.setNativeArguments(cmd.nativeArguments);
#endif
    proc.start();
    // Waits up to five seconds for the start, then without a time limit for the program to finish.
    if (proc.waitForStarted(5000))
        proc.waitForFinished(-1);
}

} // namespace ruva
