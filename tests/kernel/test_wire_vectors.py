"""The Python port against the shared wire vectors (same rows as the C++ library)."""

import json
import math
import os
import socket
import struct
import threading

import pytest

from ruvakernel.tavik import misc, core, connection
from ruvakernel.tavik.channels import message_types as mt

VECTORS_PATH = os.path.join(os.path.dirname(__file__), "..", "fixtures", "wire", "vectors.json")

with open(VECTORS_PATH, encoding="utf-8") as f:
    V = json.load(f)


def rows(key):
    return pytest.mark.parametrize("row", V[key], ids=lambda r: str(r.get("what", r.get("name",
                                   r.get("address", r.get("line", r.get("int", "")))))[:40]))


def typed(value):
    """Typed JSON of the vectors to a Python object value."""
    if isinstance(value, list):
        return [typed(v) for v in value]
    if isinstance(value, dict):
        if "float" in value:
            return float(value["float"])
        if "tuple" in value:
            return tuple(typed(v) for v in value["tuple"])
        if "map" in value:
            return {typed(k): typed(v) for k, v in value["map"]}
    return value


def same(a, b):
    """Equality that also tells lists from tuples, ints from floats, and -0.0 from 0.0."""
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return math.copysign(1, a) == math.copysign(1, b) and (a == b or a != a and b != b)
    if isinstance(a, (list, tuple)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return list(a.keys()) == list(b.keys()) and all(same(a[k], b[k]) for k in a)
    return a == b


@rows("hashes")
def test_hashes(row):
    name = row["name"].encode("utf-16", "surrogatepass").decode("utf-16")
    assert len(name) == row["chars"]
    assert misc._hash_val(name) == int(row["val"])
    assert misc.slot_hash(name) == int(row["slot"])
    assert misc.port_hash(name) == row["port"]


@rows("headers")
def test_headers(row):
    p = core.Package(b"x" * 0, int(row["slot"]), int(row["source_id"]), int(row["source_seq"]),
                     int(row["dest_id"]), int(row["dest_seq"]))
    header = struct.pack("<8s6Q", core.CONTROL_BYTES, p._slot, p._source_id, p._source_seq,
                         p._dest_id, p._dest_seq, int(row["data_length"]))
    assert header.hex() == row["hex"]
    if int(row["data_length"]) == 0:
        assert p.parts()[0].hex() == row["hex"]
    back, size = core.Package.from_header(bytes.fromhex(row["hex"]))
    assert (back._slot, back._source_id, back._source_seq, back._dest_id, back._dest_seq,
            size) == tuple(int(row[k]) for k in ("slot", "source_id", "source_seq", "dest_id",
                                                 "dest_seq", "data_length"))


@rows("bad_headers")
def test_bad_headers(row):
    package, size = core.Package.from_header(bytes.fromhex(row["hex"]))
    if package is None:
        result = "invalid"
    elif size > core.MAX_DATA_LENGTH:
        result = "too_large"
    else:
        result = "valid"
    assert result == row["result"]


@rows("handshake_lines")
def test_handshake_lines(row):
    line = connection.handshake_line(int(row["id"]), row["pid"])
    assert line == row["line"]
    assert line.encode("utf-8").hex() == row["hex"]


@rows("handshake_parse")
def test_handshake_parse(row):
    line = row["line"]
    parsed = connection.parse_handshake_line(line)
    if row["result"] == "ok":
        assert parsed == (int(row["id"]), row["pid"])
    elif row["result"] == "not_tavik":
        assert not line.startswith(connection.HANDSHAKE_PREFIX)
    elif row["result"] == "timed_out":
        assert line == ""
    else:
        assert line.startswith(connection.HANDSHAKE_PREFIX) and parsed is None


@rows("objects")
def test_objects(row):
    value = typed(row["value"])
    assert mt.pack(value).hex() == row["hex"]
    assert same(mt.unpack(bytes.fromhex(row["hex"])), value)


@rows("decode_only")
def test_decode_only(row):
    assert same(mt.unpack(bytes.fromhex(row["hex"])), typed(row["value"]))


@rows("decode_errors")
def test_decode_errors(row):
    data = bytes.fromhex(row["hex"])
    if row["error"] == "end_of_data":
        with pytest.raises(EOFError):
            mt.unpack(data)
    else:
        with pytest.raises(ValueError) as info:
            mt.unpack(data)
        assert str(info.value) == row["message"]


def test_deep_ok():
    value = mt.unpack(bytes.fromhex(V["deep_ok"]["hex"]))
    depth = 0
    while isinstance(value, list):
        value = value[0] if value else None
        depth += 1
    assert depth == V["deep_ok"]["depth"]


@rows("uids")
def test_uids(row):
    uid = misc.UID(int(row["int"]))
    assert uid.get_hex() == row["hex"]
    assert uid.get_bytes().hex() == row["bytes_hex"]
    assert repr(uid) == row["display"]


@rows("addresses")
def test_addresses(row):
    if "error" in row:
        with pytest.raises(ValueError) as info:
            misc.split_address(row["address"])
        assert str(info.value) == row["error"]
    else:
        assert misc.split_address(row["address"]) == (row["protocol"], row["host"], row["port"])


def test_encoding_refuses_what_it_cannot_carry():
    with pytest.raises(ValueError, match="Unsupported type: bytes"):
        mt.pack(b"x")
    with pytest.raises(OverflowError):
        mt.pack(2 ** 63)


def test_new_uids_increase_in_their_high_half():
    a, b = misc.UID(), misc.UID()
    assert b.get_int() >> 32 > a.get_int() >> 32


def test_header_too_large_closes_the_stream():
    """A peer that sends a header with an impossible data length is dropped."""
    from ruvakernel.tavik import Context
    ctx = Context()
    c = ctx.bind("localhost:0")
    reasons = []
    c.closed.bind(lambda conn, reason: reasons.append(reason))
    s = socket.create_connection(("127.0.0.1", c.port1))
    s.sendall(connection.handshake_line(12345, 1).encode())
    misc.recv_all(s, 2.0)
    header = [r for r in V["bad_headers"] if r["result"] == "too_large"][0]["hex"]
    s.sendall(bytes.fromhex(header))
    done = threading.Event()
    for _ in range(300):
        if reasons:
            break
        done.wait(0.01)
    from ruvakernel.tavik import process_events
    for _ in range(300):
        process_events(False)
        if reasons:
            break
        done.wait(0.01)
    s.close()
    ctx.close()
    assert reasons == ["Lost track of the stream."]
