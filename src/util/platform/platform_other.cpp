// Systems other than Linux, macOS and Windows: what they do not tell here is unknown.

#include "util/platform.h"

namespace ruva
{
namespace platform
{

QString ownExecutablePath() { return QString(); }

long parentProcessId(long) { return 0; }

void releaseFreeMemory() {}

} // namespace platform
} // namespace ruva
