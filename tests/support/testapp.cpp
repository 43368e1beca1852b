/*
 * Keeps one QApplication per test binary and spins its event loop, either until a condition holds
 * or for a fixed time.
 */
#include "support/testapp.h"

#include "core/window/mainwindow.h"

#include <QElapsedTimer>
#include <QThread>

namespace ruva_test
{

QApplication *app()
{
    // Static because QApplication keeps using argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "ruva_test";
    static char *argv[] = {name, nullptr};
    // An application made elsewhere is reused rather than a second one created.
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return existing;
    static QApplication *instance = new QApplication(argc, argv);
    // Tests make many windows; none needs to show the splash for its full second.
    ruva::MainWindow::setSplashSeconds(0);
    return instance;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    app();
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short sleep keeps the loop from spinning a core while waiting.
        QThread::msleep(1);
    }
    return true;
}

void settle(int ms)
{
    app();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

} // namespace ruva_test
