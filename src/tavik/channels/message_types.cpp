/*
 * Converts channel messages to bytes and back. The binary and text types pass a string value
 * through and refuse any other kind. The object type writes nested values with packValue and reads
 * them back with Unpacker: each value is one type byte followed by its payload, with numbers
 * little-endian. Counts take one byte, or a 0xff marker plus eight bytes. Both directions share
 * MAX_OBJECT_DEPTH, so nesting the packer accepts the decoder also accepts, and the decoder checks
 * every count against the bytes still present before reading or reserving.
 */
#include "tavik/channels/message_types.h"

#include "tavik/errors.h"

#include <cstring>

namespace tavik
{

const MessageTypePtr BINARY = std::make_shared<BinaryMessageType>();
const MessageTypePtr TEXT = std::make_shared<TextMessageType>();
const MessageTypePtr OBJECT = std::make_shared<ObjectMessageType>();

std::string BinaryMessageType::message_to_bytes(const Value &message) const
{
    if (!message.is_string())
        throw Error("Binary channel requires byte messages.");
    return message.as_string();
}

Value BinaryMessageType::message_from_bytes(const std::string &bytes) const
{
    return Value(bytes);
}

// Moves the string out of the message instead of copying it, for callers that no longer need the
// value.
std::string BinaryMessageType::message_to_bytes(Value &&message) const
{
    if (!message.is_string())
        throw Error("Binary channel requires byte messages.");
    return message._take_string();
}

Value BinaryMessageType::message_from_bytes(std::string &&bytes) const
{
    return Value(std::move(bytes));
}

std::string TextMessageType::message_to_bytes(Value &&message) const
{
    if (!message.is_string())
        throw Error("Text channel requires string messages.");
    return message._take_string();
}

Value TextMessageType::message_from_bytes(std::string &&bytes) const
{
    return Value(std::move(bytes));
}

std::string TextMessageType::message_to_bytes(const Value &message) const
{
    if (!message.is_string())
        throw Error("Text channel requires string messages.");
    return message.as_string();
}

Value TextMessageType::message_from_bytes(const std::string &bytes) const
{
    return Value(bytes);
}

std::string ObjectMessageType::message_to_bytes(const Value &message) const
{
    return Packer::pack(message);
}

Value ObjectMessageType::message_from_bytes(const std::string &bytes) const
{
    // Empty bytes give null rather than a DecodeError; StateChannel relies on this when it builds
    // its first state from an empty string.
    if (bytes.empty())
        return Value();
    return Unpacker::unpack(bytes);
}

namespace
{

// Least significant byte first, e.g. 0x0102 becomes 02 01 00 00 00 00 00 00.
void putU64(std::string &out, uint64_t v)
{
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    out.append(b, 8);
}

uint64_t getU64(const char *p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// Counts below 255 take one byte; 255 and above take the 0xff marker plus eight bytes, e.g. 300
// becomes ff 2c 01 00 00 00 00 00 00, nine bytes in all.
void putCount(std::string &out, uint64_t n)
{
    if (n < 255) {
        out += static_cast<char>(n);
    } else {
        out += '\xff';
        putU64(out, n);
    }
}

void packValue(std::string &out, const Value &value, int depth)
{
    // The same limit as the decoder's, so that whatever is sent can be read.
    if (depth > MAX_OBJECT_DEPTH && (value.is_sequence() || value.is_map()))
        throw Error("Object nested too deeply.");
    // Tags: n null, b one bool byte, i integer, f the double's raw bits, s counted string, l or t
    // counted items, d counted key and value pairs.
    switch (value.kind()) {
    case Value::Kind::Null:
        out += 'n';
        break;
    case Value::Kind::Bool:
        out += 'b';
        out += value.as_bool() ? '\x01' : '\x00';
        break;
    case Value::Kind::Int:
        out += 'i';
        // The signed value's bits go out unchanged and the decoder casts them back to int64, so -1
        // travels as eight ff bytes.
        putU64(out, static_cast<uint64_t>(value.as_int()));
        break;
    case Value::Kind::Float: {
        out += 'f';
        double d = value.as_float();
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        putU64(out, bits);
        break;
    }
    case Value::Kind::String:
        out += 's';
        putCount(out, value.as_string().size());
        out += value.as_string();
        break;
    case Value::Kind::List:
    case Value::Kind::Tuple:
        out += value.is_list() ? 'l' : 't';
        putCount(out, value.items().size());
        for (const auto &item : value.items())
            packValue(out, item, depth + 1);
        break;
    case Value::Kind::Map:
        out += 'd';
        putCount(out, value.map_size());
        // Entries go out in stored order, key before value; the decoder appends them in the same
        // order.
        for (size_t i = 0; i < value.map_size(); ++i) {
            packValue(out, value.key_at(i), depth + 1);
            packValue(out, value.value_at(i), depth + 1);
        }
        break;
    }
}

[[noreturn]] void endOfData()
{
    throw DecodeError("end_of_data", "Unexpected end of object data.");
}

} // namespace

std::string Packer::pack(const Value &value)
{
    std::string out;
    pack_into(out, value);
    return out;
}

void Packer::pack_into(std::string &out, const Value &value)
{
    packValue(out, value, 1);
}

Value Unpacker::unpack(const std::string &bytes)
{
    Unpacker u(bytes.data(), bytes.size());
    return u.unpack();
}

Value Unpacker::unpack()
{
    return _read(1);
}

// Compares n with the bytes left instead of adding it to _pos, so a huge forged count cannot wrap
// the sum and pass.
const char *Unpacker::_take(size_t n)
{
    if (n > _size - _pos)
        endOfData();
    const char *p = _data + _pos;
    _pos += n;
    return p;
}

// Reverses putCount: a first byte below 255 is the count, 0xff means eight more bytes follow.
uint64_t Unpacker::_count()
{
    unsigned char c = static_cast<unsigned char>(*_take(1));
    if (c < 255)
        return c;
    return getU64(_take(8));
}

Value Unpacker::_read(int depth)
{
    unsigned char type = static_cast<unsigned char>(*_take(1));
    switch (type) {
    case 'n':
        return Value();
    case 'b':
        // Any nonzero byte reads as true.
        return Value(*_take(1) != 0);
    case 'i':
        return Value(static_cast<int64_t>(getU64(_take(8))));
    case 'f': {
        uint64_t bits = getU64(_take(8));
        double d;
        std::memcpy(&d, &bits, 8);
        return Value(d);
    }
    case 's': {
        uint64_t n = _count();
        const char *p = _take(n);
        return Value(std::string(p, n));
    }
    case 'l':
    case 't':
    case 'd': {
        // Checked before the count is read, so over-deep input fails without consuming more bytes.
        if (depth > MAX_OBJECT_DEPTH)
            throw DecodeError("too_deep", "Object nested too deeply.");
        uint64_t n = _count();
        // Every value takes at least one byte: refuse counts the remaining bytes cannot hold
        // before reserving anything.
        uint64_t remaining = _size - _pos;
        // A list or tuple needs at least one byte per item and a map two per pair; with 10 bytes
        // left, a map count of 6 fails because 6 > 10 / 2.
        if (n > remaining || (type == 'd' && n > remaining / 2))
            endOfData();
        if (type == 'd') {
            Value m = Value::map();
            for (uint64_t i = 0; i < n; ++i) {
                Value k = _read(depth + 1);
                Value v = _read(depth + 1);
                m._append_entry(std::move(k), std::move(v));
            }
            return m;
        }
        std::vector<Value> items;
        items.reserve(n);
        for (uint64_t i = 0; i < n; ++i)
            items.push_back(_read(depth + 1));
        return type == 'l' ? Value::list(std::move(items)) : Value::tuple(std::move(items));
    }
    default:
        // The unknown tag byte appears as a decimal number in the message.
        throw DecodeError("unsupported_type", "Unsupported type: " + std::to_string(type));
    }
}

} // namespace tavik
