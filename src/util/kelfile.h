#pragma once
// What the settings notation needs of the system: the local time, and replacing a file's
// contents in one step.

#include <ctime>
#include <string>

namespace kel
{
namespace sysfile
{

std::tm localTime(std::time_t t);

// Writes `text` beside `path` and renames it over the file, so that a crash or a full disk
// leaves either the old file or the new one, never a cut one. A link is followed so that the
// file it points to is the one replaced. The replaced file keeps its permissions; with
// `ownerOnly` only this user may read the new one. Raises Error on failure.
void replaceContents(const std::string &path, const std::string &text, bool ownerOnly);

} // namespace sysfile
} // namespace kel
