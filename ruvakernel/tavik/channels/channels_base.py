"""The common base of all channel kinds: slots, incoming queue, send lock, notification."""

import threading
import time

from ..core import Package
from ..misc import PackageQueue, Empty, slot_hash
from ..events import Signal, Event, app
from .message_types import MessageType, TEXT


class BaseChannel:
    """A channel of a context, bound to the slots derived from its base name."""

    def __init__(self, context, slot_base, message_type=TEXT):
        from ..context import Context
        if not isinstance(context, Context):
            raise ValueError("Context not valid.")
        if not isinstance(message_type, MessageType):
            raise ValueError("message_type should be a MessageType instance.")
        if not isinstance(slot_base, str):
            raise ValueError("slot_base must be a string.")
        self._context = context
        self._message_type = message_type
        self._q_in = PackageQueue(*context._queue_params)
        self._send_lock_deadline = 0
        self._send_condition = threading.Condition(threading.Lock())
        self._closed = False
        self._posted_received_event = False
        self.received = Signal()

        pattern_out, pattern_in = self._messaging_patterns()
        type_name = message_type.message_type_name()
        self._slot_out = self._slot_in = 0
        self._slot_out_name = self._slot_in_name = ""
        if pattern_out:
            self._slot_out_name = slot_base + "." + type_name + "." + pattern_out
            self._slot_out = slot_hash(self._slot_out_name.strip().lower())
        if pattern_in:
            self._slot_in_name = slot_base + "." + type_name + "." + pattern_in
            self._slot_in = slot_hash(self._slot_in_name.strip().lower())
        if not (self._slot_out or self._slot_in):
            raise ValueError("This channel does not have valid slots.")
        if self._slot_out:
            context._register_sending_channel(self, self._slot_out, self._slot_out_name)
        if self._slot_in:
            try:
                context._register_receiving_channel(self, self._slot_in, self._slot_in_name)
            except ValueError:
                context._unregister_channel(self)
                raise

    def _messaging_patterns(self):
        raise NotImplementedError()

    @property
    def slot_outgoing(self):
        return self._slot_out_name

    @property
    def slot_incoming(self):
        return self._slot_in_name

    @property
    def pending(self):
        return len(self._q_in)

    @property
    def closed(self):
        return self._closed

    def close(self):
        self._closed = True
        self._context._unregister_channel(self)

    def _send(self, data, dest_id=0, dest_seq=0):
        if self._closed:
            raise IOError("Cannot send from closed %s %i." % (type(self).__name__, id(self)))
        if not data:
            return None
        if self._send_lock_deadline:
            with self._send_condition:
                if self._send_lock_deadline:
                    self._send_condition.wait(1.0)
            if self._send_lock_deadline and time.time() > self._send_lock_deadline:
                self._send_lock_deadline = 0
        package = Package(data, self._slot_out, self._context._id.get_int(), 0, dest_id, dest_seq)
        self._context._send_package(package)
        return package

    def _recv(self, block):
        if block is True:
            while True:
                try:
                    return self._q_in.pop(0.25)
                except Empty:
                    if self._closed:
                        return None
        try:
            return self._q_in.pop(block)
        except Empty:
            return None

    def _set_send_lock(self, on):
        with self._send_condition:
            if on:
                self._send_lock_deadline = time.time() + 10.0
            else:
                self._send_lock_deadline = 0
                self._send_condition.notify_all()

    def _on_new_connection(self):
        """Called by the context when another context joined the network; nothing by
        default."""

    def _recv_package(self, package):
        self._q_in.push(package)
        self._notify_received()

    def _inject_package(self, package):
        self._q_in.push(package)
        self._notify_received()

    def _notify_received(self):
        if not self._posted_received_event:
            self._posted_received_event = True
            app.post_event(Event(self._emit_received))

    def _emit_received(self):
        self._posted_received_event = False
        self.received.emit_now(self)
