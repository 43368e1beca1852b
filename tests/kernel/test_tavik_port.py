"""Behaviour of the Python messaging port: queues, events, connections, routing, channels,
request/reply and file wrappers, over real sockets on 127.0.0.1."""

import gc
import os
import socket
import sys
import threading
import time

import pytest

from ruvakernel import tavik
from ruvakernel.tavik import (Context, PubChannel, SubChannel, StateChannel, ReqChannel,
                              RepChannel, FileWrapper, TEXT, OBJECT, BINARY, select_sub_channel,
                              PackageQueue, TinyPackageQueue, Signal, Timer, process_events)
from ruvakernel.tavik.misc import Empty, recv_all


def until(condition, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        process_events(False)
        if condition():
            return True
        time.sleep(0.005)
    return False


@pytest.fixture
def pair():
    """Two connected contexts."""
    a, b = Context(), Context()
    c = a.bind("localhost:0")
    b.connect("localhost:%i" % c.port1)
    assert until(lambda: c.is_connected)
    yield a, b
    a.close()
    b.close()


@pytest.mark.parametrize("mode,expected", [("old", list(range(1, 11))),
                                           ("NEW", list(range(10)))])
def test_full_queue_discards_by_mode(mode, expected):
    q = PackageQueue(10, mode)
    for i in range(11):
        q.push(i)
    assert [q.pop() for _ in range(10)] == expected
    with pytest.raises(Empty, match="pop from an empty PackageQueue"):
        q.pop()
    with pytest.raises(ValueError, match="Invalid discard mode."):
        PackageQueue(10, "middle")


def test_tiny_queue_slows_its_producer_but_appends_anyway():
    q = TinyPackageQueue(4, 100, "old", 0.3)
    for i in range(4):
        q.push(i)
    t = time.time()
    q.push(4)
    assert time.time() - t >= 0.25 and len(q) == 5
    q.insert("first")
    assert q.pop() == "first" and q.peek(-1) == 4


def test_signal_holds_methods_weakly_and_survives_failing_handlers(capsys):
    calls = []

    class Owner:
        def handler(self, x):
            calls.append(("owner", x))

    def failing(x):
        raise RuntimeError("boom")

    sig = Signal()
    owner = Owner()
    sig.bind(failing)
    sig.bind(owner.handler)
    sig.bind(owner.handler)
    sig.emit_now(1)
    assert calls == [("owner", 1)]
    out = capsys.readouterr().out
    assert "already present" in out and "Exception while handling event (in failing)" in out
    del owner
    gc.collect()
    sig.emit_now(2)
    assert calls == [("owner", 1)] and len(sig._handlers) == 1


def test_timers_and_call_later_order():
    fired = []
    timer = Timer(0.05, oneshot=True)
    timer.bind(lambda: fired.append("timer"))
    timer.start()
    tavik.call_later(fired.append, 0, "normal")
    tavik.call_later(fired.append, -1, "asap")
    assert until(lambda: "timer" in fired)
    assert fired == ["asap", "normal", "timer"] and not timer.running


def test_handshake_refuses_foreign_protocols_and_self_connection():
    ctx = Context()
    c = ctx.bind("localhost:0")
    s = socket.create_connection(("127.0.0.1", c.port1))
    s.sendall(b"GET / HTTP/1.1\r\n")
    assert recv_all(s, 2.0) == "ERROR: this is Tavik.\r\n"
    s.close()
    with pytest.raises(IOError, match="context cannot connect to self"):
        ctx.connect("localhost:%i" % c.port1)
    assert c.is_waiting
    other = Context()
    other.connect("localhost:%i" % c.port1)
    assert until(lambda: c.is_connected)
    other.close()
    ctx.close()


def test_a_host_with_a_key_lets_in_only_a_client_that_sends_it():
    ctx = Context()
    c = ctx.bind("localhost:0")
    c.key = "0123abcd"
    for key in ("", "0123abce"):
        with pytest.raises(IOError):
            Context().connect("localhost:%i" % c.port1, timeout=0.5, key=key)
    assert c.is_waiting
    holder = Context()
    holder.connect("localhost:%i" % c.port1, key="0123abcd")
    assert until(lambda: c.is_connected)
    holder.close()
    ctx.close()


def test_sockets_have_the_buffer_size_of_every_tavik_peer(pair):
    # With small buffers, a large package to a peer that only reads (the C++ shell) waits for
    # delayed acknowledgements, about 20 ms per package.
    a, b = pair
    for context in (a, b):
        sock = context.connections[0]._sock
        assert sock.getsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF) >= 1 << 20
        assert sock.getsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF) >= 1 << 20


