"""Every port of a Tavik peer is open to all users of the machine: the Python port talks only
to sockets of its own user, and refuses those whose owner it cannot tell."""

import os
import socket
import subprocess
import sys
import textwrap

import pytest

from ruvakernel.tavik import Context
from ruvakernel.tavik import misc
from ruvakernel.tavik.misc import peer_is_trusted, proc_net_tcp_address, socket_peer_uid

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
START_PY = os.path.join(ROOT, "ruvakernel", "start.py")
NOBODY = 65534
needs_root = pytest.mark.skipif(os.geteuid() != 0, reason="needs root to act as another user")

# Listens as it is told (IPv4 on 127.0.0.1, or IPv6 on every address, which takes IPv4
# connections too), greets whoever comes like a broker would and reports what it heard.
LISTENER = textwrap.dedent("""
    import socket, sys
    family = socket.AF_INET6 if sys.argv[1] == "6" else socket.AF_INET
    s = socket.socket(family, socket.SOCK_STREAM)
    if family == socket.AF_INET6:
        s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
    s.bind(("::" if family == socket.AF_INET6 else "127.0.0.1", 0))
    s.listen(1)
    print(s.getsockname()[1], flush=True)
    c, _ = s.accept()
    c.sendall(b"TAVIK!00000000000000aa.1\\r\\n")
    c.settimeout(15)
    heard = b""
    try:
        while True:
            data = c.recv(4096)
            if not data:
                break
            heard += data
    except OSError:
        pass
    print("HEARD %r" % heard, flush=True)
""")


@needs_root
@pytest.mark.parametrize("family", ["4", "6"])
def test_kernel_sends_nothing_to_a_listener_of_another_user(family):
    if family == "6":
        try:
            socket.socket(socket.AF_INET6).close()
        except OSError:
            pytest.skip("this system has no IPv6 sockets, for anybody")
    listener = subprocess.Popen([sys.executable, "-c", LISTENER, family], cwd="/",
                                stdout=subprocess.PIPE, text=True, user=NOBODY, group=NOBODY)
    try:
        port = int(listener.stdout.readline())
        kernel = subprocess.run([sys.executable, START_PY, str(port)], cwd=ROOT, timeout=60,
                                capture_output=True, text=True)
        assert listener.stdout.readline().strip() == "HEARD b''"
        assert kernel.returncode == 1
        assert "Handshake failed (peer belongs to another user)." in kernel.stderr
    finally:
        listener.kill()
        listener.wait()


def test_peer_whose_owner_cannot_be_told_is_refused(capsys):
    # A peer that sent its handshake and closed its socket is listed without owner. The host
    # shakes hands with one peer at a time: a first one holds it until the second has closed.
    ctx = Context()
    c = ctx.bind("localhost:0")
    first = socket.create_connection(("127.0.0.1", c.port1))
    s = socket.create_connection(("127.0.0.1", c.port1))
    s.sendall(b"TAVIK!00000000000000aa.1\r\n")
    s.close()
    first.sendall(b"HELLO\r\n")
    other = Context()
    other.connect("localhost:%i" % c.port1, timeout=5.0)
    assert c.id2 == other._id.get_int()
    assert "its owner is not known" in capsys.readouterr().out
    other.close()
    first.close()
    ctx.close()


def test_owner_is_found_in_both_tables_mapped_addresses_too():
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(2)
    port = server.getsockname()[1]
    client = socket.create_connection(("127.0.0.1", port))
    accepted, _ = server.accept()
    ours = accepted.getsockname()[1]
    theirs = client.getsockname()[1]
    loop4 = socket.inet_aton("127.0.0.1")
    mapped = b"\0" * 10 + b"\xff\xff" + loop4
    head = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid" \
           "  timeout inode\n"

    def row(local, remote, state, uid, inode):
        return "   0: %s %s %s 00000000:00000000 00:00000000 00000000 %5i        0 %i 1 0\n" \
            % (local, remote, state, uid, inode)

    peer4 = (proc_net_tcp_address(loop4, theirs), proc_net_tcp_address(loop4, ours))
    peer6 = (proc_net_tcp_address(mapped, theirs), proc_net_tcp_address(mapped, ours))
    cases = [
        (row(*peer4, "01", 1001, 7), "", 1001),
        # An IPv6 socket at the other end is listed in the second table only.
        ("", row(*peer6, "01", 1002, 7), 1002),
        # The remnant of a closed connection shows root without an inode; a closed socket in
        # its last states keeps its owner but has no inode either.
        (row(*peer4, "06", 0, 0), row(*peer6, "05", 0, 0), None),
        (row(*peer4, "04", 1001, 0), "", None),
        # A connection waiting to be accepted carries its listener's owner.
        (row(*peer4, "03", 1003, 0), "", 1003),
        (row(peer4[1], peer4[0], "01", 1001, 7), "", None),
    ]
    for tcp, tcp6, expected in cases:
        assert socket_peer_uid(accepted, head + tcp, head + tcp6) == expected, (tcp, tcp6)
    assert socket_peer_uid(accepted) == os.geteuid()
    assert peer_is_trusted(accepted) and peer_is_trusted(client)
    for s in (client, accepted, server):
        s.close()


def test_every_system_finds_owners_its_own_way_or_refuses(monkeypatch, capsys):
    assert [misc.owner_lookup_for(p) for p in ("linux", "win32", "darwin", "sunos5")] == \
        ["tables", "windows", "lsof", None]
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    client = socket.create_connection(server.getsockname())
    accepted, _ = server.accept()
    assert misc.peer_owner(accepted, "sunos5") is None
    # A system without a way to tell lets nobody in.
    monkeypatch.setattr(misc.sys, "platform", "sunos5")
    assert not peer_is_trusted(accepted)
    assert "its owner is not known" in capsys.readouterr().out
    for s in (client, accepted, server):
        s.close()


def test_owner_from_a_table_of_connections_and_from_lsof():
    mapped = b"\0" * 10 + b"\xff\xff" + socket.inet_aton("127.0.0.1")
    ours, theirs = (mapped, 50001), (mapped, 50002)
    cases = [
        ([(ours, theirs, 7), (theirs, ours, 42)], 42),
        ([(theirs, ours, 0)], None),  # closed: no process holds it
        ([(ours, theirs, 7)], None),  # our own end only
        ([], None),
    ]
    for rows, pid in cases:
        assert misc.table_find_pid(rows, theirs, ours) == pid, rows
    # Windows gives ports in network byte order in the low 16 bits of a little-endian word.
    assert misc._port(0x901F) == 8080
    out = ("p42\nf7\nn127.0.0.1:50002->127.0.0.1:50001\nf8\nn*:50002\n"
           "p43\nn[::1]:50002->[::1]:50003\nnnot an address->x\n")
    loop6 = socket.inet_pton(socket.AF_INET6, "::1")
    assert misc.lsof_connections(out) == [(theirs, ours, 42), ((loop6, 50002), (loop6, 50003), 43)]
