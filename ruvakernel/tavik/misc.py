"""Identifiers, name hashes, addresses, bounded queues and line-based socket helpers."""

import os
import select
import socket
import struct
import sys
import threading
import time
import traceback
from collections import deque

HASH_FACTOR = 3537390177
SLOT_MOD = 2 ** 64 - 8
BUF_MAX_LEN = 10000


def _hash_val(name):
    val = 0
    for c in name:
        val = val + (val >> 3) + ord(c) * HASH_FACTOR
    return val + (val >> 3) + len(name) * HASH_FACTOR


def slot_hash(name):
    """Slot number (8 .. 2**64-1) of a slot name."""
    return 8 + _hash_val(name) % SLOT_MOD


def port_hash(name):
    """Port number (49152 .. 65535) derived from a port name."""
    return 49152 + _hash_val(name) % 16384


class UID:
    """A 64-bit identifier: increasing milliseconds in the high half, random low half."""

    _last_time = 0
    _lock = threading.Lock()

    __slots__ = ("_value",)

    def __init__(self, value=None):
        if value is None:
            with UID._lock:
                t = int(time.time() * 1000) & 0xFFFFFFFF
                if t <= UID._last_time:
                    t = UID._last_time + 1
                t &= 0xFFFFFFFF
                if t == 0:
                    t = 1
                UID._last_time = t
            value = (t << 32) | int.from_bytes(os.urandom(4), "little")
        self._value = int(value) & 0xFFFFFFFFFFFFFFFF

    def get_hex(self):
        return "%016x" % self._value

    def get_bytes(self):
        return self._value.to_bytes(8, "little")

    def get_int(self):
        return self._value

    def __int__(self):
        return self._value

    def __eq__(self, other):
        return isinstance(other, UID) and other._value == self._value

    def __hash__(self):
        return hash(self._value)

    def __repr__(self):
        h = self.get_hex()
        return "<UID %s-%s>" % (h[:8], h[8:])

    __str__ = __repr__


def _public_addresses():
    try:
        return socket.gethostbyname_ex(socket.gethostname())[2]
    except socket.error:
        return []


def split_address(address):
    """Split "protocol://host:port" into (protocol, host, port)."""
    if not isinstance(address, str):
        raise ValueError("Address should be a string.")
    if "://" in address:
        protocol, _, rest = address.rpartition("://")
        protocol = protocol.lower() or "tcp"
    else:
        protocol, rest = "tcp", address
    if ":" not in rest:
        raise ValueError("Address should be in format 'host:port'.")
    host, _, port_text = rest.partition(":")
    lhost = host.lower()
    if lhost == "localhost":
        host = "127.0.0.1"
    elif lhost.startswith("publichost"):
        index_text = lhost[len("publichost"):]
        if index_text == "" or index_text.isdigit():
            index = int(index_text or 0)
            addresses = _public_addresses()
            if index >= len(addresses):
                raise ValueError("Invalid index (%i) in public host addresses." % index)
            host = addresses[index]
    if port_text.isdigit():
        port = int(port_text)
    elif "+" in port_text:
        name, _, offset = port_text.partition("+")
        if not offset.isdigit():
            raise ValueError("Invalid offset in address")
        port = port_hash(name) + int(offset)
    else:
        port = port_hash(port_text)
    if port >= 65536:
        raise ValueError("The port must be in the range [0, 2^16>.")
    return protocol, host, port


class Empty(Exception):
    """Raised when popping from an empty queue."""


