"""Request/reply channels: remote calls by name, with pre-requests to share the load."""

import threading
import time

from ..core import REQREP_SEQ_REF
from ..misc import getErrorMsg
from ..events import Timer, call_later
from .channels_base import BaseChannel
from .message_types import OBJECT, pack, unpack

ERROR_TAG = "tavik_ERROR_HANDLING_REQUEST"

PENDING, RUNNING, CANCELLED, FAILED, FINISHED = 0, 1, 2, 3, 4


class TimeoutError(Exception):
    pass


class CancelledError(Exception):
    pass


class Future:
    """The outcome of one request, filled in when the reply arrives."""

    def __init__(self, req_channel, req, request_id):
        self._status = PENDING
        self._result = None
        self._callbacks = []
        self._req_channel = req_channel
        self._req = req
        self._request_id = request_id
        self._rep = b""
        self._replier = 0
        self._first_send_time = time.time()
        self._next_send_time = self._first_send_time + 0.5
        self._auto_cancel_timeout = 10.0

    def __repr__(self):
        return "<Future %i status %i>" % (self._request_id, self._status)

    def cancel(self):
        if self._status == RUNNING:
            return False
        if self._status == PENDING:
            self._status = CANCELLED
            try:
                self._req_channel._send(b"req-", 0, self._request_id + REQREP_SEQ_REF)
            except IOError:
                pass
            self._schedule_callbacks()
        return True

    def cancelled(self):
        return self._status == CANCELLED

    def running(self):
        return self._status == RUNNING

    def done(self):
        return self._status in (CANCELLED, FAILED, FINISHED)

    def _wait(self, timeout):
        deadline = None if timeout is None else time.time() + timeout
        while not self.done():
            self._req_channel._process_events_local()
            if self.done():
                break
            wait = 0.01
            if deadline is not None:
                wait = min(wait, deadline - time.time())
                if wait <= 0:
                    break
            # Up to 10 ms between passes, but a package that arrives ends the wait at once.
            self._req_channel._q_in.wait_for_item(wait)

    def result(self, timeout=None):
        self._wait(timeout)
        if self._status in (PENDING, RUNNING):
            raise TimeoutError("Result unavailable within the specified time.")
        if self._status == CANCELLED:
            raise CancelledError("Result unavailable because request was cancelled.")
        if self._status == FAILED:
            raise self._result
        return self._result

    def result_or_cancel(self, timeout=1.0):
        self._wait(timeout)
        if self._status == FINISHED:
            return self._result
        self.cancel()
        return None

    def exception(self, timeout=None):
        self._wait(timeout)
        if self._status in (PENDING, RUNNING):
            raise TimeoutError("Exception unavailable within the specified time.")
        if self._status == CANCELLED:
            raise CancelledError("Exception unavailable because request was cancelled.")
        if self._status == FAILED:
            return self._result
        return None

    def add_done_callback(self, fn):
        if not callable(fn):
            raise ValueError("add_done_callback expects a callable.")
        if self.done():
            call_later(fn, 0, self)
        else:
            self._callbacks.append(fn)

    def set_auto_cancel_timeout(self, timeout):
        if timeout is None:
            self._auto_cancel_timeout = None
        elif timeout > 0:
            self._auto_cancel_timeout = float(timeout)
        else:
            raise ValueError("A timeout cannot be negative")

    def set_running_or_notify_cancel(self):
        if self._status == CANCELLED:
            return False
        if self._status == PENDING:
            self._status = RUNNING
            return True
        raise RuntimeError("set_running_or_notify_cancel should be called when in a clear state.")

    def set_result(self, result):
        if self._status == RUNNING:
            self._result = result
            self._status = FINISHED
            self._schedule_callbacks()

    def set_exception(self, exception):
        if isinstance(exception, str):
            exception = Exception(exception)
        if not isinstance(exception, BaseException):
            raise ValueError("exception must be an Exception instance.")
        if self._status == RUNNING:
            self._result = exception
            self._status = FAILED
            self._schedule_callbacks()

    def _schedule_callbacks(self):
        for fn in self._callbacks:
            call_later(fn, 0, self)
        self._callbacks = []

    def _resend_if_necessary(self):
        if self._status != PENDING:
            return
        now = time.time()
        if self._auto_cancel_timeout is not None and \
                now > self._first_send_time + self._auto_cancel_timeout:
            self.cancel()
        elif now > self._next_send_time:
            self._req_channel._send(b"req?", 0, self._request_id + REQREP_SEQ_REF)
            self._next_send_time = now + 0.5


