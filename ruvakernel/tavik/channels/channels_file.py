"""A publish or subscribe channel with the interface of a text stream."""

import os
import sys

from .channels_pubsub import PubChannel, SubChannel


class FileWrapper:
    """Writes publish on a PubChannel; reads receive from a SubChannel."""

    def __init__(self, channel, chunksize=0, echo=None, isatty=False):
        if not isinstance(channel, (PubChannel, SubChannel)):
            raise ValueError("FileWrapper needs a PubChannel or SubChannel.")
        if echo is not None and not isinstance(echo, PubChannel):
            raise ValueError("FileWrapper echo needs to be a PubChannel.")
        self._channel = channel
        self._chunksize = int(chunksize)
        self._echo = echo
        self._pid = os.getpid()
        self._isatty = isatty

    def _real_stream(self):
        """The process's own stream for which this wrapper stands in, if any."""
        if sys.stdout is self:
            return sys.__stdout__
        if sys.stderr is self:
            return sys.__stderr__
        if sys.stdin is self:
            return sys.__stdin__
        return None

    def write(self, text):
        if os.getpid() != self._pid:
            stream = self._real_stream()
            if stream is not None and stream is not sys.__stdin__:
                stream.write(text)
                stream.flush()
            return
        n = self._chunksize
        if n > 0 and len(text) > n:
            for i in range(0, len(text), n):
                self._channel.send(text[i:i + n])
        else:
            self._channel.send(text)

    def writelines(self, lines):
        for line in lines:
            self._channel.send(line)

    def read(self, block=None):
        message = self._channel.recv(bool(block) if block is None else block)
        if message and self._echo is not None:
            self._echo.send(message)
        return message

    def readline(self, size=0):
        message = self._channel.recv(True)
        if message and self._echo is not None:
            self._echo.send(message)
        if not message.endswith("\n"):
            message += "\n"
        if size > 0:
            return message[:size]
        return message

    def flush(self):
        self._channel._context.flush()

    def close(self):
        if os.getpid() == self._pid:
            self._channel.close()
        else:
            stream = self._real_stream()
            if stream is not None:
                stream.close()

    @property
    def closed(self):
        return self._channel.closed

    @property
    def encoding(self):
        return "UTF-8"

    @property
    def newlines(self):
        return None

    def isatty(self):
        return self._isatty
