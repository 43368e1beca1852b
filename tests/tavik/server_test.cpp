// The line-based request server and one-shot requests over real sockets.
#include "test_util.h"

#include "tavik/clientserver.h"
#include "tavik/errors.h"

#include <gtest/gtest.h>

using namespace tavik;

namespace
{

// Builds the loopback address text that do_request and RequestServer take.
std::string addr(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// Requests starting "slow" wait 1 s first; those starting "bytes" or longer than 1000 chars get
// their length back; others come back inside "got [...]".
class SlowServer : public RequestServer
{
public:
    using RequestServer::RequestServer;
    // Stops and joins here, while this object's handle_request override is still intact, rather
    // than leaving it to the base destructor.
    ~SlowServer() override
    {
        stop();
        join();
    }
    std::string handle_request(const std::string &request) override
    {
        if (request.rfind("slow", 0) == 0)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        // The length branch lets the endless-request test read the cut size as a number.
        if (request.rfind("bytes", 0) == 0 || request.size() > 1000)
            return std::to_string(request.size());
        return "got [" + request + "]";
    }
};

} // namespace

TEST(RequestServer, DefaultReplyAndNoServer)
{
    RequestServer server("127.0.0.1:0");
    server.start();
    // The default handler answers "Requested: " plus the text, and replies end in CRLF.
    auto reply = do_request(addr(server.port()), "hello", 5.0);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "Requested: hello\r\n");
    server.stop();
    server.join();
    // After stopping, the port is free again and nobody listens.
    try {
        do_request(addr(server.port()), "anyone?");
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "No server is listening at the given port.");
    }
    // Constructing on the same port after join checks that the port can be taken again.
    RequestServer again(addr(server.port()));
}

TEST(RequestServer, TimeoutsAndSilentClients)
{
    SlowServer server("127.0.0.1:0", true);
    server.start();
    // The 0.4 s limit ends before the 1 s handler answers; do_request then returns an empty
    // string, not nullopt.
    auto early = do_request(addr(server.port()), "slow", 0.4);
    ASSERT_TRUE(early.has_value());
    EXPECT_EQ(*early, "");
    // A client that sends nothing gets the reply to empty text after 1 s.
    int fd = tavik_test::rawConnect(server.port());
    // The expected "got []" shows the server handled empty text after its wait for input.
    auto reply = recv_all(fd, 5.0, true);
    tavik::net::close_socket(fd);
    EXPECT_EQ(reply.value_or("?"), "got []\r\n");
}

TEST(RequestServer, EndlessRequestIsCut)
{
    SlowServer server("127.0.0.1:0");
    server.start();
    int fd = tavik_test::rawConnect(server.port());
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        std::string chunk(65536, 'z');
        // Writes 64 KiB chunks until told to stop or the send fails, so the server sees a request
        // that never ends in a line break.
        while (!stop && tavik::net::send_bytes(fd, chunk.data(), chunk.size()) > 0) {
        }
    });
    auto reply = recv_all(fd, 10.0, true);
    stop = true;
    tavik::net::shutdown_both(fd);
    feeder.join();
    tavik::net::close_socket(fd);
    // The server stops reading at MAX_REQUEST bytes and handles that much; the length branch turns
    // it into the expected number.
    EXPECT_EQ(reply.value_or("?"), std::to_string(RequestServer::MAX_REQUEST) + "\r\n");
    // The server goes on serving.
    EXPECT_EQ(do_request(addr(server.port()), "bytes", 5.0).value_or("?"), "7\r\n");
}

TEST(RecvAll, PartialLineAtTimeoutAndCompleteLineAtOnce)
{
    RequestServer listener("127.0.0.1:0");
    int lfd = tavik::net::open_tcp();
    // Binds a listener to port 0 and reads the chosen port back with getsockname.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(lfd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(lfd, 4);
    socklen_t len = sizeof a;
    ::getsockname(lfd, reinterpret_cast<sockaddr *>(&a), &len);
    int client = tavik_test::rawConnect(ntohs(a.sin_port));
    int server = tavik::net::accept_connection(lfd);
    tavik_test::sendRaw(client, "x");
    // With a partial line and a 0.2 s limit, recv_all returns what has arrived ("x") rather than
    // nothing.
    EXPECT_EQ(recv_all(server, 0.2, true).value_or("?"), "x");
    tavik_test::sendRaw(client, "word\r\nnext");
    // Only up to the line end is returned; the leftover "next" stays buffered and joins "ok" in
    // the later read.
    EXPECT_EQ(recv_all(server, 30.0, true).value_or("?"), "word\r\n");
    // Undecodable bytes are dropped.
    tavik_test::sendRaw(client, "\xff\xfe"
                                "ok\r\n");
    EXPECT_EQ(recv_all(server, 5.0, true).value_or("?"), "nextok\r\n");
    // With true, send_all appends CRLF, so "done" is sent as 6 bytes; the reader then gets the
    // whole line even with false.
    EXPECT_EQ(send_all(client, "done", true), 6);
    EXPECT_EQ(recv_all(server, 5.0, false).value_or("?"), "done\r\n");
    tavik::net::close_socket(client);
    tavik::net::close_socket(server);
    tavik::net::close_socket(lfd);
}
