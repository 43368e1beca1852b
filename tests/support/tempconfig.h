#pragma once
// A temporary installation of the user's folders: data and configuration folders in a
// temporary directory, the configuration and themes loaded from the source tree's
// resources. The previous folders come back when it goes.

#include "util/folders.h"

#include <QTemporaryDir>

namespace ruva_test
{

class TempConfig
{
public:
    TempConfig();
    ~TempConfig();
    TempConfig(const TempConfig &) = delete;
    TempConfig &operator=(const TempConfig &) = delete;

    QString path() const { return _dir.path(); }
    // Loads the configuration again from the files (as a restart would).
    void reload();

private:
    QTemporaryDir _dir;
    ruva::Folders _saved;
};

} // namespace ruva_test