class PackageQueue:
    """Bounded FIFO for several threads; drops the oldest or the newest item when full."""

    _name = "PackageQueue"

    def __init__(self, N=BUF_MAX_LEN, discard_mode="old"):
        mode = str(discard_mode).lower()
        if mode not in ("old", "new"):
            raise ValueError("Invalid discard mode.")
        self._maxlen = int(N)
        self._discard_old = mode == "old"
        self._items = deque()
        self._lock = threading.Lock()
        self._cond = threading.Condition(self._lock)

    def push(self, item):
        with self._lock:
            if len(self._items) >= self._maxlen:
                if self._discard_old:
                    self._items.popleft()
                    self._items.append(item)
                return
            self._items.append(item)
            self._cond.notify()

    def insert(self, item):
        with self._lock:
            self._items.appendleft(item)
            self._cond.notify()

    def push_unlimited(self, item):
        """Append without limit or waiting (used to move packages between queues)."""
        with self._lock:
            self._items.append(item)
            self._cond.notify()

    def wait_for_item(self, timeout):
        """Wait up to timeout seconds until the queue holds an item; True when it does."""
        with self._lock:
            if not self._items:
                self._cond.wait(timeout)
            return bool(self._items)

    def _wait(self, block):
        """Wait for an item with the lock held; block is False, True or seconds."""
        items = self._items
        if items:
            return
        if block is False or block is None:
            return
        if block is True:
            while not items:
                self._cond.wait()
        elif isinstance(block, (int, float)):
            self._cond.wait(block)
        else:
            raise ValueError("Invalid value for block in %s.pop()" % self._name)

    def pop(self, block=False):
        with self._lock:
            self._wait(block)
            if not self._items:
                raise Empty("pop from an empty %s" % self._name)
            return self._after_pop(self._items.popleft())

    def _after_pop(self, item):
        return item

    def peek(self, index=0):
        with self._lock:
            return self._items[index]

    def __len__(self):
        return len(self._items)

    def empty(self):
        return not self._items

    def full(self):
        return len(self._items) >= self._maxlen

    def clear(self):
        with self._lock:
            self._items.clear()


class TinyPackageQueue(PackageQueue):
    """Queue that slows its producer down (up to timeout) above N1 items."""

    _name = "TinyPackageQueue"

    def __init__(self, N1, N2=BUF_MAX_LEN, discard_mode="old", timeout=1.0):
        PackageQueue.__init__(self, N2, discard_mode)
        self._N1 = int(N1)
        self._timeout = float(timeout)
        self._writers = threading.Condition(self._lock)

    def push(self, item):
        with self._lock:
            n = len(self._items)
            if n >= self._maxlen:
                if self._discard_old:
                    self._items.popleft()
                    self._items.append(item)
                return
            if n >= self._N1:
                self._writers.wait(self._timeout)
            self._items.append(item)
            self._cond.notify()

    def pop(self, block=False):
        with self._lock:
            self._wait(block)
            if not self._items:
                raise Empty("pop from an empty %s" % self._name)
            if len(self._items) <= self._N1:
                self._writers.notify_all()
            return self._items.popleft()

    def clear(self):
        with self._lock:
            was_full = len(self._items) >= self._N1
            self._items.clear()
            if was_full:
                self._writers.notify()


def getErrorMsg(err=None):
    """Message of the given (or current) error, plus its place where known."""
    if err is None:
        err = sys.exc_info()[1]
    if err is None:
        return ""
    msg = str(err)
    if isinstance(err, (OverflowError, SyntaxError, ValueError)):
        return msg
    tb = err.__traceback__
    if tb is not None:
        entries = traceback.extract_tb(tb)
        if entries:
            last = entries[-1]
            return "%s\nline %i of %s." % (msg, last.lineno, last.filename)
    return msg


def _wait_ready(sock, timeout, for_write):
    while True:
        try:
            if for_write:
                r = select.select([], [sock], [], timeout)[1]
            else:
                r = select.select([sock], [], [], timeout)[0]
            return bool(r)
        except InterruptedError:
            continue


def can_send(sock, timeout=0.0):
    return _wait_ready(sock, timeout, True)


def can_recv(sock, timeout=0.0):
    return _wait_ready(sock, timeout, False)


def send_all(sock, text, shutdown_after_sending=True):
    if not text.endswith("\r\n"):
        text += "\r\n"
    try:
        sock.sendall(text.encode("utf-8"))
    except (socket.error, OSError):
        return -1
    if shutdown_after_sending:
        try:
            sock.shutdown(socket.SHUT_WR)
        except (socket.error, OSError):
            pass
    return None


