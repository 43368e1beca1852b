/*
 * Creates folders and files that only the current user may read or write, and checks whether a
 * folder is owned by this user and closed to writes by group and others. On Unix the folder
 * functions call mkdir, stat, chmod and mkdtemp with explicit modes; elsewhere they fall back to
 * QDir and QTemporaryDir. userRuntimeFolder accepts XDG_RUNTIME_DIR only when it passes that
 * ownership check.
 */
#include "util/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ruva
{

namespace
{

// Qt keeps owner and user flags apart, so both are set; with no group or other flags the file ends
// up readable and writable by its owner alone.
constexpr QFileDevice::Permissions OwnerReadWrite = QFileDevice::ReadOwner |
                                                    QFileDevice::WriteOwner |
                                                    QFileDevice::ReadUser | QFileDevice::WriteUser;

} // namespace

bool makePrivateFolder(const QString &dir)
{
    // Made absolute and cleaned first, so a trailing slash or a relative path still has a real
    // parent: "a/b/" under /home/u gives /home/u/a/b, parent /home/u/a.
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    const QString parent = QFileInfo(clean).path();
    // Only the parents are made with mkpath's usual modes; the last folder is made below so it has
    // 0700 from the start.
    if (!QDir().mkpath(parent))
        return false;
#if defined(Q_OS_UNIX)
    const QByteArray path = QFile::encodeName(clean);
    // An existing entry (EEXIST) passes here; the stat below then rejects it if it is not a
    // folder.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {
    };
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Folders made by earlier versions were open to everyone's reading.
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(path.constData(), st.st_mode & 07700);
    // The narrowing happens only for this user's folders (0755 & 07700 gives 0700), and its result
    // does not change the return value.
    return true;
#else
    return QDir().mkpath(clean);
#endif
}

bool restrictToOwner(QFileDevice &file)
{
    return file.setPermissions(OwnerReadWrite);
}

bool isOwnedAndNotWritableByOthers(const QString &dir)
{
#if defined(Q_OS_UNIX)
    struct stat st {
    };
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0)
        return false;
    // 022 is the group and other write bits: a 0755 folder passes, 0775 does not.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
#else
    return QFileInfo(dir).isDir();
#endif
}

QString makePrivateTempFolder(const QString &base, const QString &prefix)
{
    if (base.isEmpty())
        return QString();
#if defined(Q_OS_UNIX)
    // mkdtemp rewrites the six X's of this buffer in place, so the decoded buffer is the new
    // folder's path.
    QByteArray pattern = QFile::encodeName(QDir(base).filePath(prefix + QStringLiteral("XXXXXX")));
    // mkdtemp makes the folder with mode 0700 and never takes one that exists.
    if (!::mkdtemp(pattern.data()))
        return QString();
    return QFile::decodeName(pattern);
#else
    QTemporaryDir dir(QDir(base).filePath(prefix + QStringLiteral("XXXXXX")));
    // Without this the folder would be deleted when `dir` goes out of scope at return.
    dir.setAutoRemove(false);
    return dir.isValid() ? dir.path() : QString();
#endif
}

QString makePrivateTempFile(const QString &base, const QString &nameTemplate)
{
    if (base.isEmpty())
        return QString();
    // A temporary file is created exclusively (no existing file or link is opened) with
    // mode 0600.
    QTemporaryFile file(QDir(base).filePath(nameTemplate));
    // Keeps the file after `file` is destroyed; fileName() is the final name once open() has
    // succeeded.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return file.fileName();
}

QString userRuntimeFolder()
{
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset or relative value, or a folder that fails the ownership check, gives an empty
    // result.
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir) || !isOwnedAndNotWritableByOthers(dir))
        return QString();
    return QDir::cleanPath(dir);
}

} // namespace ruva