def test_dropped_peer_closes_the_connection_once(pair):
    a, b = pair
    reasons = []
    connection = a.connections[0]
    connection.closed.bind(lambda c, reason: reasons.append(reason))
    b.connections[0]._sock.close()
    assert until(lambda: reasons)
    time.sleep(0.2)
    process_events(False)
    assert reasons == ["Other end dropped the connection."]


def test_routing_through_a_middle_context_and_startup_queue():
    a, b, c = Context(), Context(), Context()
    pub = PubChannel(a, "chain")
    for i in range(3):
        pub.send("early %i" % i)
    sub_b = SubChannel(b, "chain")
    sub_c = SubChannel(c, "chain")
    bc = b.bind("localhost:0")
    c.connect("localhost:%i" % bc.port1)
    assert until(lambda: bc.is_connected)
    ab = b.bind("localhost:0")
    a.connect("localhost:%i" % ab.port1)
    pub.send("late")
    expected = ["early 0", "early 1", "early 2", "late"]
    assert until(lambda: sub_b.pending == 4 and sub_c.pending == 4)
    assert sub_b.recv_all() == expected and sub_c.recv_all() == expected
    assert sub_c._q_in.empty()
    for ctx in (a, b, c):
        ctx.close()


def test_channels_meet_only_by_kind_type_and_case_insensitive_name(pair):
    a, b = pair
    pub = PubChannel(a, "Name", TEXT)
    other_type = SubChannel(b, "name", BINARY)
    same = SubChannel(b, "  NAME", TEXT)
    trailing = SubChannel(b, "name ", TEXT)
    with pytest.raises(ValueError, match="Slot not free"):
        SubChannel(b, "name", TEXT)
    pub.send("")
    pub.send("x")
    assert until(lambda: same.pending == 1)
    time.sleep(0.1)
    assert other_type.pending == 0 and trailing.pending == 0
    pub.close()
    with pytest.raises(IOError, match="Cannot send from closed PubChannel"):
        pub.send("y")


def test_sync_mode_slows_the_publisher_until_the_subscriber_reads(pair):
    a, b = pair
    pub = PubChannel(a, "flood")
    sub = SubChannel(b, "flood")
    sub.set_sync_mode(True)
    for i in range(33):
        pub.send(str(i))
    assert until(lambda: sub.pending == 33)
    sub._check_queue()
    assert until(lambda: pub._send_lock_deadline > 0)
    t = time.time()
    pub.send("slow")
    assert time.time() - t >= 0.9
    assert until(lambda: sub.pending == 34)
    assert len(sub.recv_all()) == 34
    assert sub.recv(False) == ""  # the next read finds the queue short and says "ok"
    assert until(lambda: pub._send_lock_deadline == 0)


def test_select_sub_channel_reads_streams_in_arrival_order(pair):
    a, b = pair
    pa, pb = PubChannel(a, "A"), PubChannel(a, "B")
    sa, sb = SubChannel(b, "A"), SubChannel(b, "B")
    for channel, text in [(pa, "1"), (pb, "2"), (pa, "3"), (pa, "4"), (pb, "5")]:
        channel.send(text)
    assert until(lambda: sa.pending == 3 and sb.pending == 2)
    merged = []
    while True:
        channel = select_sub_channel(sa, sb)
        if channel is None:
            break
        merged.extend(channel.recv_selected())
    assert merged == ["1", "2", "3", "4", "5"]