def recv_all(sock, timeout=-1, end_at_crlf=True, max_bytes=1 << 20):
    """Collect bytes until the peer shuts down, CR LF (if asked) or the deadline.

    At most max_bytes are collected, so a peer that never ends its line cannot keep this
    reading (and growing) for ever.
    """
    if timeout <= 0:
        timeout = 2.0 ** 32
    deadline = time.time() + timeout
    chunks = bytearray()
    size = 1 if end_at_crlf else 8192
    while len(chunks) < max_bytes:
        try:
            # Waiting for readability (at most 10 ms at a time) instead of sleeping lets a
            # line that arrives meanwhile be read at once.
            ready = can_recv(sock, 0.01)
        except (socket.error, OSError, ValueError):
            return None
        if not ready:
            if time.time() > deadline:
                break
            continue
        try:
            data = sock.recv(min(size, max_bytes - len(chunks)))
        except (socket.error, OSError):
            return None
        if not data:
            break
        chunks += data
        if end_at_crlf and chunks.endswith(b"\r\n"):
            break
    return chunks.decode("utf-8", "ignore")


def getpid():
    return os.getpid()


# --- owners of local sockets. Linux lists them in its socket tables (tcp and tcp6 of the
# process file system), Windows in its TCP table by owning process, macOS among the open
# files of this user's processes (as lsof reports them). An owner that cannot be told is
# refused on every system.


def owner_lookup_for(platform):
    """How the owner of a peer is found on the system named by sys.platform: "tables",
    "windows", "lsof", or None where this port knows no way (every peer is refused)."""
    if platform.startswith("linux"):
        return "tables"
    if platform.startswith("win"):
        return "windows"
    if platform == "darwin":
        return "lsof"
    return None


