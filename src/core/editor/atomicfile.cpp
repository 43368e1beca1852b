/*
 * Writes, reads and timestamps files, raising FileIOError with text for the user. writeFileAtomic
 * follows symbolic links to the file they finally name and refuses a directory. It then goes
 * through QSaveFile: open, write, commit, cancelling on a short write. readFileBytes reads a file
 * whole. fileModifyTime turns the platform's seconds and nanoseconds into one double.
 */
#include "core/editor/atomicfile.h"

#include "util/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ruva
{

namespace
{

// The file that a symbolic link finally names (a dangling link names its missing target).
QString resolveLinks(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    // At most 40 links are followed, so a cycle such as a→b→a ends in FileIOError instead of
    // looping forever.
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        // symLinkTarget gives an absolute path, so a relative target is resolved against the
        // link's own folder.
        current = info.symLinkTarget();
    }
    throw FileIOError(QStringLiteral("Too many levels of symbolic links: '%1'").arg(path));
}

} // namespace

void writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    const QString target = resolveLinks(path);
    if (QFileInfo(target).isDir())
        throw FileIOError(QStringLiteral("Cannot write file '%1': it is a directory").arg(path));
    QSaveFile file(target);
    // A folder that takes no new file may still hold a writable file: rewrite it in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw FileIOError(
            QStringLiteral("Cannot write file '%1': %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        // The reason is read before cancelWriting, which marks the save as failed so that
        // commit-less destruction discards the temporary and leaves the target as it was.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileIOError(QStringLiteral("Cannot write file '%1': %2").arg(path, reason));
    }
    if (!file.commit())
        throw FileIOError(
            QStringLiteral("Cannot write file '%1': %2").arg(path, file.errorString()));
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileIOError(
            QStringLiteral("Cannot read file '%1': %2").arg(path, file.errorString()));
    QByteArray data = file.readAll();
    // readAll can return partial data on a failed read, so the device error is checked after it.
    if (file.error() != QFileDevice::NoError)
        throw FileIOError(
            QStringLiteral("Cannot read file '%1': %2").arg(path, file.errorString()));
    return data;
}

double fileModifyTime(const QString &path)
{
    const auto mtime = platform::fileModificationTime(path);
    if (!mtime)
        return 0;
    // For example, 12 seconds and 250000000 nanoseconds give 12.25.
    return double(mtime->seconds) + mtime->nanoseconds * 1e-9;
}

} // namespace ruva
