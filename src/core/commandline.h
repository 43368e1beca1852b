#pragma once
// The single-instance command server: the first instance serves on a fixed local
// port; a later start hands its command-line files to it and ends.

#include <QString>
#include <QStringList>

namespace ruva
{

// Starts this process's command server. True when it now serves, which makes this
// process the main instance.
bool start_our_server();

// This process's server exists and runs.
bool is_our_server_running();

// Hands the command-line arguments (after the program name) to the instance that
// serves; returns its reply, or a null text when no request was made or no reply
// came.
QString handle_cmd_args(const QStringList &arguments);

// Stops this process's server, when it runs.
void stop_our_server();

} // namespace ruva
