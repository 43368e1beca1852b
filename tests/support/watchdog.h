#pragma once
// Ends the test binary with a message when the guarded scope does not end in time, so that
// code that regresses into an endless loop on the main thread fails the run instead of
// hanging it until the test driver's time-out.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ruva_test
{

class Watchdog
{
public:
    Watchdog(std::string what, int timeoutMs = 20000);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex _mutex;
    std::condition_variable _ended;
    bool _done = false;
    std::thread _thread;
};

} // namespace ruva_test
