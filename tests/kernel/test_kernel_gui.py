"""GUI event-loop integration: toolkit events are processed while the prompt waits.
Toolkits that cannot be imported here are skipped."""

import os
import shutil
import subprocess
import sys
import time

import pytest


def importable(module):
    code = "import %s" % module
    return subprocess.run([sys.executable, "-c", code], capture_output=True).returncode == 0


def eventually(k, expression, expected="True\n", timeout=30.0):
    """Let the kernel wait at its prompt, asking now and then until the expression (which
    only the toolkit's event processing can make true) gives the expected output."""
    deadline = time.time() + timeout
    while True:
        time.sleep(0.3)
        out = k.run(expression)[0]
        if out == expected or time.time() > deadline:
            return out


@pytest.fixture(scope="module")
def xdisplay():
    if not shutil.which("Xvfb"):
        pytest.skip("Xvfb is not installed")
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                             "-screen", "0", "800x600x24"], pass_fds=[write_end],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        proc.kill()
        pytest.skip("Xvfb did not start")
    yield ":" + number.decode().strip()
    proc.kill()
    proc.wait()


needs_qt = pytest.mark.skipif(not importable("PyQt5.QtWidgets"), reason="PyQt5 not installed")
needs_mpl = pytest.mark.skipif(not importable("matplotlib"), reason="matplotlib not installed")
needs_tk = pytest.mark.skipif(not importable("tkinter"), reason="tkinter not installed")
QT_ENV = {"QT_QPA_PLATFORM": "offscreen"}


@needs_qt
def test_qt_timers_fire_while_the_prompt_waits(make_kernel):
    k = make_kernel({"gui": "PyQt5"}, env=QT_ENV)
    assert k.startup.recv()["gui"] == "pyqt5"
    k.run("from PyQt5 import QtCore, QtWidgets\nfired = []\n"
          "QtCore.QTimer.singleShot(100, lambda: fired.append(1))")
    assert eventually(k, "fired", "[1]\n") == "[1]\n"
    assert k.run("QtWidgets.QApplication.instance() is not None")[0] == "True\n"


@needs_qt
@needs_mpl
def test_matplotlib_figure_stays_responsive(make_kernel):
    k = make_kernel({"gui": "PyQt5"}, env=QT_ENV)
    out, err = k.run("import matplotlib.pyplot as plt\nplt.plot([1, 2, 3])\nplt.show()\n"
                     "import matplotlib; matplotlib.get_backend(), matplotlib.is_interactive()")
    assert out.endswith("True)\n") and "Qt" in out.split("\n")[-2], err
    k.run("ticks = []\nt = plt.gcf().canvas.new_timer(interval=50)\n"
          "t.add_callback(lambda: ticks.append(1))\nt.start()")
    assert eventually(k, "len(ticks) > 3") == "True\n"


@needs_qt
def test_auto_integrates_an_application_created_later(make_kernel):
    k = make_kernel({"gui": "Auto"}, env=QT_ENV)
    assert k.run("import sys; 'PyQt5' in sys.modules")[0] == "False\n"
    k.run("from PyQt5 import QtCore, QtWidgets\napp = QtWidgets.QApplication([])\nfired = []\n"
          "QtCore.QTimer.singleShot(100, lambda: fired.append(1))")
    assert eventually(k, "fired", "[1]\n") == "[1]\n"


@needs_tk
def test_tk_callbacks_run_while_the_prompt_waits(make_kernel, xdisplay):
    k = make_kernel({"gui": "Tk"}, env={"DISPLAY": xdisplay})
    assert k.startup.recv()["gui"] == "tk"
    k.run("import tkinter\nfired = []\ntkinter._default_root.after(100, lambda: fired.append(1))")
    assert eventually(k, "fired", "[1]\n") == "[1]\n"


def test_asyncio_tasks_progress_while_the_prompt_waits(make_kernel):
    k = make_kernel({"gui": "Asyncio"})
    assert k.startup.recv()["gui"] == "asyncio"
    k.run("import asyncio\ndone = []\nasync def work():\n    await asyncio.sleep(0.1)\n"
          "    done.append(1)\n\ntask = asyncio.get_event_loop().create_task(work())")
    assert eventually(k, "done", "[1]\n") == "[1]\n"


def test_unavailable_toolkit_falls_back_with_a_message(make_kernel):
    k = make_kernel({"gui": "FLTK"})
    assert k.startup.recv()["gui"] == "none"
    assert "Could not integrate the event loop of FLTK" in k.text("err")
    assert k.run("1")[0] == "1\n"


@needs_tk
def test_auto_processes_a_tk_root_created_later(make_kernel, xdisplay):
    k = make_kernel({"gui": "Auto"}, env={"DISPLAY": xdisplay})
    k.run("import tkinter\nroot = tkinter.Tk()\nfired = []\nroot.after(100, lambda: fired.append(1))")
    assert eventually(k, "fired", "[1]\n") == "[1]\n"