def test_select_sub_channel_keeps_the_send_order_while_packages_arrive(pair):
    # As a shell reads a kernel's output, echo and prompts: a prompt never before its echo.
    a, b = pair
    names = ["strm-out", "strm-echo", "strm-prompt"]
    pubs = [PubChannel(a, name) for name in names]
    subs = [SubChannel(b, name) for name in names]
    pattern = [0, 1, 0, 2, 1, 2, 0]
    n = 1000 * len(pattern)

    def send():
        for i in range(n):
            pubs[pattern[i % len(pattern)]].send(str(i))

    sender = threading.Thread(target=send)
    sender.start()
    got = []

    def drain():
        channel = select_sub_channel(*subs)
        while channel is not None:
            got.extend(int(v) for v in channel.recv_selected())
            channel = select_sub_channel(*subs)
        return len(got) >= n

    assert until(drain, 60.0)
    sender.join()
    assert got == list(range(n))


def test_state_channel_sends_changes_once_and_informs_newcomers(pair):
    a, b = pair
    state_a = StateChannel(a, "stat-x", OBJECT)
    state_b = StateChannel(b, "stat-x", OBJECT)
    seq = a._send_seq
    state_a.send({"k": (1, 2)})
    state_a.send({"k": (1, 2)})
    assert a._send_seq == seq + 1
    assert until(lambda: state_b.recv() == {"k": (1, 2)})
    c = Context()
    state_c = StateChannel(c, "stat-x", OBJECT)
    c.connect("localhost:%i" % a.connections[0].port1 if False else
              "localhost:%i" % a.bind("localhost:0").port1)
    assert until(lambda: state_c.recv() == {"k": (1, 2)})
    c.close()


def test_every_channel_hears_of_a_new_connection(pair):
    """The context knows no channel kind: any channel may act on a newcomer."""
    a, b = pair
    heard = []

    class Greeter(PubChannel):
        def _on_new_connection(self):
            heard.append(self)
            self.send("welcome")

    class Listener(SubChannel):
        def _on_new_connection(self):
            heard.append(self)

    greeter, listener = Greeter(a, "greet"), Listener(a, "other")
    c = Context()
    try:
        welcome = SubChannel(c, "greet")
        c.connect("localhost:%i" % a.bind("localhost:0").port1)
        assert until(lambda: welcome.recv(False) == "welcome")
        assert greeter in heard and listener in heard
    finally:
        c.close()


class Calc(RepChannel):
    def add(self, x, y=0):
        return x + y

    def fail(self):
        raise ValueError("no good")


def test_request_reply(pair, capsys):
    a, b = pair
    rep = Calc(b, "calc")
    rep.set_mode("event")
    req = ReqChannel(a, "calc")
    futures = [req.add(1, y=2), req.fail(), req.echo([1, "x"]), req.unknown()]
    deadline = time.time() + 10
    while not all(f.done() for f in futures) and time.time() < deadline:
        process_events(False)
        req._process_events_local()
        time.sleep(0.005)
    assert futures[0].result() == 3
    with pytest.raises(Exception, match="no good"):
        futures[1].result()
    assert futures[2].result()[0] == [1, "x"] and futures[2].result()[1].startswith("0x")
    with pytest.raises(Exception, match="Method 'unknown' not implemented."):
        futures[3].result()
    assert "error handling request" in capsys.readouterr().out


def test_request_without_replier_is_cancelled_and_busy_result_times_out(pair):
    a, b = pair
    req = ReqChannel(a, "nobody")
    future = req.anything()
    future.set_auto_cancel_timeout(0.5)
    with pytest.raises(tavik.channels.CancelledError):
        future.result(3)
    slow = Calc(b, "slowcalc")
    slow.set_mode("thread")
    req2 = ReqChannel(a, "slowcalc")
    future = req2.echo(1, 1.0)
    with pytest.raises(tavik.channels.TimeoutError):
        future.result(0.1)
    assert future.result(5)[0] == 1


