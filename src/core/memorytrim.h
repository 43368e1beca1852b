#pragma once
// Memory freed after big short-lived work (a large output, a workspace of big data, closed
// files) stays with the allocator unless handed back; this hands it back to the system at the
// next idle turn of the event loop, at most once every few seconds.

namespace ruva
{

// `withPixmapCache`: also empty Qt's pixmap cache. A closed tool leaves the pixmaps of its
// icons (its own and its dock's buttons') there under keys of icons that are gone, never to
// be hit again, and the cache holds up to 10 MB of them.
void releaseFreeMemorySoon(bool withPixmapCache = false);

} // namespace ruva
