#include "core/kernel/tavikembedder.h"

#include "core/kernel/tavikheaders.h"

#include <QCoreApplication>
#include <QPointer>

#include <mutex>

namespace ruva
{

namespace
{

// The library calls the wake-up from any thread; the instance may go meanwhile, so the
// pointer is read and used under a lock that the destructor also takes.
std::mutex embedMutex;
TavikEmbedder *current = nullptr;

void wakeHost()
{
    std::lock_guard<std::mutex> lock(embedMutex);
    if (!current || !QCoreApplication::instance())
        return; // shutting down: nothing to wake
    QCoreApplication::postEvent(current, new QEvent(TavikEmbedder::WakeEvent));
}

} // namespace

TavikEmbedder::TavikEmbedder(QObject *parent) : QObject(parent)
{
    {
        std::lock_guard<std::mutex> lock(embedMutex);
        current = this;
    }
    tavik::embed_event_loop(&wakeHost);
    // Events may already wait; their wake-up went nowhere.
    QCoreApplication::postEvent(this, new QEvent(WakeEvent));
}

TavikEmbedder::~TavikEmbedder()
{
    std::lock_guard<std::mutex> lock(embedMutex);
    if (current == this) {
        current = nullptr;
        tavik::embed_event_loop({});
    }
}

TavikEmbedder *TavikEmbedder::ensure()
{
    static QPointer<TavikEmbedder> instance;
    if (!instance)
        instance = new TavikEmbedder(QCoreApplication::instance());
    return instance;
}

void TavikEmbedder::customEvent(QEvent *event)
{
    if (event->type() != WakeEvent)
        return QObject::customEvent(event);
    tavik::process_events(tavik::NO_WAIT);
}

} // namespace ruva
