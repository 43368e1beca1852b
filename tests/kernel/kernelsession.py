"""Acts as the broker and the shell for a real kernel process over real sockets."""

import os
import subprocess
import sys
import threading
import time

from ruvakernel.protocol import BROKER, ShellChannels, create_channel
from ruvakernel.tavik import Context, select_sub_channel

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
START_PY = os.path.join(ROOT, "ruvakernel", "start.py")
TIMEOUT = 30.0

DEFAULT_INFO = {"name": "Python", "exe": sys.executable, "gui": "None", "pythonPath": "",
                "projectPath": "", "scriptFile": "", "startDir": "", "startupScript": "",
                "argv": "", "environ": ""}


class KernelSession:
    """One kernel process with the channels a shell has, plus what the broker adds."""

    def __init__(self, info=None, env=None, cwd=None, python=None, relay=False, breakpoints=None):
        full = dict(DEFAULT_INFO)
        full.update(info or {})
        self.ctx = ctx = Context()
        self.broker = None
        if relay:
            # As in the program: the shell's context reaches the kernel through a broker's.
            self.broker = Context()
            self.connection = self.broker.bind("localhost:0")
            shell_side = self.broker.bind("localhost:0")
            self._broker_startup = create_channel(self.broker, "stat-startup", BROKER)
            self._broker_startup.send(full)
            ctx.connect("localhost:%i" % shell_side.port1)
        else:
            self.connection = ctx.bind("localhost:0")
        self.port = self.connection.port1
        self.channels = ch = ShellChannels(ctx)
        self.out, self.err, self.echo = ch.strm_out, ch.strm_err, ch.strm_echo
        self.prompt, self.action = ch.strm_prompt, ch.strm_action
        self.command_channel, self.code_channel = ch.ctrl_command, ch.ctrl_code
        self.status, self.cd, self.debug = ch.stat_interpreter, ch.stat_cd, ch.stat_debug
        self.startup, self.breakpoints = ch.stat_startup, ch.stat_breakpoints
        self.request = ch.reqp_introspect
        if not relay:
            self.startup.send(full)
        # As a shell does, also when there are none.
        self.breakpoints.send(breakpoints or {})
        self.log = []  # (stream, text) in arrival order
        self.prompts = 0
        environment = dict(os.environ)
        environment["PYTHONPATH"] = ROOT
        environment["PYTHONDONTWRITEBYTECODE"] = "1"
        environment.pop("MPLBACKEND", None)
        environment.update(env or {})
        self.process = subprocess.Popen(
            [python or sys.executable, START_PY, str(self.port)], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=environment, cwd=cwd or ROOT)
        self.raw = []
        self._reader = threading.Thread(target=self._read_raw, daemon=True)
        self._reader.start()

    def _read_raw(self):
        for line in self.process.stdout:
            self.raw.append(line.decode("utf-8", "replace"))

    # ------------------------------------------------------------ reading

    def poll(self):
        names = {id(self.out): "out", id(self.err): "err", id(self.echo): "echo",
                 id(self.prompt): "prompt"}
        while True:
            channel = select_sub_channel(self.out, self.err, self.echo, self.prompt)
            if channel is None:
                return
            for text in channel.recv_selected():
                self.log.append((names[id(channel)], text))
                if channel is self.prompt:
                    self.prompts += 1

    def wait_for(self, condition, timeout=TIMEOUT, what="condition"):
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.poll()
            if condition():
                return
            if self.process.poll() is not None:
                self.poll()
                if condition():
                    return
                raise AssertionError("kernel exited (%s) while waiting for %s; raw: %s; log: %s"
                                     % (self.process.returncode, what, "".join(self.raw),
                                        self.log[-20:]))
            time.sleep(0.005)
        raise AssertionError("timed out waiting for %s; status %r; log tail %r; raw %r" % (
            what, self.status.recv(), self.log[-20:], "".join(self.raw)[-2000:]))

    def wait_ready(self, timeout=TIMEOUT):
        self.wait_for(lambda: self.status.recv() == "Ready" and self.prompts > 0, timeout,
                      "Ready")

    def text(self, *streams, since=0):
        return "".join(t for s, t in self.log[since:] if s in streams)

    # ------------------------------------------------------------ acting

    def send(self, text):
        self.command_channel.send(text)

    def execute(self, text, expect=("Ready", "More", "Debug"), timeout=TIMEOUT):
        """Send one command and wait for the prompt that follows it; returns the log index."""
        start = len(self.log)
        text = text if text.endswith("\n") else text + "\n"
        # Every line of a command gets a prompt after it.
        wanted = self.prompts + text.count("\n")
        self.send(text)
        self.wait_for(lambda: self.prompts >= wanted and self.status.recv() in expect,
                      timeout, "prompt after %r" % text)
        return start

    def run(self, text, timeout=TIMEOUT):
        """Execute and return (stdout, stderr) produced by the command."""
        start = self.execute(text, timeout=timeout)
        return self.text("out", since=start), self.text("err", since=start)

    def run_code(self, source, fname, lineno=0, cell_name=None, change_dir=0, expect=("Ready",),
                 timeout=TIMEOUT):
        start = len(self.log)
        before = self.prompts
        self.code_channel.send({"source": source, "fname": fname, "lineno": lineno,
                                "cellName": cell_name, "changeDir": change_dir})
        self.wait_for(lambda: self.prompts > before and self.status.recv() in expect,
                      timeout, "prompt after code")
        return start

    def call(self, method, *args, timeout=10.0, **kwargs):
        return getattr(self.request, method)(*args, **kwargs).result(timeout)

    def signal(self, signum):
        os.kill(self.process.pid, signum)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(10)
        self.ctx.close()
        if self.broker is not None:
            self.broker.close()
