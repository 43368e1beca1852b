"""State channels: one current value shared by all contexts of a network."""

import threading

from .channels_base import BaseChannel
from .message_types import TEXT


class StateChannel(BaseChannel):
    """Keeps the last state sent or received; newcomers get it through send_last."""

    def __init__(self, context, slot_base, message_type=TEXT):
        BaseChannel.__init__(self, context, slot_base, message_type)
        self._state_lock = threading.Lock()
        self._current_message = message_type.message_from_bytes(b"")
        self._current_package = None
        # Counts the states given to send(), so that a re-send that raced with a newer state
        # follows it with that state instead of leaving the older one as the last word.
        self._generation = 0

    def _messaging_patterns(self):
        return "state", "state"

    def send(self, message):
        if message == self._current_message and self._current_package is not None:
            return
        data = self._message_type.message_to_bytes(message)
        if not data:
            return
        # The new state is the current one before it goes out: a newcomer's re-send that
        # starts from now on sends this one.
        with self._state_lock:
            self._current_message = self._message_type.message_from_bytes(data)
            self._generation += 1
        package = self._send(data)
        with self._state_lock:
            self._current_package = package

    def send_last(self):
        while True:
            with self._state_lock:
                if self._current_package is None:
                    return
                data = self._message_type.message_to_bytes(self._current_message)
                generation = self._generation
            if self._closed:
                return
            self._send(data)
            with self._state_lock:
                # A newer state may have gone out before this older one: send it again after it.
                if generation == self._generation:
                    return

    def _on_new_connection(self):
        self.send_last()

    def recv(self, block=None):
        with self._state_lock:
            return self._current_message

    def _recv_package(self, package):
        message = self._message_type.message_from_bytes(package._data)
        with self._state_lock:
            self._current_message = message
            self._current_package = package
        self._notify_received()

    _inject_package = _recv_package
