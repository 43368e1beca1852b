#pragma once
// Writing a settings file that only its owner may read (the user's configuration holds the
// shells' environments).

#include "util/kel.h"

#include <string>

namespace kel
{

// As save(path, d), and the file (new or replaced) gets mode 0600 whatever the umask or the
// mode of the file it replaces.
void savePrivate(const std::string &path, const Dict &d);

} // namespace kel
