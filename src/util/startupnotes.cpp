/*
 * Collects start-up problems in one static list behind a mutex. Noting logs a problem and appends
 * it; taking swaps the whole list out, so each problem is handed over only once.
 */
#include "util/startupnotes.h"

#include "util/logging.h"

#include <mutex>

namespace ruva
{

namespace
{

struct Notes {
    std::mutex mutex;
    QStringList texts;
};

Notes &notes()
{
    static Notes n;
    return n;
}

} // namespace

void noteStartupProblem(const QString &text)
{
    logError(text);
    Notes &n = notes();
    std::lock_guard<std::mutex> lock(n.mutex);
    n.texts << text;
}

QStringList takeStartupProblems()
{
    Notes &n = notes();
    std::lock_guard<std::mutex> lock(n.mutex);
    QStringList out;
    out.swap(n.texts);
    return out;
}

} // namespace ruva
