#pragma once
// Reading a file whole and replacing it on disk without ever losing it.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace ruva
{

// A file could not be read or written; what() is the text shown to the user.
class FileIOError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit FileIOError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Replaces the content of `path` with `bytes` so that a failure leaves the old file
// intact: a temporary file in the same folder, flushed to disk and renamed over the
// target, keeping its permissions; a symbolic link is written through to its target.
// When the folder takes no new file but the file itself is writable, the file is
// rewritten in place. Raises FileIOError with a readable reason.
void writeFileAtomic(const QString &path, const QByteArray &bytes);

// Reads a whole file; raises FileIOError.
QByteArray readFileBytes(const QString &path);

// Modification time in seconds (with fractions) or 0 when the file does not exist.
double fileModifyTime(const QString &path);

} // namespace ruva
