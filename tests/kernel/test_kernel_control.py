"""Interrupt, pause, the debugger, introspection, script mode, start-up scripts and magics."""

import os
import signal
import sys
import time

import pytest

SPIN = "def spin():\n    print('spinning', flush=True)\n    i = 0\n    while True:\n        i += 1\n\n"


def start_spinning(k):
    """Run spin() and wait until it really runs (a pause before that is ignored)."""
    start = len(k.log)
    k.send("spin()\n")
    k.wait_for(lambda: "spinning" in k.text("out", since=start), what="spin() running")


def wait_status(k, word, timeout=30):
    k.wait_for(lambda: k.status.recv() == word, timeout, "status " + word)


def test_interrupt_stops_sleep_and_input(kernel):
    kernel.send("import time; time.sleep(60)\n")
    wait_status(kernel, "Busy")
    start = len(kernel.log)
    kernel.signal(signal.SIGINT)
    kernel.wait_ready()
    assert kernel.text("err", since=start) == ('Traceback (most recent call last):\n'
                                               '  File "<console>", line 1, in <module>\n'
                                               'KeyboardInterrupt\n')
    kernel.send("input()\n")
    kernel.wait_for(lambda: kernel.status.recv() == "Busy" and kernel.process.poll() is None)
    time.sleep(0.2)
    start = len(kernel.log)
    kernel.call("interrupt")
    kernel.wait_for(lambda: "KeyboardInterrupt" in kernel.text("err", since=start))
    kernel.wait_ready()
    assert kernel.run("1") == ("1\n", "")


def test_interrupt_during_an_output_flood_keeps_output_whole_and_in_order(kernel):
    start = len(kernel.log)
    kernel.send("for i in range(10**8): print(i)\n\n")
    kernel.wait_for(lambda: len(kernel.text("out", since=start)) > 200000, what="output")
    kernel.signal(signal.SIGINT)
    kernel.wait_ready()
    numbers = [int(x) for x in kernel.text("out", since=start).split("\n") if x]
    assert numbers == list(range(len(numbers)))
    assert kernel.text("err", since=start).endswith("\nKeyboardInterrupt\n")


def test_interrupt_while_waiting_for_more_lines_discards_them(kernel):
    kernel.execute("if True:", expect=("More",))
    kernel.signal(signal.SIGINT)
    kernel.wait_for(lambda: "KeyboardInterrupt" in kernel.text("err"))
    kernel.wait_ready()
    assert kernel.run("2") == ("2\n", "")


def test_pause_stops_running_code_in_the_debugger(kernel):
    kernel.execute(SPIN)
    start_spinning(kernel)
    kernel.signal(signal.SIGFPE)
    wait_status(kernel, "Debug")
    state = kernel.debug.recv()
    assert state["debugmode"] == 2
    assert state["frames"][-1][2] == "spin" and state["frames"][0][0] == "<console>"
    assert state["index"] == len(state["frames"])
    out, err = kernel.run("i > 0")
    assert out == "True\n"
    start = kernel.execute("DB STOP", expect=("Ready",))
    assert "Debugging stopped." in kernel.text("err", since=start)
    assert kernel.debug.recv()["debugmode"] == 0
    start_spinning(kernel)
    kernel.call("interrupt", signum=8)  # how the broker pauses on Windows
    wait_status(kernel, "Debug")
    kernel.execute("DB STOP")


def test_breakpoint_builtin_stops_in_the_debugger(kernel):
    kernel.send("def h():\n    v = 5\n    breakpoint()\n    return v * 2\n\nr = h()\n")
    wait_status(kernel, "Debug")
    state = kernel.debug.recv()
    assert state["frames"][-1][1:] == (4, "h")
    assert kernel.run("v")[0] == "5\n"
    kernel.execute("DB CONTINUE")
    assert kernel.run("r")[0] == "10\n"


def test_post_mortem_debugging_with_frames(kernel):
    kernel.run("def f(n):\n    x = n * 2\n    return 1 / 0\n\ndef g():\n    f(21)\n\n")
    kernel.run("g()")
    # The status word travels on its own channel: wait for the new one, not the prompt's.
    kernel.execute("DB START", expect=("Debug",))
    state = kernel.debug.recv()
    assert state["debugmode"] == 2
    assert [f[2] for f in state["frames"]] == ["<module>", "g", "f"]
    assert [f[1] for f in state["frames"]] == [1, 2, 3]
    assert state["index"] == 3
    assert kernel.run("x")[0] == "42\n"
    kernel.execute("DB FRAME 2")
    assert kernel.debug.recv()["index"] == 2
    assert kernel.run("'x' in dir()")[0] == "False\n"
    kernel.execute("DB STOP", expect=("Ready",))
    assert kernel.debug.recv()["debugmode"] == 0


