#include "core/app.h"

#include "util/config.h"
#include "util/folders.h"
#include "util/themes.h"

namespace ruva
{

App &app()
{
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

} // namespace ruva
