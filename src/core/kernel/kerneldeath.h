#pragma once
// Picks the broker's report of a kernel's death out of its messages.

#include <QString>

namespace ruva
{

// The broker reports a death on "strm-broker" as "\n{message} ({cause})\n", possibly followed
// by "Last output of the process:" and indented lines, then an empty line. The shell writes
// that text like any broker message; this keeps the report so the shell can pass it on with
// its kernelDied signal.
class KernelDeathWatch
{
public:
    // Text of "strm-broker".
    void addBrokerText(const QString &text);
    // Forgets the report (a new kernel starts).
    void reset() { _report.clear(); }

    // The broker reported a death since the last reset.
    bool reported() const { return !_report.isEmpty(); }
    // The report without its surrounding empty lines, "" before one.
    const QString &report() const { return _report; }

private:
    QString _report;
};

} // namespace ruva