@pytest.mark.parametrize("fname", ["file", "<tmp 7>"])
def test_breakpoints_next_step_jump_and_continue(kernel, tmp_path, fname):
    source = "def add(a, b):\n    c = a + b\n    return c\n\nx = 1\ny = add(x, 2)\nz = y * 10\n"
    if fname == "file":
        fname = str(tmp_path / "bp.py")
        with open(fname, "w") as f:
            f.write(source)
    kernel.breakpoints.send({fname: [5], "/elsewhere.py": [1]})
    time.sleep(0.2)
    kernel.code_channel.send({"source": source, "fname": fname, "lineno": 0,
                              "cellName": fname, "changeDir": 0})
    wait_status(kernel, "Debug")
    assert kernel.debug.recv()["frames"][-1][:2] == (fname, 5)
    kernel.execute("DB NEXT", expect=("Debug",))
    assert kernel.debug.recv()["frames"][-1][:2] == (fname, 6)
    kernel.execute("DB STEP", expect=("Debug",))
    state = kernel.debug.recv()
    assert state["frames"][-1][2] == "add" and len(state["frames"]) == 2
    kernel.execute("DB RETURN", expect=("Debug",))
    assert kernel.debug.recv()["frames"][-1][1] == 3
    kernel.execute("DB NEXT", expect=("Debug",))
    kernel.execute("DB JUMP 6", expect=("Debug",))
    assert kernel.debug.recv()["frames"][-1][1] == 6
    kernel.execute("DB CONTINUE")
    assert kernel.run("y, z")[0] == "(3, 30)\n"


def test_introspection_requests(kernel):
    kernel.run("import os\ndef f(a, b=2, *args, key=None):\n    'Doc of f.'\n\n")
    kernel.run("d = {'alpha': 1, 2: 'two'}\nitems = [10, 20]\n")
    assert kernel.call("signature", "f") == "f(a, b=2, *args, key=None)"
    assert kernel.call("signature", "os.path.join").startswith("os.path.join(")
    assert kernel.call("signature", "len") == "len(obj, /)"
    assert kernel.call("signature", "nothing_here") == ""
    assert kernel.call("signatureWithIntermediateResult", "d.get").startswith(
        "__ruva__calltip(")
    names = kernel.call("dir", "")
    assert {"f", "d", "os", "items"} <= set(names) and "__ruva__calltip" in names
    assert "path" in kernel.call("dir", "os")
    assert kernel.call("dir", "not_defined") is None
    assert kernel.call("dir", "f()") is None
    assert kernel.call("dir", "d[f()]") is None
    assert "upper" in kernel.call("dir", "d[2]") and "bit_length" in kernel.call("dir",
                                                                                  "items[-1]")
    assert kernel.call("signature", "d['alpha'].to_bytes").startswith("d['alpha'].to_bytes(")
    assert "upper" in kernel.call("dirWithIntermediateResult", "'abc'")
    assert kernel.run("type(__ruva__autocomp).__name__")[0] == "'str'\n"
    entries = kernel.call("dir2", "d")
    assert ("['alpha']", "int", "key", "1") in entries and entries[1][0] == "[2]"
    assert [e[0] for e in kernel.call("dir2WithIntermediateResult", "items + [30]")][:3] == \
        ["[0]", "[1]", "[2]"]
    assert "Doc of f." in kernel.call("help", "f")
    assert "Return the number of items" in kernel.call("help", "len")
    value, replier = kernel.call("echo", "ping")
    assert value == "ping" and replier.startswith("0x")


def test_introspection_is_bounded_and_works_while_busy(kernel):
    kernel.run("import time\nclass Slow:\n    def __dir__(self):\n        time.sleep(30)\n"
               "        return []\n    def __repr__(self):\n        raise RuntimeError()\n\n"
               "s = Slow()")
    started = time.time()
    assert kernel.call("dirWithIntermediateResult", "s", timeout=20) is None
    assert time.time() - started < 15
    # The plain form does not call __dir__ at all.
    assert "__dir__" in kernel.call("dir", "s", timeout=20)
    assert kernel.run("s")[1].endswith("RuntimeError\n")
    kernel.send("time.sleep(5)\n")
    wait_status(kernel, "Busy")
    assert "sleep" in kernel.call("dir", "time")
    kernel.call("interrupt")
    kernel.wait_ready()


def test_terminate_request_ends_the_kernel(kernel):
    kernel.send("import time; time.sleep(60)\n")
    wait_status(kernel, "Busy")
    kernel.request.terminate()
    deadline = time.time() + 20
    while kernel.process.poll() is None and time.time() < deadline:
        kernel.request._process_events_local()
        time.sleep(0.01)
    assert kernel.process.poll() == 0


