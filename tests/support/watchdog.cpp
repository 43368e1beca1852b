/*
 * A thread started in the constructor waits on a condition variable for the destructor's flag;
 * when the time-out comes first it prints the failure and ends the process with _Exit, which runs
 * no destructors or atexit handlers and so cannot hang.
 */
#include "support/watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace ruva_test
{

Watchdog::Watchdog(std::string what, int timeoutMs)
{
    _thread = std::thread([this, what = std::move(what), timeoutMs] {
        std::unique_lock<std::mutex> lock(_mutex);
        // The predicate guards against spurious wake-ups; false here means the full time passed
        // without _done.
        if (!_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return _done; })) {
            std::fprintf(stderr, "FAILED: %s did not end within %d ms\n", what.c_str(), timeoutMs);
            std::fflush(stderr);
            std::_Exit(1);
        }
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set under the lock so the waiting thread cannot miss it between its check and its wait.
        _done = true;
    }
    _ended.notify_all();
    _thread.join();
}

} // namespace ruva_test
