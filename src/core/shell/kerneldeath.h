#pragma once
// Plain words for the death of a kernel, from what its broker published.

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace ruva
{

// Follows a shell's broker and raw console streams so that, when the kernel dies, the shell
// can say why: the exit code or the signal that ended the process, and the last lines that
// the process itself printed (an interpreter's complaint, a fatal error).
class KernelDeathWatch
{
public:
    static constexpr int KeptLines = 6;

    // Text of "strm-raw" (the process's console output, a line per message).
    void addRawOutput(const QString &text);
    // Text of "strm-broker"; the broker reports a death as "\n{message} ({code})\n\n".
    void addBrokerText(const QString &text);
    // Forgets everything (a new kernel starts).
    void reset();

    // The explanation for the death that was just reported; empty when there is nothing to
    // add to the broker's own words or the end was asked for (terminate, restart, closing).
    QString explanation() const;

    // The broker reported a death since the last reset.
    bool reported() const { return !_report.isEmpty(); }
    // The broker's report ("Kernel process exited. (-9)"), "" before one.
    const QString &report() const { return _report; }
    // The exit code of the last death report; a negative number is a signal.
    std::optional<int> exitCode() const { return _exitCode; }
    // "signal 9 (SIGKILL, killed)", or "exit code 3".
    static QString describeExitCode(int code);

private:
    std::deque<QString> _lastLines;
    QString _partial;
    QString _report;
    std::optional<int> _exitCode;
};

} // namespace ruva