def test_script_mode(make_kernel, tmp_path):
    script = tmp_path / "script.py"
    script.write_text("import sys, os\nprint(sys.argv)\nprint(os.getcwd())\n"
                      "result = __file__\nprint(__name__)\n")
    k = make_kernel({"scriptFile": str(script), "argv": "one 'two three'",
                     "startDir": "/", "startupScript": "print('no start-up in scripts')\n"})
    out = k.text("out")
    assert "['%s', 'one', 'two three']\n%s\n__main__\n" % (script, tmp_path) in out
    assert "no start-up" not in out
    assert k.run("result")[0] == repr(str(script)) + "\n"
    assert "(executing " in k.text("echo")
    script.write_text("print('last words')\nraise SystemExit(5)\n")
    k = make_kernel({"scriptFile": str(script)}, wait=False)
    assert k.process.wait(30) == 5
    k.wait_for(lambda: "last words\n" in k.text("out"), what="output of the script")


def test_script_mode_stops_at_breakpoints_set_before_the_start(make_kernel, tmp_path):
    script = tmp_path / "short.py"
    script.write_text("a = 1\nb = a + 1\nc = b + 1\n")
    k = make_kernel({"scriptFile": str(script)}, wait=False, relay=True,
                    breakpoints={str(script): [2]})
    wait_status(k, "Debug")
    assert k.debug.recv()["frames"][-1][:2] == (str(script), 2)
    assert k.run("a, 'b' in dir()")[0] == "(1, False)\n"
    k.execute("DB CONTINUE", expect=("Ready",))
    assert k.run("c")[0] == "3\n"


def test_startup_script_forms(make_kernel, tmp_path):
    k = make_kernel({"startupScript": "before = 1\n# AFTER_GUI\nafter = before + 1\n"})
    assert k.run("before, after")[0] == "(1, 2)\n"
    k = make_kernel({"startupScript": "import nonexistent_module_x\n"})
    assert 'File "<startup>", line 1' in k.text("err") and "ModuleNotFoundError" in k.text("err")
    assert k.run("1")[0] == "1\n"
    path = tmp_path / "startup.py"
    path.write_text("from_file = 'yes'\n")
    k = make_kernel({"startupScript": str(path), "argv": "a b"})
    assert k.run("from_file, __import__('sys').argv")[0] == "('yes', ['', 'a', 'b'])\n"
    assert k.run("'__file__' in globals()")[0] == "False\n"
    k = make_kernel({"startupScript": "$PYTHONSTARTUP"}, env={"PYTHONSTARTUP": str(path)})
    assert k.run("from_file")[0] == "'yes'\n"


def test_installation_folder_neither_shadows_modules_nor_is_the_start_folder(make_kernel):
    from kernelsession import ROOT
    k = make_kernel(cwd=ROOT)
    assert k.cd.recv() == os.path.expanduser("~")
    out = k.run("import sys, os; [p for p in sys.path if p and os.path.abspath(p) == %r]"
                % ROOT)[0]
    assert out == "[]\n"
    assert k.run("import tests")[1].endswith("No module named 'tests'\n")


def test_project_and_python_paths_are_importable(make_kernel, tmp_path):
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    (tmp_path / "a" / "projmod.py").write_text("VALUE = 7\n")
    (tmp_path / "b" / "pathmod.py").write_text("VALUE = 8\n")
    k = make_kernel({"projectPath": str(tmp_path / "a"),
                     "pythonPath": "$PYTHONPATH\n%s\n" % (tmp_path / "b")})
    assert k.run("import projmod, pathmod; projmod.VALUE + pathmod.VALUE")[0] == "15\n"


def test_magic_commands(kernel, tmp_path):
    (tmp_path / "sub").mkdir()
    (tmp_path / "a.txt").write_text("")
    script = tmp_path / "prog.py"
    script.write_text("import sys\nran = sys.argv[1:]\n\ndef func():\n    pass\n")
    out, err = kernel.run("cd %s" % tmp_path)
    assert out == str(tmp_path) + "\n" and kernel.cd.recv() == str(tmp_path)
    assert kernel.run("pwd")[0] == str(tmp_path) + "\n"
    assert kernel.run("ls")[0] == "a.txt  prog.py  sub/\n"
    kernel.run("run prog.py x y")
    assert kernel.run("ran")[0] == "['x', 'y']\n"
    assert "ran" in kernel.run("who")[0]
    assert "Variable" in kernel.run("whos")[0]
    assert "Wall time" in kernel.run("time sum(range(10))")[0]
    assert "per loop" in kernel.run("timeit 1 + 1")[0]
    kernel.run("clear")
    kernel.run("open func")
    kernel.run("open a.txt")
    actions = [kernel.action.recv(5) for _ in range(3)]
    assert actions == ["cls", "open 4 %s" % script, "open %s" % (tmp_path / "a.txt")]
    assert kernel.run("%cd sub")[0] == str(tmp_path / "sub") + "\n"
    kernel.run("ls = [1]")
    assert kernel.run("ls")[0] == "[1]\n"
    assert kernel.run("import time; time.time() > 0")[0] == "True\n"


