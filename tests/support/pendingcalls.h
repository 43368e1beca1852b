#pragma once
// Waiting for deferred work, so that a test can tell that something did NOT happen: deferred
// calls run in the order in which they were made, so once a call made now has run, every
// earlier one has run too.

namespace ruva_test
{

// Runs the event loop until the calls scheduled with callLater so far (from any thread) have
// run; false when that did not happen within `timeoutMs`.
bool runCallsMadeSoFar(int timeoutMs = 20000);

// The same for zero-time single-shot timers (QTimer::singleShot(0, ...)) started so far on
// the main thread: timers that are due fire in the order in which they were started.
bool runZeroTimersStartedSoFar(int timeoutMs = 20000);

} // namespace ruva_test
