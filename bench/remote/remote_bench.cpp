// A kernel on the far side of ssh (a real sshd on 127.0.0.1, so the figures are the cost of ssh
// and the forward, not of a network) against a local kernel, both through a broker of the
// kernel manager and the shell's channel set. Prints the start until the first prompt, the
// "1" round trip until Ready and the time until 1,000,000 printed lines have arrived complete
// and in order.

#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelmanager.h"
#include "core/kernel/kernelprotocol.h"
#include "core/kernel/tavikheaders.h"
#include "support/sshserver.h"
#include "util/folders.h"

#include <QApplication>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace ruva;

namespace
{

// The number of lines the flood test prints and checks.
constexpr int Lines = 1000000;

double seconds()
{
    // Uses the steady clock, so the differences are not affected by changes to the wall clock.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Polls done and, while it is false, processes Qt events and sleeps 100 µs. It throws once the
// timeout in seconds has passed. If done is already true, it returns without processing any
// events.
template <class F> void pump(F done, double timeout = 180.0)
{
    const double deadline = seconds() + timeout;
    while (!done()) {
        if (seconds() > deadline)
            throw std::runtime_error("timed out");
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Starts a kernel through the manager and connects a shell-side context to the port that
// createKernel returns. t0 is taken just before the start, so start figures include kernel
// creation.
struct Shell {
    Shell(KernelManager &manager, bool remote)
    {
        KernelInfo info;
        info.set("exe", "/usr/bin/python3");
        info.set("gui", "None");
        // Compiled Python files go under /tmp rather than beside the sources.
        info.set("environ", "PYTHONPYCACHEPREFIX=/tmp/ruva-bench-pycache");
        if (remote) {
            info.set("remoteHost", ruva_test::SshServer::Host);
            info.set("remoteExe", "/usr/bin/python3");
        }
        ctx = tavik::Context::create();
        channels = std::make_unique<ShellChannels>(ctx);
        t0 = seconds();
        ctx->connect("localhost:" + std::to_string(manager.createKernel(info)));
    }
    // TERM is sent on the broker's control channel, and flush pushes it out before the context
    // closes.
    ~Shell()
    {
        channels->ctrl_broker->send(tavik::Value("TERM"));
        ctx->flush();
        ctx->close();
    }
    // Reads one status value. Both "Ready" and "More" mean the interpreter is waiting for input.
    bool ready()
    {
        tavik::Value s = channels->stat_interpreter->recv();
        return s.is_string() && (s.as_string() == "Ready" || s.as_string() == "More");
    }
    // Waits for a prompt, drains every pending prompt, then polls the status until it reports
    // Ready or More.
    void waitPrompt()
    {
        pump([&] { return channels->strm_prompt->pending() > 0; });
        channels->strm_prompt->recv_all();
        pump([&] { return ready(); });
    }
    void run(const std::string &text)
    {
        channels->ctrl_command->send(tavik::Value(text + "\n"));
        waitPrompt();
    }

    tavik::Context::Ptr ctx;
    std::unique_ptr<ShellChannels> channels;
    double t0 = 0.0;
};

// Sorts a copy and takes the element at size/2, the upper middle for even sizes: {1,2,3,4} gives
// 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    std::vector<double> starts, trips, floods, handshakes;
};

// The ssh handshake alone: a session that runs `true` on the far side.
void handshakeOnce(const ruva_test::SshServer &server, Figures &f)
{
    QProcess ssh;
    const double t = seconds();
    ssh.start("ssh", {"-F", server.clientConfig(), "-o", "BatchMode=yes",
                      ruva_test::SshServer::Host, "true"});
    // The wait lasts at most 60 s, and a timeout or a non-zero exit throws.
    if (!ssh.waitForFinished(60000) || ssh.exitCode() != 0)
        throw std::runtime_error("ssh true failed");
    f.handshakes.push_back(seconds() - t);
}

void startOnce(KernelManager &manager, bool remote, Figures &f)
{
    Shell s(manager, remote);
    s.waitPrompt();
    // The start time runs from the kernel's creation to the first Ready or More.
    f.starts.push_back(seconds() - s.t0);
}

void measureSession(KernelManager &manager, bool remote, Figures &f)
{
    Shell s(manager, remote);
    s.waitPrompt();
    // Startup output is drained so it does not count toward the trips.
    s.channels->strm_out->recv_all();
    for (int i = 0; i < 100; ++i) {
        const double t = seconds();
        // run() waits for the prompt and Ready, so each trip covers the send through the return to
        // the prompt.
        s.run("1");
        f.trips.push_back(seconds() - t);
        // Output and echo from each trip are drained so that they do not pile up.
        s.channels->strm_out->recv_all();
        s.channels->strm_echo->recv_all();
    }
    // The expected output is "0\n1\n...999999\n", built once for both rounds.
    std::string expected;
    for (int i = 0; i < Lines; ++i)
        expected += std::to_string(i) + "\n";
    for (int round = 0; round < 2; ++round) {
        s.channels->strm_out->recv_all();
        const double t = seconds();
        s.channels->ctrl_command->send(
            tavik::Value("for i in range(" + std::to_string(Lines) + "): print(i)\n\n"));
        std::string received;
        received.reserve(expected.size());
        size_t count = 0;
        // Counts the newlines as chunks arrive and stops once Lines of them have come. The full
        // text is compared afterwards.
        pump([&] {
            for (const auto &v : s.channels->strm_out->recv_all()) {
                const std::string &text = v.as_string();
                count += std::count(text.begin(), text.end(), '\n');
                received += text;
            }
            return count >= static_cast<size_t>(Lines);
        });
        f.floods.push_back(seconds() - t);
        if (received != expected)
            throw std::runtime_error("output incomplete or reordered");
        // Waits for the prompt, so the next round starts from an idle interpreter.
        s.waitPrompt();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    folders().ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
    ruva_test::SshServer server;
    // A non-empty error means the local sshd could not be started.
    if (!server.error().isEmpty()) {
        std::fprintf(stderr, "sshd: %s\n", qPrintable(server.error()));
        return 1;
    }
    server.useForKernels();
    KernelManager manager;
    Figures local, remote;
    // The first remote start sends the package; the figures are of the later ones.
    startOnce(manager, true, remote);
    remote.starts.clear();
    // Local starts, ssh starts and handshakes are interleaved, so that changes in machine load
    // fall on all three alike.
    for (int i = 0; i < 7; ++i) {
        startOnce(manager, false, local);
        startOnce(manager, true, remote);
        handshakeOnce(server, remote);
    }
    measureSession(manager, false, local);
    measureSession(manager, true, remote);
    // Stops every kernel still started by the manager.
    manager.terminateAll();

    std::printf("C++ shell-side context through the broker, /usr/bin/python3 kernel; "
                "ssh to a local sshd; ratio = ssh / local\n");
    std::printf("%-42s %10s %10s %7s\n", "", "ssh", "local", "ratio");
    // a is the ssh figure and b the local one, both scaled for printing. The ratio uses the
    // unscaled values.
    auto row = [](const char *name, double a, double b, const char *unit, double scale) {
        std::printf("%-42s %8.3f %s %8.3f %s %7.2f\n", name, a * scale, unit, b * scale, unit,
                    a / b);
    };
    row("start to first prompt (median of 7)", median(remote.starts), median(local.starts), "s ",
        1.0);
    // The extra cost of an ssh start is printed beside the handshake time, to compare the two.
    std::printf("%-42s %8.3f s  (ssh start - local start: %.3f s)\n",
                "ssh handshake alone, `ssh host true` (median)", median(remote.handshakes),
                median(remote.starts) - median(local.starts));
    row("'1' round trip until Ready (median of 100)", median(remote.trips), median(local.trips),
        "ms", 1e3);
    row("1,000,000 printed lines (median of 2)", median(remote.floods), median(local.floods),
        "s ", 1.0);
    return 0;
}
