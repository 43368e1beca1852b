"""The Python port talking to the C++ library over real sockets, through C++ peer programs
(their paths come in TAVIK_PEER and KERNEL_CROSS_PEER when the C++ library is built)."""

import os
import subprocess
import time

import pytest

from ruvakernel.tavik import (Context, PubChannel, SubChannel, ReqChannel, RepChannel, OBJECT,
                              FileWrapper)

PEER = os.environ.get("TAVIK_PEER", "")
needs_peer = pytest.mark.skipif(not os.path.isfile(PEER), reason="C++ test peer not built")


def receive(channel, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        message = channel.recv(0.05)
        if message:
            return message
    return None


@pytest.fixture
def peers():
    procs = []

    def start(*args, **kwargs):
        proc = subprocess.Popen([PEER] + [str(a) for a in args], stdout=subprocess.PIPE,
                                stdin=subprocess.PIPE, **kwargs)
        procs.append(proc)
        return proc
    yield start
    for proc in procs:
        proc.kill()
        proc.wait()


@needs_peer
def test_cpp_publisher_to_python_subscriber(peers):
    ctx = Context()
    connection = ctx.bind("localhost:0")
    sub = SubChannel(ctx, "strm-peer")
    peers("peer", connection.port1)
    assert receive(sub) == "hello"
    assert connection.pid2 > 0
    ctx.close()


@needs_peer
def test_python_publisher_through_cpp_relay_and_back(peers):
    proc = peers("relay")
    words = proc.stdout.readline().decode().split()
    assert words[0] == "PORTS"
    a, b = Context(), Context()
    a.connect("localhost:%s" % words[1], timeout=5.0)
    b.connect("localhost:%s" % words[2], timeout=5.0)
    pub = PubChannel(a, "strm-relay")
    echo = SubChannel(a, "strm-echo")
    relayed = SubChannel(b, "strm-relay")
    time.sleep(0.3)
    pub.send("héllo wörld")
    assert receive(echo) == "B:héllo wörld"
    assert receive(relayed) == "héllo wörld"
    a.close()
    b.close()


@needs_peer
def test_python_request_answered_by_cpp_replier(peers):
    ctx = Context()
    connection = ctx.bind("localhost:0")
    request = ReqChannel(ctx, "reqp-proc")
    proc = peers("replier", connection.port1)
    assert request.pid().result(10) == proc.pid
    ctx.close()


CROSS_PEER = os.environ.get("KERNEL_CROSS_PEER", "")
needs_cross_peer = pytest.mark.skipif(not os.path.isfile(CROSS_PEER),
                                      reason="C++ cross peer not built")


@needs_cross_peer
def test_text_and_every_object_vector_round_trip_through_cpp():
    from test_wire_vectors import V, typed, same
    ctx = Context()
    connection = ctx.bind("localhost:0")
    txt_in, txt_out = PubChannel(ctx, "txt-in"), SubChannel(ctx, "txt-out")
    obj_in, obj_out = PubChannel(ctx, "obj-in", OBJECT), SubChannel(ctx, "obj-out", OBJECT)
    proc = subprocess.Popen([CROSS_PEER, "echo", str(connection.port1)], stdout=subprocess.PIPE)
    try:
        assert proc.stdout.readline().strip() == b"READY"
        txt_in.send("héllo 😀")
        assert receive(txt_out) == "C:héllo 😀"
        values = [typed(row["value"]) for row in V["objects"] if row["value"] is not None]
        for value in values:
            obj_in.send(value)
        back = []
        deadline = time.time() + 20
        while len(back) < len(values) and time.time() < deadline:
            message = obj_out.recv(0.05)
            if message is not None:
                back.append(message)
        assert len(back) == len(values)
        for sent, received in zip(values, back):
            assert same(sent, received), (sent, received)
    finally:
        proc.kill()
        proc.wait()
        ctx.close()


class PythonReplier(RepChannel):
    def add(self, a, b=0):
        return a + b

    def fail(self):
        raise ValueError("python says no")


@needs_cross_peer
def test_request_from_cpp_answered_in_python():
    ctx = Context()
    connection = ctx.bind("localhost:0")
    replier = PythonReplier(ctx, "reqp-py")
    replier.set_mode("thread")
    proc = subprocess.run([CROSS_PEER, "request", str(connection.port1)], capture_output=True,
                          text=True, timeout=60)
    ctx.close()
    lines = proc.stdout.splitlines()
    assert lines[0] == "RESULT 5"
    assert lines[1].startswith("ERROR") and "python says no" in lines[1]


@needs_cross_peer
def test_file_wrappers_of_both_languages_make_one_stream():
    ctx = Context()
    connection = ctx.bind("localhost:0")
    reader = FileWrapper(SubChannel(ctx, "file-out"))
    writer = FileWrapper(PubChannel(ctx, "file-in"))
    echoed = SubChannel(ctx, "file-echo")
    proc = subprocess.Popen([CROSS_PEER, "file", str(connection.port1)], stdout=subprocess.PIPE,
                            text=True, encoding="utf-8")
    try:
        assert proc.stdout.readline() == "READY\n"
        # Pieces counted in characters, so none splits one; lines are never split.
        pieces = []
        deadline = time.time() + 20
        while len(pieces) < 8 and time.time() < deadline:
            piece = reader.read(0.05)
            if piece:
                pieces.append(piece)
        assert pieces == ["abcd", "efgh", "ij", "héll", "o wö", "rld",
                          "one line longer than four\n", "two"]
        writer.write("hello")
        writer.write("wörld")
        assert proc.stdout.readline() == "LINE 'hel'\n"
        assert proc.stdout.readline() == "LINE 'wörld\\n'\n"
        assert [receive(echoed), receive(echoed)] == ["hello", "wörld"]
    finally:
        proc.kill()
        proc.wait()
        ctx.close()
