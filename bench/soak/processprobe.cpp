/*
 * Samples this process's memory, threads and descriptors from /proc and glibc's mallinfo2, and
 * scans /proc and a folder for whatever a run left behind. Each function reads the system afresh
 * and keeps no state, so the calls may come in any order.
 */
#include "processprobe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <malloc.h>
#include <unistd.h>

namespace ruva_soak
{

namespace
{

// Takes the first line that starts with the label and returns the first number after it. For
// example, "VmRSS:   123456 kB" gives 123456. The result is -1 when no line matches, and 0 when a
// matching line holds no number.
long statusField(const QByteArray &status, const char *name)
{
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

ProcessSample sampleProcess()
{
    ProcessSample s;
    QFile status(QStringLiteral("/proc/self/status"));
    // If the file cannot be opened, rssKb and threads keep their zero defaults.
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        s.rssKb = statusField(text, "VmRSS:");
        s.threads = int(statusField(text, "Threads:"));
    }
    const struct mallinfo2 m = mallinfo2();
    // In glibc, uordblks is the arena space in use, arena is the arena space held, and hblkhd is
    // the space in mmapped blocks, so the mapped blocks count in both figures.
    s.heapKb = long((m.uordblks + m.hblkhd) / 1024);
    s.heapTotalKb = long((m.arena + m.hblkhd) / 1024);
    // The listing's own descriptor is open while it runs; it is counted the same way in
    // every sample.
    const QDir fdDir(QStringLiteral("/proc/self/fd"));
    for (const QString &name : fdDir.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        ++s.fds;
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fdDir.filePath(name));
        // readlink does not end its text with a null; the zeroed buffer and the size less one keep
        // it terminated. A socket's link reads like "socket:[inode]".
        if (readlink(path.constData(), target, sizeof target - 1) > 0 &&
            qstrncmp(target, "socket:", 7) == 0)
            ++s.sockets;
    }
    return s;
}

QStringList markedProcesses(const QString &variable, const QString &value)
{
    const QByteArray mark = (variable + QLatin1Char('=') + value).toUtf8();
    const QString self = QString::number(getpid());
    QStringList found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        pid.toLong(&numeric);
        // The numeric check skips entries such as "self", which Dirs lists because it is a link to
        // a folder.
        if (!numeric || pid == self)
            continue;
        QFile environ(proc.filePath(pid + QStringLiteral("/environ")));
        if (!environ.open(QIODevice::ReadOnly))
            continue; // gone meanwhile, or another user's
        // /proc/<pid>/environ holds "NAME=value" entries separated by nulls, so only an exact
        // match of the whole entry counts.
        if (!environ.readAll().split('\0').contains(mark))
            continue;
        QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
        // This open is not checked: a process that ended meanwhile reads as nothing, and its text
        // is just the pid.
        cmdline.open(QIODevice::ReadOnly);
        QByteArray command = cmdline.readAll();
        command.replace('\0', ' ');
        found << pid + QLatin1Char(' ') + QString::fromLocal8Bit(command.trimmed());
    }
    return found;
}

QStringList entriesBelow(const QString &folder)
{
    QStringList found;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << base.relativeFilePath(it.next());
    // Sorted so that the report is stable; the caller shows only the first 20.
    found.sort();
    return found;
}

} // namespace ruva_soak
