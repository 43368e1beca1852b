#pragma once
// Capture of the standard output and error streams. Every complete line written
// to std::cout, std::cerr or std::clog (and every Qt message) still reaches the
// real stream, and also goes into a history shared by both streams, into the
// file named by RUVA_LOG when set, to an optional listener (the logger tool), and
// to the main window's status bar.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <streambuf>

namespace ruva
{

// Called with every written piece of text, on the writing thread and under the log
// lock: a listener that touches widgets must hand the text to the main thread.
using LogListener = std::function<void(const QString &)>;

// A stream buffer that splits what is written into it. Text is collected per
// thread until a line feed or a flush, so that lines from different threads do not
// mix; each complete piece is one `write`.
class OutputStreamSplitter : public std::streambuf
{
public:
    // `underlying` is the stream buffer that was in place (null: a dummy that
    // discards writes).
    explicit OutputStreamSplitter(std::streambuf *underlying);

    std::streambuf *underlying() const { return _underlying; }
    void setListener(LogListener listener);
    bool hasListener() const;

    // The write algorithm for one piece of text.
    void write(const std::string &text);

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char *s, std::streamsize n) override;
    int sync() override;

private:
    void _append(const char *s, std::streamsize n);

    std::streambuf *_underlying;
    LogListener _listener;
};

// Installs the splitters on std::cout and std::cerr/std::clog (once; later calls
// keep them and only change the listeners), routes Qt's messages to the error
// stream, sets the listeners (empty functions mean none) and returns the history.
QString splitConsole(LogListener stdoutListener = {}, LogListener stderrListener = {});

// Whether a listener is installed on standard output or standard error.
bool consoleHasListener();

// Restores the original stream buffers (at exit and in tests); pending text is
// written first. The history is kept.
void stopCapture();

// Everything written so far, as one text.
QString logHistory();

// The time stamp of the time-stamped print: 2026-12-14 09:51:48.
QString timeStamp(const QDateTime &when = QDateTime::currentDateTime());

// Writes one time-stamped line to standard output: "<stamp>: item item".
// With another separator than a space, it follows the stamp's ": " and separates
// the items.
void print(const QStringList &items, const QString &sep = QStringLiteral(" "));
void print(const QString &message);

} // namespace ruva
