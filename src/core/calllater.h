#pragma once
// Deferred calls: run a function later on the main thread.
//
// `callLater` may be called from any thread. Entries go into one locked
// first-in-first-out queue and a posted event wakes the dispatcher, which lives
// on the main thread and runs every queued entry in call order. An entry that
// throws is logged ("callback failed: ...") and the others still run. The
// program and its editor component share the one queue of the editor component.

#include "codeeditor/misc.h"

#include <QString>

#include <functional>

namespace ruva
{

using CallLaterDispatcher = codeeditor::CallLaterDispatcher;

// Schedules `callback` on the main thread; `name` identifies it in the failure log.
// Arguments travel in the callback's captures (copied at the time of the call).
void callLater(std::function<void()> callback, const QString &name = QString());

} // namespace ruva
