"""Weakly bound handlers, signals, timers with one timer thread, and the event queue."""

import threading
import time
import weakref

from .misc import PackageQueue, Empty, getErrorMsg


class CallableObject:
    """Holds a handler; a bound method is held weakly so binding never keeps its object."""

    __slots__ = ("_func", "_ob", "_name")

    def __init__(self, c):
        if not callable(c):
            raise ValueError("Error: given callback is not callable.")
        self_ob = getattr(c, "__self__", None)
        func_name = getattr(c, "__name__", None)
        if self_ob is not None and func_name is not None and hasattr(c, "__func__"):
            try:
                self._ob = weakref.ref(self_ob)
            except TypeError:
                self._ob = None
                self._func = c
            else:
                self._func = None
                self._name = func_name
                return
        else:
            self._ob = None
            self._func = c
        self._name = func_name or repr(c)

    def isdead(self):
        return self._ob is not None and self._ob() is None

    def compare(self, other):
        if self._ob is not None and other._ob is not None:
            return self._ob() is other._ob() and self._name == other._name
        if self._ob is None and other._ob is None:
            return self._func == other._func
        return False

    def _get(self):
        if self._ob is not None:
            ob = self._ob()
            return None if ob is None else getattr(ob, self._name, None)
        return self._func

    def call(self, *args, **kwargs):
        func = self._get()
        if func is None:
            return None
        try:
            return func(*args, **kwargs)
        except Exception as err:
            print("Exception while handling event (in %s):" % self._name)
            print(getErrorMsg(err))
            return None

    def __repr__(self):
        return "<CallableObject %s>" % self._name


class Event:
    """A handler with its arguments, optionally due at a deadline."""

    __slots__ = ("_callable", "_args", "_kwargs", "_timeout")

    def __init__(self, callable, *args, **kwargs):
        if not isinstance(callable, CallableObject):
            callable = CallableObject(callable)
        self._callable = callable
        self._args = args
        self._kwargs = kwargs
        self._timeout = 0

    def dispatch(self):
        self._callable.call(*self._args, **self._kwargs)

    def _on_timeout(self):
        app.post_event(self)
        return False


class Signal:
    """An ordered list of handlers; emit posts one event per handler."""

    def __init__(self):
        self._handlers = []
        self._lock = threading.Lock()

    def bind(self, func):
        cnew = CallableObject(func)
        with self._lock:
            for c in self._handlers:
                if c.compare(cnew):
                    print("Warning: handler %s already present for %s" % (func, self))
                    return
            self._handlers.append(cnew)

    def unbind(self, func=None):
        with self._lock:
            if func is None:
                self._handlers = []
                return
            cref = CallableObject(func)
            self._handlers = [c for c in self._handlers
                              if not c.compare(cref) and not c.isdead()]

    def _live_handlers(self):
        with self._lock:
            if any(c.isdead() for c in self._handlers):
                self._handlers = [c for c in self._handlers if not c.isdead()]
            return list(self._handlers)

    def emit(self, *args, **kwargs):
        for c in self._live_handlers():
            app.post_event(Event(c, *args, **kwargs))

    def emit_now(self, *args, **kwargs):
        for c in self._live_handlers():
            c.call(*args, **kwargs)


class TheTimerThread(threading.Thread):
    """The one thread that fires timers and delayed events of this process."""

    def __init__(self):
        threading.Thread.__init__(self, name="tavik.TimerThread")
        self.daemon = True
        self._entries = []
        self._lock = threading.Lock()
        self._cond = threading.Condition(self._lock)
        self._changed = False
        self._exit = False

    def add(self, entry):
        with self._lock:
            if entry not in self._entries:
                self._entries.append(entry)
            self._entries.sort(key=lambda e: e._timeout)
            self._changed = True
            self._cond.notify()

    def discard(self, entry):
        with self._lock:
            if entry in self._entries:
                self._entries.remove(entry)
            self._changed = True
            self._cond.notify()

    def stop(self, timeout=1.0):
        with self._lock:
            self._exit = True
            self._cond.notify()
        self.join(timeout)

    def run(self):
        try:
            self._run()
        except Exception:
            pass  # During interpreter shutdown

    def _run(self):
        with self._lock:
            while not self._exit:
                self._changed = False
                if not self._entries:
                    self._cond.wait()
                else:
                    wait = self._entries[0]._timeout - time.time()
                    if wait > 0:
                        self._cond.wait(wait)
                if self._exit:
                    return
                if self._changed or not self._entries:
                    continue
                entry = self._entries[0]
                if entry._timeout <= time.time():
                    if entry._on_timeout():
                        self._entries.sort(key=lambda e: e._timeout)
                    else:
                        self._entries.remove(entry)


