#pragma once

#include "tavik/channels/channels_pubsub.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace tavik
{

// Gives a publish or subscribe channel the interface of a text stream, so that a process can
// put channels in the place of its standard streams: what it writes is published, what it
// reads is received. Sizes count characters (UTF-8 code points), as the other
// implementations of the library count them, so a piece never splits a character.
//
// A process that forks hands its wrappers to the child, whose writes must not reach the
// channel: there, a wrapper that stands in for standard output or error writes to the
// child's real stream of that kind, and any other wrapper drops what it is given.
class FileWrapper
{
public:
    // The standard stream of the process that the wrapper stands in for.
    enum class Stream { None, Input, Output, Error };

    // `channel` is a PubChannel (for writing) or a SubChannel (for reading); `chunksize` 0
    // publishes each write as one message; `echo`, when given, must be a PubChannel, on which
    // everything read is published again. The process that makes the wrapper owns it.
    explicit FileWrapper(const BaseChannel::Ptr &channel, size_t chunksize = 0,
                         const BaseChannel::Ptr &echo = nullptr, bool isatty = false);

    // Declares which standard stream the wrapper stands in for (Stream::None by default);
    // it decides what writing and closing do in another process.
    void stand_in_for(Stream stream) { _stream = stream; }
    Stream stands_in_for() const { return _stream; }

    // Publishes the text in pieces of at most `chunksize` characters (one message when the
    // chunk size is 0 or the text is no longer); an empty text publishes nothing.
    void write(const std::string &text);
    // Publishes each line as one message, without splitting.
    void writelines(const std::vector<std::string> &lines);
    // One received message (echoed when not empty), or empty text when none came within
    // `block` (NO_WAIT, WAIT_FOREVER or seconds).
    std::string read(double block = NO_WAIT);
    // One received message, waiting until one comes or the channel closes; echoed when not
    // empty; ends with a line feed (a closed channel gives a lone one); with a positive
    // `size` only its first `size` characters, the rest being dropped.
    std::string readline(size_t size = 0);
    // Waits until the context has sent what is queued.
    void flush();
    // In the owner process closes the channel; in another one closes that process's real
    // standard stream the wrapper stands in for, leaving the channel alone.
    void close();

    bool closed() const { return _channel->closed(); }
    std::string encoding() const { return "UTF-8"; }
    // The other end's line ends are not known.
    std::optional<std::string> newlines() const { return std::nullopt; }
    bool isatty() const { return _isatty; }
    const BaseChannel::Ptr &channel() const { return _channel; }

private:
    PubChannel &_publisher(const char *operation) const;
    SubChannel &_subscriber(const char *operation) const;
    std::string _receive(double block);
    bool _inOwner() const;
    int _realFd() const;

    BaseChannel::Ptr _channel;
    PubChannel::Ptr _pub;
    SubChannel::Ptr _sub;
    PubChannel::Ptr _echo;
    size_t _chunksize;
    long _owner;
    bool _isatty;
    std::atomic<Stream> _stream{Stream::None};
};

} // namespace tavik
