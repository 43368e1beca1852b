"""The kernel under every CPython found on this machine (3.8 and newer must work; older ones
must refuse with a clear message)."""

import glob
import os
import re
import shutil
import subprocess

import pytest

from kernelsession import KernelSession


def interpreters():
    found = {}
    candidates = [shutil.which("python%s" % v) for v in
                  ("2.7", "3.6", "3.7", "3.8", "3.9", "3.10", "3.11", "3.12", "3.13", "3.14")]
    candidates += glob.glob(os.path.expanduser("~/.pyenv/versions/*/bin/python"))
    for path in candidates:
        if not path or not os.path.isfile(path):
            continue
        try:
            out = subprocess.run([path, "-c", "import sys; print(sys.version_info[:3])"],
                                 capture_output=True, text=True, timeout=20).stdout
        except (OSError, subprocess.SubprocessError):
            continue
        m = re.match(r"\((\d+), (\d+), (\d+)\)", out.strip())
        if m:
            found.setdefault(tuple(int(x) for x in m.groups()), path)
    return sorted(found.items())


INTERPRETERS = interpreters()


@pytest.mark.parametrize("version,path", INTERPRETERS,
                         ids=[".".join(map(str, v)) for v, p in INTERPRETERS])
def test_kernel_under_interpreter(version, path, tmp_path):
    k = KernelSession(python=path)
    try:
        if version < (3, 8):
            assert k.process.wait(30) == 1
            k._reader.join(5)
            assert "needs Python 3.8 or newer" in "".join(k.raw)
            return
        k.wait_ready()
        assert k.startup.recv()["version"] == version
        assert k.run("6 * 7") == ("42\n", "")
        source = "def add(a, b):\n    return a + b\n\nx = add(1, 2)\n"
        fname = str(tmp_path / "m.py")
        with open(fname, "w") as f:
            f.write(source)
        k.breakpoints.send({fname: [2]})
        k.code_channel.send({"source": source, "fname": fname, "lineno": 0, "cellName": fname,
                             "changeDir": 0})
        k.wait_for(lambda: k.status.recv() == "Debug", what="breakpoint")
        assert k.debug.recv()["frames"][-1][:3] == (fname, 2, "add")
        assert k.run("a + b")[0] == "3\n"
        k.execute("DB CONTINUE")
        k.breakpoints.send({})
        start = k.run_code("y = 1\n1 / 0", "<tmp 2>", lineno=3)
        assert 'File "<tmp 2>", line 5, in <module>' in k.text("err", since=start)
        assert k.call("signature", "add") == "add(a, b)"
        assert "add" in k.call("dir", "")
    finally:
        k.close()