_timer_thread = None
_timer_thread_lock = threading.Lock()


def _get_timer_thread():
    global _timer_thread
    with _timer_thread_lock:
        if _timer_thread is None:
            _timer_thread = TheTimerThread()
            _timer_thread.start()
        return _timer_thread


class Timer(Signal):
    """A signal emitted after an interval, once or repeatedly."""

    def __init__(self, interval=1.0, oneshot=True):
        Signal.__init__(self)
        self.interval = interval
        self.oneshot = oneshot
        self._timeout = 0

    @property
    def interval(self):
        return self._interval

    @interval.setter
    def interval(self, value):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise ValueError("interval must be a float or integer.")
        if value <= 0:
            raise ValueError("interval must be larger than 0.")
        self._interval = float(value)

    @property
    def oneshot(self):
        return self._oneshot

    @oneshot.setter
    def oneshot(self, value):
        self._oneshot = bool(value)

    @property
    def running(self):
        return self._timeout > 0

    def start(self, interval=None, oneshot=None):
        if interval is not None:
            self.interval = interval
        if oneshot is not None:
            self.oneshot = oneshot
        self._timeout = time.time() + self._interval
        _get_timer_thread().add(self)

    def stop(self):
        _get_timer_thread().discard(self)
        self._timeout = 0

    def _on_timeout(self):
        self.emit()
        if self._oneshot:
            self._timeout = 0
            return False
        self._timeout = time.time() + self._interval
        return True


class TavikApplication:
    """Owns the event queue; a host can be woken (once per drain) through a callback."""

    def __init__(self):
        self._event_queue = PackageQueue(10000, "new")
        self._is_in_event_loop = False
        self._stop_event_loop = False
        self._embedding_callback1 = None
        self._embedding_callback2 = None

    def _wake(self):
        cb = self._embedding_callback2
        if cb is not None:
            self._embedding_callback2 = None
            cb()

    def post_event(self, event):
        self._event_queue.push(event)
        self._wake()

    def post_event_asap(self, event):
        self._event_queue.insert(event)
        self._wake()

    def post_event_later(self, event, delay):
        event._timeout = time.time() + delay
        _get_timer_thread().add(event)

    def call_later(self, func, delay=0.0, *args, **kwargs):
        event = Event(func, *args, **kwargs)
        if delay > 0:
            self.post_event_later(event, delay)
        elif delay < 0:
            self.post_event_asap(event)
        else:
            self.post_event(event)

    def process_events(self, block=False):
        self._embedding_callback2 = self._embedding_callback1
        try:
            event = self._event_queue.pop(block)
        except Empty:
            return
        event.dispatch()
        while True:
            try:
                event = self._event_queue.pop(False)
            except Empty:
                return
            event.dispatch()

    def start_event_loop(self):
        if self._is_in_event_loop:
            return
        self._stop_event_loop = False
        self._is_in_event_loop = True
        try:
            while not self._stop_event_loop:
                self.process_events(3.0)
        finally:
            self._is_in_event_loop = False

    def stop_event_loop(self):
        if not self._stop_event_loop:
            self._stop_event_loop = True
            self.post_event(Event(lambda: None))

    def embed_event_loop(self, callback=None):
        self._embedding_callback1 = callback
        self._embedding_callback2 = callback


app = TavikApplication()
call_later = app.call_later
process_events = app.process_events
start_event_loop = app.start_event_loop
stop_event_loop = app.stop_event_loop
embed_event_loop = app.embed_event_loop
