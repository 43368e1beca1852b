"""Standard streams backed by channels.

Output goes through the C-implemented text and buffered layers, so a print() costs about as
much as printing into a pipe; the raw layer publishes whole chunks. A flusher thread empties
the buffers every few tens of milliseconds, and the kernel flushes before prompts, before
reading input and before reporting Ready, so order and interactivity are kept.
"""

import codecs
import io
import os
import threading

FLUSH_INTERVAL = 0.02
BUFFER_SIZE = 65536
MAX_MESSAGE_CHARS = 1 << 20


class SignalGuard:
    """Keeps signal handlers from raising while the main thread is inside our io code.

    An exception raised in the middle of publishing would make the buffered layer keep
    data it already sent (output twice) or leave a half-sent chunk.
    """

    def __init__(self):
        self.main_ident = threading.main_thread().ident
        self.depth = 0
        self.deferred = None  # a callable to run once the main thread leaves io code

    def in_io(self):
        return self.depth > 0

    def enter(self):
        if threading.get_ident() == self.main_ident:
            self.depth += 1
            return True
        return False

    def leave(self):
        self.depth -= 1
        if self.depth == 0 and self.deferred is not None:
            deferred, self.deferred = self.deferred, None
            deferred()


guard = SignalGuard()


class ChannelRaw(io.RawIOBase):
    """Raw byte sink that publishes complete UTF-8 text on a channel.

    In a forked child (another process id) it writes to the process's real stream instead,
    since the channel's connection belongs to the parent.
    """

    def __init__(self, channel, real_fd, before_send=None):
        io.RawIOBase.__init__(self)
        self._channel = channel
        self._pid = os.getpid()
        self._real_fd = real_fd
        self._before_send = before_send
        # Undecodable bytes become replacement characters; a character cut at the end of
        # a chunk waits for the next chunk.
        self._decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self._tail = False
        self._lock = threading.Lock()

    def writable(self):
        return True

    def write(self, b):
        n = len(b)
        if os.getpid() != self._pid:
            if self._real_fd is not None:
                try:
                    os.write(self._real_fd, bytes(b))
                except OSError:
                    pass
            return n
        entered = guard.enter()
        try:
            with self._lock:
                data = bytes(b)
                if self._before_send is not None:
                    self._before_send()
                if not self._tail and data.isascii():
                    # Plain text needs no decoding: it is sent as it is.
                    for i in range(0, len(data), MAX_MESSAGE_CHARS):
                        self._send_bytes(data[i:i + MAX_MESSAGE_CHARS])
                else:
                    text = self._decoder.decode(data)
                    self._tail = bool(self._decoder.getstate()[0])
                    for i in range(0, len(text), MAX_MESSAGE_CHARS):
                        self._send(text[i:i + MAX_MESSAGE_CHARS])
        finally:
            if entered:
                guard.leave()
        return n

    def _send_bytes(self, data):
        try:
            self._channel._send(data)
        except IOError:
            pass  # Channel closed while shutting down

    def _send(self, text):
        try:
            self._channel.send(text)
        except IOError:
            pass  # Channel closed while shutting down


def make_output_stream(channel, real_fd, name, before_send=None):
    """A text stream like sys.stdout that publishes on the channel."""
    raw = ChannelRaw(channel, real_fd, before_send)
    raw.name = "<%s>" % name
    buffered = io.BufferedWriter(raw, BUFFER_SIZE)
    stream = io.TextIOWrapper(buffered, encoding="utf-8", errors="backslashreplace",
                              newline="\n", line_buffering=False, write_through=False)
    try:
        stream.mode = "w"
    except AttributeError:
        pass
    stream._CHUNK_SIZE = 16384
    return stream