def test_file_wrapper(pair):
    a, b = pair
    pub = PubChannel(a, "file")
    sub = SubChannel(b, "file")
    echo_sub = SubChannel(a, "echoed")
    writer = FileWrapper(pub, chunksize=4)
    reader = FileWrapper(sub, echo=PubChannel(b, "echoed"))
    writer.write("abcdefghij")
    assert until(lambda: sub.pending == 3)
    assert [reader.read(), reader.read(), reader.read()] == ["abcd", "efgh", "ij"]
    FileWrapper(pub).write("hello")
    assert reader.readline(3) == "hel"
    assert until(lambda: echo_sub.pending == 4)
    assert echo_sub.recv_all() == ["abcd", "efgh", "ij", "hello"]
    assert writer.encoding == "UTF-8" and not writer.isatty() and writer.newlines is None
    with pytest.raises(ValueError, match="needs a PubChannel or SubChannel"):
        FileWrapper(StateChannel(a, "s"))
    if hasattr(os, "fork"):
        r, w = os.pipe()
        pid = os.fork()
        if pid == 0:
            os.dup2(w, 1)
            sys.stdout = writer
            writer.write("from child\n")
            os._exit(0)
        os.close(w)
        os.waitpid(pid, 0)
        assert os.read(r, 100) == b"from child\n"
        os.close(r)
        time.sleep(0.2)
        assert sub.pending == 0


def test_two_repliers_share_requests_each_runs_once(pair):
    a, b = pair
    c = Context()
    c.connect("localhost:%i" % a.bind("localhost:0").port1)
    calls = []

    class Counter(RepChannel):
        def work(self, n):
            calls.append((id(self), n))
            time.sleep(0.01)
            return n

    first, second = Counter(b, "shared"), Counter(c, "shared")
    first.set_mode("thread")
    second.set_mode("thread")
    req = ReqChannel(a, "shared")
    time.sleep(0.2)
    futures = [req.work(i) for i in range(12)]
    assert [f.result(20) for f in futures] == list(range(12))
    assert sorted(n for _, n in calls) == list(range(12))
    c.close()


def test_simple_sockets_talk_both_ways():
    one, two = tavik.SimpleSocket("chat"), tavik.SimpleSocket("chat")
    two.connect("localhost:%i" % one.bind("localhost:0").port1)
    one.send("ping")
    assert two.recv(5.0) == "ping"
    two.send("pong")
    assert one.recv(5.0) == "pong"
    one.close()
    two.close()



def test_channels_opened_and_closed_from_several_threads_keep_the_slot_table_whole():
    import threading
    context = Context()
    failures = []

    def churn(n):
        try:
            for _ in range(5):
                channels = [PubChannel(context, "churn%i.%i" % (n, i)) for i in range(60)]
                for channel in channels:
                    channel.close()
        except Exception as err:
            failures.append(err)

    old = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)  # switch threads often, so unlocked table updates collide
    try:
        threads = [threading.Thread(target=churn, args=(n,)) for n in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(old)
    assert failures == []
    assert context._sending_channels == {}
    context.close()


def test_handshake_line_that_never_ends_is_refused_without_reading_it_all():
    ctx = Context()
    c = ctx.bind("localhost:0")
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 16384)
    s.connect(("127.0.0.1", c.port1))
    s.settimeout(10.0)
    limit = 4 << 20
    sent = 0
    chunk = b"TAVIK!" + b"0" * 65530
    try:
        while sent < limit:
            sent += s.send(chunk)
    except OSError:
        pass  # the host gave up on the line and closed
    s.close()
    assert sent < limit
    assert until(lambda: c.is_waiting)
    other = Context()
    other.connect("localhost:%i" % c.port1)
    assert until(lambda: c.is_connected)
    other.close()
    ctx.close()
