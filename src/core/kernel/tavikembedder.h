#pragma once
// Runs the messaging library's events on the Qt main thread.

#include <QEvent>
#include <QObject>

namespace ruva
{

// Registers itself as the messaging library's host: whenever the library has events waiting
// (a wake-up that may come from any thread), a Qt event is posted to this object, and when Qt
// delivers it on the main thread the library's pending events are processed once without
// waiting. So every library signal handler, timer and request callback runs on the main
// thread. One instance serves the program; `ensure()` creates it on first use.
class TavikEmbedder : public QObject
{
    Q_OBJECT
public:
    explicit TavikEmbedder(QObject *parent = nullptr);
    ~TavikEmbedder() override;

    // The program's instance, created (owned by the application object) when missing. Needs
    // an application object; call it on the main thread.
    static TavikEmbedder *ensure();

    static const QEvent::Type WakeEvent = QEvent::User;

protected:
    void customEvent(QEvent *event) override;
};

} // namespace ruva
