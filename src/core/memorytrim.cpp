#include "core/memorytrim.h"

#include "util/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace ruva
{

namespace
{

// Giving memory back walks the whole heap; a busy session asks for it after every prompt.
const qint64 MinGapMs = 5000;

} // namespace

void releaseFreeMemorySoon()
{
    static QElapsedTimer last;
    static bool scheduled = false;
    QCoreApplication *application = QCoreApplication::instance();
    if (scheduled || !application)
        return;
    scheduled = true;
    const qint64 wait = last.isValid() ? std::max<qint64>(0, MinGapMs - last.elapsed()) : 0;
    QTimer::singleShot(int(wait), application, [] {
        scheduled = false;
        last.restart();
        platform::releaseFreeMemory();
    });
}

} // namespace ruva
