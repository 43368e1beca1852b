"""Message types: how messages become package data and back (binary, text, object)."""

import struct

_I64 = struct.Struct("<q")
_U64 = struct.Struct("<Q")
_F64 = struct.Struct("<d")
_pack_i64 = _I64.pack
_pack_u64 = _U64.pack
_pack_f64 = _F64.pack
_COUNTS = [bytes((i,)) for i in range(255)]
_MIN_I64 = -2 ** 63
_MAX_I64 = 2 ** 63 - 1


class MessageType:
    """Base of message types; a type converts messages to bytes and back."""

    def message_to_bytes(self, message):
        raise NotImplementedError()

    def message_from_bytes(self, data):
        raise NotImplementedError()

    def message_type_name(self):
        raise NotImplementedError()


class BinaryMessageType(MessageType):

    def message_to_bytes(self, message):
        if not isinstance(message, (bytes, bytearray)):
            raise ValueError("Binary channel requires byte messages.")
        return bytes(message)

    def message_from_bytes(self, data):
        return bytes(data)

    def message_type_name(self):
        return "bin"


class TextMessageType(MessageType):

    def message_to_bytes(self, message):
        if not isinstance(message, str):
            raise ValueError("Text channel requires string messages.")
        return message.encode("utf-8", "backslashreplace")

    def message_from_bytes(self, data):
        return data.decode("utf-8", "replace")

    def message_type_name(self):
        return "txt"


def _count(n):
    return _COUNTS[n] if n < 255 else b"\xff" + _pack_u64(n)


def _pack(value, out):
    if value is None:
        out.append(b"n")
    elif value is True:
        out.append(b"b\x01")
    elif value is False:
        out.append(b"b\x00")
    elif isinstance(value, int):
        if not _MIN_I64 <= value <= _MAX_I64:
            raise OverflowError("Integer out of range for encoding: %i" % value)
        out.append(b"i" + _pack_i64(value))
    elif isinstance(value, float):
        out.append(b"f" + _pack_f64(value))
    elif isinstance(value, str):
        data = value.encode("utf-8", "backslashreplace")
        out.append(b"s" + _count(len(data)))
        out.append(data)
    elif isinstance(value, tuple):
        out.append(b"t" + _count(len(value)))
        for v in value:
            _pack(v, out)
    elif isinstance(value, list):
        out.append(b"l" + _count(len(value)))
        for v in value:
            _pack(v, out)
    elif isinstance(value, dict):
        out.append(b"d" + _count(len(value)))
        for k, v in value.items():
            _pack(k, out)
            _pack(v, out)
    else:
        raise ValueError("Unsupported type: %s" % type(value).__name__)


def pack(value):
    """Encode an object value (null, bool, int, float, str, list, tuple, dict)."""
    out = []
    _pack(value, out)
    return b"".join(out)


MAX_DEPTH = 256


class Unpacker:
    """Reads object values from bytes; never evaluates anything."""

    def __init__(self, data):
        self._data = bytes(data)
        self._pos = 0
        self._depth = 0

    def _take(self, n):
        pos = self._pos
        end = pos + n
        if end > len(self._data):
            raise EOFError("End of data while decoding object.")
        self._pos = end
        return self._data[pos:end]

    def _count(self):
        n = self._take(1)[0]
        if n == 255:
            n = _U64.unpack(self._take(8))[0]
        return n

    def load(self):
        t = self._take(1)
        if t == b"n":
            return None
        if t == b"b":
            return self._take(1) != b"\x00"
        if t == b"i":
            return _I64.unpack(self._take(8))[0]
        if t == b"f":
            return _F64.unpack(self._take(8))[0]
        if t == b"s":
            return self._take(self._count()).decode("utf-8", "replace")
        if t in b"ltd":
            self._depth += 1
            if self._depth > MAX_DEPTH:
                raise ValueError("Object nested too deeply.")
            n = self._count()
            if t == b"d":
                result = {}
                for _ in range(n):
                    key = self.load()
                    result[_hashable(key)] = self.load()
            else:
                result = [self.load() for _ in range(n)]
                if t == b"t":
                    result = tuple(result)
            self._depth -= 1
            return result
        raise ValueError("Unsupported type: %i" % t[0])


def _hashable(value):
    """Lists cannot be mapping keys here; they become tuples."""
    if isinstance(value, list):
        return tuple(_hashable(v) for v in value)
    if isinstance(value, dict):
        return tuple((_hashable(k), _hashable(v)) for k, v in value.items())
    return value


def unpack(data):
    return Unpacker(data).load()


class ObjectMessageType(MessageType):

    def message_to_bytes(self, message):
        return pack(message)

    def message_from_bytes(self, data):
        if not data:
            return None
        return unpack(data)

    def message_type_name(self):
        return "obj"


BINARY = BinaryMessageType()
TEXT = TextMessageType()
OBJECT = ObjectMessageType()
