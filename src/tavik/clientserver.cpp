/*
 * Provides a one-request-per-connection TCP exchange between processes of the same user.
 * RequestServer binds and starts listening in its constructor. run() then accepts connections,
 * directly or on the thread start() launches, and checks for stop() at least every quarter second.
 * Each connection brings one request, answered by handle_request(). In asynchronous mode each
 * connection runs on a detached thread counted by _handlers, and the destructor waits for that
 * count to reach zero. do_request() is the client side: it connects, checks the peer, sends one
 * request and waits for one reply.
 */
#include "tavik/clientserver.h"

#include "tavik/errors.h"
#include "tavik/misc.h"

#include <chrono>
#include <cstring>

namespace tavik
{

RequestServer::RequestServer(const std::string &address, bool asynchronous, bool verbose)
    : _asynchronous(asynchronous), _verbose(verbose)
{
    Address a = split_address(address);
    _host = a.host;
    sockaddr_in sa = make_address(a.host, a.port);
    _fd = net::open_tcp();
    if (_fd < 0)
        throw SocketError(net::error_text(net::last_error()));
    net::set_option(_fd, SOL_SOCKET, SO_REUSEADDR, 1);
    if (::bind(_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        std::string err = net::error_text(net::last_error());
        net::close_socket(_fd);
        _fd = -1;
        throw SocketError(err);
    }
    socklen_t len = sizeof sa;
    ::getsockname(_fd, reinterpret_cast<sockaddr *>(&sa), &len);
    _port = ntohs(sa.sin_port);
    // Listening from the start means a client that comes before the loop runs waits in the
    // backlog instead of being refused.
    ::listen(_fd, 1);
}

RequestServer::~RequestServer()
{
    stop();
    join();
    // Handlers of asynchronous mode use this object; let them finish.
    while (_handlers.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (_fd >= 0)
        net::close_socket(_fd);
}

void RequestServer::start()
{
    _stop = false;
    // _stop is cleared before this check, so start() after stop() on a loop that is still running
    // keeps that loop going instead of starting a second thread.
    if (_thread.joinable())
        return;
    _thread = std::thread([this] { run(); });
}

void RequestServer::stop()
{
    _stop = true;
}

void RequestServer::join()
{
    // A thread cannot join itself, so a join from the server thread is skipped.
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id())
        _thread.join();
}

std::string RequestServer::handle_request(const std::string &request)
{
    return "Requested: " + request;
}

void RequestServer::run()
{
    if (_fd < 0)
        return;
    if (_verbose)
        print_line("Tavik: hosting at " + _host + ", port " + std::to_string(_port));
    while (!_stop) {
        bool ready = false;
        try {
            // A failed wait ends the loop, and the listening socket is then closed below.
            ready = can_recv(_fd, 0.25);
        } catch (const std::exception &) {
            break;
        }
        if (!ready)
            continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int s = net::accept_connection(_fd, reinterpret_cast<sockaddr *>(&peer), &len);
        // A failed accept is skipped and the loop keeps polling.
        if (s < 0)
            continue;
        if (_verbose) {
            char buf[INET_ADDRSTRLEN] = {0};
            ::inet_ntop(AF_INET, &peer.sin_addr, buf, sizeof buf);
            print_line(std::string("handling request from: ('") + buf + "', " +
                       std::to_string(ntohs(peer.sin_port)) + ")");
        }
        if (_asynchronous) {
            ++_handlers;
            std::thread([this, s] {
                _handle_connection(s);
                --_handlers;
            }).detach();
        } else {
            _handle_connection(s);
        }
    }
    // The listening socket is closed here so that the port is free once the loop ends.
    if (_fd >= 0) {
        net::close_socket(_fd);
        _fd = -1;
    }
}

void RequestServer::_handle_connection(int sock)
{
    try {
        if (!peer_is_trusted(sock)) {
            net::close_socket(sock);
            return;
        }
        // Waits at most one second and accepts at most MAX_REQUEST bytes; when nothing arrives the
        // socket is closed without a reply.
        auto request = recv_all(sock, 1.0, true, MAX_REQUEST);
        if (!request) {
            net::close_socket(sock);
            return;
        }
        std::string reply = handle_request(*request);
        send_all(sock, reply, true);
    } catch (const std::exception &e) {
        print_line(std::string("Error handling request:\n") + getErrorMsg(e));
    }
    // Reached after an exception too, so the connection is closed on every path but the untrusted
    // and empty ones, which close it themselves.
    net::close_socket(sock);
}

std::optional<std::string> do_request(const std::string &address, const std::string &request,
                                      double timeout)
{
    Address a = split_address(address);
    sockaddr_in sa = make_address(a.host, a.port);
    int fd = net::open_tcp();
    if (fd < 0)
        throw SocketError(net::error_text(net::last_error()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        net::close_socket(fd);
        throw Error("No server is listening at the given port.");
    }
    // The port is open to every user of the machine: a request goes only to this user's server.
    if (!peer_is_trusted(fd)) {
        net::close_socket(fd);
        throw Error("The server at the given port does not belong to this user.");
    }
    // A failed send returns no reply instead of raising.
    if (send_all(fd, request, true) < 0) {
        net::close_socket(fd);
        return std::nullopt;
    }
    // The reply is bounded by the same MAX_REQUEST limit the server applies to requests.
    auto reply = recv_all(fd, timeout, true, RequestServer::MAX_REQUEST);
    net::close_socket(fd);
    return reply;
}

} // namespace tavik
