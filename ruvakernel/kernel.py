"""The kernel process: connects to the broker, sets itself up from its configuration, and
runs the interactive loop for the shell."""

import builtins
import importlib.machinery
import keyword
import os
import signal
import sys
import threading
import time
import types

from .tavik import Context, SubChannel, select_sub_channel, process_events
from .protocol import KERNEL, create_channel
from . import protocol
from . import streams
from .streams import guard
from .interpreter import Interpreter, strip_kernel_frames

IDLE, RUNNING, INPUT = "idle", "running", "input"
REMOTE_KEY_VARIABLE = "RUVA_KERNEL_KEY"
CONFIG_TIMEOUT = 5.0
# How long a script waits for the shell's breakpoints; spent only with a peer that sends none.
BREAKPOINTS_TIMEOUT = 2.0


def split_arguments(text, platform):
    """The script's arguments from the configured text, split by the rules of the system named
    by sys.platform: POSIX rules, except on Windows, where a backslash is no escape and quotes
    only group (they are then removed from around an argument)."""
    import shlex
    windows = platform.startswith("win")
    try:
        args = shlex.split(text, posix=not windows)
    except ValueError:
        return text.split()
    if windows:
        # Non-POSIX splitting keeps the quotes around an argument with spaces.
        args = [a[1:-1] if len(a) >= 2 and a[0] == a[-1] == '"' else a for a in args]
    return args


def interrupts_by_signal(platform, has_pause_signal):
    """Whether the kernel interrupts (or pauses) its own main thread by sending itself a
    signal. Windows delivers no signals between processes, and there is no pause signal:
    the main thread is interrupted in place, and a pause travels as a flag."""
    return has_pause_signal and not platform.startswith("win")


class WakingSubChannel(SubChannel):
    """A subscriber that wakes the kernel's main loop when a message arrives."""

    def __init__(self, context, name, message_type, wake):
        SubChannel.__init__(self, context, name, message_type)
        self._wake = wake

    def _recv_package(self, package):
        SubChannel._recv_package(self, package)
        self._wake.set()


