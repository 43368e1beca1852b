"""Publish/subscribe channels, with sync mode (flow control) and ordered selection."""

import time

from .channels_base import BaseChannel
from .message_types import TEXT

_SYNC_OFF, _SYNC_OK, _SYNC_FULL = 0, 1, 2
_HIGH_WATER = 32
_LOW_WATER = 16
_REPEAT = 4.0


class PubChannel(BaseChannel):
    """Sends every message to all subscribers of the same slot."""

    def __init__(self, context, slot_base, message_type=TEXT):
        BaseChannel.__init__(self, context, slot_base, message_type)
        self._blocking_ids = set()

    def _messaging_patterns(self):
        return "pub-sub", "sub-pub"

    def send(self, message):
        self._send(self._message_type.message_to_bytes(message))

    def _recv_package(self, package):
        if package._data == b"full":
            self._blocking_ids.add(package._source_id)
        else:
            self._blocking_ids.discard(package._source_id)
        self._set_send_lock(bool(self._blocking_ids))


class SubChannel(BaseChannel):
    """Receives the messages of all publishers of the same slot."""

    def __init__(self, context, slot_base, message_type=TEXT):
        BaseChannel.__init__(self, context, slot_base, message_type)
        self._sync_state = _SYNC_OFF
        self._sync_repeat = 0
        self._ref_seq = 0
        self.received.bind(self._check_queue)

    def _messaging_patterns(self):
        return "sub-pub", "pub-sub"

    def _send_block_message(self, text):
        if self._context.connection_count == 0:
            return
        try:
            self._send(text)
        except IOError:
            self._sync_state = _SYNC_OFF

    def _check_queue(self, *args):
        state = self._sync_state
        if state == _SYNC_OFF:
            return
        n = len(self._q_in)
        if n > _HIGH_WATER and state == _SYNC_OK:
            self._sync_state = _SYNC_FULL
            self._sync_repeat = time.time() + _REPEAT
            self._send_block_message(b"full")
        elif n < _LOW_WATER and state == _SYNC_FULL:
            self._sync_state = _SYNC_OK
            self._sync_repeat = time.time() + _REPEAT
            self._send_block_message(b"ok")
        if self._sync_state != _SYNC_OFF and time.time() > self._sync_repeat:
            self._sync_repeat = time.time() + _REPEAT
            self._send_block_message(b"full" if self._sync_state == _SYNC_FULL else b"ok")

    def set_sync_mode(self, on):
        if self._sync_state == _SYNC_FULL:
            self._send_block_message(b"ok")
        self._sync_state = _SYNC_OK if on else _SYNC_OFF

    def recv(self, block=True):
        self._check_queue()
        package = self._recv(block)
        if package is None:
            return self._message_type.message_from_bytes(b"")
        return self._message_type.message_from_bytes(package._data)

    def recv_all(self):
        self._check_queue()
        messages = []
        from_bytes = self._message_type.message_from_bytes
        while True:
            package = self._recv(False)
            if package is None:
                return messages
            messages.append(from_bytes(package._data))

    def __iter__(self):
        return self

    def __next__(self):
        message = self.recv(False)
        if not message:
            raise StopIteration()
        return message

    def recv_selected(self):
        messages = []
        q = self._q_in
        from_bytes = self._message_type.message_from_bytes
        ref = self._ref_seq
        while True:
            try:
                package = q.peek(0)
            except IndexError:
                break
            if package._recv_seq > ref:
                break
            package = self._recv(False)
            if package is None:
                break
            messages.append(from_bytes(package._data))
        self._check_queue()
        return messages


def _heads(channels):
    heads = []
    for channel in channels:
        channel._check_queue()
        try:
            heads.append((channel._q_in.peek(0)._recv_seq, channel))
        except IndexError:
            pass
    return heads


def select_sub_channel(*args):
    """The subscriber whose oldest pending message arrived first (see recv_selected)."""
    for channel in args:
        if not isinstance(channel, SubChannel):
            raise ValueError("select_sub_channel() only accepts SUB channels.")
    # Packages arrive on another thread while the channels are looked at one after the other:
    # a channel looked at before its package came seems empty although a later package
    # already shows in another. Every package older than one seen had reached its channel
    # before that one did, so a second look finds it; look again until it finds nothing older.
    heads = _heads(args)
    while heads:
        first_seq, chosen = min(heads, key=lambda h: h[0])
        try:
            ref = chosen._q_in.peek(-1)._recv_seq + 1
        except IndexError:
            ref = first_seq + 1
        again = _heads(args)
        if min(again, key=lambda h: h[0])[1] is not chosen:
            heads = again
            continue
        for seq, channel in again:
            if channel is not chosen:
                ref = min(ref, seq)
        chosen._ref_seq = ref
        return chosen
    return None
