// End-to-end figures through the broker: a C++ shell-side context connected to a kernel
// manager's broker, which starts and relays to a real kernel (/usr/bin/python3). Prints the
// start until the first Ready, the "1" round trip until Ready and the time until 1,000,000
// printed lines have arrived complete and in order at the shell-side context.

#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelmanager.h"
#include "core/kernel/kernelprotocol.h"
#include "core/kernel/tavikheaders.h"
#include "util/folders.h"

#include <QCoreApplication>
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

// Each flood round prints the numbers 0 to Lines-1, one per line, and the flood wait ends once
// this many newlines have arrived.
constexpr int Lines = 1000000;

double seconds()
{
    // Only differences between two calls mean anything, since the steady clock's epoch is
    // unspecified.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the Qt event loop (the broker lives there) until `done` holds.
template <class F> void pump(F done, double timeout = 120.0)
{
    // Polls instead of blocking: each turn runs the event loop once, then sleeps 100 µs so the
    // loop does not spin. `done` is checked first, so a condition that already holds returns
    // without processing any event.
    const double deadline = seconds() + timeout;
    while (!done()) {
        if (seconds() > deadline)
            throw std::runtime_error("timed out");
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Owns one shell-side context with its channels and, without a manager, the kernel process.
// Construction starts the kernel and records t0; destruction stops it.
struct Shell {
    // Through a broker of the manager; without a manager, the kernel connects to the
    // shell-side context directly (the same C++ consumer, no relay).
    explicit Shell(KernelManager *manager)
    {
        KernelInfo info;
        info.set("exe", "/usr/bin/python3");
        info.set("gui", "None");
        // Compiled modules cached outside the tree, as an installed program has them.
        info.set("environ", "PYTHONPYCACHEPREFIX=/tmp/ruva-bench-pycache");
        // The context must exist before the channel set, which is built on it.
        ctx = tavik::Context::create();
        // The shell's own channel set, as the program's shell has it.
        channels = std::make_unique<ShellChannels>(ctx);
        out = channels->strm_out;
        err = channels->strm_err;
        prompt = channels->strm_prompt;
        echo = channels->strm_echo;
        command = channels->ctrl_command;
        ctrl = channels->ctrl_broker;
        status = channels->stat_interpreter;
        startup = channels->stat_startup;
        // Taken before the connect or the process start, so the start figure includes launching
        // the kernel.
        t0 = seconds();
        if (manager) {
            ctx->connect("localhost:" + std::to_string(manager->createKernel(info)));
            return;
        }
        // Port 0 lets the system choose a free port; the chosen port is then put on the kernel's
        // command line.
        const int port = ctx->bind("localhost:0")->port1();
        startup->send(tavik::Value::map({{"gui", "None"}, {"exe", "/usr/bin/python3"}}));
        QProcessEnvironment env = getEnvFromKernelInfo(info);
        const KernelCommand cmd = getProgramFromKernelInfo(info, port, env);
        direct = std::make_unique<QProcess>();
        direct->setProcessEnvironment(env);
        direct->start(cmd.program, cmd.arguments);
    }
    ~Shell()
    {
        // A directly started kernel is killed outright; a relayed one is asked to stop with TERM
        // on the broker control channel. The flush makes that message go out before the context
        // closes.
        if (direct) {
            direct->kill();
            direct->waitForFinished();
        } else {
            ctrl->send(tavik::Value("TERM"));
            ctx->flush();
        }
        ctx->close();
    }

    bool ready()
    {
        tavik::Value s = status->recv();
        // A "More" status counts as well as "Ready", so either ends the wait.
        return s.is_string() && (s.as_string() == "Ready" || s.as_string() == "More");
    }
    void waitPrompt()
    {
        // Waits for a prompt before it reads the status. This keeps a Ready left over from the
        // previous command from ending the wait early.
        pump([&] { return prompt->pending() > 0; });
        prompt->recv_all();
        pump([&] { return ready(); });
    }
    void run(const std::string &text)
    {
        // The trailing newline submits the line.
        command->send(tavik::Value(text + "\n"));
        waitPrompt();
    }

    tavik::Context::Ptr ctx;
    std::unique_ptr<ShellChannels> channels;
    tavik::SubChannel::Ptr out, err, prompt, echo;
    tavik::PubChannel::Ptr command, ctrl;
    tavik::StateChannel::Ptr status, startup;
    std::unique_ptr<QProcess> direct;
    double t0 = 0.0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // For an even count this picks the upper middle value: 10 samples give index 5, the sixth
    // smallest.
    return v[v.size() / 2];
}

struct Figures {
    // All values are in seconds; main scales them for printing.
    double start, tripMedian, tripP90, flood;
};

Figures measure(KernelManager *manager)
{
    Figures f{};
    std::vector<double> starts;
    // Ten fresh shells, each timed from construction to its first prompt. Each one is destroyed at
    // the end of its iteration, which stops its kernel.
    for (int i = 0; i < 10; ++i) {
        Shell s(manager);
        s.waitPrompt();
        starts.push_back(seconds() - s.t0);
    }
    f.start = median(starts);

    Shell s(manager);
    s.waitPrompt();
    // Drops any output left from startup, so the first round trip starts with an empty stream.
    s.out->recv_all();
    std::vector<double> trips;
    for (int i = 0; i < 200; ++i) {
        const double t = seconds();
        s.run("1");
        trips.push_back(seconds() - t);
        s.out->recv_all();
        s.echo->recv_all();
    }
    std::sort(trips.begin(), trips.end());
    // With 200 sorted samples, index 100 is the upper median and index 180 is the 90th percentile
    // (180 of 200).
    f.tripMedian = trips[100];
    f.tripP90 = trips[180];

    std::string expected;
    // Built once for all three rounds: "0\n1\n...999999\n".
    for (int i = 0; i < Lines; ++i)
        expected += std::to_string(i) + "\n";
    std::vector<double> floods;
    for (int round = 0; round < 3; ++round) {
        s.out->recv_all();
        const double t = seconds();
        s.command->send(
            tavik::Value("for i in range(" + std::to_string(Lines) + "): print(i)\n\n"));
        std::string received;
        received.reserve(expected.size());
        size_t count = 0;
        pump([&] {
            for (const auto &v : s.out->recv_all()) {
                const std::string &text = v.as_string();
                // Chunks do not line up with lines, so newlines are counted across chunks. The
                // full text is compared only after the wait, which catches lost or reordered
                // output.
                count += std::count(text.begin(), text.end(), '\n');
                received += text;
            }
            return count >= static_cast<size_t>(Lines);
        });
        floods.push_back(seconds() - t);
        if (received != expected)
            throw std::runtime_error("output incomplete or reordered");
        // Takes in the prompt and the Ready that follow the flood before the next round starts.
        s.waitPrompt();
    }
    f.flood = median(floods);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    folders().ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
    KernelManager manager;
    // Broker figures first, then direct ones. The manager's kernels are terminated only after both
    // runs.
    const Figures relayed = measure(&manager);
    const Figures direct = measure(nullptr);
    manager.terminateAll();

    std::printf("C++ shell-side context, /usr/bin/python3 kernel; ratio = broker / direct\n");
    std::printf("%-40s %10s %10s %7s\n", "", "broker", "direct", "ratio");
    auto row = [](const char *name, double a, double b, const char *unit, double scale) {
        std::printf("%-40s %8.3f %s %8.3f %s %7.3f\n", name, a * scale, unit, b * scale, unit,
                    a / b);
    };
    row("start to first Ready (median of 10)", relayed.start, direct.start, "s ", 1.0);
    row("'1' round trip until Ready (median)", relayed.tripMedian, direct.tripMedian, "ms", 1e3);
    row("'1' round trip until Ready (p90)", relayed.tripP90, direct.tripP90, "ms", 1e3);
    row("1,000,000 printed lines (median of 3)", relayed.flood, direct.flood, "s ", 1.0);
    return 0;
}
