"""The Python port talking to the C++ library over real sockets, through the C++ test peer
(its path comes in TAVIK_PEER when the C++ tests are built alongside)."""

import os
import subprocess
import time

import pytest

from ruvakernel.tavik import Context, PubChannel, SubChannel, ReqChannel

PEER = os.environ.get("TAVIK_PEER", "")
pytestmark = pytest.mark.skipif(not os.path.isfile(PEER), reason="C++ test peer not built")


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


def test_cpp_publisher_to_python_subscriber(peers):
    ctx = Context()
    connection = ctx.bind("localhost:0")
    sub = SubChannel(ctx, "strm-peer")
    peers("peer", connection.port1)
    assert receive(sub) == "hello"
    assert connection.pid2 > 0
    ctx.close()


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


def test_python_request_answered_by_cpp_replier(peers):
    ctx = Context()
    connection = ctx.bind("localhost:0")
    request = ReqChannel(ctx, "reqp-proc")
    proc = peers("replier", connection.port1)
    assert request.pid().result(10) == proc.pid
    ctx.close()
