#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace tavik
{

// A minimal line-based server over short-lived TCP connections: a client sends one line,
// gets one line back, and both sides close. It runs its loop in a thread of its own (and,
// when asynchronous, handles each connection in a thread of its own), so handle_request
// must not touch user-interface objects directly. Peers of this machine that belong to
// another user get no reply. A class that replaces handle_request() calls stop() and join() in
// its own destructor, so that no request is handled while it is being destroyed.
class RequestServer
{
public:
    // Binds at once; a failure is raised.
    explicit RequestServer(const std::string &address, bool asynchronous = false,
                           bool verbose = false);
    virtual ~RequestServer();
    RequestServer(const RequestServer &) = delete;
    RequestServer &operator=(const RequestServer &) = delete;

    void start(); // runs the loop in the server's thread
    void run();   // runs the loop in the calling thread
    void stop();  // the loop ends within 0.25 s
    // Waits for the server's thread to end.
    void join();

    // The request as received, with its CR LF. The default answers "Requested: " + request.
    virtual std::string handle_request(const std::string &request);

    const std::string &host() const { return _host; }
    int port() const { return _port; }

    // Longest request read; the rest is cut off.
    static constexpr size_t MAX_REQUEST = 1 << 20;

private:
    void _handle_connection(int sock);

    int _fd = -1;
    std::string _host;
    int _port = 0;
    bool _asynchronous;
    bool _verbose;
    std::atomic<bool> _stop{false};
    std::atomic<int> _handlers{0};
    std::thread _thread;
};

// Sends one request line and returns the reply (with its CR LF), what arrived before the
// timeout (0 or less: practically none), or nothing on a socket error. Raises
// "No server is listening at the given port." when the connection fails, and sends nothing
// to a server that is not known to belong to this user.
std::optional<std::string> do_request(const std::string &address, const std::string &request,
                                      double timeout = -1);

} // namespace tavik
