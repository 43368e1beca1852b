"""Properties of the object encoding of the kernel's messaging port.

The same invariants as the C++ decoder's fuzz target: a value packs and unpacks to itself;
any bytes either unpack to a value (which survives packing again) or raise the documented
decode errors, EOFError (end of data) or ValueError (unsupported type, nested too deeply);
what unpacks from n bytes is bounded by n, and a count larger than the data raises at once.
"""

import math
import struct

from hypothesis import HealthCheck, example, given, settings, strategies as st

from ruvakernel.tavik.channels.message_types import MAX_DEPTH, OBJECT, pack, unpack

# No example database in the source tree; no deadline on a loaded test machine.
settings.register_profile("ruva", database=None, deadline=None, max_examples=200,
                          suppress_health_check=[HealthCheck.too_slow])
settings.load_profile("ruva")

I64 = st.integers(min_value=-2 ** 63, max_value=2 ** 63 - 1)
SCALARS = st.none() | st.booleans() | I64 | st.floats() | st.text()
KEYS = st.recursive(st.none() | st.booleans() | I64 | st.floats(allow_nan=False) | st.text(),
                    lambda inner: st.tuples(inner, inner), max_leaves=4)
VALUES = st.recursive(
    SCALARS,
    lambda inner: (st.lists(inner, max_size=6)
                   | st.lists(inner, max_size=6).map(tuple)
                   | st.dictionaries(KEYS, inner, max_size=6)),
    max_leaves=30)


def same(a, b):
    """Equal in type and value; NaN equals NaN (the encoding keeps its bits)."""
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return a == b or (math.isnan(a) and math.isnan(b))
    if isinstance(a, (list, tuple)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return (len(a) == len(b)
                and all(same(ka, kb) and same(va, vb)
                        for (ka, va), (kb, vb) in zip(a.items(), b.items())))
    return a == b


def nodes(value):
    if isinstance(value, (list, tuple)):
        return 1 + sum(nodes(v) for v in value)
    if isinstance(value, dict):
        return 1 + sum(nodes(k) + nodes(v) for k, v in value.items())
    return 1


@given(VALUES)
def test_values_pack_and_unpack_to_themselves(value):
    assert same(unpack(pack(value)), value)


@given(st.integers(min_value=2 ** 63) | st.integers(max_value=-2 ** 63 - 1))
def test_integers_beyond_64_bits_do_not_pack(n):
    try:
        pack(n)
    except OverflowError:
        return
    raise AssertionError("packed %d" % n)


COUNT = b"\xff" + struct.pack("<Q", 2 ** 63)


@given(st.binary(max_size=2048))
@example(b"s" + COUNT)                              # a text longer than the data
@example(b"l" + COUNT + b"n")                       # a list longer than the data
@example(b"d\x01l\x01n" + b"i" + bytes(8))          # a list as a mapping key
@example(b"s\x02\xff\xfe")                          # text that is not UTF-8
@example(b"l\x01" * (MAX_DEPTH + 1) + b"n")         # nested one level too deep
@example(b"b\x07")                                  # any non-zero byte is true
def test_any_bytes_unpack_or_raise_the_decode_errors(data):
    try:
        value = OBJECT.message_from_bytes(data)
    except (EOFError, ValueError):
        return
    assert nodes(value) <= max(1, len(data))
    again = pack(value)
    # Text may grow where invalid UTF-8 became U+FFFD, and a count past 254 takes 9 bytes.
    assert len(again) <= 4 * len(data) + 16
    assert same(unpack(again), value)