def test_ipython_shell_when_asked_and_available(make_kernel, tmp_path):
    import subprocess
    if subprocess.run([sys.executable, "-c", "import IPython"]).returncode != 0:
        pytest.skip("IPython not installed")
    k = make_kernel({"ipython": "yes"})
    assert k.startup.recv()["ipython"] == "yes"
    assert ("prompt", "In [1]: ") in k.log
    assert k.run("6 * 7")[0] == "Out[1]: 42\n"
    k.execute("def f():", expect=("More",))
    assert k.log[-1] == ("prompt", "   ...: ")
    k.execute("    return 5", expect=("More",))
    k.execute("")
    assert k.run("f()")[0] == "Out[3]: 5\n"
    k.run('%%cd "%s"' % tmp_path)
    assert k.cd.recv() == str(tmp_path)
    start = k.run_code("x = 1\n1 / 0", str(tmp_path / "c.py"), lineno=4)
    assert 'c.py", line 6' in k.text("err", since=start)


LOUD = ("class Loud:\n"
        "    calls = 0\n"
        "    @property\n"
        "    def noisy(self):\n"
        "        print('PROPERTY RAN')\n"
        "        return 1\n"
        "    @property\n"
        "    def endless(self):\n"
        "        Loud.calls += 1\n"
        "        while True:\n"
        "            pass\n"
        "    def __getattr__(self, name):\n"
        "        print('GETATTR RAN')\n"
        "        return 1\n"
        "    def __getitem__(self, key):\n"
        "        print('GETITEM RAN')\n"
        "        return 1\n"
        "    def __len__(self):\n"
        "        return 2\n"
        "    def __dir__(self):\n"
        "        print('DIR RAN')\n"
        "        return ['x']\n"
        "    def __repr__(self):\n"
        "        print('REPR RAN')\n"
        "        return 'Loud()'\n"
        "    def method(self, a, b=(1, 2), c=None):\n"
        "        pass\n"
        "\n"
        "loud = Loud()\n"
        "box = {'k': loud}\n")


def test_plain_introspection_runs_no_user_code(kernel):
    kernel.run(LOUD)
    start = len(kernel.log)
    assert kernel.call("signature", "loud.method") == "loud.method(a, b=(1, 2), c=None)"
    assert kernel.call("signature", "box['k'].method").startswith("box['k'].method(a,")
    assert kernel.call("signature", "loud.noisy") == ""
    assert kernel.call("signature", "loud.missing") == ""
    assert {"noisy", "endless", "method", "calls"} <= set(kernel.call("dir", "loud"))
    assert kernel.call("dir", "loud.noisy") is None
    assert kernel.call("dir", "loud[0]") is None
    entries = kernel.call("dir2", "box")
    assert entries[0][:3] == ("['k']", "Loud", "key")
    assert "REPR" not in entries[0][3]
    assert kernel.call("dir2", "loud") is not None
    # Three looks at a property that loops: answered at once, and nothing keeps spinning.
    for _ in range(3):
        assert kernel.call("dir", "loud.endless") is None
        assert kernel.call("signature", "loud.endless") == ""
    assert kernel.run("Loud.calls")[0] == "0\n"
    assert not any(w in kernel.text("out", "err", "echo", since=start)
                   for w in ("RAN", "Traceback"))


def test_a_look_that_overruns_is_stopped(kernel):
    kernel.run(LOUD)
    assert kernel.call("dirWithIntermediateResult", "loud.endless", timeout=20) is None
    kernel.wait_for(lambda: kernel.run("import threading; threading.active_count()")[0]
                    == kernel.run("len([t for t in threading.enumerate() "
                                  "if t.name != 'ruvakernel.Look'])")[0],
                    10, "the look to stop")
    assert kernel.run("Loud.calls")[0] == "1\n"


def test_breakpoints_set_while_code_runs_stop_that_run(kernel, tmp_path):
    fname = str(tmp_path / "loop.py")
    source = "import time\nfor i in range(600):\n    time.sleep(0.05)\n    x = i\n"
    with open(fname, "w") as f:
        f.write(source)
    kernel.code_channel.send({"source": source, "fname": fname, "lineno": 0,
                              "cellName": fname, "changeDir": 0})
    wait_status(kernel, "Busy")
    time.sleep(0.3)
    kernel.breakpoints.send({fname: [4]})
    wait_status(kernel, "Debug")
    assert kernel.debug.recv()["frames"][-1][:2] == (fname, 4)
    kernel.breakpoints.send({})
    kernel.execute("DB STOP")
    assert kernel.debug.recv()["debugmode"] == 0
    assert int(kernel.run("x")[0]) < 599
