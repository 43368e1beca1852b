"""End-to-end benchmarks of the Python kernel against ipykernel (and plain python3 for output).

Run by hand: bench/kernel/run.sh  (or: python3 bench/kernel/bench_kernel.py)
Prints each figure with its baseline and the ratio.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, ROOT)

from ruvakernel.protocol import ShellChannels  # noqa: E402
from ruvakernel.tavik import Context  # noqa: E402

START_PY = os.path.join(ROOT, "ruvakernel", "start.py")
PYTHON = "/usr/bin/python3"
N_LINES = 1000000
# Keep compiled modules out of the tree, as an installed program would have them cached.
PYCACHE = os.path.join(tempfile.gettempdir(), "ruva-bench-pycache")


def rss_kb(pid):
    with open("/proc/%i/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Shell:
    """The shell's side of a kernel, as lean as possible for timing."""

    def __init__(self):
        self.ctx = ctx = Context()
        self.con = ctx.bind("localhost:0")
        # The shell's own channel set, as the program's shell has it.
        ch = ShellChannels(ctx)
        self.out, self.err, self.prompt, self.echo = (ch.strm_out, ch.strm_err, ch.strm_prompt,
                                                      ch.strm_echo)
        self.command, self.status = ch.ctrl_command, ch.stat_interpreter
        self.startup, self.request = ch.stat_startup, ch.reqp_introspect
        self.startup.send({"gui": "None", "exe": PYTHON})
        env = dict(os.environ, PYTHONPATH=ROOT, PYTHONPYCACHEPREFIX=PYCACHE)
        env.pop("PYTHONDONTWRITEBYTECODE", None)
        self.t0 = time.perf_counter()
        self.proc = subprocess.Popen([PYTHON, START_PY, str(self.con.port1)], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_prompt(self, timeout=60):
        deadline = time.time() + timeout
        while not self.prompt.recv(False):
            if time.time() > deadline:
                raise RuntimeError("no prompt")
            time.sleep(0.0001)
        while self.status.recv() not in ("Ready", "More"):
            time.sleep(0.0001)

    def run(self, text):
        self.command.send(text + "\n")
        self.wait_prompt()

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.ctx.close()


def ours():
    figures = {}
    starts = []
    for _ in range(10):
        s = Shell()
        s.wait_prompt()
        starts.append(time.perf_counter() - s.t0)
        s.close()
    figures["start"] = statistics.median(starts)

    s = Shell()
    s.wait_prompt()
    s.out.recv_all()
    trips = []
    for _ in range(200):
        t = time.perf_counter()
        s.run("1")
        trips.append(time.perf_counter() - t)
        s.out.recv_all()
    trips.sort()
    figures["roundtrip"] = (statistics.median(trips), trips[int(len(trips) * 0.9)])

    s.run("import os")
    comps = []
    for _ in range(100):
        t = time.perf_counter()
        future = s.request.dir("os")
        # React to arrivals at once, as the shell does from its event loop.
        while not future.done():
            s.request._process_events_local()
            time.sleep(0.0001)
        names = future.result()
        comps.append(time.perf_counter() - t)
    assert "path" in names
    figures["complete"] = statistics.median(comps)
    time.sleep(0.5)
    figures["rss"] = rss_kb(s.proc.pid)

    floods = []
    for _ in range(3):
        s.out.recv_all()
        t = time.perf_counter()
        s.command.send("for i in range(%i): print(i)\n\n" % N_LINES)
        received = []
        count = 0
        while True:
            chunk = s.out.recv(0.05)
            if chunk:
                received.append(chunk)
                count += chunk.count("\n")
                if count >= N_LINES:
                    break
            elif s.proc.poll() is not None:
                raise RuntimeError("kernel died")
        floods.append(time.perf_counter() - t)
        text = "".join(received)
        assert text == "".join("%i\n" % i for i in range(N_LINES)), "output incomplete or reordered"
        s.wait_prompt()
    figures["flood"] = statistics.median(floods)
    s.close()
    return figures


def plain_floor():
    env = dict(os.environ)
    env.pop("PYTHONUNBUFFERED", None)
    floods = []
    for _ in range(3):
        t = time.perf_counter()
        proc = subprocess.Popen([PYTHON, "-c", "for i in range(%i): print(i)" % N_LINES],
                                stdout=subprocess.PIPE, env=env)
        data = proc.stdout.read()
        proc.wait()
        floods.append(time.perf_counter() - t)
        assert data.count(b"\n") == N_LINES
    t = time.perf_counter()
    subprocess.run([PYTHON, "-c", "pass"])
    startup = time.perf_counter() - t
    return statistics.median(floods), startup


def ipykernel():
    try:
        from jupyter_client import KernelManager
    except ImportError:
        return None
    os.environ["PYDEVD_DISABLE_FILE_VALIDATION"] = "1"
    figures = {}
    starts = []
    for _ in range(10):
        t = time.perf_counter()
        km = KernelManager(kernel_name="python3")
        km.start_kernel()
        kc = km.client()
        kc.start_channels()
        kc.wait_for_ready(timeout=60)
        starts.append(time.perf_counter() - t)
        kc.stop_channels()
        km.shutdown_kernel(now=True)
    figures["start"] = statistics.median(starts)

    km = KernelManager(kernel_name="python3")
    km.start_kernel()
    kc = km.client()
    kc.start_channels()
    kc.wait_for_ready(timeout=60)

    def execute(code, collect=None):
        msg_id = kc.execute(code)
        while True:
            msg = kc.get_iopub_msg(timeout=60)
            if msg["parent_header"].get("msg_id") != msg_id:
                continue
            if collect is not None and msg["msg_type"] == "stream":
                collect.append(msg["content"]["text"])
            if msg["msg_type"] == "status" and msg["content"]["execution_state"] == "idle":
                return

    execute("1")
    trips = []
    for _ in range(200):
        t = time.perf_counter()
        execute("1")
        trips.append(time.perf_counter() - t)
    trips.sort()
    figures["roundtrip"] = (statistics.median(trips), trips[int(len(trips) * 0.9)])
    execute("import os")
    comps = []
    for _ in range(100):
        t = time.perf_counter()
        kc.complete("os.", 3, reply=True, timeout=10)
        comps.append(time.perf_counter() - t)
    figures["complete"] = statistics.median(comps)
    time.sleep(0.5)
    pid = km.provisioner.process.pid if getattr(km, "provisioner", None) else km.kernel.pid
    figures["rss"] = rss_kb(pid)
    chunks = []
    t = time.perf_counter()
    execute("for i in range(%i): print(i)" % N_LINES, chunks)
    figures["flood"] = time.perf_counter() - t
    figures["flood_complete"] = "".join(chunks).count("\n") == N_LINES
    kc.stop_channels()
    km.shutdown_kernel(now=True)
    return figures


def main():
    floor, py_start = plain_floor()
    a = ours()
    b = ipykernel()
    print("Kernel benchmarks (python %s, %s)" % (sys.version.split()[0], time.strftime("%Y-%m-%d")))
    print("plain python3: startup %.3f s; 1,000,000 lines into a pipe %.3f s" % (py_start, floor))

    def row(name, mine, theirs, unit="s", scale=1.0):
        if theirs is None:
            print("%-34s %10.4g %s" % (name, mine * scale, unit))
        else:
            print("%-34s %10.4g %s   baseline %10.4g %s   ratio %.3f" % (
                name, mine * scale, unit, theirs * scale, unit, mine / theirs))

    row("start to first Ready (median)", a["start"], b and b["start"])
    row("'1' round trip (median)", a["roundtrip"][0], b and b["roundtrip"][0], "ms", 1e3)
    row("'1' round trip (p90)", a["roundtrip"][1], b and b["roundtrip"][1], "ms", 1e3)
    row("completion dir(os) (median)", a["complete"], b and b["complete"], "ms", 1e3)
    row("idle RSS", a["rss"], b and b["rss"], "kB")
    row("1,000,000 printed lines vs plain", a["flood"], floor)
    if b:
        row("1,000,000 printed lines vs ipykernel", a["flood"], b["flood"])
        print("(ipykernel delivered all lines: %s)" % b["flood_complete"])


if __name__ == "__main__":
    main()
