"""TCP transport: binding, connecting, and the host, sending and receiving threads."""

import socket
import sys
import threading
import time

from .core import Package, PACKAGE_HEARTBEAT, HEADER_SIZE, MAX_DATA_LENGTH
from .misc import TinyPackageQueue, Empty, getErrorMsg, can_recv
from .connection import (Connection, STATUS_CLOSED, STATUS_WAITING, STATUS_HOSTING,
                         STATUS_CONNECTED, STATUSMAP, STOP_CLOSED_FROM_THERE)

BUFFER_SIZE = 1 << 20  # as every Tavik peer sets it; small buffers stall large packages
READ_SIZE = 65536

STOP_DROPPED = "Other end dropped the connection."
STOP_LOST_TRACK = "Lost track of the stream."

_HAS_SENDMSG = hasattr(socket.socket, "sendmsg")


class StopIO(Exception):
    """Ends an io thread with a reason."""


class TcpConnection(Connection):
    """A connection over one TCP stream."""

    def __init__(self, context, name=""):
        Connection.__init__(self, context, name)
        N, mode = context._queue_params
        self._q_out = TinyPackageQueue(64, N, mode, 1.0)
        self._sock = None
        self._listen_sock = None
        self._host_thread = None
        self._sending_thread = None
        self._receiving_thread = None
        self._sending = False
        # Whoever holds this lock writes to the socket; the queue is popped only under it.
        self._write_lock = threading.Lock()
        self._last_write = 0.0

    def _make_socket(self):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, BUFFER_SIZE)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, BUFFER_SIZE)
        return sock

    def _bind(self, hostname, port, max_tries=1):
        sock = self._make_socket()
        if not sys.platform.startswith("win"):
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        start_port = port
        for i in range(max_tries):
            try:
                sock.bind((hostname, port))
                break
            except (socket.error, OSError, OverflowError):
                if max_tries == 1:
                    sock.close()
                    raise
                port += int((i + 1) ** 0.5)
        else:
            sock.close()
            raise RuntimeError("Could not bind to any of the %i ports tried, starting with %i."
                               % (max_tries, start_port))
        sock.listen(1)
        self._listen_sock = sock
        self._set_status(STATUS_WAITING, sock)
        self._host_thread = HostThread(self, sock)
        self._host_thread.start()

    def _connect(self, hostname, port, timeout=1.0):
        timeout = max(0.01, timeout)
        deadline = time.time() + timeout
        last_error = ""
        while True:
            sock = self._make_socket()
            try:
                sock.connect((hostname, port))
                # A port nobody listens on can be picked as this socket's own local port, and
                # the socket then connects to itself: that is no peer, so try again.
                if sock.getsockname() != sock.getpeername():
                    break
                sock.close()
                last_error = "Connection refused"
            except (socket.error, OSError) as err:
                sock.close()
                last_error = str(err)
            if time.time() > deadline:
                raise IOError("Cannot connect to %s on %i: %s" % (hostname, port, last_error))
            time.sleep(timeout / 100.0)
        ok, reason = self._handshake(sock, True)
        if not ok:
            try:
                sock.close()
            except Exception:
                pass
            self._set_status(STATUS_CLOSED)
            raise IOError("Could not connect: " + (reason or "problem during handshake"))
        self._set_status(STATUS_CONNECTED, sock)

    def _set_status(self, status, sock=None):
        with self._lock:
            self._status = status
            if sock is not None:
                self._hostname1, self._port1 = sock.getsockname()[:2]
                if status != STATUS_WAITING:
                    self._hostname2, self._port2 = sock.getpeername()[:2]
            if status in (STATUS_HOSTING, STATUS_CONNECTED):
                self._sock = sock
                sock.setblocking(True)
                try:
                    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                except (socket.error, OSError):
                    pass
                self._sending_thread = SendingThread(self)
                self._receiving_thread = ReceivingThread(self)
                self._sending_thread.start()
                self._receiving_thread.start()
            elif status == STATUS_CLOSED:
                for s in (self._sock, self._listen_sock):
                    if s is None:
                        continue
                    try:
                        s.shutdown(socket.SHUT_RDWR)
                    except Exception:
                        pass
                    try:
                        s.close()
                    except Exception:
                        pass
                self._sock = None
                self._listen_sock = None
                self._host_thread = None
                self._sending_thread = None
                self._receiving_thread = None
        if status != STATUS_CLOSED and self._context._verbose:
            print("Tavik: %s at %s:%s." % (STATUSMAP[status], self._hostname1, self._port1))

    def _flush(self, timeout=3.0):
        self._q_out.push(PACKAGE_HEARTBEAT)
        deadline = time.time() + timeout
        while self.is_connected and (len(self._q_out) or self._sending):
            if time.time() > deadline:
                raise RuntimeError("Sending the packages timed out.")
            time.sleep(0.01)

    def _send_package(self, package):
        # When nothing waits in the queue, a producer (not an io thread) writes the package
        # itself: this spares a thread hand-off per package, and order is kept because the
        # sending thread pops only while holding the write lock.
        if self._status >= STATUS_HOSTING and not self._q_out and \
                not isinstance(threading.current_thread(), BaseIOThread) and \
                self._write_lock.acquire(False):
            try:
                if not self._q_out and self._sock is not None:
                    try:
                        self._write(package)
                    except (socket.error, OSError) as err:
                        self.close_on_problem("tavik.SendingThread, Socket error.\n%s"
                                              % getErrorMsg(err))
                    return
            finally:
                self._write_lock.release()
        self._q_out.push(package)

    def _write(self, package):
        """Write header and data to the socket (write lock held).

        A package is written whole even when an exception (KeyboardInterrupt from a signal
        handler on the main thread) arrives half-way: a partial package would leave the
        peer out of step with the stream. The exception is raised once the package is out.
        """
        sock = self._sock
        header, data = package.parts()
        total = len(header) + len(data)
        sent = 0
        delayed = None
        while sent < total:
            try:
                if sent == 0 and _HAS_SENDMSG and data:
                    sent = sock.sendmsg([header, data])
                elif sent < len(header):
                    sent += sock.send(header[sent:] + data[:65536])
                else:
                    start = sent - len(header)
                    sent += sock.send(memoryview(data)[start:start + 1048576])
            except InterruptedError:
                continue
            except OSError:
                raise
            except BaseException as err:
                delayed = err
        self._last_write = time.time()
        if delayed is not None:
            raise delayed

    def _inject_package(self, package):
        self._q_out.push_unlimited(package)


