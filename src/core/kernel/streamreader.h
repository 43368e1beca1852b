#pragma once
// Forwards a kernel process's console output, line by line, on "strm-raw".

#include "core/kernel/tavikheaders.h"

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace ruva
{

// A background thread reading the read end of the pipe that holds the child's standard output
// and error together. Each line goes out as one message with its line break, decoded as UTF-8
// with undecodable bytes dropped; an empty message marks the end of the output. The reader
// owns the descriptor and closes it when it ends. It never keeps the program alive: when it is
// destroyed while still reading, its thread is left to end on its own.
class StreamReader
{
public:
    // Takes a line out of the output when `filter` (called on the reader's thread, with the
    // line and its line break) says so.
    using LineFilter = std::function<bool(const std::string &line)>;
    StreamReader(int fd, tavik::PubChannel::Ptr strm_raw, LineFilter filter = nullptr);
    ~StreamReader();
    StreamReader(const StreamReader &) = delete;
    StreamReader &operator=(const StreamReader &) = delete;

    // Sets the exit flag and waits up to `timeout` seconds; true when the thread has ended.
    bool stop(double timeout = 1.0);
    // Waits up to `timeout` seconds for the end of the output; true when it has ended.
    bool waitFinished(double timeout);
    bool finished() const;
    // The last `count` non-empty lines of output, oldest first, without their line breaks.
    std::vector<std::string> lastLines(size_t count = 5) const;

private:
    struct State {
        int fd = -1;
        tavik::PubChannel::Ptr channel;
        LineFilter filter;
        std::atomic<bool> exit{false};
        std::mutex mutex;
        std::condition_variable cond;
        bool done = false;
        std::deque<std::string> tail; // under `mutex`
    };
    static void _run(std::shared_ptr<State> state);

    std::shared_ptr<State> _state;
    std::thread _thread;
};

} // namespace ruva
