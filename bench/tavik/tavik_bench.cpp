// Two-process messaging figures: publish/subscribe throughput (32 B, 1 KiB, 64 KiB),
// request/reply round trip (median, p99) and state update latency, each beside plain TCP
// sockets (the floor) and ZeroMQ measured in the same run.
//
//   tavik_bench [quick]
//
// The program starts copies of itself (/proc/self/exe) for the other end of each case.
#include "tavik/channels/channels_pubsub.h"
#include "tavik/channels/channels_reqrep.h"
#include "tavik/channels/channels_state.h"
#include "tavik/context.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef TAVIK_BENCH_ZMQ
#include <zmq.h>
#endif

using namespace tavik;

namespace
{

// --- child processes

struct Child {
    pid_t pid = -1;
    int out = -1;
    // Reads one byte at a time so nothing past the newline is taken from the pipe and the next
    // line stays there for a later call. It polls in 50 ms slices until the deadline; on timeout
    // or end of file it returns whatever partial line it has, possibly empty.
    std::string readLine(double timeout = 30.0)
    {
        std::string line;
        // The child stamps its DONE line with this same now(), and parseDone subtracts the
        // parent's start time from that stamp, so both processes rely on one time base.
        double end = now() + timeout;
        while (now() < end) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char c;
            // A read error or end of file, after the child has exited, stops the wait early.
            if (::read(out, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }
    // Uses SIGKILL because the children either block in pause() or loop forever. waitpid reaps
    // each one between cases, and resetting the fields makes a second call do nothing.
    void finish()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
        pid = -1;
        out = -1;
    }
};

// Forks and re-executes this same binary with args as argv[1] onward, so main picks the child's
// role from the mode string. The child's stdout becomes the pipe's write end; the parent keeps
// only the read end.
Child spawn(const std::vector<std::string> &args)
{
    int fds[2];
    if (::pipe(fds) != 0)
        std::abort();
    Child c;
    c.pid = ::fork();
    // In the child, every line written by say() now reaches the parent's readLine.
    if (c.pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<std::string> all = {"/proc/self/exe"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &a : all)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    c.out = fds[0];
    return c;
}

void say(const std::string &line)
{
    // One direct write to fd 1 bypasses stdio buffering, so the parent gets the whole line at once
    // even though stdout is a pipe.
    std::string l = line + "\n";
    if (::write(1, l.data(), l.size()) < 0)
        std::abort();
}

// --- plain TCP helpers

int listenAny(int &port)
{
    // Binds loopback port 0 so the kernel picks a free port; getsockname then hands that port back
    // through the reference argument.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

int connectTo(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        std::abort();
    // Turning off Nagle's algorithm sends each small frame or echo at once instead of holding it
    // for an acknowledgement.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

void writeAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        // send may write fewer bytes than asked, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of SIGPIPE, and any error or zero aborts the run.
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            std::abort();
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void readAll(int fd, char *p, size_t n)
{
    while (n > 0) {
        // A return of 0 means the peer closed; that aborts too.
        ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0)
            std::abort();
        p += r;
        n -= static_cast<size_t>(r);
    }
}

// --- child roles

// Counts messages of `size` bytes until the one that starts with 'E'; prints the count and
// the time the last arrived.
int childTavikSub(int port)
{
    auto ctx = Context::create();
    auto sub = SubChannel::create(ctx, "bench", BINARY);
    ctx->connect("127.0.0.1:" + std::to_string(port), 5.0);
    long count = 0;
    bool end = false;
    // Wait for one message, then take everything that has arrived in one go.
    auto look = [&](const Value &v) {
        // The end marker is counted as well, so count equals the sent total when nothing was lost.
        ++count;
        // The emptiness check keeps a zero-byte message from being indexed.
        if (!v.as_string().empty() && v.as_string()[0] == 'E')
            end = true;
    };
    while (!end) {
        look(sub->recv(WAIT_FOREVER));
        for (auto &v : sub->recv_all())
            look(v);
    }
    char buf[80];
    // Nine decimals keep the sub-microsecond digits of the timestamp, so short runs still give a
    // usable rate.
    std::snprintf(buf, sizeof buf, "DONE %ld %.9f", count, now());
    say(buf);
    ::pause();
    return 0;
}

// Parses a byte stream of frames, each a 4-byte native-order length followed by the body, from the
// buffer range [start, end).
int childTcpSub(int port)
{
    int fd = connectTo(port);
    std::vector<char> buf(256 * 1024);
    size_t start = 0, end = 0;
    long count = 0;
    for (;;) {
        // Consumes every complete frame in the buffer. A frame split across recv calls stays for
        // the next round: with 10 bytes buffered and len 32, 10 < 36, so it waits.
        while (end - start >= 4) {
            uint32_t len;
            std::memcpy(&len, &buf[start], 4);
            if (end - start < 4 + len)
                break;
            // A zero-length frame has no first byte and never counts as the end marker.
            char first = len ? buf[start + 4] : 0;
            start += 4 + len;
            ++count;
            if (first == 'E') {
                char out[80];
                std::snprintf(out, sizeof out, "DONE %ld %.9f", count, now());
                say(out);
                ::pause();
            }
        }
        // Moves the unread tail to the front so the buffer size does not grow with the total
        // stream.
        if (start > 0) {
            std::memmove(&buf[0], &buf[start], end - start);
            end -= start;
            start = 0;
        }
        // Doubles when fewer than 70000 bytes are free. That is more than one 64 KiB frame with
        // its header (65540), so a single recv can always finish the largest frame.
        if (buf.size() - end < 70000)
            buf.resize(buf.size() * 2);
        ssize_t r = ::recv(fd, &buf[end], buf.size() - end, 0);
        if (r <= 0)
            return 1;
        end += static_cast<size_t>(r);
    }
}

// Echoes fixed 32-byte blocks, the same size as tcpRoundTrip's buffer.
int childTcpEcho(int port)
{
    int fd = connectTo(port);
    char buf[32];
    for (;;) {
        readAll(fd, buf, sizeof buf);
        writeAll(fd, buf, sizeof buf);
    }
}

int childTavikReplier(int port)
{
    auto ctx = Context::create();
    // The channel name must match the ReqChannel in tavikReqRep.
    auto rep = RepChannel::create(ctx, "reqp-bench");
    ctx->connect("127.0.0.1:" + std::to_string(port), 5.0);
    rep->set_mode("thread");
    // Printed after setup; tavikReqRep blocks on this line before its first call.
    say("READY");
    for (;;)
        process_events(WAIT_FOREVER);
}

int childTavikState(int port)
{
    auto ctx = Context::create();
    auto in = StateChannel::create(ctx, "stat-bench-ping");
    auto out = StateChannel::create(ctx, "stat-bench-pong");
    // Runs on each received ping update and republishes its value on the pong channel. The
    // captured locals live as long as the endless loop below.
    in->received.bind_function([&](BaseChannel::Ptr) { out->send(in->recv()); });
    ctx->connect("127.0.0.1:" + std::to_string(port), 5.0);
    say("READY");
    for (;;)
        process_events(WAIT_FOREVER);
}

#ifdef TAVIK_BENCH_ZMQ
int childZmqSub(int port)
{
    void *z = zmq_ctx_new();
    void *s = zmq_socket(z, ZMQ_SUB);
    int zero = 0;
    // A high-water mark of 0 means no limit in ZeroMQ, so the queue is never capped.
    zmq_setsockopt(s, ZMQ_RCVHWM, &zero, sizeof zero);
    // An empty prefix subscribes to every message.
    zmq_setsockopt(s, ZMQ_SUBSCRIBE, "", 0);
    std::string ep = "tcp://127.0.0.1:" + std::to_string(port);
    zmq_connect(s, ep.c_str());
    // 70000 bytes hold the largest 64 KiB message.
    std::vector<char> buf(70000);
    long count = 0;
    bool ready = false;
    for (;;) {
        int n = zmq_recv(s, buf.data(), buf.size(), 0);
        if (n < 0)
            return 1;
        if (buf[0] == 'W') { // warm-up: the subscription has reached the publisher
            // Several warm-up messages may arrive, but READY is printed only once; warm-up
            // messages are never counted.
            if (!ready)
                say("READY");
            ready = true;
            continue;
        }
        ++count;
        if (buf[0] == 'E') {
            char out[80];
            std::snprintf(out, sizeof out, "DONE %ld %.9f", count, now());
            say(out);
            ::pause();
        }
    }
}

int childZmqRep(int port)
{
    void *z = zmq_ctx_new();
    // A REP socket must alternate between receiving and sending, which this loop does by echoing
    // each request unchanged.
    void *s = zmq_socket(z, ZMQ_REP);
    std::string ep = "tcp://127.0.0.1:" + std::to_string(port);
    zmq_connect(s, ep.c_str());
    say("READY");
    char buf[256];
    for (;;) {
        int n = zmq_recv(s, buf, sizeof buf, 0);
        if (n < 0)
            return 1;
        zmq_send(s, buf, static_cast<size_t>(n), 0);
    }
}
#endif

// --- measurements (parent)

struct Rate {
    double perSecond = 0;
    long received = 0;
    long sent = 0;
};

// Turns the child's "DONE count time" line into messages received per second of wall time, from
// the parent's first send to the child's last receipt. For example, 2000000 messages with t1 - t0
// = 0.5 s give 4000000 msg/s. A missing or malformed line, or a stamp not after t0, leaves
// perSecond at 0.
Rate parseDone(const std::string &line, long sent, double t0)
{
    Rate r;
    long count = 0;
    double t1 = 0;
    if (std::sscanf(line.c_str(), "DONE %ld %lf", &count, &t1) == 2 && t1 > t0)
        r.perSecond = count / (t1 - t0);
    r.received = count;
    r.sent = sent;
    return r;
}

Rate tavikPubSub(size_t size, long n)
{
    auto ctx = Context::create();
    auto pub = PubChannel::create(ctx, "bench", BINARY);
    // Port 0 lets the system pick a port; the child is told it through port1().
    auto conn = ctx->bind("127.0.0.1:0");
    Child c = spawn({"tavik-sub", std::to_string(conn->port1())});
    // The timed loop starts only once the subscriber is connected, so connection set-up is not
    // measured.
    while (!conn->is_connected())
        process_events(0.01);
    std::string body(size, 'x');
    double t0 = now();
    // Sends n - 1 plain bodies, then one whose first byte is 'E', which the child stops on. For n
    // = 20000 that is 19999 'x' bodies plus the marker.
    for (long i = 0; i < n - 1; ++i)
        pub->send(Value(body));
    body[0] = 'E';
    pub->send(Value(body));
    // The elapsed time runs from t0 to the child's receipt of the marker, so it includes draining
    // every queue.
    Rate r = parseDone(c.readLine(120), n, t0);
    c.finish();
    ctx->close();
    return r;
}

Rate tcpPubSub(size_t size, long n)
{
    int port = 0;
    int lfd = listenAny(port);
    Child c = spawn({"tcp-sub", std::to_string(port)});
    // Blocks until the spawned child connects.
    int fd = ::accept(lfd, nullptr, nullptr);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string body(size, 'x');
    std::string last = body;
    last[0] = 'E';
    // The length prefix is in host byte order, matching the memcpy in childTcpSub on the same
    // machine.
    uint32_t len = static_cast<uint32_t>(size);
    // Like the library's sending thread: many queued messages in one scatter/gather call.
    const long batch = 256;
    std::vector<iovec> iov;
    double t0 = now();
    for (long i = 0; i < n; i += batch) {
        iov.clear();
        // Each message takes two entries, the shared length and its body. The last batch may be
        // short: n = 1000 gives batches of 256, 256, 256 and 232.
        long m = std::min(batch, n - i);
        for (long k = 0; k < m; ++k) {
            iov.push_back({&len, 4});
            iov.push_back({const_cast<char *>(i + k == n - 1 ? last.data() : body.data()), size});
        }
        size_t first = 0;
        while (first < iov.size()) {
            msghdr msg{};
            msg.msg_iov = &iov[first];
            // A batch of 256 has 512 entries, under the 1024-entry cap per call, so one call
            // usually sends the whole batch unless the socket buffer fills.
            msg.msg_iovlen = std::min<size_t>(iov.size() - first, 1024);
            ssize_t w = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
            if (w <= 0)
                std::abort();
            size_t left = static_cast<size_t>(w);
            // Skips entries sent in full. For example, w = 40 after a 4-byte header and a 32-byte
            // body leaves first at the next header with 4 bytes sent.
            while (first < iov.size() && left >= iov[first].iov_len) {
                left -= iov[first].iov_len;
                ++first;
            }
            if (left) {
                // Advances the partly sent entry so the next sendmsg resumes in the middle of it.
                iov[first].iov_base = static_cast<char *>(iov[first].iov_base) + left;
                iov[first].iov_len -= left;
            }
        }
    }
    Rate r = parseDone(c.readLine(120), n, t0);
    c.finish();
    ::close(fd);
    ::close(lfd);
    return r;
}

#ifdef TAVIK_BENCH_ZMQ
Rate zmqPubSub(size_t size, long n)
{
    void *z = zmq_ctx_new();
    void *s = zmq_socket(z, ZMQ_PUB);
    int zero = 0;
    // A high-water mark of 0 removes the send limit, so PUB does not drop messages because of a
    // full queue.
    zmq_setsockopt(s, ZMQ_SNDHWM, &zero, sizeof zero);
    zmq_bind(s, "tcp://127.0.0.1:*");
    char ep[128];
    size_t epLen = sizeof ep;
    zmq_getsockopt(s, ZMQ_LAST_ENDPOINT, ep, &epLen);
    // The "*" wildcard let ZeroMQ choose the port; it is read from the endpoint string after the
    // last colon.
    int port = std::atoi(std::strrchr(ep, ':') + 1);
    Child c = spawn({"zmq-sub", std::to_string(port)});
    // Until the subscriber says it hears us, warm-up messages go out.
    std::string line;
    // PUB only sends to a subscriber once its subscription has arrived. Warm-up messages go out
    // every 5 ms or so, for up to 2000 tries, until the child reports READY.
    for (int i = 0; i < 2000 && line != "READY"; ++i) {
        zmq_send(s, "W", 1, 0);
        pollfd p{c.out, POLLIN, 0};
        // Polling first keeps the loop sending instead of blocking in readLine.
        if (::poll(&p, 1, 5) > 0)
            line = c.readLine(1);
    }
    std::string body(size, 'x');
    double t0 = now();
    for (long i = 0; i < n - 1; ++i)
        zmq_send(s, body.data(), size, 0);
    body[0] = 'E';
    zmq_send(s, body.data(), size, 0);
    Rate r = parseDone(c.readLine(120), n, t0);
    c.finish();
    zmq_close(s);
    zmq_ctx_term(z);
    return r;
}
#endif

struct Latency {
    double median = 0, p99 = 0;
};

// Takes v by value so sorting leaves the caller's vector alone, and converts seconds to
// microseconds. With 5000 samples the median is v[2500] and p99 is v[4950]; with 50 samples p99 is
// v[49], the maximum. An empty vector gives zeros.
Latency summarize(std::vector<double> v)
{
    Latency l;
    if (v.empty())
        return l;
    std::sort(v.begin(), v.end());
    l.median = v[v.size() / 2] * 1e6;
    l.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)] * 1e6;
    return l;
}

Latency tcpRoundTrip(int k)
{
    int port = 0;
    int lfd = listenAny(port);
    Child c = spawn({"tcp-echo", std::to_string(port)});
    int fd = ::accept(lfd, nullptr, nullptr);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buf[32] = {0};
    std::vector<double> times;
    // The first 200 round trips are a warm-up and are not timed, so times ends with exactly k
    // samples.
    for (int i = 0; i < k + 200; ++i) {
        double t = now();
        writeAll(fd, buf, sizeof buf);
        readAll(fd, buf, sizeof buf);
        if (i >= 200)
            times.push_back(now() - t);
    }
    c.finish();
    ::close(fd);
    ::close(lfd);
    return summarize(times);
}

Latency tavikReqRep(int k)
{
    auto ctx = Context::create();
    auto req = ReqChannel::create(ctx, "reqp-bench");
    auto conn = ctx->bind("127.0.0.1:0");
    Child c = spawn({"tavik-rep", std::to_string(conn->port1())});
    // Blocks until the child prints READY.
    c.readLine();
    std::vector<double> times;
    Value arg = Value::tuple({Value("ping")});
    for (int i = 0; i < k + 100; ++i) {
        double t = now();
        // Each call waits for its reply before the next, so one sample is one full request and
        // reply.
        req->call("echo", arg)->result(10);
        if (i >= 100)
            times.push_back(now() - t);
    }
    c.finish();
    ctx->close();
    return summarize(times);
}

Latency tavikState(int k)
{
    auto ctx = Context::create();
    auto ping = StateChannel::create(ctx, "stat-bench-ping");
    auto pong = StateChannel::create(ctx, "stat-bench-pong");
    auto conn = ctx->bind("127.0.0.1:0");
    Child c = spawn({"tavik-state", std::to_string(conn->port1())});
    // Waits for READY and for the library connection before timing starts.
    c.readLine();
    while (!conn->is_connected())
        process_events(0.01);
    bool got = false;
    pong->received.bind_function([&](BaseChannel::Ptr) { got = true; });
    std::vector<double> times;
    for (int i = 0; i < k + 100; ++i) {
        std::string v = std::to_string(i);
        // got is reset before each send, and the loop also checks that pong holds this round's
        // value. An update from an earlier round therefore cannot end the wait, since every i
        // sends a distinct string.
        got = false;
        double t = now();
        ping->send(v);
        while (!(got && pong->recv() == Value(v)))
            process_events(WAIT_FOREVER);
        if (i >= 100)
            times.push_back(now() - t);
    }
    c.finish();
    ctx->close();
    return summarize(times);
}

#ifdef TAVIK_BENCH_ZMQ
Latency zmqReqRep(int k)
{
    void *z = zmq_ctx_new();
    void *s = zmq_socket(z, ZMQ_REQ);
    zmq_bind(s, "tcp://127.0.0.1:*");
    char ep[128];
    size_t epLen = sizeof ep;
    zmq_getsockopt(s, ZMQ_LAST_ENDPOINT, ep, &epLen);
    int port = std::atoi(std::strrchr(ep, ':') + 1);
    Child c = spawn({"zmq-rep", std::to_string(port)});
    c.readLine();
    std::vector<double> times;
    char buf[64];
    // The first 200 exchanges are a warm-up, as in tcpRoundTrip.
    for (int i = 0; i < k + 200; ++i) {
        double t = now();
        zmq_send(s, "ping", 4, 0);
        zmq_recv(s, buf, sizeof buf, 0);
        if (i >= 200)
            times.push_back(now() - t);
    }
    c.finish();
    zmq_close(s);
    zmq_ctx_term(z);
    return summarize(times);
}
#endif

void printRate(const char *label, const Rate &r)
{
    std::printf("  %-10s %12.0f msg/s", label, r.perSecond);
    // The count note appears only when the subscriber's count differs from what was sent, as after
    // a timeout.
    if (r.received != r.sent)
        std::printf("  (received %ld of %ld)", r.received, r.sent);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Keep freed memory in the process for every implementation alike; otherwise the heap is
    // given back after each 64 KiB message and every new one faults its pages in again.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Raising the mmap threshold keeps 64 KiB blocks on the heap, where the trim threshold
    // applies.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    // Each child role returns from its own function, and most never return, so spawned copies
    // never reach the parent's benchmarks.
    std::string mode = argc > 1 ? argv[1] : "";
    int port = argc > 2 ? std::atoi(argv[2]) : 0;
    if (mode == "tavik-sub")
        return childTavikSub(port);
    if (mode == "tcp-sub")
        return childTcpSub(port);
    if (mode == "tcp-echo")
        return childTcpEcho(port);
    if (mode == "tavik-rep")
        return childTavikReplier(port);
    if (mode == "tavik-state")
        return childTavikState(port);
#ifdef TAVIK_BENCH_ZMQ
    if (mode == "zmq-sub")
        return childZmqSub(port);
    if (mode == "zmq-rep")
        return childZmqRep(port);
#endif
    if (mode == "pubsub" && argc > 3) {
        // One case alone, for profiling: tavik_bench pubsub SIZE COUNT
        Rate t = tavikPubSub(static_cast<size_t>(std::atol(argv[2])), std::atol(argv[3]));
        printRate("tavik", t);
        return 0;
    }
    // quick divides each message count by 10 and cuts the round trips from 5000 to 500.
    bool quick = mode == "quick";
    struct Size {
        size_t bytes;
        long count;
        const char *name;
    };
    std::vector<Size> sizes = {
        {32, 2000000, "32 B"}, {1024, 400000, "1 KiB"}, {65536, 20000, "64 KiB"}};
    if (quick)
        for (auto &s : sizes)
            s.count /= 10;
    std::printf("Publish/subscribe throughput, two processes\n");
    for (auto &s : sizes) {
        std::printf("%s (%ld messages)\n", s.name, s.count);
        Rate t = tavikPubSub(s.bytes, s.count);
        Rate p = tcpPubSub(s.bytes, s.count);
        printRate("tavik", t);
        printRate("plain TCP", p);
#ifdef TAVIK_BENCH_ZMQ
        Rate z = zmqPubSub(s.bytes, s.count);
        printRate("ZeroMQ", z);
        std::printf("  ratio tavik/ZeroMQ %.2f, tavik/TCP %.2f\n", t.perSecond / z.perSecond,
                    t.perSecond / p.perSecond);
#else
        std::printf("  ratio tavik/TCP %.2f\n", t.perSecond / p.perSecond);
#endif
    }
    int k = quick ? 500 : 5000;
    Latency tcp = tcpRoundTrip(k);
    Latency rr = tavikReqRep(k);
    Latency st = tavikState(k);
    std::printf("\nRound trips (%d each), microseconds: median / p99\n", k);
    std::printf("  plain TCP round trip      %8.1f / %8.1f\n", tcp.median, tcp.p99);
#ifdef TAVIK_BENCH_ZMQ
    Latency zr = zmqReqRep(k);
    std::printf("  ZeroMQ REQ/REP            %8.1f / %8.1f\n", zr.median, zr.p99);
#endif
    std::printf("  tavik request/reply call  %8.1f / %8.1f\n", rr.median, rr.p99);
    std::printf("  tavik state ping-pong     %8.1f / %8.1f  (two state updates)\n", st.median,
                st.p99);
#ifdef TAVIK_BENCH_ZMQ
    std::printf("  ratio call/ZeroMQ REQ-REP %.2f (median)\n", rr.median / zr.median);
#endif
    // One state sample holds two updates, so it is halved before comparing with one TCP round
    // trip. For example, a 60 µs state median against a 20 µs TCP median gives 30 / 20 = 1.50.
    std::printf("  ratio one state update/TCP round trip %.2f (median)\n",
                st.median / 2 / tcp.median);
    return 0;
}
