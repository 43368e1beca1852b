#pragma once
// Files and folders that only their user may read: the configuration (it holds the
// shells' environments), unsaved text, the command history, and private copies of code
// about to be loaded.

#include <QString>

class QFileDevice;

namespace ruva
{

// Creates `dir` (with missing parents, made as usual) and gives the folder itself mode
// 0700; an existing folder of this user is narrowed to 0700 as well. False when the folder
// cannot be made or is not a folder.
bool makePrivateFolder(const QString &dir);

// Narrows an open file (a QSaveFile before its commit, too) to mode 0600.
bool restrictToOwner(QFileDevice &file);

// A folder is safe to keep this user's files in: it is owned by this user and neither its
// group nor others may write into it (on systems that have owners; elsewhere: it exists).
bool isOwnedAndNotWritableByOthers(const QString &dir);

// A new folder with a random name beginning with `prefix`, mode 0700, made inside `base`;
// empty when it could not be made there.
QString makePrivateTempFolder(const QString &base, const QString &prefix);

// A new empty file with a random name made from `nameTemplate` (six X's are replaced),
// mode 0600, inside `base`; never an existing file or link. Empty on failure.
QString makePrivateTempFile(const QString &base, const QString &nameTemplate);

// This user's runtime folder (XDG_RUNTIME_DIR) when it is set, absolute and safe (see
// isOwnedAndNotWritableByOthers); else empty.
QString userRuntimeFolder();

} // namespace ruva
