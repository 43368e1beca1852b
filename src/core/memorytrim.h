#pragma once
// Memory freed after big short-lived work (a large output, a workspace of big data, closed
// files) stays with the allocator unless handed back; this hands it back to the system at the
// next idle turn of the event loop, at most once every few seconds.

namespace ruva
{

void releaseFreeMemorySoon();

} // namespace ruva
