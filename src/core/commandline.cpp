#include "core/commandline.h"

namespace ruva
{

// Until the command server exists every process is an independent instance.

bool start_our_server()
{
    return false;
}

bool is_our_server_running()
{
    return false;
}

QString handle_cmd_args(const QStringList &)
{
    return QString();
}

void stop_our_server()
{
}

} // namespace ruva
