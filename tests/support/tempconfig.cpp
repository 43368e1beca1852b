#include "support/tempconfig.h"

#include "util/config.h"
#include "util/themes.h"

#include <QDir>

namespace ruva_test
{

TempConfig::TempConfig() : _saved(ruva::folders())
{
    ruva::Folders &f = ruva::folders();
    f.ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
    f.appDataDir = _dir.path() + QStringLiteral("/data");
    f.appConfigDir = _dir.path() + QStringLiteral("/config");
    QDir().mkpath(f.appDataDir);
    QDir().mkpath(f.appConfigDir);
    reload();
}

TempConfig::~TempConfig()
{
    ruva::folders() = _saved;
}

void TempConfig::reload()
{
    ruva::loadConfig();
    ruva::loadThemes();
}

} // namespace ruva_test
