"""Python port of the Tavik messaging library (byte-compatible with the C++ one)."""

__all__ = ["UID", "slot_hash", "port_hash", "split_address", "PackageQueue", "TinyPackageQueue",
           "Empty", "getErrorMsg", "Package", "PACKAGE_HEARTBEAT", "PACKAGE_CLOSE", "SLOT_DUMMY",
           "SLOT_CONTEXT", "Signal", "Timer", "Event", "CallableObject", "app", "call_later",
           "process_events", "start_event_loop", "stop_event_loop", "embed_event_loop",
           "Context", "MessageType", "BINARY", "TEXT", "OBJECT", "PubChannel", "SubChannel",
           "select_sub_channel", "StateChannel", "ReqChannel", "RepChannel", "Future",
           "FileWrapper", "pack", "unpack", "SimpleSocket"]

from .misc import UID, slot_hash, port_hash, split_address, PackageQueue, TinyPackageQueue
from .misc import Empty, getErrorMsg
from .core import Package, PACKAGE_HEARTBEAT, PACKAGE_CLOSE, SLOT_DUMMY, SLOT_CONTEXT
from .events import (Signal, Timer, Event, CallableObject, app, call_later, process_events,
                     start_event_loop, stop_event_loop, embed_event_loop)
from .context import Context
from .channels import (MessageType, BINARY, TEXT, OBJECT, PubChannel, SubChannel,
                       select_sub_channel, StateChannel, ReqChannel, RepChannel, Future,
                       FileWrapper, pack, unpack)


class SimpleSocket(Context):
    """A context with one text publisher and one text subscriber of the same name."""

    def __init__(self, name="simplesocket", verbose=0):
        Context.__init__(self, verbose)
        self._pub = PubChannel(self, name)
        self._sub = SubChannel(self, name)

    def send(self, text):
        self._pub.send(text)

    def recv(self, block=True):
        return self._sub.recv(block)
