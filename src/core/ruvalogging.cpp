#include "core/ruvalogging.h"

#include "core/app.h"
#include "core/calllater.h"
#include "core/window/mainwindow.h"
#include "util/config.h"
#include "util/logging.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThread>
#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

#include <cstdio>
#include <iostream>
#include <mutex>
#include <unordered_map>

namespace ruva
{

namespace
{

// Lives for the whole process (never destroyed), so that writes during static
// destruction at exit still find it.
struct LogState {
    std::recursive_mutex mutex;
    std::string history;
    OutputStreamSplitter *out = nullptr;
    OutputStreamSplitter *err = nullptr;
    std::streambuf *origOut = nullptr;
    std::streambuf *origErr = nullptr;
    std::streambuf *origLog = nullptr;
    bool installed = false;
    QtMessageHandler previousQtHandler = nullptr;
};

LogState &state()
{
    static LogState *s = new LogState;
    return *s;
}

// Text written by this thread that does not end a line yet, per splitter. What is
// left when the thread ends is written then. The standard streams are flushed once
// more at process exit, after the main thread's thread-local objects are gone, so
// the buffers are reached through plain pointers and a flag that outlive them;
// writes after that point go straight through.
using PendingText = std::unordered_map<OutputStreamSplitter *, std::string>;
thread_local PendingText *t_pending = nullptr;
thread_local bool t_pendingGone = false;

struct PendingOwner {
    ~PendingOwner()
    {
        PendingText *pending = t_pending;
        t_pending = nullptr;
        t_pendingGone = true;
        if (!pending)
            return;
        for (auto &entry : *pending)
            if (!entry.second.empty())
                entry.first->write(entry.second);
        delete pending;
    }
};
thread_local PendingOwner t_pendingOwner;

// This thread's buffer for `splitter`, or null once the thread is ending.
std::string *pendingFor(OutputStreamSplitter *splitter)
{
    if (t_pendingGone)
        return nullptr;
    if (!t_pending) {
        (void)&t_pendingOwner; // registers the owner's destructor for this thread
        t_pending = new PendingText;
    }
    return &(*t_pending)[splitter];
}

thread_local bool t_inListener = false;

void appendToLogFile(const std::string &text)
{
    const QByteArray path = qgetenv("RUVA_LOG");
    if (path.isEmpty())
        return;
    // Opened and closed for every write, so that the file is complete at any moment
    // (a crash loses nothing already written).
    if (FILE *f = std::fopen(path.constData(), "ab")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

void showOnStatusBar(const QString &text)
{
    MainWindow *w = app().main.get();
    if (!w)
        return;
    if (!config()->getPath("view.showStatusbar").truthy())
        return;
    w->showStatusMessage(text, 5000);
}

void handOffToStatusBar(const std::string &raw)
{
    if (!app().main)
        return;
    QString text = QString::fromUtf8(raw.data(), int(raw.size()));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (text.size() <= 1)
        return; // a lone line feed does not replace the message
    auto *qapp = QCoreApplication::instance();
    if (qapp && QThread::currentThread() == qapp->thread()) {
        showOnStatusBar(text);
        return;
    }
    // From another thread only the latest line matters: a flood of lines from a
    // worker schedules one update at a time instead of one per line.
    static std::mutex mutex;
    static QString latest;
    static bool scheduled = false;
    std::lock_guard<std::mutex> lock(mutex);
    latest = text;
    if (scheduled)
        return;
    scheduled = true;
    callLater(
        [] {
            QString shown;
            {
                std::lock_guard<std::mutex> lock(mutex);
                shown = latest;
                scheduled = false;
            }
            showOnStatusBar(shown);
        },
        QStringLiteral("status bar message"));
}

bool hasStream(int fd)
{
#if defined(Q_OS_UNIX)
    return fcntl(fd, F_GETFD) != -1;
#elif defined(Q_OS_WIN)
    return _get_osfhandle(fd) >= 0;
#else
    Q_UNUSED(fd)
    return true;
#endif
}

void qtMessageToStream(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    std::cerr << qFormatLogMessage(type, context, msg).toStdString() << std::endl;
}

} // namespace

OutputStreamSplitter::OutputStreamSplitter(std::streambuf *underlying) : _underlying(underlying)
{
}

void OutputStreamSplitter::setListener(LogListener listener)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    _listener = std::move(listener);
}

bool OutputStreamSplitter::hasListener() const
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return bool(_listener);
}

void OutputStreamSplitter::write(const std::string &text)
{
    if (text.empty())
        return;
    LogState &s = state();
    {
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        if (_underlying) {
            _underlying->sputn(text.data(), std::streamsize(text.size()));
            _underlying->pubsync();
        }
        s.history += text;
        appendToLogFile(text);
        // A listener that prints would otherwise call itself without end.
        if (_listener && !t_inListener) {
            t_inListener = true;
            try {
                _listener(QString::fromUtf8(text.data(), int(text.size())));
            } catch (...) {
            }
            t_inListener = false;
        }
    }
    handOffToStatusBar(text);
}

void OutputStreamSplitter::_append(const char *s, std::streamsize n)
{
    std::string *pending = pendingFor(this);
    if (!pending) {
        write(std::string(s, size_t(n)));
        return;
    }
    for (std::streamsize i = 0; i < n; ++i) {
        pending->push_back(s[i]);
        if (s[i] == '\n') {
            std::string line;
            line.swap(*pending);
            write(line);
        }
    }
}

int OutputStreamSplitter::overflow(int c)
{
    if (c != traits_type::eof()) {
        const char ch = char(c);
        _append(&ch, 1);
    }
    return traits_type::not_eof(c);
}

std::streamsize OutputStreamSplitter::xsputn(const char *s, std::streamsize n)
{
    _append(s, n);
    return n;
}

int OutputStreamSplitter::sync()
{
    std::string *pending = pendingFor(this);
    if (pending && !pending->empty()) {
        std::string text;
        text.swap(*pending);
        write(text);
    }
    return 0;
}

QString splitConsole(LogListener stdoutListener, LogListener stderrListener)
{
    LogState &s = state();
    {
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        if (!s.out) {
            // A process without a console (a windowed program) has nowhere to
            // write; its splitters then only keep the history and the log.
            s.out = new OutputStreamSplitter(hasStream(1) ? std::cout.rdbuf() : nullptr);
            s.err = new OutputStreamSplitter(hasStream(2) ? std::cerr.rdbuf() : nullptr);
        }
        if (!s.installed) {
            s.origOut = std::cout.rdbuf(s.out);
            s.origErr = std::cerr.rdbuf(s.err);
            s.origLog = std::clog.rdbuf(s.err);
            s.previousQtHandler = qInstallMessageHandler(qtMessageToStream);
            s.installed = true;
        }
        s.out->setListener(std::move(stdoutListener));
        s.err->setListener(std::move(stderrListener));
        // Read under the same lock: a write in between would reach the new listener and
        // the returned history both.
        return logHistory();
    }
}

bool consoleHasListener()
{
    LogState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return (s.out && s.out->hasListener()) || (s.err && s.err->hasListener());
}

void stopCapture()
{
    LogState &s = state();
    std::cout.flush();
    std::cerr.flush();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.installed)
        return;
    std::cout.rdbuf(s.origOut);
    std::cerr.rdbuf(s.origErr);
    std::clog.rdbuf(s.origLog);
    qInstallMessageHandler(s.previousQtHandler);
    s.installed = false;
}

QString logHistory()
{
    LogState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return QString::fromStdString(s.history);
}

QString timeStamp(const QDateTime &when)
{
    // Always Western digits, whatever the user's locale.
    return QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void print(const QStringList &items, const QString &sep)
{
    QString line = timeStamp() + QStringLiteral(": ");
    if (sep != QLatin1String(" "))
        line += sep;
    line += items.join(sep);
    logLine(line);
}

void print(const QString &message)
{
    print(QStringList{message});
}

} // namespace ruva
