/*
 * Gives tests a shell end that connects to a broker port with the full shell channel set. The test
 * then drives it through the Qt event loop. On each pump, poll drains every stream sub channel
 * into a log of (stream name, text) pairs and counts prompts, and waitFor checks its condition
 * after that poll. execute sends a command and waits for one more prompt per line. text slices the
 * log by stream name and start index, and status and startup information are read straight from
 * their state channels.
 */
#pragma once
// A shell-side messaging context with the shell's channel set, for driving a broker in tests.

#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelprotocol.h"
#include "core/kernel/tavikheaders.h"
#include "support/testapp.h"
#include "util/folders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

inline QApplication *testApp()
{
    QApplication *app = ruva_test::app();
    // Points the application's ruva folder at the source tree before any test starts a kernel.
    ruva::folders().ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
    return app;
}

// Runs the Qt event loop (and so the messaging library's events) until `done` holds.
inline bool pumpUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    return ruva_test::waitFor(done, timeoutMs);
}

// Builds kernel information with a fixed interpreter and gui "None". `extra` follows the first
// environment line, so "A=1" gives "PYTHONDONTWRITEBYTECODE=1\nA=1".
inline ruva::KernelInfo testInfo(const std::string &extra = std::string())
{
    ruva::KernelInfo info;
    info.set("exe", "/usr/bin/python3");
    info.set("gui", "None");
    // The kernel runs from the source tree; keep it free of compiled files.
    info.set("environ", "PYTHONDONTWRITEBYTECODE=1\n" + extra);
    return info;
}

class ShellSide
{
public:
    using Text = std::pair<std::string, std::string>; // (stream, text)

    // ctx is declared before channels, so it is already built when the channel set is made on it.
    // The channels exist before connect is called. The fields copy the set's pointers under short
    // names.
    explicit ShellSide(int port)
        : ctx(tavik::Context::create()), channels(std::make_unique<ruva::ShellChannels>(ctx))
    {
        out = channels->strm_out;
        err = channels->strm_err;
        raw = channels->strm_raw;
        echo = channels->strm_echo;
        prompt = channels->strm_prompt;
        broker = channels->strm_broker;
        action = channels->strm_action;
        command = channels->ctrl_command;
        code = channels->ctrl_code;
        ctrl = channels->ctrl_broker;
        status = channels->stat_interpreter;
        cd = channels->stat_cd;
        debug = channels->stat_debug;
        startup = channels->stat_startup;
        breakpoints = channels->stat_breakpoints;
        request = channels->reqp_introspect;
        ctx->connect("localhost:" + std::to_string(port));
    }
    // The body closes the context before the members, including the channel set, are destroyed.
    ~ShellSide() { ctx->close(); }

    void poll()
    {
        const std::vector<tavik::SubChannel::Ptr> all = channels->streams();
        // Keeps selecting until no stream has pending messages, so one poll empties them all.
        // Non-text values are logged as their repr, and every prompt message raises the count.
        while (auto ch = tavik::select_sub_channel(all)) {
            for (const auto &v : ch->recv_selected()) {
                log.emplace_back(nameOf(ch), v.is_string() ? v.as_string() : v.repr());
                if (ch == prompt)
                    ++prompts;
            }
        }
    }

    bool waitFor(const std::function<bool()> &cond, int timeoutMs = 30000)
    {
        return pumpUntil(
            [&] {
                poll();
                return cond();
            },
            timeoutMs);
    }

    // Gives the empty string when the last status value is not text.
    std::string state() { return status->recv().is_string() ? status->recv().as_string() : ""; }

    // Ready with a prompt and the kernel's start-up information.
    bool waitReady(int timeoutMs = 30000)
    {
        return waitFor([&] { return state() == "Ready" && prompts > 0 && startupInfo().is_map(); },
                       timeoutMs);
    }

    // The kernel's start-up information (not the configuration the broker sent).
    tavik::Value startupInfo()
    {
        // Only a map carrying "version" counts as the kernel's information. Anything else gives a
        // null value.
        tavik::Value v = startup->recv();
        return v.is_map() && v.find(tavik::Value("version")) ? v : tavik::Value();
    }

    std::string text(const std::set<std::string> &streams, size_t since = 0)
    {
        std::string s;
        // Concatenates the log entries from index `since` onward whose stream is in the set.
        for (size_t i = since; i < log.size(); ++i)
            if (streams.count(log[i].first))
                s += log[i].second;
        return s;
    }

    // Sends a command and waits for the prompt after it; returns the log index it started at.
    size_t execute(std::string cmd, int timeoutMs = 30000)
    {
        // For example, "a\nb" becomes "a\nb\n" with two lines, so it waits until prompts reaches
        // its old value plus two and the state is "Ready". The result of waitFor is ignored, so
        // the start index is returned even after a timeout.
        if (cmd.empty() || cmd.back() != '\n')
            cmd += '\n';
        const size_t start = log.size();
        int lines = 0;
        for (char c : cmd)
            lines += c == '\n';
        const int wanted = prompts + lines;
        command->send(tavik::Value(cmd));
        waitFor([&] { return prompts >= wanted && state() == "Ready"; }, timeoutMs);
        return start;
    }

    // Returns only the "out" text logged after the command was sent.
    std::string run(const std::string &cmd) { return text({"out"}, execute(cmd)); }

    tavik::Context::Ptr ctx;
    std::unique_ptr<ruva::ShellChannels> channels;
    tavik::SubChannel::Ptr out, err, raw, echo, prompt, broker, action;
    tavik::PubChannel::Ptr command, code, ctrl;
    tavik::StateChannel::Ptr status, cd, debug, startup, breakpoints;
    tavik::ReqChannel::Ptr request;
    std::vector<Text> log;
    // Counts every prompt message received since construction and is never reset.
    int prompts = 0;

private:
    std::string nameOf(const tavik::SubChannel::Ptr &ch) const
    {
        if (ch == out)
            return "out";
        if (ch == err)
            return "err";
        if (ch == echo)
            return "echo";
        if (ch == prompt)
            return "prompt";
        if (ch == broker)
            return "broker";
        // Any stream channel not matched above, such as action, is logged as "raw".
        return "raw";
    }
};