class ReqChannel(BaseChannel):
    """Calls methods of a replier by name; every call returns a Future at once."""

    def __init__(self, context, slot_base):
        BaseChannel.__init__(self, context, slot_base, OBJECT)
        self._request_items = {}
        self._request_counter = 0
        self._next_recheck_time = time.time() + 0.2
        self._lock = threading.RLock()
        self.received.bind(self._process_events_local)
        self._timer = Timer(0.5, False)
        self._timer.bind(self._process_events_local)
        self._timer.start()

    def _messaging_patterns(self):
        return "req-rep", "rep-req"

    def close(self):
        self._timer.stop()
        BaseChannel.close(self)

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)

        def proxy(*args, **kwargs):
            return self._handle_request(name, args, kwargs)
        proxy.__name__ = name
        return proxy

    def _handle_request(self, name, args, kwargs):
        req = pack((name, tuple(args), dict(kwargs)))
        with self._lock:
            self._request_counter += 1
            request_id = self._request_counter
            future = Future(self, req, request_id)
            self._request_items[request_id] = future
        self._send(b"req?", 0, request_id + REQREP_SEQ_REF)
        return future

    def _process_events_local(self, *args):
        with self._lock:
            if self._closed and not self._q_in:
                return
            own_id = self._context._id.get_int()
            if time.time() > self._next_recheck_time:
                for request_id, future in list(self._request_items.items()):
                    if future.cancelled():
                        self._request_items.pop(request_id, None)
                    elif not self._closed:
                        future._resend_if_necessary()
                self._next_recheck_time = time.time() + 0.1
            while True:
                package = self._recv(False)
                if package is None:
                    break
                if package._dest_id != own_id:
                    continue
                if package._dest_seq > REQREP_SEQ_REF:
                    request_id = package._dest_seq - REQREP_SEQ_REF
                    future = self._request_items.get(request_id)
                    if future is None or future._replier:
                        continue
                    if not future.set_running_or_notify_cancel():
                        continue
                    try:
                        self._send(future._req, package._source_id, request_id)
                    except IOError:
                        pass
                    future._replier = package._source_id
                    try:
                        self._send(b"req-", 0, request_id + REQREP_SEQ_REF)
                    except IOError:
                        pass
                elif package._dest_seq > 0:
                    future = self._request_items.pop(package._dest_seq, None)
                    if future is None:
                        continue
                    try:
                        result = unpack(package._data)
                    except Exception as err:
                        future.set_exception(err)
                        continue
                    if isinstance(result, tuple) and len(result) == 2 and \
                            result[0] == ERROR_TAG:
                        future.set_exception(str(result[1]))
                    else:
                        future.set_result(result)


class RepChannel(BaseChannel):
    """Answers requests by running its public methods; add methods in a subclass."""

    def __init__(self, context, slot_base):
        BaseChannel.__init__(self, context, slot_base, OBJECT)
        self._pre_request_queue = []
        self._pre_request = None
        self._pre_request_time = 0
        self._run_mode = 0
        self._timer = Timer(2.0, False)
        self._thread = None

    def _messaging_patterns(self):
        return "rep-req", "req-rep"

    def set_mode(self, mode):
        if isinstance(mode, str):
            mode = {"off": 0, "event": 1, "event-driven": 1,
                    "thread": 2, "thread-driven": 2}.get(mode.lower(), mode)
        if mode not in (0, 1, 2) or isinstance(mode, bool):
            raise ValueError("Invalid mode for ReqChannel instance.")
        self._run_mode = mode
        if mode == 1:
            self.received.bind(self._process_events_local)
            self._timer.bind(self._process_events_local)
            self._timer.start()
        elif mode == 2:
            if self._thread is None or not self._thread.is_alive():
                self._thread = ThreadForReqChannel(self)
                self._thread.start()

    def close(self):
        self._timer.stop()
        BaseChannel.close(self)

    def echo(self, value, sleep=0.0):
        time.sleep(sleep)
        return value, hex(self._context._id.get_int())

    def _get_method(self, name):
        if not isinstance(name, str) or name.startswith("_") or \
                (name != "echo" and hasattr(RepChannel, name)):
            return None
        method = getattr(self, name, None)
        return method if callable(method) else None

    def _process_events_local(self, *args):
        if self._closed or self._run_mode != 1:
            self.received.unbind(self._process_events_local)
            self._timer.unbind(self._process_events_local)
            self._timer.stop()
            return
        while True:
            package = self._recv(False)
            if package is None:
                break
            self._handle_package(package)
            self._acknowledge_next()
        self._acknowledge_next()

    def _handle_package(self, package):
        if package._dest_seq > REQREP_SEQ_REF:
            key = (package._source_id, package._dest_seq)
            self._pre_request_queue = [p for p in self._pre_request_queue
                                       if (p._source_id, p._dest_seq) != key]
            if package._data == b"req-":
                cur = self._pre_request
                if cur is not None and (cur._source_id, cur._dest_seq) == key:
                    self._pre_request = None
            elif package._data == b"req?":
                self._pre_request_queue.append(package)
            return
        self._pre_request = None
        try:
            name, args, kwargs = unpack(package._data)
            method = self._get_method(name)
            if method is None:
                raise RuntimeError("Method '%s' not implemented." % name)
            result = method(*args, **kwargs)
        except Exception as err:
            msg = getErrorMsg(err)
            result = (ERROR_TAG, msg)
            print("tavik.RepChannel: error handling request:")
            print(msg)
        self._send_reply(result, package)

    def _send_reply(self, result, package):
        try:
            self._send(pack(result), package._source_id, package._dest_seq)
        except IOError:
            if not self._closed:
                print("Warning: request could not be sent:")
                print(getErrorMsg())
        except Exception as err:
            print("Warning: request could not be sent:")
            print(getErrorMsg(err))

    def _acknowledge_next(self):
        if self._pre_request is not None and time.time() > self._pre_request_time + 10.0:
            self._pre_request = None
        if self._pre_request_queue and self._pre_request is None:
            pre = self._pre_request_queue.pop(0)
            self._pre_request = pre
            self._pre_request_time = time.time()
            try:
                self._send(b"req!", pre._source_id, pre._dest_seq)
            except IOError:
                pass


class ThreadForReqChannel(threading.Thread):
    """Runs a replier in its own thread, so it answers while the owner is busy."""

    def __init__(self, channel):
        threading.Thread.__init__(self, name="tavik.ThreadForReqChannel")
        self.daemon = True
        self._channel = channel

    def run(self):
        ch = self._channel
        try:
            while not ch._closed and ch._run_mode == 2:
                package = ch._recv(2.0)
                if package is not None:
                    ch._handle_package(package)
                ch._acknowledge_next()
        except Exception:
            pass  # During interpreter shutdown
