/*
 * Points the program's folders at a temporary directory for a test's lifetime: the constructor
 * saves the current Folders, sets new private data and config folders, then loads configuration
 * and themes; the destructor restores the saved Folders.
 */
#include "support/tempconfig.h"

#include "util/config.h"
#include "util/privatefiles.h"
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
    // As the program makes them: for this user only.
    ruva::makePrivateFolder(f.appDataDir);
    ruva::makePrivateFolder(f.appConfigDir);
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
