#pragma once
// The single-instance command server: the first instance serves on a fixed local
// port; a later start hands its command-line files to it and ends.

#include "tavik/clientserver.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <string>

namespace ruva
{

// "localhost:ruvaserver": 127.0.0.1 at the port derived from that name. The variable
// RUVA_SERVER_ADDRESS replaces it, so that tests can run side by side on one machine.
std::string commandServerAddress();

// Serves one-line commands (open a file, new file, close, attach an external kernel...)
// on its own thread. Replies are computed at once; everything that touches the user
// interface is handed to the main thread with callLater.
class Server : public tavik::RequestServer
{
public:
    explicit Server(const std::string &address);
    ~Server() override;

    std::string handle_request(const std::string &request) override;
    // The reply to one command; raises for a command that cannot be served now.
    std::string handle_command(const std::string &command, const std::string &arg);

    // Ends the loop (within 0.25 s) and notes that it is ending.
    void shutdown();
    bool isStopping() const { return _stopping.load(); }

private:
    std::atomic<bool> _stopping{false};
};

// Starts this process's command server. True when it now serves, which makes this
// process the main instance. A failure to bind is kept as the server error.
bool start_our_server();

// This process's server exists and runs.
bool is_our_server_running();

// The error met by the last start_our_server, or an empty text.
QString server_error();

// Whether an instance of this user answers at the command server's address.
bool is_ruva_server_running();

// Hands the command-line arguments (after the program name) to the instance that
// serves, one request per file; returns its replies (one a line), or a null text when no
// request was made or the first failed. An empty (not null) text means the server took the
// connection but did not reply in time.
QString handle_cmd_args(const QStringList &arguments);

// Called on the main thread once the window can open files: the files asked for until now
// open, and later ones open at once.
void serve_waiting_requests();

// Stops this process's server, when it runs.
void stop_our_server();

// The requests that handle_cmd_args sends for these arguments, in order: one absolute
// path per file, or the whole line when it begins with one of the server's commands (and
// that is no file here). Empty when there is nothing to send.
QStringList commandLineRequests(const QStringList &arguments);

} // namespace ruva
