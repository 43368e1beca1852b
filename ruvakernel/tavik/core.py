"""Packages: the unit that travels between contexts, with its 56-byte header."""

import struct

CONTROL_BYTES = b"TAVIK   "
HEADER_SIZE = 56
_HEADER = struct.Struct("<8s6Q")

SLOT_DUMMY = 1
SLOT_CONTEXT = 2

REQREP_SEQ_REF = 2 ** 63

# A larger data length cannot be real: the stream is out of step.
MAX_DATA_LENGTH = 2 ** 30


class Package:
    """One message with its routing fields; recv_seq is set on arrival only."""

    __slots__ = ("_data", "_slot", "_source_id", "_source_seq", "_dest_id", "_dest_seq",
                 "_recv_seq")

    def __init__(self, data, slot, source_id, source_seq=0, dest_id=0, dest_seq=0):
        self._data = data
        self._slot = slot
        self._source_id = source_id
        self._source_seq = source_seq
        self._dest_id = dest_id
        self._dest_seq = dest_seq
        self._recv_seq = 0

    def parts(self):
        """Header bytes and data bytes, separately, so the data is never copied."""
        header = _HEADER.pack(CONTROL_BYTES, self._slot, self._source_id, self._source_seq,
                              self._dest_id, self._dest_seq, len(self._data))
        return header, self._data

    @classmethod
    def from_header(cls, header):
        """(package without data, data length), or (None, 0) for foreign control bytes."""
        control, slot, sid, sseq, did, dseq, size = _HEADER.unpack(header)
        if control != CONTROL_BYTES:
            return None, 0
        return cls(b"", slot, sid, sseq, did, dseq), size

    def __repr__(self):
        return "<Package slot %i from %016x #%i, %i bytes>" % (
            self._slot, self._source_id, self._source_seq, len(self._data))


PACKAGE_HEARTBEAT = Package(b"", SLOT_DUMMY, 0, 0, 0, 0)
PACKAGE_CLOSE = Package(b"", SLOT_DUMMY, 0, 1, 0, 0)
