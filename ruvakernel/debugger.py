"""The debugger: breakpoints from the shell, pause on a signal, post-mortem, and the debug
state map that the shell shows."""

import bdb
import sys
import time

from . import protocol
from .interpreter import Interpreter, is_kernel_file, strip_kernel_frames

_SKIP = ["ruvakernel", "ruvakernel.*", "IPython", "IPython.*"]


class FrameInterpreter(Interpreter):
    """Runs what the user types while stopped, in the namespace of the current frame."""

    def __init__(self, kernel, frame):
        Interpreter.__init__(self, kernel, frame.f_globals)
        self._frame = frame

    def runcode(self, code_object):
        try:
            exec(code_object, self._frame.f_globals, self._frame.f_locals)
        except SystemExit:
            raise
        except BaseException:
            self._kernel.show_traceback()


class Debugger(bdb.Bdb):
    """A stepping debugger driven by "DB ..." commands from the shell."""

    def __init__(self, kernel):
        bdb.Bdb.__init__(self, skip=_SKIP)
        self._kernel = kernel
        self.active = False
        self._postmortem = False
        self._breakmap = None
        self._last_refresh = 0.0
        self._tracing = False
        self.stack = []
        self.curindex = 0
        self.curframe = None
        self._interp = None

    # -------------------------------------------------------------- breakpoints

    def refresh_breakpoints(self):
        mapping = self._kernel._stat_breakpoints.recv()
        if mapping is self._breakmap:
            return
        self._breakmap = mapping
        self.clear_all_breaks()
        if not isinstance(mapping, dict):
            return
        for fname, lines in mapping.items():
            if not isinstance(fname, str) or not isinstance(lines, (list, tuple)):
                continue
            filename = self.canonic(fname)
            for line in lines:
                if isinstance(line, int) and not isinstance(line, bool) and line > 0:
                    known = self.breaks.setdefault(filename, [])
                    if line not in known:
                        known.append(line)
                        bdb.Breakpoint(filename, line, False)

    def dispatch_call(self, frame, arg):
        # Breakpoints changed in the shell while the code runs take effect.
        now = time.monotonic()
        if now - self._last_refresh > 0.5:
            self._last_refresh = now
            self.refresh_breakpoints()
        return bdb.Bdb.dispatch_call(self, frame, arg)

    def has_breaks(self):
        self.refresh_breakpoints()
        return bool(self.breaks)

    def canonic(self, filename):
        if filename.startswith("<") and filename.endswith(">"):
            return filename
        return bdb.Bdb.canonic(self, filename)

    # -------------------------------------------------------------- running

    def run_code(self, code_object, globs, locs):
        """Run with tracing so that breakpoints stop the code."""
        self.run_call(exec, code_object, globs, locs)

    def run_call(self, func, *args, **kwargs):
        """Call func with tracing so that breakpoints stop the code it runs."""
        self.reset()
        self.botframe = sys._getframe()
        self._set_stopinfo(self.botframe, None, -1)
        self._tracing = True
        self._kernel.publish_debug_state(1)
        sys.settrace(self.trace_dispatch)
        try:
            return func(*args, **kwargs)
        finally:
            sys.settrace(None)
            self._tracing = False

    def arm(self, frame):
        """Breakpoints were set while code runs (called in the main thread, from the signal
        that the kernel sends itself): trace the running frames, so that the breakpoints stop
        this run too, also in a frame that is running already."""
        self.refresh_breakpoints()
        if not self.breaks or self.active:
            return
        if not self._tracing:
            self.reset()
        f, bottom = frame, None
        while f is not None:
            f.f_trace = self.trace_dispatch
            bottom = f
            f = f.f_back
        if not self._tracing:
            # Stop at breakpoints only, as a run that started with them does.
            self.botframe = bottom
            self._set_stopinfo(bottom, None, -1)
            self._tracing = True
            self._kernel.publish_debug_state(1)
        sys.settrace(self.trace_dispatch)

    def pause(self, frame):
        """Stop at the next line of the running code (the pause signal)."""
        self._tracing = True
        self.set_trace(frame)

    def after_run(self):
        sys.settrace(None)
        self._tracing = False
        self.active = False
        self._kernel.publish_debug_state(0)

    def is_quit(self, err):
        return isinstance(err, bdb.BdbQuit)

    # -------------------------------------------------------------- stopping

    def user_line(self, frame):
        self.interaction(frame, None)

    def user_return(self, frame, return_value):
        self.interaction(frame, None)

    def user_call(self, frame, argument_list):
        pass

    def user_exception(self, frame, exc_info):
        pass

    def interaction(self, frame, tb):
        stack, index = self.get_stack(frame, tb)
        current = stack[index][0] if stack else None
        # Only the user's frames: those below the kernel's last frame.
        kernel_frames = [i for i, (f, n) in enumerate(stack)
                         if is_kernel_file(f.f_code.co_filename)]
        if kernel_frames:
            stack = stack[kernel_frames[-1] + 1:]
        frames = [f for f, n in stack]
        if current not in frames:
            return
        self.stack = stack
        self.curindex = frames.index(current)
        self.curframe = current
        self.active = True
        self._show_location()
        kernel = self._kernel
        previous = kernel._state
        kernel._state = "debug"
        try:
            self._loop()
        finally:
            kernel._state = previous
            self.active = False
            if self._tracing and not self._postmortem:
                kernel.set_status(protocol.BUSY)
                kernel.publish_debug_state(1)

    def _frames(self):
        return [(f.f_code.co_filename, n, f.f_code.co_name) for f, n in self.stack]

    def publish(self):
        self._kernel.publish_debug_state(2, self.curindex + 1, self._frames())

    def _show_location(self):
        frame, lineno = self.stack[self.curindex]
        self._kernel.write_out("> %s(%i)%s()\n" % (frame.f_code.co_filename, lineno,
                                                   frame.f_code.co_name))

    def prompt(self, more):
        return "(debug)... " if more else "(debug)>>> "

    def _loop(self):
        kernel = self._kernel
        self._interp = FrameInterpreter(kernel, self.curframe)
        prompt = True
        while self.active:
            if prompt:
                self.publish()
                kernel.publish_prompt(self.prompt(self._interp.more), protocol.DEBUG)
            prompt = True
            try:
                kind, msg = kernel.wait_message()
                if not isinstance(msg, (str, dict)):
                    prompt = False
                    continue
                if kind == "code":
                    self._interp.resetbuffer()
                    self._run_block_in_frame(msg)
                elif isinstance(msg, str):
                    kernel.handle_command(msg, self._interp)
            except KeyboardInterrupt:
                self._interp.resetbuffer()
                kernel.write_err("\nKeyboardInterrupt\n")
            self.refresh_breakpoints()

    def _run_block_in_frame(self, msg):
        if not isinstance(msg, dict) or not isinstance(msg.get("source"), str):
            return
        fname = msg.get("fname") if isinstance(msg.get("fname"), str) else "<string>"
        lineno = msg.get("lineno") if isinstance(msg.get("lineno"), int) else 0
        self._kernel.echo("(executing in the debugger's frame)\n")
        self._interp.run_block(msg["source"], fname, max(0, lineno))

    # -------------------------------------------------------------- commands

    def command(self, text):
        parts = text.split()
        word = parts[0].upper() if parts else ""
        kernel = self._kernel
        if not self.active:
            if word == "START":
                self.post_mortem()
            elif word != "STOP":
                kernel.write_err("Not stopped in the debugger.\n")
            return
        if self._postmortem:
            if word in ("NEXT", "STEP", "RETURN", "CONTINUE", "STOP"):
                self.active = False
                return
        if word == "NEXT":
            self.set_next(self.curframe)
            self.active = False
        elif word == "STEP":
            self.set_step()
            self.active = False
        elif word == "RETURN":
            self.set_return(self.curframe)
            self.active = False
        elif word == "CONTINUE":
            self.set_continue()
            self.active = False
        elif word == "STOP":
            self.set_quit()
            self.active = False
        elif word == "JUMP":
            self._jump(parts[1] if len(parts) > 1 else "")
        elif word == "FRAME":
            self._frame(parts[1] if len(parts) > 1 else "")
        elif word == "START":
            pass
        else:
            kernel.write_err("Unknown debugger command: %s\n" % text)

    def _jump(self, arg):
        try:
            lineno = int(arg)
        except ValueError:
            self._kernel.write_err("Jump needs a line number.\n")
            return
        if self._postmortem or self.curindex != len(self.stack) - 1 or lineno < 1:
            self._kernel.write_err("Jump failed: can only jump within the current frame.\n")
            return
        try:
            self.curframe.f_lineno = lineno
        except ValueError as err:
            self._kernel.write_err("Jump failed: %s\n" % err)
            return
        self.stack[self.curindex] = (self.curframe, self.curframe.f_lineno)
        self._show_location()

    def _frame(self, arg):
        try:
            index = int(arg) - 1
        except ValueError:
            return
        if 0 <= index < len(self.stack):
            self.curindex = index
            self.curframe = self.stack[index][0]
            self._interp = FrameInterpreter(self._kernel, self.curframe)
            self._show_location()

    def post_mortem(self):
        tb = strip_kernel_frames(getattr(sys, "last_traceback", None))
        if tb is None:
            self._kernel.write_err("No traceback to debug.\n")
            return
        self.reset()
        self._postmortem = True
        try:
            self.interaction(None, tb)
        finally:
            self._postmortem = False
            self._kernel.publish_debug_state(0)
