/*
 * Provides whole-file helpers and a scoped file-size limit. The constructor saves the SIGXFSZ
 * action and the RLIMIT_FSIZE limits, then ignores the signal and lowers the soft limit; the
 * destructor restores both.
 */
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

#include <sys/resource.h>

namespace ruva_test
{

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as failure, as does a failed open.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

struct FileSizeLimit::Saved {
    struct sigaction action = {};
    rlimit limit = {};
};

FileSizeLimit::FileSizeLimit(unsigned long bytes) : _saved(std::make_unique<Saved>())
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of ending the
    // process.
    sigaction(SIGXFSZ, &ignore, &_saved->action);
    getrlimit(RLIMIT_FSIZE, &_saved->limit);
    // Only the soft limit changes; the hard limit stays as it was, so the saved limit can be set
    // back.
    rlimit small = _saved->limit;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &_saved->limit);
    sigaction(SIGXFSZ, &_saved->action, nullptr);
}

} // namespace ruva_test