class ErrorStream(io.TextIOBase):
    """Standard error: coalesces writes like stdout, while keeping order with stdout.

    Each write first flushes stdout, and stdout's raw layer flushes this one before it
    publishes, so whenever both hold data, this one's is the older.
    """

    def __init__(self, channel, real_fd, stdout_getter):
        io.TextIOBase.__init__(self)
        self._channel = channel
        self._pid = os.getpid()
        self._real_fd = real_fd
        self._stdout_getter = stdout_getter
        self.name = "<stderr>"
        self._parts = []
        self._size = 0
        self._lock = threading.Lock()
        # Held from taking the buffered text until it is sent, so two flushing threads
        # cannot send their parts out of order.
        self._send_lock = threading.Lock()
        self._buffer = _ByteWriter(self)

    @property
    def encoding(self):
        return "utf-8"

    @property
    def errors(self):
        return "backslashreplace"

    @property
    def newlines(self):
        return None

    @property
    def buffer(self):
        """A byte interface, for code that writes bytes to sys.stderr.buffer."""
        return self._buffer

    def writable(self):
        return True

    def isatty(self):
        return False

    def write(self, text):
        if self.closed:
            raise ValueError("I/O operation on closed file.")
        if not isinstance(text, str):
            raise TypeError("write() argument must be str, not %s" % type(text).__name__)
        if os.getpid() != self._pid:
            if self._real_fd is not None:
                try:
                    os.write(self._real_fd, text.encode("utf-8", "backslashreplace"))
                except OSError:
                    pass
            return len(text)
        self._flush_stdout()
        with self._lock:
            self._parts.append(text)
            self._size += len(text)
            big = self._size > BUFFER_SIZE
        if big:
            self.flush()
        return len(text)

    def flush_pending(self):
        """Publish what is buffered (called by stdout's raw layer, with its lock held)."""
        if not self._parts:
            return
        entered = guard.enter()
        try:
            with self._send_lock:
                with self._lock:
                    parts, self._parts, self._size = self._parts, [], 0
                text = "".join(parts)
                for i in range(0, len(text), MAX_MESSAGE_CHARS):
                    try:
                        self._channel.send(text[i:i + MAX_MESSAGE_CHARS])
                    except IOError:
                        pass
        finally:
            if entered:
                guard.leave()

    def flush(self):
        if self._parts and os.getpid() == self._pid:
            self._flush_stdout()
            self.flush_pending()

    def _flush_stdout(self):
        # What was printed before this error text goes out first, so the two keep their order.
        out = self._stdout_getter()
        if out is not None:
            try:
                out.flush()
            except (ValueError, RuntimeError):
                pass


class _ByteWriter(io.RawIOBase):
    """Bytes written here go to a text stream as UTF-8 text."""

    def __init__(self, stream):
        io.RawIOBase.__init__(self)
        self._stream = stream
        # A character cut between two writes waits for the rest of its bytes.
        self._decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self._lock = threading.Lock()

    def writable(self):
        return True

    def write(self, b):
        with self._lock:
            text = self._decoder.decode(bytes(b))
        if text:
            self._stream.write(text)
        return len(b)

    def flush(self):
        self._stream.flush()


class InputStream(io.TextIOBase):
    """Standard input: lines come from the command channel and are echoed on the echo channel."""

    def __init__(self, kernel):
        io.TextIOBase.__init__(self)
        self._kernel = kernel
        self.name = "<stdin>"
        self._lines = []

    @property
    def encoding(self):
        return "utf-8"

    @property
    def errors(self):
        return "strict"

    @property
    def newlines(self):
        return None

    def readable(self):
        return True

    def isatty(self):
        return False

    def _next_line(self):
        if not self._lines:
            text = self._kernel.read_input_message()
            self._lines = text.splitlines(True) or ["\n"]
            if not self._lines[-1].endswith("\n"):
                self._lines[-1] += "\n"
        return self._lines.pop(0)

    def readline(self, size=-1):
        if self.closed:
            raise ValueError("I/O operation on closed file.")
        line = self._next_line()
        if size is not None and 0 <= size < len(line):
            self._lines.insert(0, line[size:])
            line = line[:size]
        return line

    def read(self, size=-1):
        if self.closed:
            raise ValueError("I/O operation on closed file.")
        if size is None or size < 0:
            return self.readline()
        result = ""
        while len(result) < size:
            result += self.readline(size - len(result))
            if result.endswith("\n"):
                break
        return result

    def __next__(self):
        return self.readline()

    def close(self):
        # exit() and quit() close stdin before leaving; the kernel keeps reading commands.
        pass


class Flusher(threading.Thread):
    """Empties the output buffers a few tens of milliseconds after they were written."""

    def __init__(self, kernel):
        threading.Thread.__init__(self, name="ruvakernel.Flusher")
        self.daemon = True
        self._kernel = kernel
        self._stop_event = threading.Event()

    def run(self):
        kernel = self._kernel
        count = 0
        while not self._stop_event.wait(FLUSH_INTERVAL):
            count += 1
            try:
                kernel.flush_streams(background=True)
                kernel.reassert_status()
                kernel.check_breakpoints()
                if count % 10 == 0:
                    kernel.check_connection()
            except Exception:
                pass

    def stop(self):
        self._stop_event.set()
