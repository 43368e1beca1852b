"""The kernel channel protocol: the one table of the channels between a shell, its broker and
its kernel, the status words, and the code message. The environment's C++ side holds the same
table; both are tested against tests/fixtures/wire/kernel_protocol.json."""

from collections import namedtuple

from .tavik import (PubChannel, SubChannel, StateChannel, ReqChannel, RepChannel, TEXT,
                    OBJECT)

SHELL, BROKER, KERNEL = "shell", "broker", "kernel"

ChannelSpec = namedtuple("ChannelSpec", "name type shell broker kernel shell_sync")

# Roles: "pub", "sub", "state", "req", "rep", or "" when that side has no such channel.
CHANNELS = (
    ChannelSpec("strm-out", "TEXT", "sub", "", "pub", True),
    ChannelSpec("strm-err", "TEXT", "sub", "", "pub", True),
    ChannelSpec("strm-raw", "TEXT", "sub", "pub", "", False),
    ChannelSpec("strm-echo", "TEXT", "sub", "", "pub", False),
    ChannelSpec("strm-prompt", "TEXT", "sub", "pub", "pub", False),
    ChannelSpec("strm-broker", "TEXT", "sub", "pub", "", False),
    ChannelSpec("strm-action", "OBJECT", "sub", "", "pub", False),
    ChannelSpec("ctrl-command", "TEXT", "pub", "", "sub", False),
    ChannelSpec("ctrl-code", "OBJECT", "pub", "", "sub", False),
    ChannelSpec("ctrl-broker", "TEXT", "pub", "sub", "", False),
    ChannelSpec("stat-interpreter", "TEXT", "state", "state", "state", False),
    ChannelSpec("stat-cd", "TEXT", "state", "", "state", False),
    ChannelSpec("stat-debug", "OBJECT", "state", "", "state", False),
    ChannelSpec("stat-startup", "OBJECT", "state", "state", "state", False),
    ChannelSpec("stat-breakpoints", "OBJECT", "state", "", "state", False),
    ChannelSpec("reqp-introspect", "OBJECT", "req", "req", "rep", False),
)
_BY_NAME = {spec.name: spec for spec in CHANNELS}

# The status words on "stat-interpreter".
READY, MORE, BUSY, VERY_BUSY, DEBUG, DEAD = \
    "Ready", "More", "Busy", "Very busy", "Debug", "Dead"
STATUS_WORDS = (READY, MORE, BUSY, VERY_BUSY, DEBUG, DEAD)

# The debugger commands on "ctrl-command": "DB " and one of these words; JUMP and FRAME take a
# line or frame number.
DEBUGGER_WORDS = ("START", "NEXT", "STEP", "RETURN", "JUMP", "CONTINUE", "STOP", "FRAME")

_KINDS = {"pub": PubChannel, "sub": SubChannel, "state": StateChannel}


def channel_spec(name):
    """The table entry of a channel name (KeyError for an unknown name)."""
    return _BY_NAME[name]


def message_type(spec):
    return OBJECT if spec.type == "OBJECT" else TEXT


def create_channel(context, name, side, cls=None):
    """The channel `name` for `side` on a context, or None when that side has none.
    `cls` replaces the table's class by a subclass of it (such as a subscriber that wakes
    a loop); a class of another kind is a programming error."""
    spec = _BY_NAME[name]
    role = getattr(spec, side)
    if not role:
        return None
    if role in ("req", "rep"):
        base = ReqChannel if role == "req" else RepChannel
        if cls is not None and not issubclass(cls, base):
            raise TypeError("%s is a %s channel for the %s" % (name, role, side))
        channel = (cls or base)(context, name)
    else:
        base = _KINDS[role]
        if cls is not None and not issubclass(cls, base):
            raise TypeError("%s is a %s channel for the %s" % (name, role, side))
        channel = (cls or base)(context, name, message_type(spec))
    if side == SHELL and spec.shell_sync:
        channel.set_sync_mode(True)
    return channel


def status_word(word):
    """The status word for a text, compared case-insensitively; None for any other text."""
    if isinstance(word, str):
        low = word.lower()
        for w in STATUS_WORDS:
            if w.lower() == low:
                return w
    return None


def debugger_command(line):
    """(word, rest of the line) when a command line is a debugger command, else None: only
    "DB" followed by one of the debugger words is one, so that code such as "DB = {}" or
    "DB [0]" runs as code."""
    parts = line.split(None, 2)
    if len(parts) < 2 or parts[0] != "DB":
        return None
    word = parts[1].upper()
    if word not in DEBUGGER_WORDS:
        return None
    return word, parts[2].strip() if len(parts) > 2 else ""


def debugger_line(word, argument=""):
    """The command line of a debugger command."""
    return "DB %s%s\n" % (word, " " + argument if argument else "")


class ProtocolError(ValueError):
    """A message that does not have the shape the protocol fixes."""


class CodeMessage:
    """The map sent on "ctrl-code": a block of code from a file."""

    __slots__ = ("source", "fname", "lineno", "cell_name", "change_dir")

    def __init__(self, source, fname, lineno=0, cell_name=None, change_dir=False):
        self.source = source
        self.fname = fname
        self.lineno = lineno
        self.cell_name = cell_name
        self.change_dir = bool(change_dir)

    def to_message(self):
        return {"source": self.source, "fname": self.fname, "lineno": self.lineno,
                "cellName": self.cell_name, "changeDir": 1 if self.change_dir else 0}

    @classmethod
    def from_message(cls, msg):
        """Raises ProtocolError naming the first fault; "cellName" and "changeDir" may be
        missing."""
        if not isinstance(msg, dict):
            raise ProtocolError("Code message must be a map.")
        source = msg.get("source")
        if not isinstance(source, str):
            raise ProtocolError("Code message needs text 'source'.")
        fname = msg.get("fname")
        if not isinstance(fname, str):
            raise ProtocolError("Code message needs text 'fname'.")
        lineno = msg.get("lineno")
        if not isinstance(lineno, int) or isinstance(lineno, bool) or lineno < 0:
            raise ProtocolError("Code message needs a line number 'lineno' of 0 or more.")
        cell = msg.get("cellName")
        if cell is not None and not isinstance(cell, str):
            raise ProtocolError("Code message 'cellName' must be text or null.")
        change = msg.get("changeDir", 0)
        if not (isinstance(change, bool) or (isinstance(change, int) and change in (0, 1))):
            raise ProtocolError("Code message 'changeDir' must be 0 or 1.")
        return cls(source, fname, lineno, cell, bool(change))

    def __eq__(self, other):
        return isinstance(other, CodeMessage) and all(
            getattr(self, k) == getattr(other, k) for k in self.__slots__)

    def __repr__(self):
        return "CodeMessage(%r, %r, %r, %r, %r)" % tuple(getattr(self, k) for k in self.__slots__)


class ShellChannels:
    """The shell side's channels of the table on one context, as attributes named after the
    channels ("strm-out" -> strm_out); for everything that plays a shell."""

    STREAMS = ("strm-out", "strm-err", "strm-echo", "strm-raw", "strm-broker", "strm-prompt")

    def __init__(self, context):
        self.channels = {}
        for spec in CHANNELS:
            channel = create_channel(context, spec.name, SHELL)
            self.channels[spec.name] = channel
            setattr(self, spec.name.replace("-", "_"), channel)

    def streams(self):
        return [self.channels[name] for name in self.STREAMS]

    def close(self):
        for channel in self.channels.values():
            channel.close()