class Kernel:
    """One kernel: channels, configuration, streams, and the interactive loop."""

    def __init__(self, port):
        self._port = port
        # Set for a kernel started over ssh, whose broker lets in only the holder of the key;
        # the user's code and its child processes must not see it.
        self._key = os.environ.pop(REMOTE_KEY_VARIABLE, "")
        self.remote = bool(self._key)
        self._pid = os.getpid()
        self._wake = threading.Event()
        self._state = IDLE
        self._interrupt_pending = False
        self._terminate_requested = False
        self._exiting = False
        self._lost_since = None
        self._pending = []  # (kind, message) taken from the channels, not yet handled
        self._take_lock = threading.RLock()  # input() may also be called from user threads
        self._status = None  # the status word the kernel last published
        self._seen_breakpoints = None  # the breakpoint map the running code started with
        self._arm_requested = False  # the pause signal asks to trace breakpoints, not pause
        self._status_lock = threading.RLock()
        self._threads_reading = 0
        self.config = {}
        self.gui = None
        self.debugger = None
        self._events_while_debugging = os.environ.get(
            "RUVA_PROCESS_EVENTS_WHILE_DEBUGGING", "").strip().lower() in ("1", "yes", "true")
        self._real_out_fd = _real_fd(sys.__stdout__)
        self._real_err_fd = _real_fd(sys.__stderr__)

    # ------------------------------------------------------------------ set-up

    def connect(self):
        # Channels first: the states that the broker re-sends on connecting find them.
        self._context = ctx = Context()
        wake = self._wake

        class Waking(WakingSubChannel):
            def __init__(self, context, name, message_type):
                WakingSubChannel.__init__(self, context, name, message_type, wake)

        def make(name, cls=None):
            return create_channel(ctx, name, KERNEL, cls)

        self._strm_out = make("strm-out")
        self._strm_err = make("strm-err")
        self._strm_echo = make("strm-echo")
        self._strm_prompt = make("strm-prompt")
        self._strm_action = make("strm-action")
        self._ctrl_command = make("ctrl-command", Waking)
        self._ctrl_code = make("ctrl-code", Waking)
        self._stat_interpreter = make("stat-interpreter")
        self._stat_cd = make("stat-cd")
        self._stat_debug = make("stat-debug")
        self._stat_startup = make("stat-startup")
        self._stat_breakpoints = make("stat-breakpoints")
        from .introspection import Introspector

        class KernelIntrospector(Introspector):
            def __init__(self, context, name):
                Introspector.__init__(self, context, name, kernel)

        kernel = self
        self._introspector = make("reqp-introspect", KernelIntrospector)
        self._introspector.set_mode("thread")
        ctx.connect("localhost:%i" % self._port, timeout=10.0, name="broker", key=self._key)

    def read_config(self):
        deadline = time.time() + CONFIG_TIMEOUT
        while time.time() < deadline:
            config = self._stat_startup.recv()
            if isinstance(config, dict) and "version" not in config:
                self.config = config
                return
            time.sleep(0.002)

    def cfg(self, key):
        value = self.config.get(key, "")
        return value if isinstance(value, str) else ("" if value is None else str(value))

    def setup_streams(self):
        self._stdout = streams.make_output_stream(self._strm_out, self._real_out_fd, "stdout",
                                                  self._flush_err_pending)
        self._stderr = streams.ErrorStream(self._strm_err, self._real_err_fd,
                                           lambda: self._stdout)
        self._stdin = streams.InputStream(self)
        sys.stdout, sys.stderr, sys.stdin = self._stdout, self._stderr, self._stdin
        self._flusher = streams.Flusher(self)
        self._flusher.start()

    def _flush_err_pending(self):
        err = getattr(self, "_stderr", None)
        if err is not None:
            err.flush_pending()

    def _repair_streams(self):
        """Give the user working streams again after code closed ours."""
        if self._stdout.closed:
            old = self._stdout
            self._stdout = streams.make_output_stream(self._strm_out, self._real_out_fd,
                                                      "stdout", self._flush_err_pending)
            if sys.stdout is old:
                sys.stdout = self._stdout
        if self._stderr.closed:
            old = self._stderr
            self._stderr = streams.ErrorStream(self._strm_err, self._real_err_fd,
                                               lambda: self._stdout)
            if sys.stderr is old:
                sys.stderr = self._stderr

    def setup_namespace(self):
        main = types.ModuleType("__main__")
        ns = main.__dict__
        ns["__loader__"] = importlib.machinery.BuiltinImporter
        ns["__annotations__"] = {}
        ns["__builtins__"] = builtins
        ns["__spec__"] = None
        ns["__package__"] = None
        sys.modules["__main__"] = main
        self.namespace = ns
        self.interpreter = Interpreter(self, ns)
        if self.cfg("ipython").lower() == "yes" and not self.cfg("scriptFile"):
            try:
                from .ipythonshell import IPythonInterpreter, ipython_dir
                self.interpreter = IPythonInterpreter(self, main)
                from . import interpreter
                interpreter.MACHINERY_DIRS.append(ipython_dir())
            except ImportError:
                pass
            except Exception as err:
                self.write_err("Could not start an IPython shell: %s\n" % err)
        sys.ps1 = getattr(sys, "ps1", ">>> ")
        sys.ps2 = getattr(sys, "ps2", "... ")

    def _breakpointhook(self, *args, **kwargs):
        """breakpoint() in user code stops in the kernel's debugger, at the caller."""
        frame = sys._getframe(1)
        if self._state == RUNNING:
            self.get_debugger().pause(frame)

    def _getpass(self, prompt="Password: ", stream=None):
        """getpass.getpass() for the shell: the typed text is not echoed to the console
        (the terminal of the program, which the user does not see, is never asked)."""
        self._stdout.write(prompt)
        return self.read_input_message(echo=False).rstrip("\r\n")

    def _patch_getpass(self, module):
        module.getpass = self._getpass

    def setup_signals(self):
        signal.signal(signal.SIGINT, self._on_sigint)
        if not os.environ.get("PYTHONBREAKPOINT"):
            sys.breakpointhook = self._breakpointhook
        from .hooks import PostImportHook
        PostImportHook.install("getpass", self._patch_getpass)
        if hasattr(signal, "SIGFPE"):
            try:
                signal.signal(signal.SIGFPE, self._on_sigfpe)
            except (ValueError, OSError):
                pass

    def apply_config(self):
        """Module path, arguments and start directory from the configuration."""
        script = self.cfg("scriptFile")
        argv = self.cfg("argv")
        args = split_arguments(argv, sys.platform) if argv.strip() else []
        # Neither the kernel's folder nor the installation folder that the broker puts first
        # on PYTHONPATH (so that this package imports) may shadow the user's modules.
        here = os.path.dirname(os.path.abspath(__file__))
        app_dir = os.path.dirname(here)
        sys.path[:] = [p for p in sys.path if os.path.abspath(p or ".") != here]
        for i, entry in enumerate(sys.path):
            if entry and os.path.abspath(entry) == app_dir:
                del sys.path[i]
                break
        # pythonPath normally arrives through PYTHONPATH already; entries that did not (a
        # kernel started by an outside party) are added at the end.
        for entry in self.cfg("pythonPath").replace("$PYTHONPATH", "\n").replace(
                "\r", "\n").replace(os.pathsep, "\n").split("\n"):
            entry = entry.strip()
            if entry and entry not in sys.path:
                sys.path.append(entry)
        if self.remote:
            # A local broker puts the configured variables into the kernel's environment; on
            # another machine the kernel does it.
            apply_environ(self.cfg("environ"), os.environ)
        project = self.cfg("projectPath").strip()
        if project and project not in sys.path:
            sys.path.insert(0, project)
        if script:
            sys.argv[:] = [script] + args
            sys.path.insert(0, os.path.dirname(os.path.abspath(script)))
            _chdir(os.path.dirname(os.path.abspath(script)))
        else:
            sys.argv[:] = [""] + args
            sys.path.insert(0, "")
            start_dir = os.path.expanduser(self.cfg("startDir").strip())
            if start_dir and os.path.isdir(start_dir):
                _chdir(start_dir)
            elif _same_dir(os.getcwd(), app_dir):
                # The broker starts kernels in the installation folder; without a start
                # directory the user begins at home, as in a terminal.
                _chdir(os.path.expanduser("~"))

    def setup_gui(self):
        from . import guiintegration
        self.gui = guiintegration.create(self.cfg("gui") or "auto", self)

    def run_startup_script(self, after_gui):
        """The start-up script: "$PYTHONSTARTUP", a file, or code split at "# AFTER_GUI"."""
        if self.cfg("scriptFile"):
            return
        value = self.cfg("startupScript")
        if not value.strip():
            return
        if "\n" in value:
            before, after = [], []
            target = before
            for line in value.split("\n"):
                if line.strip() == "# AFTER_GUI":
                    target = after
                    continue
                target.append(line)
            source = "\n".join(after if after_gui else before)
            if source.strip():
                name = "<startup_after_gui>" if after_gui else "<startup>"
                self.interpreter.run_block(source, name, 0)
            return
        if not after_gui:
            return
        path = value.strip()
        if path == "$PYTHONSTARTUP":
            path = os.environ.get("PYTHONSTARTUP", "")
            if not path:
                return
        path = os.path.expanduser(path)
        if os.path.isfile(path):
            self.namespace["__file__"] = path
            try:
                self.interpreter.run_file(path, self.namespace)
            finally:
                self.namespace.pop("__file__", None)
        else:
            self.write_err("Start-up script not found: %s\n" % path)

    def publish_startup_info(self):
        info = {
            "version": tuple(sys.version_info[:3]),
            "keywords": list(keyword.kwlist),
            "softkeywords": list(getattr(keyword, "softkwlist", [])),
            "builtins": sorted(dir(builtins)),
            "gui": self.gui.name if self.gui is not None else "none",
            "ipython": "yes" if self.interpreter.is_ipython else "no",
            "pid": os.getpid(),
            "executable": sys.executable or "",
        }
        self._stat_startup.send(info)

    def write_banner(self):
        out = self._stdout
        out.write("Python %s on %s.\n" % (sys.version.replace("\n", " "), sys.platform))
        if self.gui is not None and self.gui.name not in ("none", ""):
            out.write("Event loop integrated for %s.\n" % self.gui.name)
        if self.cfg("scriptFile"):
            out.write("Running script: \"%s\"\n" % self.cfg("scriptFile"))

    def start(self):
        try:
            # A crash in an extension module leaves a Python traceback in the raw output.
            import faulthandler
            faulthandler.enable(sys.__stderr__)
        except Exception:
            pass
        import atexit
        atexit.register(self._close_at_exit)
        self.connect()
        self.read_config()
        self.setup_streams()
        self.setup_namespace()
        self.setup_signals()
        try:
            self.apply_config()
            self.run_startup_script(after_gui=False)
            self.setup_gui()
            self.publish_startup_info()
            self.publish_debug_state(0)
            self.write_banner()
            self.run_startup_script(after_gui=True)
            script = self.cfg("scriptFile")
            if script:
                self.run_script(script)
        except SystemExit as err:
            # A start-up script or the script of script mode ended the process.
            return self.shutdown(err.code)
        return self.loop()

    # ------------------------------------------------------------------ publishing

    def _publish_state(self, channel, value):
        # A signal must not interrupt this half-way: the channel would believe that the
        # peer has a state that it never received.
        entered = guard.enter()
        try:
            channel.send(value)
        finally:
            if entered:
                guard.leave()

    def set_status(self, word):
        with self._status_lock:
            self._status = word
            self._publish_state(self._stat_interpreter, word)

    def reassert_status(self):
        """The broker says "Very busy" and then "Busy" on its own while the kernel is silent;
        once the kernel runs again, its real state must follow, also at the prompt."""
        with self._status_lock:
            word = self._status
            if word is not None and self._stat_interpreter.recv() != word:
                self._publish_state(self._stat_interpreter, word)

    def echo(self, text):
        try:
            self._strm_echo.send(text)
        except IOError:
            pass

    def action(self, value):
        self._strm_action.send(value)

    def publish_cd(self):
        try:
            cwd = os.getcwd()
        except OSError:
            cwd = "?"
        self._publish_state(self._stat_cd, cwd)

    def publish_debug_state(self, mode, index=0, frames=()):
        self._publish_state(self._stat_debug,
                            {"debugmode": mode, "index": index, "frames": list(frames)})

    def publish_prompt(self, prompt, status):
        self.flush_streams()
        self.publish_cd()
        self._strm_prompt.send(prompt)
        self.set_status(status)

    def flush_streams(self, background=False):
        for stream in (self._stdout, self._stderr):
            try:
                stream.flush()
            except (ValueError, RuntimeError, OSError):
                pass

    def write_out(self, text):
        self._stdout.write(text)

    def write_err(self, text):
        self._stderr.write(text)

    def write_exception(self, exc_type, value, tb):
        """Show an error through sys.excepthook, as the interactive interpreter does."""
        try:
            hook = sys.excepthook
            if hook is sys.__excepthook__:
                import traceback
                self.flush_streams()
                text = "".join(traceback.format_exception(exc_type, value, tb))
                if self.remote:
                    text = mark_remote_files(text, self.cfg("remoteHost"))
                self.write_err(text)
            else:
                hook(exc_type, value, tb)
        except BaseException:
            import traceback
            self.write_err("".join(traceback.format_exception(exc_type, value, tb)))

    def show_traceback(self):
        exc_type, value, tb = sys.exc_info()
        tb = strip_kernel_frames(tb)
        if value is not None:
            value.__traceback__ = tb
        sys.last_type, sys.last_value, sys.last_traceback = exc_type, value, tb
        if hasattr(sys, "last_exc"):
            sys.last_exc = value
        self.write_exception(exc_type, value, tb)

    # ------------------------------------------------------------------ running code

    def get_debugger(self):
        """The debugger, made when first needed (it is not loaded at start)."""
        if self.debugger is None:
            from .debugger import Debugger
            self.debugger = Debugger(self)
        return self.debugger

    def _await_breakpoints(self):
        """The shell re-sends its breakpoints once it hears of this connection, a round trip
        after the configuration came: a script that starts at once would run past them."""
        deadline = time.time() + BREAKPOINTS_TIMEOUT
        while not isinstance(self._stat_breakpoints.recv(), dict) and time.time() < deadline:
            time.sleep(0.005)

    def _breakpoints_present(self):
        mapping = self._stat_breakpoints.recv()
        return isinstance(mapping, dict) and any(mapping.values())

    def run_user_code(self, code_object, globs, locs=None):
        debugger = self._before_run()
        try:
            if self._interrupt_pending:
                # Interrupted while the command was on its way in.
                self._interrupt_pending = False
                raise KeyboardInterrupt()
            if debugger is not None and debugger.has_breaks():
                debugger.run_code(code_object, globs, locs)
            else:
                exec(code_object, globs, locs)
        except SystemExit:
            raise
        except BaseException as err:
            debugger = self.debugger
            if debugger is not None and debugger.is_quit(err):
                self.write_err("Debugging stopped.\n")
            else:
                self.show_traceback()
        finally:
            self._after_run()

    def run_ipython_cell(self, shell, source):
        """Run a cell through IPython, which shows its own results and errors."""
        debugger = self._before_run()
        try:
            if debugger is not None and debugger.has_breaks():
                debugger.run_call(shell.run_cell, source, store_history=True)
            else:
                shell.run_cell(source, store_history=True)
        finally:
            self._after_run()

    def _before_run(self):
        """Marks the kernel busy; returns the debugger, created when breakpoints are set."""
        self.set_status(protocol.BUSY)
        self._seen_breakpoints = self._stat_breakpoints.recv()
        self._state = RUNNING
        debugger = self.debugger
        if debugger is None and self._breakpoints_present():
            debugger = self.get_debugger()
        return debugger

    def _after_run(self):
        self._state = IDLE
        if os.getpid() != self._pid:
            # A forked child came back into the kernel: it has no connection of its own.
            self.flush_streams()
            os._exit(0)
        if self.debugger is not None:
            self.debugger.after_run()

    def run_script(self, path):
        path = os.path.abspath(path)
        self._await_breakpoints()
        self.echo("(executing file \"%s\")\n" % os.path.basename(path))
        self.namespace["__file__"] = path
        self.interpreter.run_file(path, self.namespace)

    def run_code_block(self, msg):
        """Run a block of code from the editor; False when the message is not one."""
        try:
            code = protocol.CodeMessage.from_message(msg)
        except protocol.ProtocolError:
            return False
        source, fname, lineno, cell = code.source, code.fname, code.lineno, code.cell_name
        self.interpreter.resetbuffer()
        base = os.path.basename(fname) or fname
        n_lines = source.count("\n") + 1
        if cell is None:
            if n_lines == 1:
                text = "(executing line %i of \"%s\")\n" % (lineno + 1, base)
            else:
                text = "(executing lines %i to %i of \"%s\")\n" % (
                    lineno + 1, lineno + n_lines, base)
        elif cell == fname:
            text = "(executing file \"%s\")\n" % base
        else:
            text = "(executing cell \"%s\" (line %i of \"%s\"))\n" % (
                str(cell).strip(), lineno + 1, base)
        self.echo(text)
        folder = os.path.dirname(fname)
        if code.change_dir and folder and os.path.isdir(folder):
            # Also for a file not saved yet: its folder is where it will live.
            _chdir(os.path.abspath(folder))
            self.publish_cd()
        if cell == fname and os.path.isfile(fname):
            self.namespace["__file__"] = fname
        self.interpreter.run_block(source, fname, lineno)
        return True

    def handle_command(self, text, interpreter=None):
        """A command of one or more lines, fed line by line as if typed."""
        interp = interpreter or self.interpreter
        lines = text.split("\n")
        if text.endswith("\n"):
            lines.pop()
        if not lines:
            lines = [""]
        for i, line in enumerate(lines):
            line = line.rstrip("\r")
            if i > 0:
                self.publish_prompt(*self._prompt_and_status(interp))
            self.echo(line + "\n")
            if not interp.more and self.handle_special(line, interp):
                continue
            interp.push(line)

    def _prompt_and_status(self, interp=None):
        interp = interp or self.interpreter
        if self.debugger is not None and self.debugger.active:
            return self.debugger.prompt(interp.more), protocol.DEBUG
        ps1, ps2 = interp.prompts()
        if interp.more:
            return ps2, protocol.MORE
        return ps1, protocol.READY

    def handle_special(self, line, interp):
        """Debugger commands and magic commands; True when the line was one of them."""
        db = protocol.debugger_command(line)
        if db is not None:
            self.get_debugger().command((db[0] + " " + db[1]).strip())
            return True
        if interp.is_ipython:
            return False
        from . import magic
        return magic.handle(self, line, interp.locals)

    # ------------------------------------------------------------------ the loop

    def _take(self, only_commands=False):
        """The next message, in arrival order over both control channels."""
        with self._take_lock:
            return self._take_locked(only_commands)

    def _take_locked(self, only_commands):
        if not only_commands and self._threads_reading:
            # Typed lines go to the user's thread that waits in input(); code still runs.
            item = self._take_locked(True)
            if item is not None:
                self._pending.insert(0, item)
            for i, item in enumerate(self._pending):
                if item[0] == "code":
                    return self._pending.pop(i)
            return None
        for i, item in enumerate(self._pending):
            if not only_commands or item[0] == "command":
                return self._pending.pop(i)
        while True:
            channel = select_sub_channel(self._ctrl_command, self._ctrl_code)
            if channel is None:
                return None
            kind = "command" if channel is self._ctrl_command else "code"
            try:
                messages = channel.recv_selected()
            except Exception:
                continue  # a message that does not decode is dropped
            self._pending.extend((kind, m) for m in messages)
            for i, item in enumerate(self._pending):
                if not only_commands or item[0] == "command":
                    return self._pending.pop(i)

    def wait_message(self, only_commands=False):
        """Wait for the next control message, processing GUI events meanwhile."""
        while True:
            self._wake.clear()
            item = self._take(only_commands)
            if item is not None:
                return item
            self.check_flags()
            gui = self.gui
            if self.debugger is not None and self.debugger.active and \
                    not self._events_while_debugging:
                gui = None  # GUI callbacks would run user code under the stopped debugger
            if gui is not None and gui.active():
                try:
                    gui.process_events()
                except Exception as err:
                    self.write_err("Error in GUI event processing: %s\n" % err)
                    self.gui = None
                self._wake.wait(0.01)
            else:
                self._wake.wait(0.25)
            process_events(False)

    def check_flags(self):
        if self._terminate_requested:
            raise SystemExit(0)
        if self._interrupt_pending:
            self._interrupt_pending = False
            raise KeyboardInterrupt()

    def read_input_message(self, echo=True):
        """The next command text, for input() and sys.stdin (echoed unless asked not to:
        a password shows as an empty line)."""
        self.flush_streams()
        if threading.current_thread() is not threading.main_thread():
            return self._read_input_in_thread(echo)
        previous = self._state
        self._state = INPUT
        try:
            text = self.wait_message(only_commands=True)[1]
        finally:
            self._state = previous
        self.echo((text if text.endswith("\n") else text + "\n") if echo else "\n")
        return text

    def _read_input_in_thread(self, echo=True):
        """input() in a thread of the user's: wait for a typed line without touching the
        main thread's state (interrupts still go to the main thread)."""
        with self._take_lock:
            self._threads_reading += 1
        try:
            while True:
                item = self._take(only_commands=True)
                if item is not None:
                    text = item[1]
                    self.echo((text if text.endswith("\n") else text + "\n") if echo else "\n")
                    if self._state == IDLE:
                        # The echo used up the shell's prompt; the console still waits.
                        self._strm_prompt.send(self._prompt_and_status()[0])
                    return text
                time.sleep(0.02)
        finally:
            with self._take_lock:
                self._threads_reading -= 1

    def handle_item(self, item):
        """Handle a control message; False when it was not a valid one (nothing ran)."""
        kind, msg = item
        if kind == "command":
            if not isinstance(msg, str):
                return False
            self.handle_command(msg)
            return True
        return self.run_code_block(msg)

    def loop(self):
        prompt = True
        while True:
            try:
                if prompt:
                    self._repair_streams()
                    self.publish_prompt(*self._prompt_and_status())
                prompt = True
                item = self.wait_message()
                prompt = self.handle_item(item)
            except KeyboardInterrupt:
                self.interpreter.resetbuffer()
                self.flush_streams()
                self.write_err("\nKeyboardInterrupt\n")
            except SystemExit as err:
                return self.shutdown(err.code)
            except Exception:
                # A fault of the kernel itself (or a malformed message): report and go on.
                import traceback
                self.write_err("Internal error of the kernel:\n" + traceback.format_exc())

    def shutdown(self, code):
        """The exit status for `code`. The connection stays until the interpreter has run
        its exit work (atexit handlers, waiting threads): the broker takes a lost connection
        for a hung kernel, and the output of that work still belongs in the shell."""
        self._exiting = True
        if code is None:
            status = 0
        elif isinstance(code, int):
            status = code
        else:
            try:
                self.write_err(str(code) + "\n")
            except Exception:
                pass
            status = 1
        self.flush_streams()
        return status

    def _close_at_exit(self):
        """Registered before any user code, so it runs after every handler of the user's."""
        self._exiting = True
        context = getattr(self, "_context", None)
        if context is None:
            return
        try:
            self.flush_streams()
        except Exception:
            pass
        flusher = getattr(self, "_flusher", None)
        if flusher is not None:
            flusher.stop()
        try:
            context.flush(2.0)
        except Exception:
            pass
        context.close()

    # ------------------------------------------------------------------ signals and control

    def check_breakpoints(self):
        """Breakpoints set while code runs take effect in that run: the main thread is asked,
        through the pause signal, to trace the running code (called by the flusher)."""
        if self._state != RUNNING or not interrupts_by_signal(sys.platform,
                                                               hasattr(signal, "SIGFPE")):
            return
        mapping = self._stat_breakpoints.recv()
        if mapping is self._seen_breakpoints:
            return
        self._seen_breakpoints = mapping
        if not isinstance(mapping, dict) or not any(mapping.values()):
            return
        self._arm_requested = True
        os.kill(os.getpid(), signal.SIGFPE)

    def _retrigger(self, signum):
        if self._arm_requested:
            threading.Timer(0.005, os.kill, (os.getpid(), signum)).start()
            return
        pause = signum == getattr(signal, "SIGFPE", None)
        threading.Timer(0.005, self.request_interrupt, (8 if pause else None,)).start()

    def _on_sigint(self, signum, frame):
        if guard.in_io():
            guard.deferred = lambda: self._retrigger(signum)
            return
        if self._state == RUNNING:
            if self._terminate_requested:
                raise SystemExit(0)
            if getattr(self, "_pause_requested", False):
                self._pause_requested = False
                self.get_debugger().pause(frame)
                return
            raise KeyboardInterrupt()
        self._interrupt_pending = True
        self._wake.set()

    def _on_sigfpe(self, signum, frame):
        if guard.in_io():
            guard.deferred = lambda: self._retrigger(signum)
            return
        if self._arm_requested:
            self._arm_requested = False
            if self._state == RUNNING and frame is not None:
                self.get_debugger().arm(frame)
            return
        if self._state == RUNNING and frame is not None:
            self.get_debugger().pause(frame)

    def request_interrupt(self, signum=None):
        """Interrupt (or, with the pause signal number, pause) from another thread."""
        pause = signum == 8
        if not interrupts_by_signal(sys.platform, hasattr(signal, "SIGFPE")):
            import _thread
            self._pause_requested = pause
            _thread.interrupt_main()
        else:
            os.kill(os.getpid(), signal.SIGFPE if pause else signal.SIGINT)

    def request_terminate(self):
        self._terminate_requested = True
        self._wake.set()
        if self._state in (RUNNING, INPUT):
            self.request_interrupt()

    def check_connection(self):
        """Exit when the broker is gone instead of lingering."""
        if self._exiting:
            return
        if self._context.connection_count:
            self._lost_since = None
            return
        if self._lost_since is None:
            self._lost_since = time.time()
            self.request_terminate()
        elif time.time() - self._lost_since > 3.0:
            os._exit(1)


def mark_remote_files(text, host):
    """A traceback's file names as "host:/path": they name files of this machine, which the
    shell on another machine must not take for its own."""
    if not host:
        return text
    import re
    return re.sub(r'^(\s*File ")(?=[^"<])', lambda m: m.group(1) + host + ":", text,
                  flags=re.MULTILINE)


def apply_environ(text, environ):
    """The configured NAME=value lines, with $NAME references to the environment expanded."""
    for line in text.split("\n"):
        name, eq, value = line.strip().partition("=")
        name = name.strip()
        if eq and name:
            environ[name] = os.path.expandvars(value.strip())


def _chdir(path):
    try:
        os.chdir(path)
    except OSError:
        pass


def _same_dir(a, b):
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def _real_fd(stream):
    try:
        return stream.fileno()
    except Exception:
        return None


def main(argv=None):
    argv = sys.argv if argv is None else argv
    try:
        port = int(argv[-1])
    except (IndexError, ValueError):
        sys.stderr.write("Usage: python start.py PORT\n")
        return 2
    kernel = Kernel(port)
    try:
        return kernel.start()
    except IOError as err:
        sys.__stderr__.write("ruvakernel: %s\n" % err)
        return 1
