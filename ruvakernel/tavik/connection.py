"""Connections between two contexts: status, closing, handshake and the collection."""

import hmac
import os
import re
import threading

from .misc import send_all, recv_all, peer_is_trusted
from .events import Signal

TIMEOUT_MIN = 0.5

STATUS_CLOSED = 0
STATUS_CLOSING = 1
STATUS_WAITING = 2
STATUS_HOSTING = 3
STATUS_CONNECTED = 4

STATUSMAP = {0: "closed", 1: "closing", 2: "waiting", 3: "hosting", 4: "connected"}

STOP_DEFAULT_REASON = "Closed on command."
STOP_UNSPECIFIED_PROBLEM = "Unspecified problem"
STOP_INVALID_REASON = "Invalid stop reason specified (must be string)."
STOP_TIMEOUT = "Connection timed out."
STOP_HANDSHAKE_TIMEOUT = "Handshake timed out."
STOP_HANDSHAKE_FAILED = "Handshake failed."
STOP_HANDSHAKE_SELF = "Handshake failed (context cannot connect to self)."
STOP_HANDSHAKE_UNTRUSTED = "Handshake failed (peer belongs to another user)."
STOP_HANDSHAKE_KEY = "Handshake failed (wrong key)."
STOP_CLOSED_FROM_THERE = "Closed from other end."

HANDSHAKE_PREFIX = "TAVIK!"
KEY_PREFIX = "TAVIK-KEY!"
# Longest handshake line accepted; longer ones fail instead of being collected further.
MAX_HANDSHAKE_LINE = 256


class Connection:
    """Base of a connection; the transport implements the underscore operations."""

    def __init__(self, context, name=""):
        self._context = context
        self._lock = threading.RLock()
        self._status = STATUS_CLOSED
        self._hostname1, self._port1 = "", 0
        self._hostname2, self._port2 = "", 0
        self._id1 = context._id.get_int()
        self._id2, self._pid2 = 0, 0
        self._pid1 = os.getpid()
        self._timeout = TIMEOUT_MIN
        self.name = name
        # A key sent before the handshake (as client) or required of the peer (as host): a
        # peer that comes through a forward proves this way that it belongs with us.
        self.key = ""
        self.timedout = Signal()
        self.closed = Signal()

    @property
    def name(self):
        return self._name

    @name.setter
    def name(self, value):
        if not isinstance(value, str):
            raise ValueError("name must be a string.")
        self._name = value

    @property
    def timeout(self):
        return self._timeout

    @timeout.setter
    def timeout(self, value):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise ValueError("timeout must be a number.")
        if value < TIMEOUT_MIN:
            raise ValueError("timeout must be at least %1.2f." % TIMEOUT_MIN)
        self._timeout = float(value)

    hostname1 = property(lambda self: self._hostname1)
    port1 = property(lambda self: self._port1)
    hostname2 = property(lambda self: self._hostname2)
    port2 = property(lambda self: self._port2)
    id1 = property(lambda self: self._id1)
    id2 = property(lambda self: self._id2)
    pid1 = property(lambda self: self._pid1)
    pid2 = property(lambda self: self._pid2)

    @property
    def is_alive(self):
        return self._status >= STATUS_WAITING

    @property
    def is_connected(self):
        return self._status >= STATUS_HOSTING

    @property
    def is_waiting(self):
        return self._status == STATUS_WAITING

    def __repr__(self):
        return "<%s %r (%s) at %s:%s>" % (type(self).__name__, self._name,
                                           STATUSMAP[self._status], self._hostname1,
                                           self._port1)

    def close(self, reason=None):
        self._general_close(reason or STOP_DEFAULT_REASON, problem=False)

    def close_on_problem(self, reason=None):
        self._general_close(reason or STOP_UNSPECIFIED_PROBLEM, problem=True)

    def _general_close(self, reason, problem):
        with self._lock:
            if self._status == STATUS_CLOSED:
                return
            if self._status == STATUS_CLOSING:
                if problem:
                    self._set_status(STATUS_CLOSED)
                return
            old_status = self._status
            self._set_status(STATUS_CLOSING)
        if not isinstance(reason, str):
            reason = STOP_INVALID_REASON
        self._set_status(STATUS_CLOSED)
        self.closed.emit(self, reason)
        if self._context._verbose:
            print("Tavik: %s connection closed: %s" % (STATUSMAP[old_status], reason))

    def flush(self, timeout=3.0):
        if not self.is_connected:
            return
        self._flush(timeout)

    def _handshake(self, sock, as_client):
        """Exchange identification lines; returns (ok, reason).

        The other end must belong to this user: whoever else listens or connects on this
        machine's loopback gets nothing, and nothing of theirs is read.
        """
        if not peer_is_trusted(sock):
            return False, STOP_HANDSHAKE_UNTRUSTED
        own_line = handshake_line(self._id1, self._pid1)
        if as_client:
            if self.key:
                send_all(sock, KEY_PREFIX + self.key + "\r\n", False)
            send_all(sock, own_line, False)
            response = recv_all(sock, 2.0, True, MAX_HANDSHAKE_LINE)
            if not response:
                return False, STOP_HANDSHAKE_TIMEOUT
            if not response.startswith(HANDSHAKE_PREFIX):
                return False, STOP_HANDSHAKE_FAILED
            parsed = parse_handshake_line(response)
            if parsed is None:
                return False, STOP_HANDSHAKE_FAILED
            if parsed[0] == self._id1:
                return False, STOP_HANDSHAKE_SELF
            self._id2, self._pid2 = parsed
            return True, None
        if self.key:
            line = recv_all(sock, 2.0, True, MAX_HANDSHAKE_LINE)
            if not line:
                return False, STOP_HANDSHAKE_TIMEOUT
            if not hmac.compare_digest(line.encode("utf-8"),
                                       (KEY_PREFIX + self.key + "\r\n").encode("utf-8")):
                return False, STOP_HANDSHAKE_KEY
        request = recv_all(sock, 2.0, True, MAX_HANDSHAKE_LINE)
        if not request:
            return False, STOP_HANDSHAKE_TIMEOUT
        if not request.startswith(HANDSHAKE_PREFIX):
            send_all(sock, "ERROR: this is Tavik.", False)
            return False, STOP_HANDSHAKE_FAILED
        parsed = parse_handshake_line(request)
        if parsed is None:
            send_all(sock, "ERROR: could not parse id.", False)
            return False, STOP_HANDSHAKE_FAILED
        send_all(sock, own_line, False)
        if parsed[0] == self._id1:
            return False, STOP_HANDSHAKE_SELF
        self._id2, self._pid2 = parsed
        return True, None


_HANDSHAKE_RE = re.compile(r"\s*([0-9a-fA-F]{1,16})\s*\.\s*([0-9]+)\s*$")


def handshake_line(id, pid):
    """The line a context sends to identify itself."""
    return "%s%016x.%i\r\n" % (HANDSHAKE_PREFIX, id, pid)


def parse_handshake_line(line):
    """(id, pid) from a received identification line, or None when it does not parse."""
    if not line.startswith(HANDSHAKE_PREFIX):
        return None
    m = _HANDSHAKE_RE.match(line[len(HANDSHAKE_PREFIX):])
    if m is None:
        return None
    return int(m.group(1), 16), int(m.group(2))


class ConnectionCollection(list):
    """A list of connections that can also be indexed by connection name."""

    def __getitem__(self, key):
        if isinstance(key, str):
            if not key:
                raise KeyError("An empty string is not a valid key.")
            for c in self:
                if c.name == key:
                    return c
            raise KeyError("No connection known by the name %s" % key)
        return list.__getitem__(self, key)