class HostThread(threading.Thread):
    """Waits for one peer on a bound socket and shakes hands with it."""

    def __init__(self, connection, sock):
        threading.Thread.__init__(self, name="tavik.HostThread")
        self.daemon = True
        self._connection = connection
        self._sock = sock

    def run(self):
        c = self._connection
        sock = self._sock
        sock.settimeout(0.25)
        try:
            while c._status == STATUS_WAITING:
                try:
                    s, _ = sock.accept()
                except socket.timeout:
                    continue
                except InterruptedError:
                    continue
                except (socket.error, OSError):
                    break
                if c._status != STATUS_WAITING:
                    s.close()
                    break
                s.settimeout(None)
                ok, reason = c._handshake(s, False)
                if ok:
                    with c._lock:
                        if c._status != STATUS_WAITING:
                            s.close()
                            break
                        c._listen_sock = None
                        try:
                            sock.close()
                        except Exception:
                            pass
                        c._set_status(STATUS_HOSTING, s)
                    return
                print("Tavik: Handshake failed: " + reason)
                try:
                    s.close()
                except Exception:
                    pass
        except Exception:
            pass
        try:
            sock.close()
        except Exception:
            pass


class BaseIOThread(threading.Thread):
    """Runs the io loop and turns its outcome into a close of the connection."""

    def __init__(self, connection):
        threading.Thread.__init__(self, name="tavik." + type(self).__name__)
        self.daemon = True
        self._connection = connection
        self._sock = connection._sock

    def run(self):
        c = self._connection
        try:
            try:
                self._run()
            except StopIO as err:
                c.close_on_problem(str(err))
            except (socket.error, OSError) as err:
                if c.is_connected:
                    c.close_on_problem("%s, Socket error.\n%s" % (self.name, getErrorMsg(err)))
            except Exception as err:
                c.close_on_problem("%s, Error in io thread.\n%s" % (self.name, getErrorMsg(err)))
                stderr = sys.__stderr__
                if stderr is not None:
                    stderr.write("Exception in %s.\n%s\n" % (self.name, getErrorMsg(err)))
        except Exception:
            pass  # During interpreter shutdown


class SendingThread(BaseIOThread):

    def _run(self):
        c = self._connection
        q = c._q_out
        lock = c._write_lock
        while True:
            # Wake when a package is queued, or when nothing was written for 0.25 s (a
            # producer may have written directly meanwhile) to send a heartbeat.
            idle = time.time() - c._last_write
            if not q.wait_for_item(max(0.01, 0.25 - idle)):
                if c._status < STATUS_HOSTING:
                    return
                if time.time() - c._last_write >= 0.25:
                    with lock:
                        c._write(PACKAGE_HEARTBEAT)
                continue
            with lock:
                try:
                    package = q.pop(False)
                except Empty:
                    continue
                c._sending = True
                try:
                    c._write(package)
                finally:
                    c._sending = False


class ReceivingThread(BaseIOThread):

    def _run(self):
        c = self._connection
        sock = self._sock
        context = c._context
        buf = bytearray()
        timed_out = False
        need = HEADER_SIZE
        package = None
        while True:
            if len(buf) < need:
                try:
                    readable = can_recv(sock, c._timeout)
                except (socket.error, OSError, ValueError) as err:
                    raise socket.error("select(): " + str(err))
                if not readable:
                    if c._status < STATUS_HOSTING:
                        return
                    if not timed_out:
                        timed_out = True
                        c.timedout.emit(c, True)
                    continue
                if timed_out:
                    timed_out = False
                    c.timedout.emit(c, False)
                try:
                    data = sock.recv(min(max(READ_SIZE, need - len(buf)), 4 * READ_SIZE))
                except ConnectionResetError:
                    data = b""  # A killed peer may reset instead of closing its stream.
                if not data:
                    raise StopIO(STOP_DROPPED)
                buf += data
                continue
            # Parse everything that is complete in the buffer
            pos = 0
            n = len(buf)
            while True:
                if package is None:
                    if n - pos < HEADER_SIZE:
                        need = HEADER_SIZE
                        break
                    header = bytes(buf[pos:pos + HEADER_SIZE])
                    package, size = Package.from_header(header)
                    if package is None or size > MAX_DATA_LENGTH:
                        raise StopIO(STOP_LOST_TRACK)
                    pos += HEADER_SIZE
                    if size == 0:
                        seq = package._source_seq
                        package = None
                        if seq == 1:
                            raise StopIO(STOP_CLOSED_FROM_THERE)
                        continue
                    datasize = size
                if n - pos < datasize:
                    need = datasize
                    break
                package._data = bytes(buf[pos:pos + datasize])
                pos += datasize
                try:
                    context._recv_package(package, c)
                except Exception as err:
                    print("Error depositing package in ReceivingThread.")
                    print(getErrorMsg(err))
                package = None
            del buf[:pos]