def proc_net_tcp_address(packed, port):
    """The table form of an address (4 or 16 packed bytes) and port: 32-bit words, each
    printed in the machine's own byte order."""
    words = struct.unpack("=%iI" % (len(packed) // 4), packed)
    return "".join("%08X" % w for w in words) + ":%04X" % port


def proc_net_tcp_find_uid(table, local, remote):
    """The uid of the socket listed with these local and remote addresses, or None.

    A socket nobody holds any more (closed by its owner, or the remnant of a closed
    connection, which is listed as root's) shows the inode 0 and tells nothing of who is
    there; only a connection waiting to be accepted (established or half open) has no inode
    while it carries its listener's owner.
    """
    for line in table.splitlines():
        fields = line.split()
        if len(fields) < 10 or not fields[0].endswith(":"):
            continue
        if fields[1] != local or fields[2] != remote or not fields[7].isdigit():
            continue
        if fields[9] in ("0", "") and fields[3] not in ("01", "03"):
            continue
        return int(fields[7])
    return None


def _table_forms(address, family):
    """(IPv4 form or None, IPv6 form) of one end of a connection."""
    host, port = address[:2]
    if family == socket.AF_INET:
        packed = socket.inet_pton(socket.AF_INET, host)
        return proc_net_tcp_address(packed, port), \
            proc_net_tcp_address(b"\0" * 10 + b"\xff\xff" + packed, port)
    packed = socket.inet_pton(socket.AF_INET6, host.split("%")[0])
    v4 = None
    if packed[:12] == b"\0" * 10 + b"\xff\xff":
        v4 = proc_net_tcp_address(packed[12:], port)
    return v4, proc_net_tcp_address(packed, port)


def _read_table(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def socket_peer_uid(sock, tcp=None, tcp6=None):
    """The owner of the other end of a connected TCP socket, looked up in the two tables (the
    system's when not given); None when the other end is not listed there."""
    try:
        ours = _table_forms(sock.getsockname(), sock.family)
        theirs = _table_forms(sock.getpeername(), sock.family)
    except (OSError, ValueError):
        return None
    if tcp is None:
        tcp = _read_table("/proc/net/tcp")
    if tcp6 is None:
        tcp6 = _read_table("/proc/net/tcp6")
    # The other end is listed with its own address as local and ours as remote; an IPv4
    # connection may have an IPv6 socket at the other end, listed with mapped addresses.
    if ours[0] and theirs[0]:
        uid = proc_net_tcp_find_uid(tcp, theirs[0], ours[0])
        if uid is not None:
            return uid
    return proc_net_tcp_find_uid(tcp6, theirs[1], ours[1])


def _endpoint(address, family):
    """(16 packed bytes, IPv4 in the mapped form; port) of one end of a connection."""
    host, port = address[:2]
    if family == socket.AF_INET:
        return b"\0" * 10 + b"\xff\xff" + socket.inet_pton(socket.AF_INET, host), port
    return socket.inet_pton(socket.AF_INET6, host.split("%")[0]), port


def table_find_pid(rows, local, remote):
    """The process holding the socket with these ends in rows of (local, remote, pid); rows
    without a process (pid 0: a socket its owner has closed) tell nobody."""
    for row_local, row_remote, pid in rows:
        if row_local == local and row_remote == remote and pid > 0:
            return pid
    return None


def _windows_tcp_rows():
    """(local, remote, pid) of every connection in Windows's TCP tables, both families."""
    import ctypes
    from ctypes import wintypes
    iphlpapi = ctypes.WinDLL("iphlpapi")
    iphlpapi.GetExtendedTcpTable.argtypes = [ctypes.c_void_p, ctypes.POINTER(wintypes.DWORD),
                                             wintypes.BOOL, wintypes.ULONG, ctypes.c_int,
                                             wintypes.ULONG]
    rows = []
    for family, row_size in ((socket.AF_INET, 24), (socket.AF_INET6, 56)):
        size = wintypes.DWORD(0)
        buf = None
        for _ in range(4):
            buf = ctypes.create_string_buffer(size.value or 65536)
            size.value = len(buf)
            # TCP_TABLE_OWNER_PID_ALL = 5
            r = iphlpapi.GetExtendedTcpTable(buf, ctypes.byref(size), False, family, 5, 0)
            if r != 122:  # ERROR_INSUFFICIENT_BUFFER
                break
        if r != 0:
            continue
        raw = buf.raw
        count = struct.unpack_from("<I", raw, 0)[0]
        for i in range(count):
            off = 4 + i * row_size
            if family == socket.AF_INET:
                # state, local address, local port, remote address, remote port, pid
                _, la, lp, ra, rp, pid = struct.unpack_from("<I4sI4sII", raw, off)
                mapped = b"\0" * 10 + b"\xff\xff"
                local, remote = (mapped + la, _port(lp)), (mapped + ra, _port(rp))
            else:
                # local address, scope, port, remote address, scope, port, state, pid
                la, _, lp, ra, _, rp, _, pid = struct.unpack_from("<16sII16sIIII", raw, off)
                local, remote = (la, _port(lp)), (ra, _port(rp))
            rows.append((local, remote, pid))
    return rows


def _port(dword):
    """A port as the TCP table gives it: network byte order in the low 16 bits."""
    return struct.unpack(">H", struct.pack("<H", dword & 0xFFFF))[0]


def _windows_same_user(pid):
    """True or False when the process's user is or is not ours; None when it cannot be
    asked (a process of another user usually cannot be opened at all)."""
    import ctypes
    from ctypes import wintypes
    kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)
    advapi32 = ctypes.WinDLL("advapi32", use_last_error=True)
    kernel32.GetCurrentProcess.restype = wintypes.HANDLE
    kernel32.OpenProcess.restype = wintypes.HANDLE
    kernel32.OpenProcess.argtypes = [wintypes.DWORD, wintypes.BOOL, wintypes.DWORD]
    kernel32.CloseHandle.argtypes = [wintypes.HANDLE]
    advapi32.OpenProcessToken.argtypes = [wintypes.HANDLE, wintypes.DWORD,
                                          ctypes.POINTER(wintypes.HANDLE)]
    advapi32.GetTokenInformation.argtypes = [wintypes.HANDLE, ctypes.c_int, ctypes.c_void_p,
                                             wintypes.DWORD, ctypes.POINTER(wintypes.DWORD)]
    advapi32.GetLengthSid.restype = wintypes.DWORD
    advapi32.GetLengthSid.argtypes = [ctypes.c_void_p]

    def user_sid(process):
        token = wintypes.HANDLE()
        if not advapi32.OpenProcessToken(process, 0x0008, ctypes.byref(token)):  # TOKEN_QUERY
            return None
        try:
            size = wintypes.DWORD(0)
            advapi32.GetTokenInformation(token, 1, None, 0, ctypes.byref(size))  # TokenUser
            info = ctypes.create_string_buffer(size.value)
            if not size.value or not advapi32.GetTokenInformation(
                    token, 1, info, size, ctypes.byref(size)):
                return None
            sid = ctypes.cast(info, ctypes.POINTER(ctypes.c_void_p))[0]
            return ctypes.string_at(sid, advapi32.GetLengthSid(sid))
        finally:
            kernel32.CloseHandle(token)

    ours = user_sid(kernel32.GetCurrentProcess())
    if ours is None:
        return None
    if pid == os.getpid():
        return True
    process = kernel32.OpenProcess(0x1000, False, pid)  # PROCESS_QUERY_LIMITED_INFORMATION
    if not process:
        return None
    try:
        theirs = user_sid(process)
    finally:
        kernel32.CloseHandle(process)
    return None if theirs is None else theirs == ours


def lsof_connections(text):
    """(local, remote, pid) of each TCP connection in lsof's field output (-F pn): a "p"
    line names a process, the "n" lines that follow name its sockets as
    "LOCALHOST:PORT->REMOTEHOST:PORT" ("[addr]:port" for IPv6)."""
    rows = []
    pid = 0

    def end(text):
        host, _, port = text.rpartition(":")
        host = host.strip("[]")
        try:
            if ":" in host:
                return socket.inet_pton(socket.AF_INET6, host.split("%")[0]), int(port)
            return b"\0" * 10 + b"\xff\xff" + socket.inet_pton(socket.AF_INET, host), int(port)
        except (OSError, ValueError):
            return None

    for line in text.splitlines():
        if line.startswith("p"):
            pid = int(line[1:]) if line[1:].isdigit() else 0
        elif line.startswith("n") and "->" in line:
            a, _, b = line[1:].partition("->")
            local, remote = end(a), end(b)
            if local and remote:
                rows.append((local, remote, pid))
    return rows


def _lsof_rows(port):
    """The TCP connections at `port` of this user's processes (the only ones lsof may look
    into), or no rows when lsof cannot be run."""
    import subprocess
    for lsof in ("/usr/sbin/lsof", "/usr/bin/lsof"):
        if os.path.exists(lsof):
            break
    else:
        return []
    try:
        out = subprocess.run(
            [lsof, "-n", "-P", "-F", "pn", "-a", "-u", str(os.getuid()), "-iTCP:%i" % port],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=5).stdout
    except (OSError, subprocess.SubprocessError):
        return []
    return lsof_connections(out.decode("utf-8", "replace"))


def peer_owner(sock, platform=None):
    """"ours", "other" or None (not known) for the other end of a connected TCP socket."""
    how = owner_lookup_for(platform or sys.platform)
    if how == "tables":
        uid = socket_peer_uid(sock)
        return None if uid is None else ("ours" if uid == os.geteuid() else "other")
    if how is None:
        return None
    try:
        ours = _endpoint(sock.getsockname(), sock.family)
        theirs = _endpoint(sock.getpeername(), sock.family)
    except (OSError, ValueError):
        return None
    try:
        if how == "windows":
            pid = table_find_pid(_windows_tcp_rows(), theirs, ours)
            same = None if pid is None else _windows_same_user(pid)
        else:
            # Only this user's processes are listed: a process found there is this user's.
            pid = table_find_pid(_lsof_rows(theirs[1]), theirs, ours)
            same = None if pid is None else True
    except Exception:
        return None
    return None if same is None else ("ours" if same else "other")


def peer_is_trusted(sock):
    """True only when the other end is known to belong to this process's user; an owner that
    cannot be told is refused too, with a log line."""
    owner = peer_owner(sock)
    if owner is not None:
        return owner == "ours"
    try:
        who = "%s:%s" % sock.getpeername()[:2]
    except OSError:
        who = "an unknown address"
    print("Tavik: Refused the peer at %s: its owner is not known." % who)
    return False
