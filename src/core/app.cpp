/*
 * Implements App with one function-local instance. Config, themes and folders forward to ruva's
 * free functions, and the window operations do nothing while the main entry is null.
 */
#include "core/app.h"
#include "core/window/mainwindow.h"

#include "util/config.h"
#include "util/folders.h"
#include "util/themes.h"

namespace ruva
{

App &app()
{
    // Constructed on the first call; C++ makes this initialisation thread-safe.
    static App a;
    return a;
}

kel::DictPtr App::config() const
{
    return ruva::config();
}

kel::DictPtr App::themes() const
{
    return ruva::themes();
}

Folders &App::folders() const
{
    return ruva::folders();
}

QString App::version()
{
    return QStringLiteral("4.20.0");
}

QString App::homePage()
{
    return QStringLiteral("https://ruva.dev");
}

QWidget *App::mainWidget() const
{
    return main.get();
}

void App::setMainTitle(const QString &path) const
{
    // Reads the entry once, so a clear between test and use cannot intervene.
    if (MainWindow *w = main.get())
        w->setMainTitle(path);
}

void App::setRunningIcon(bool running) const
{
    if (MainWindow *w = main.get())
        w->setWindowIcon(running ? iconRunning : icon);
}

} // namespace ruva
