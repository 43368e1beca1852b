/*
 * Runs one thread per reader, which reads the descriptor, splits the bytes into lines, lets the
 * optional filter drop some, and keeps the last ten in the shared State under its mutex before
 * publishing each. State is held by shared_ptr, so a detached thread still owns it after the
 * reader is gone. At its end the thread publishes the empty end marker, closes the descriptor and
 * sets `done`, which finished, waitFinished and stop observe.
 */
#include "core/kernel/streamreader.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif

namespace ruva
{

namespace
{

// A line longer than this goes out in pieces (cut where a UTF-8 character starts).
constexpr size_t MaxPiece = 64 * 1024;
// Lines kept for the report of a death.
constexpr size_t TailLines = 10;

void publish(const tavik::PubChannel::Ptr &channel, const std::string &bytes)
{
    try {
        // Undecodable bytes are removed before sending, and any exception from send is swallowed.
        channel->send(tavik::Value(tavik::utf8_clean(bytes)));
    } catch (...) {
        // Nobody may be listening any more; the output is then of no use.
    }
}

} // namespace

StreamReader::StreamReader(int fd, tavik::PubChannel::Ptr strm_raw, LineFilter filter)
    : _state(std::make_shared<State>())
{
    _state->fd = fd;
    _state->channel = std::move(strm_raw);
    _state->filter = std::move(filter);
    _thread = std::thread(&StreamReader::_run, _state);
}

StreamReader::~StreamReader()
{
    // The flag is set first, so a detached thread leaves within one 50 ms poll slice off Windows.
    // Joining happens only when the thread is done, so the destructor never blocks.
    _state->exit = true;
    if (_thread.joinable()) {
        if (finished())
            _thread.join();
        else
            _thread.detach();
    }
}

bool StreamReader::finished() const
{
    std::lock_guard<std::mutex> lock(_state->mutex);
    return _state->done;
}

bool StreamReader::waitFinished(double timeout)
{
    std::unique_lock<std::mutex> lock(_state->mutex);
    // The predicate guards against spurious wakeups and returns true at once when `done` is
    // already set.
    return _state->cond.wait_for(lock, std::chrono::duration<double>(timeout),
                                 [this] { return _state->done; });
}

bool StreamReader::stop(double timeout)
{
    _state->exit = true;
    return waitFinished(timeout);
}

std::vector<std::string> StreamReader::lastLines(size_t count) const
{
    std::lock_guard<std::mutex> lock(_state->mutex);
    // The count is clamped to the lines kept, so a count of 0 gives an empty result.
    const size_t n = std::min(count, _state->tail.size());
    return std::vector<std::string>(_state->tail.end() - static_cast<std::ptrdiff_t>(n),
                                    _state->tail.end());
}

namespace
{

void keepLine(std::deque<std::string> &tail, std::string line)
{
    // Trailing line breaks are stripped and whitespace-only lines skipped, so the tail holds only
    // lines that tell something, each cut to 1000 bytes.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos)
        return;
    tail.push_back(tavik::utf8_clean(line.substr(0, 1000)));
    if (tail.size() > TailLines)
        tail.pop_front();
}

} // namespace

void StreamReader::_run(std::shared_ptr<State> state)
{
    auto publishLine = [&state](const std::string &line) {
        if (state->filter && state->filter(line))
            return;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            keepLine(state->tail, line);
        }
        publish(state->channel, line);
    };
    std::string pending;
    char buf[65536];
    while (!state->exit) {
#ifndef Q_OS_WIN
        // Waiting in slices lets stop() end the thread while the child is silent.
        pollfd p{state->fd, POLLIN, 0};
        int r = ::poll(&p, 1, 50);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            continue;
        ssize_t n = ::read(state->fd, buf, sizeof(buf));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
#else
        int n = ::_read(state->fd, buf, sizeof(buf));
#endif
        // 0 is end of file and a negative value a read error: either way a partial line is
        // flushed, then the empty end marker is sent.
        if (n <= 0) {
            if (!pending.empty())
                publishLine(pending);
            publish(state->channel, std::string());
            break;
        }
        pending.append(buf, static_cast<size_t>(n));
        size_t start = 0;
        for (;;) {
            size_t nl = pending.find('\n', start);
            if (nl == std::string::npos)
                break;
            publishLine(pending.substr(start, nl + 1 - start));
            start = nl + 1;
        }
        pending.erase(0, start);
        // Text with no line break beyond 64 KiB goes out in pieces, and `cut` steps back over
        // continuation bytes so no UTF-8 character is split.
        while (pending.size() > MaxPiece) {
            size_t cut = MaxPiece;
            while (cut > 0 && (static_cast<unsigned char>(pending[cut]) & 0xC0) == 0x80)
                --cut;
            publishLine(pending.substr(0, cut));
            pending.erase(0, cut);
        }
    }
#ifdef Q_OS_WIN
    ::_close(state->fd);
#else
    ::close(state->fd);
#endif
    {
        // `done` is set under the mutex before notifying, so a waiter checking the predicate
        // cannot miss it.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
    }
    state->cond.notify_all();
}

} // namespace ruva
