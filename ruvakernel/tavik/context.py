"""A node of the network: owns connections, numbers outgoing packages, routes arrivals."""

import threading

from .core import Package, SLOT_CONTEXT
from .misc import UID, PackageQueue, split_address, BUF_MAX_LEN
from .connection import ConnectionCollection
from .connection_tcp import TcpConnection


class Context:
    """Routes packages between its channels and its connections."""

    def __init__(self, verbose=0, queue_params=None):
        self._id = UID()
        self._verbose = verbose
        self._queue_params = (BUF_MAX_LEN, "old")
        if queue_params is not None:
            self.queue_params = queue_params
        self._sending_channels = {}
        self._receiving_channels = {}
        self._connections = []
        self._lock = threading.RLock()
        self._startupQueue = PackageQueue(*self._queue_params)
        self._send_seq = 0
        self._recv_seq = 0
        self._source_map = {}

    @property
    def id(self):
        return self._id

    @property
    def queue_params(self):
        return self._queue_params

    @queue_params.setter
    def queue_params(self, value):
        if not (isinstance(value, tuple) and len(value) == 2):
            raise ValueError("queue_params should be a 2-element tuple.")
        self._queue_params = value

    def __repr__(self):
        return "<Context %s with %i connections>" % (self._id, self.connection_count)

    def _add_connection(self, connection):
        with self._lock:
            while not self._startupQueue.empty():
                connection._inject_package(self._startupQueue.pop())
            self._connections.append(connection)

    def _clean(self):
        with self._lock:
            self._connections = [c for c in self._connections if c.is_alive]

    def bind(self, address, max_tries=1, name=""):
        self._clean()
        protocol, host, port = split_address(address)
        connection = TcpConnection(self, name)
        connection._bind(host, port, max_tries)
        self._add_connection(connection)
        return connection

    def connect(self, address, timeout=1.0, name="", key=""):
        self._clean()
        protocol, host, port = split_address(address)
        connection = TcpConnection(self, name)
        connection.key = key
        connection._connect(host, port, timeout)
        self._add_connection(connection)
        self._send_context_message("NEW_CONNECTION")
        return connection

    @property
    def connections(self):
        self._clean()
        with self._lock:
            return ConnectionCollection([c for c in self._connections if c.is_connected])

    @property
    def connections_all(self):
        self._clean()
        with self._lock:
            return ConnectionCollection(list(self._connections))

    @property
    def connection_count(self):
        with self._lock:
            return len([c for c in self._connections if c.is_connected])

    def flush(self, timeout=5.0):
        for c in self.connections:
            c.flush(timeout)
        return True

    def close(self):
        with self._lock:
            connections = list(self._connections)
        for c in connections:
            if c.is_alive:
                c.close("Closed by the context.")
        self.close_channels()

    def close_channels(self):
        for ch in self._channels():
            ch.close()

    def _channels(self):
        """Every registered channel once."""
        channels = []
        with self._lock:
            found = list(self._sending_channels.values()) + list(self._receiving_channels.values())
        for ch in found:
            if ch not in channels:
                channels.append(ch)
        return channels

    # Channels open and close on any thread while the receiving threads look them up, so the
    # slot tables change only under the lock.
    def _register_sending_channel(self, channel, slot, slotname=""):
        with self._lock:
            if slot in self._sending_channels:
                raise ValueError("Slot not free: " + str(slotname))
            self._sending_channels[slot] = channel

    def _register_receiving_channel(self, channel, slot, slotname=""):
        with self._lock:
            if slot in self._receiving_channels:
                raise ValueError("Slot not free: " + str(slotname))
            self._receiving_channels[slot] = channel

    def _unregister_channel(self, channel):
        with self._lock:
            for d in (self._sending_channels, self._receiving_channels):
                for slot in [s for s, ch in d.items() if ch is channel]:
                    del d[slot]

    def _send_package(self, package):
        with self._lock:
            self._send_seq += 1
            package._source_seq = self._send_seq
            sent = False
            for c in self._connections:
                if c.is_alive:
                    c._send_package(package)
                    sent = True
            if not sent:
                self._startupQueue.push(package)

    def _send_context_message(self, text):
        self._send_package(Package(text.encode("utf-8"), SLOT_CONTEXT, self._id.get_int()))

    def _recv_package(self, package, connection=None):
        with self._lock:
            source_id = package._source_id
            if package._source_seq <= self._source_map.get(source_id, 0):
                return
            self._source_map[source_id] = package._source_seq
            dest_id = package._dest_id
            if dest_id == 0:
                self._recv_seq += 1
                package._recv_seq = self._recv_seq
                forward = deposit = True
            elif dest_id == self._id.get_int():
                self._recv_seq += 1
                package._recv_seq = self._recv_seq
                forward, deposit = False, True
            else:
                forward, deposit = True, False
            if forward:
                for c in self._connections:
                    if c is not connection and c.is_alive:
                        c._send_package(package)
            if deposit:
                if package._slot == SLOT_CONTEXT:
                    self._recv_context_message(package)
                else:
                    channel = self._receiving_channels.get(package._slot)
                    if channel is not None:
                        channel._recv_package(package)

    def _recv_context_message(self, package):
        message = package._data.decode("utf-8", "ignore")
        if message == "NEW_CONNECTION":
            # Each channel decides what a newcomer must learn (a state channel re-sends its
            # state).
            for channel in self._channels():
                channel._on_new_connection()
        elif message == "CLOSE_CONNECTION":
            for c in self.connections:
                if c.id2 == package._source_id:
                    c.close("Closed from other end.")
        else:
            print("Tavik: Received unknown context message: " + message)
