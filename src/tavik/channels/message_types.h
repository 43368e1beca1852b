#pragma once

#include "tavik/value.h"

#include <memory>
#include <string>

namespace tavik
{

// Turns messages into bytes and back. Further types can be added by implementing the three
// operations. Messages are Values: text for TEXT, raw bytes held in a text value for BINARY.
class MessageType
{
public:
    virtual ~MessageType() = default;
    virtual std::string message_to_bytes(const Value &message) const = 0;
    virtual Value message_from_bytes(const std::string &bytes) const = 0;
    virtual std::string message_type_name() const = 0;
    // Variants that may take the contents over instead of copying them.
    virtual std::string message_to_bytes(Value &&message) const
    {
        return message_to_bytes(message);
    }
    virtual Value message_from_bytes(std::string &&bytes) const
    {
        return message_from_bytes(static_cast<const std::string &>(bytes));
    }
};

using MessageTypePtr = std::shared_ptr<const MessageType>;

// Bytes unchanged ("bin").
class BinaryMessageType : public MessageType
{
public:
    std::string message_to_bytes(const Value &message) const override;
    Value message_from_bytes(const std::string &bytes) const override;
    std::string message_to_bytes(Value &&message) const override;
    Value message_from_bytes(std::string &&bytes) const override;
    std::string message_type_name() const override { return "bin"; }
};

// UTF-8 text ("txt").
class TextMessageType : public MessageType
{
public:
    std::string message_to_bytes(const Value &message) const override;
    Value message_from_bytes(const std::string &bytes) const override;
    std::string message_to_bytes(Value &&message) const override;
    Value message_from_bytes(std::string &&bytes) const override;
    std::string message_type_name() const override { return "txt"; }
};

// The object encoding ("obj"); empty bytes read as null.
class ObjectMessageType : public MessageType
{
public:
    std::string message_to_bytes(const Value &message) const override;
    Value message_from_bytes(const std::string &bytes) const override;
    std::string message_type_name() const override { return "obj"; }
};

extern const MessageTypePtr BINARY;
extern const MessageTypePtr TEXT;
extern const MessageTypePtr OBJECT;

// Deepest nesting of lists, tuples and mappings the decoder accepts (both directions agree).
constexpr int MAX_OBJECT_DEPTH = 256;

// Writes the object encoding of a value (one type byte, then its payload, little-endian).
class Packer
{
public:
    static std::string pack(const Value &value);
    static void pack_into(std::string &out, const Value &value);
};

// Reads the object encoding. Counts are checked against the bytes present before anything is
// allocated, and nesting is limited, so hostile input fails with a DecodeError.
class Unpacker
{
public:
    Unpacker(const char *data, size_t size) : _data(data), _size(size) {}
    Value unpack();
    size_t position() const { return _pos; }

    static Value unpack(const std::string &bytes);

private:
    Value _read(int depth);
    uint64_t _count();
    const char *_take(size_t n);

    const char *_data;
    size_t _size;
    size_t _pos = 0;
};

} // namespace tavik
