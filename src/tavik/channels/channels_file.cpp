/*
 * Implements FileWrapper, which makes a publish or subscribe channel behave as a text stream. The
 * constructor resolves the channel's kind once, and each operation then uses the publisher or
 * subscriber it needs. Writes are cut into pieces on UTF-8 character boundaries. Reads receive one
 * message and may publish it again on an echo channel. Every write and close first compares the
 * current process id with the one recorded at construction, so a forked child uses its real
 * standard streams and never touches the channel.
 */
#include "tavik/channels/channels_file.h"

#include "tavik/errors.h"
#include "tavik/platform_socket.h"

#include <cerrno>
#include <unistd.h>

namespace tavik
{

namespace
{

// A byte begins a character unless it is a UTF-8 continuation byte, whose top two bits are 10.
bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The byte offset where character number `count` begins (the end when the text is shorter).
size_t offsetOfCharacter(const std::string &text, size_t from, size_t count)
{
    // Counts lead bytes from `from` and stops on the lead byte of the character after the first
    // `count`. For example, in "aéb" (bytes a, two for é, b) with count 2, it stops at byte 3.
    size_t i = from;
    for (size_t seen = 0; i < text.size(); ++i) {
        if (startsCharacter(text[i]) && seen++ == count)
            break;
    }
    return i;
}

} // namespace

// The process id taken here marks this process as the owner; any other process is treated as a
// fork.
FileWrapper::FileWrapper(const BaseChannel::Ptr &channel, size_t chunksize,
                         const BaseChannel::Ptr &echo, bool isatty)
    : _channel(channel), _chunksize(chunksize), _owner(sys::current_pid()), _isatty(isatty)
{
    _pub = std::dynamic_pointer_cast<PubChannel>(channel);
    _sub = std::dynamic_pointer_cast<SubChannel>(channel);
    if (!_pub && !_sub)
        throw Error("FileWrapper needs a PubChannel or SubChannel.");
    // An echo channel is optional, but when one is given it must be a publisher.
    if (echo) {
        _echo = std::dynamic_pointer_cast<PubChannel>(echo);
        if (!_echo)
            throw Error("FileWrapper echo needs to be a PubChannel.");
    }
}

PubChannel &FileWrapper::_publisher(const char *operation) const
{
    if (!_pub)
        throw Error(std::string("FileWrapper of a SubChannel cannot ") + operation + ".");
    return *_pub;
}

SubChannel &FileWrapper::_subscriber(const char *operation) const
{
    if (!_sub)
        throw Error(std::string("FileWrapper of a PubChannel cannot ") + operation + ".");
    return *_sub;
}

bool FileWrapper::_inOwner() const { return sys::current_pid() == _owner; }

int FileWrapper::_realFd() const
{
    switch (_stream.load()) {
    case Stream::Input:
        return STDIN_FILENO;
    case Stream::Output:
        return STDOUT_FILENO;
    case Stream::Error:
        return STDERR_FILENO;
    case Stream::None:
        break;
    }
    return -1;
}

void FileWrapper::write(const std::string &text)
{
    if (!_inOwner()) {
        const Stream stream = _stream;
        if (stream != Stream::Output && stream != Stream::Error)
            return;
        // Written straight to the descriptor: nothing stays in a buffer to be flushed.
        const int fd = _realFd();
        // Retries writes interrupted by a signal and resumes after partial writes; any other
        // failure or zero-byte write gives up silently.
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
        return;
    }
    PubChannel &pub = _publisher("write");
    if (_chunksize == 0) {
        pub.send(Value(text));
        return;
    }
    // An empty text skips this loop, and each piece ends where offsetOfCharacter places the next
    // character boundary.
    for (size_t begin = 0; begin < text.size();) {
        const size_t end = offsetOfCharacter(text, begin, _chunksize);
        pub.send(Value(text.substr(begin, end - begin)));
        begin = end;
    }
}

void FileWrapper::writelines(const std::vector<std::string> &lines)
{
    // Ignores the chunk size, so even long lines go out whole.
    PubChannel &pub = _publisher("write");
    for (const std::string &line : lines)
        pub.send(Value(line));
}

std::string FileWrapper::_receive(double block)
{
    const Value message = _subscriber("read").recv(block);
    // A null message, such as the one returned when nothing arrived, becomes empty text; non-text
    // values become their repr.
    std::string text = message.is_string() ? message.as_string()
                       : message.is_null() ? std::string()
                                           : message.repr();
    if (!text.empty() && _echo)
        _echo->send(Value(text));
    return text;
}

std::string FileWrapper::read(double block) { return _receive(block); }

std::string FileWrapper::readline(size_t size)
{
    std::string line = _receive(WAIT_FOREVER);
    if (line.empty() || line.back() != '\n')
        line += '\n';
    // Cutting by characters can drop the line feed added above.
    if (size > 0)
        line.resize(offsetOfCharacter(line, 0, size));
    return line;
}

void FileWrapper::flush() { _channel->context()->flush(); }

void FileWrapper::close()
{
    // In the owner, only the channel closes and the process's real streams are untouched.
    if (_inOwner()) {
        _channel->close();
        return;
    }
    const int fd = _realFd();
    if (fd >= 0)
        ::close(fd);
}

} // namespace tavik
