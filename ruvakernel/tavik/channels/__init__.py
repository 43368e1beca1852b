"""Channel kinds and message types."""

__all__ = ["MessageType", "BINARY", "TEXT", "OBJECT", "pack", "unpack", "BaseChannel",
           "PubChannel", "SubChannel", "select_sub_channel", "StateChannel", "ReqChannel",
           "RepChannel", "Future", "TimeoutError", "CancelledError", "FileWrapper"]

from .message_types import MessageType, BINARY, TEXT, OBJECT, pack, unpack
from .channels_base import BaseChannel
from .channels_pubsub import PubChannel, SubChannel, select_sub_channel
from .channels_state import StateChannel
from .channels_reqrep import ReqChannel, RepChannel, Future, TimeoutError, CancelledError
from .channels_file import FileWrapper
