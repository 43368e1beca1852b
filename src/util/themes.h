#pragma once
// The colour themes: a table from lower-case theme name to theme Dict with the
// entries `name` (as written in its file), `data` (style element key -> style
// text, keys with dots) and `builtin` (1 for the installation's themes).

#include "util/kel.h"

#include <QString>

namespace ruva
{

// The process-wide theme table (never replaced).
kel::DictPtr themes();

// Fills `themes()` from the `themes` folder of the installation's resources, then
// from the user's `themes` folder in the data folder.
void loadThemes();

// Same, into `table`, from the given folders (either may be empty or missing).
void loadThemes(kel::Dict &table, const QString &builtinDir, const QString &userDir);

} // namespace ruva
