#pragma once

#include <stdexcept>
#include <string>

namespace tavik
{

// Base of every error the messaging library raises; the message is the text the caller sees.
class Error : public std::runtime_error
{
public:
    explicit Error(const std::string &message) : std::runtime_error(message) {}
};

// A queue had nothing to give within the allowed wait.
class EmptyError : public Error
{
public:
    using Error::Error;
};

// A future's result did not arrive in time.
class TimeoutError : public Error
{
public:
    using Error::Error;
};

// A future was cancelled before its result arrived.
class CancelledError : public Error
{
public:
    using Error::Error;
};

// The replier's method raised; the message is the replier's error text.
class RemoteError : public Error
{
public:
    using Error::Error;
};

// An object encoding could not be read. `kind()` is "end_of_data", "unsupported_type" or
// "too_deep", shared with the other implementations of the wire format.
class DecodeError : public Error
{
public:
    DecodeError(const std::string &kind, const std::string &message) : Error(message), _kind(kind)
    {
    }
    const std::string &kind() const { return _kind; }

private:
    std::string _kind;
};

// A socket operation failed; the message holds the system's error text.
class SocketError : public Error
{
public:
    using Error::Error;
};

} // namespace tavik
