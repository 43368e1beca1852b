#pragma once
// Icons of the icon set by name, for the shell stack's buttons and actions.

#include <QIcon>
#include <QString>

namespace ruva
{

// The icon loaded under `name` into the program's icon set, or else the file
// resources/icons/<name>.png of the installation; an empty icon when neither exists.
QIcon namedIcon(const QString &name);

} // namespace ruva
