/*
 * Builds KernelDeathWatch's account of a dead kernel. addRawOutput() keeps the last KeptLines
 * non-blank console lines, holding an unfinished line in _partial until its newline arrives.
 * addBrokerText() picks death reports and exit codes out of the broker's text. explanation() joins
 * both and stays empty when the end was asked for; reset() clears it all for the next kernel.
 */
#include "core/shell/kerneldeath.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace ruva
{

void KernelDeathWatch::addRawOutput(const QString &text)
{
    // Output may split a line across messages: with _partial "abc" and text "def\ngh", "abcdef" is
    // kept and "gh" waits; split always gives at least one piece for takeLast().
    QString all = _partial + text;
    QStringList lines = all.split(QLatin1Char('\n'));
    _partial = lines.takeLast();
    for (const QString &line : lines) {
        const QString l = line.trimmed();
        if (l.isEmpty())
            continue;
        _lastLines.push_back(l);
        while (int(_lastLines.size()) > KeptLines)
            _lastLines.pop_front();
    }
}

void KernelDeathWatch::addBrokerText(const QString &text)
{
    // "\n{message} ({code})\n\n", or "\n{message}\n{error}\n\n" when the start failed.
    static const QRegularExpression withCode(QStringLiteral("^(.*\\S) \\((-?\\d+)\\)$"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(QLatin1String("The process failed to start")) &&
            !line.startsWith(QLatin1String("Kernel process")) &&
            !line.startsWith(QLatin1String("The kernel process")))
            continue;
        // Each matching line replaces the previous report, and the code is cleared so a report
        // without one keeps no old code.
        _exitCode.reset();
        const QRegularExpressionMatch m = withCode.match(line);
        if (m.hasMatch()) {
            _report = line;
            _exitCode = m.captured(2).toInt();
        } else {
            _report = line;
            // Without a code, the next non-blank line (the start error) is appended after a space.
            if (i + 1 < lines.size() && !lines[i + 1].trimmed().isEmpty())
                _report += QLatin1Char(' ') + lines[i + 1].trimmed();
        }
    }
}

void KernelDeathWatch::reset()
{
    _lastLines.clear();
    _partial.clear();
    _report.clear();
    _exitCode.reset();
}

static const char *signalName(int sig)
{
    switch (sig) {
    case 1: return "SIGHUP, hang-up";
    case 2: return "SIGINT, interrupted";
    case 3: return "SIGQUIT, quit";
    case 4: return "SIGILL, illegal instruction";
    case 6: return "SIGABRT, aborted";
    case 7: return "SIGBUS, bus error";
    case 8: return "SIGFPE, arithmetic error";
    case 9: return "SIGKILL, killed";
    case 11: return "SIGSEGV, segmentation fault";
    case 13: return "SIGPIPE, broken pipe";
    case 14: return "SIGALRM, alarm";
    case 15: return "SIGTERM, terminated";
    default: return nullptr;
    }
}

QString KernelDeathWatch::describeExitCode(int code)
{
    // A negative code is a signal: -9 gives "signal 9 (SIGKILL, killed)", and -5, with no name
    // listed, "signal 5".
    if (code < 0) {
        const char *name = signalName(-code);
        return name ? QStringLiteral("signal %1 (%2)").arg(-code).arg(QLatin1String(name))
                    : QStringLiteral("signal %1").arg(-code);
    }
    return QStringLiteral("exit code %1").arg(code);
}

QString KernelDeathWatch::explanation() const
{
    QString out;
    // A report naming a requested end ("by user", "for restart", "for closing down") gives an
    // empty explanation.
    for (const char *asked : {"by user", "for restart", "for closing down"})
        if (_report.contains(QLatin1String(asked)))
            return out;
    if (_exitCode) {
        const int code = *_exitCode;
        // Exit code 0 adds no line; the output below can still appear.
        if (code < 0)
            out += QCoreApplication::translate("PythonShell", "The kernel was ended by %1.\n")
                       .arg(describeExitCode(code));
        else if (code != 0)
            out += QCoreApplication::translate("PythonShell",
                                               "The kernel stopped with exit code %1.\n")
                       .arg(code);
    }
    // A copy, since the method is const; a non-blank unfinished line is shown last.
    std::deque<QString> lines = _lastLines;
    if (!_partial.trimmed().isEmpty())
        lines.push_back(_partial.trimmed());
    if (!lines.empty()) {
        out += QCoreApplication::translate("PythonShell", "Last output of the kernel process:\n");
        for (const QString &l : lines)
            out += QStringLiteral("    ") + l + QLatin1Char('\n');
    }
    if (!out.isEmpty())
        out += QLatin1Char('\n');
    return out;
}

} // namespace ruva
