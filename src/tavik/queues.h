#pragma once

#include "tavik/errors.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tavik
{

// Wait values for pop(): NO_WAIT returns at once, WAIT_FOREVER waits without limit, and a
// positive number waits that many seconds once.
constexpr double NO_WAIT = 0.0;
constexpr double WAIT_FOREVER = -1.0;

inline bool parseDiscardMode(const std::string &mode)
{
    std::string m = mode;
    std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return std::tolower(c); });
    if (m == "old")
        return true;
    if (m == "new")
        return false;
    throw Error("Invalid discard mode.");
}

// A first-in-first-out queue of at most N items, safe for several threads. Pushing into a
// full queue drops the oldest item (discard mode "old") or the new one ("new").
template <class T> class PackageQueue
{
public:
    explicit PackageQueue(size_t maxlen = 10000, const std::string &discard_mode = "old")
        : _maxlen(maxlen), _discardOld(parseDiscardMode(discard_mode))
    {
    }
    virtual ~PackageQueue() = default;

    // Returns false when an item was dropped.
    virtual bool push(T item)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _pushLocked(std::move(item));
    }

    // At the front, never dropped (may exceed the bound).
    void insert(T item)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _items.push_front(std::move(item));
        }
        _readers.notify_one();
    }

    // Pushes several items under one lock with one wake-up; returns how many were dropped.
    size_t push_many(std::vector<T> &items)
    {
        size_t dropped = 0;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            for (auto &item : items)
                if (!_pushLocked(std::move(item), false))
                    ++dropped;
        }
        _readers.notify_all();
        return dropped;
    }

    // At the back, never dropped and never waiting (may exceed the bound).
    void append(T item)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _items.push_back(std::move(item));
        }
        _readers.notify_one();
    }

    // Raises EmptyError("pop from an empty PackageQueue") when nothing came.
    T pop(double block = NO_WAIT)
    {
        T item;
        if (!try_pop(item, block))
            throw EmptyError(_emptyText());
        return item;
    }

    bool try_pop(T &item, double block = NO_WAIT)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        if (!_waitForItems(lock, block))
            return false;
        size_t before = _items.size();
        item = std::move(_items.front());
        _items.pop_front();
        _afterPop(before, _items.size());
        return true;
    }

    // Takes up to `max` items at once (waiting for the first as pop does).
    size_t pop_many(std::vector<T> &out, size_t max, double block = NO_WAIT)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        if (!_waitForItems(lock, block))
            return 0;
        size_t before = _items.size();
        size_t n = 0;
        while (n < max && !_items.empty()) {
            out.push_back(std::move(_items.front()));
            _items.pop_front();
            ++n;
        }
        _afterPop(before, _items.size());
        return n;
    }

    // Waits (as pop does) until an item is there, without taking it.
    bool wait_nonempty(double block)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        bool has = _waitForItems(lock, block);
        if (has)
            _readers.notify_one(); // pass on the wake-up this wait may have taken
        return has;
    }

    // 0 is the oldest, -1 the newest.
    T peek(long index = 0) const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        long n = static_cast<long>(_items.size());
        long i = index < 0 ? n + index : index;
        if (i < 0 || i >= n)
            throw Error("peek index out of range");
        return _items[static_cast<size_t>(i)];
    }

    size_t len() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _items.size();
    }
    bool empty() const { return len() == 0; }
    bool full() const { return len() >= _maxlen; }
    size_t maxlen() const { return _maxlen; }

    virtual void clear()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _items.clear();
    }

protected:
    bool _pushLocked(T item, bool notify = true)
    {
        if (_items.size() >= _maxlen) {
            if (!_discardOld)
                return false;
            while (_items.size() >= _maxlen && !_items.empty())
                _items.pop_front();
            _items.push_back(std::move(item));
            return false;
        }
        _items.push_back(std::move(item));
        if (notify)
            _readers.notify_one();
        return true;
    }

    bool _waitForItems(std::unique_lock<std::mutex> &lock, double block)
    {
        if (_items.empty()) {
            if (block < 0) {
                _readers.wait(lock, [this] { return !_items.empty(); });
            } else if (block > 0) {
                _readers.wait_for(lock, std::chrono::duration<double>(block),
                                  [this] { return !_items.empty(); });
            }
        }
        return !_items.empty();
    }

    virtual void _afterPop(size_t /*lengthBefore*/, size_t /*lengthAfter*/) {}
    virtual std::string _emptyText() const { return "pop from an empty PackageQueue"; }

    size_t _maxlen;
    bool _discardOld;
    mutable std::mutex _mutex;
    std::condition_variable _readers;
    std::deque<T> _items;
};

// A PackageQueue of at most N2 items that slows pushing down from N1 items on: it waits up
// to `timeout` seconds for a reader to make room and then appends anyway. It couples a fast
// producer to a slower consumer without blocking the producer for long.
template <class T> class TinyPackageQueue : public PackageQueue<T>
{
public:
    TinyPackageQueue(size_t n1, size_t n2, const std::string &discard_mode = "old",
                     double timeout = 1.0)
        : PackageQueue<T>(n2, discard_mode), _n1(n1), _timeout(timeout)
    {
    }

    bool push(T item) override
    {
        std::unique_lock<std::mutex> lock(this->_mutex);
        size_t n = this->_items.size();
        if (n >= _n1 && n < this->_maxlen) {
            // From N1 items on, wait for a reader to make room (or a clear), then append.
            const uint64_t gen = _wakeGen;
            _writers.wait_for(lock, std::chrono::duration<double>(_timeout),
                              [&] { return _wakeGen != gen; });
        }
        return this->_pushLocked(std::move(item));
    }

    void clear() override
    {
        {
            std::lock_guard<std::mutex> lock(this->_mutex);
            this->_items.clear();
            ++_wakeGen;
        }
        _writers.notify_all();
    }

protected:
    // A pop from N1 items or fewer wakes the waiting writers (a batch counts as one pop
    // after the other; called under the lock).
    void _afterPop(size_t lengthBefore, size_t lengthAfter) override
    {
        if (lengthAfter < lengthBefore && (lengthBefore <= _n1 || lengthAfter < _n1)) {
            ++_wakeGen;
            _writers.notify_all();
        }
    }
    std::string _emptyText() const override { return "pop from an empty TinyPackageQueue"; }

private:
    size_t _n1;
    double _timeout;
    uint64_t _wakeGen = 0; // counts pops that made room and clears
    std::condition_variable _writers;
};

} // namespace tavik
