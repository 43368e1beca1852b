#include "core/memorytrim.h"

#include "util/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QTimer>

#include <algorithm>

namespace ruva
{

namespace
{

// Giving memory back walks the whole heap; a busy session asks for it after every prompt.
const qint64 MinGapMs = 5000;

} // namespace

void releaseFreeMemorySoon(bool withPixmapCache)
{
    static QElapsedTimer last;
    static bool scheduled = false;
    static bool pixmaps = false;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    pixmaps = pixmaps || withPixmapCache;
    if (scheduled)
        return;
    scheduled = true;
    const qint64 wait = last.isValid() ? std::max<qint64>(0, MinGapMs - last.elapsed()) : 0;
    QTimer::singleShot(int(wait), application, [] {
        scheduled = false;
        last.restart();
        if (pixmaps)
            QPixmapCache::clear();
        pixmaps = false;
        platform::releaseFreeMemory();
    });
}

} // namespace ruva
