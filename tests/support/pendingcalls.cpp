/*
 * Each helper queues a marker call behind all earlier ones and runs the event loop through waitFor
 * until the marker has run.
 */
#include "support/pendingcalls.h"

#include "core/calllater.h"
#include "support/testapp.h"

#include <QTimer>

#include <atomic>
#include <memory>

namespace ruva_test
{

bool runCallsMadeSoFar(int timeoutMs)
{
    app();
    // The flag is shared with the marker, so a marker that runs after a timeout writes to live
    // memory.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    ruva::callLater([ran] { *ran = true; }, QStringLiteral("runCallsMadeSoFar"));
    return waitFor([&] { return ran->load(); }, timeoutMs);
}

bool runZeroTimersStartedSoFar(int timeoutMs)
{
    app();
    // As above, the shared flag outlives this call if the timer fires late.
    auto ran = std::make_shared<bool>(false);
    QTimer::singleShot(0, QCoreApplication::instance(), [ran] { *ran = true; });
    return waitFor([&] { return *ran; }, timeoutMs);
}

} // namespace ruva_test
