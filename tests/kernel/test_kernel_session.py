"""Start-up, typed commands, code blocks, tracebacks and the standard streams of a real
kernel process, driven over real sockets as the broker and the shell would."""

import os
import sys

import pytest


def test_startup_information_and_first_prompt(make_kernel, tmp_path):
    k = make_kernel({"startDir": str(tmp_path)})
    info = k.startup.recv()
    assert info["version"] == tuple(sys.version_info[:3])
    assert "lambda" in info["keywords"] and "print" in info["builtins"]
    assert isinstance(info["softkeywords"], list)
    assert info["gui"] == "none" and info["ipython"] == "no"
    assert k.status.recv() == "Ready"
    assert ("prompt", ">>> ") in k.log
    assert k.cd.recv() == str(tmp_path)
    assert k.debug.recv()["debugmode"] == 0


def test_kernel_modules_compile_into_the_user_cache_not_for_user_code(make_kernel, tmp_path):
    cache = tmp_path / "cache"
    own = os.path.join(os.path.dirname(__file__), "..", "..", "ruvakernel", "__pycache__")
    had_own = os.path.exists(own)
    k = make_kernel(env={"PYTHONDONTWRITEBYTECODE": "", "XDG_CACHE_HOME": str(cache)})
    k.run("pass")
    compiled = [p.name for p in (cache / "ruva" / "pycache").rglob("*.pyc")]
    assert any(name.startswith("kernel.") for name in compiled), compiled
    assert any(name.startswith("introspection.") for name in compiled), compiled
    assert os.path.exists(own) == had_own  # the program's folder is left as it was
    # The user's code keeps the interpreter's own places and settings.
    assert k.run("import sys; print(sys.pycache_prefix, sys.dont_write_bytecode)")[0] == \
        "None False\n"


def test_expression_values_underscore_and_clean_namespace(kernel):
    assert kernel.run("6 * 7") == ("42\n", "")
    assert kernel.run("_ + 1") == ("43\n", "")
    assert kernel.run("None") == ("", "")
    out, err = kernel.run("sorted(k for k in globals())")
    assert out == "['__annotations__', '__builtins__', '__doc__', '__loader__', '__name__', " \
                  "'__package__', '__spec__']\n"
    assert kernel.run("__name__, sys.argv if 'sys' in dir() else ''") == ("('__main__', '')\n", "")
    assert kernel.run("import sys; sys.argv, sys.path[0]") == ("([''], '')\n", "")
    assert kernel.run("import start")[1].endswith("ModuleNotFoundError: No module named 'start'\n")


def test_multiline_statement_with_more_status_and_continuation_prompt(kernel):
    start = kernel.execute("def f(x):", expect=("More",))
    assert kernel.log[-1] == ("prompt", "... ")
    kernel.execute("    return x * 2", expect=("More",))
    kernel.execute("", expect=("Ready",))
    assert kernel.run("f(21)") == ("42\n", "")
    echoes = kernel.text("echo", since=start)
    assert echoes.startswith("def f(x):\n    return x * 2\n\n")


def test_values_inside_typed_loops_are_shown_like_the_standard_interpreter(kernel):
    assert kernel.run("for i in range(3): i\n\n")[0] == "0\n1\n2\n"
    assert kernel.run("for i in range(2):\n    print(i)\n    i * 10\n\n")[0] == "0\n0\n1\n10\n"
    assert kernel.run("for i in range(2): print(i)\n\n")[0] == "0\n1\n"
    kernel.run("def print(*args):\n    return 'shadowed'\n\n")
    assert kernel.run("for i in range(2): print(i)\n\n")[0] == "'shadowed'\n'shadowed'\n"


def test_command_of_several_lines_runs_like_typed_lines(kernel):
    out, err = kernel.run("a = 1\nb = a + 1\nb * 10\n")
    assert out == "20\n" and err == ""


def test_errors_show_tracebacks_without_kernel_frames(kernel):
    out, err = kernel.run("def g():\n    raise ValueError('bad')\n\ng()")
    assert err == ('Traceback (most recent call last):\n'
                   '  File "<console>", line 1, in <module>\n'
                   '  File "<console>", line 2, in g\n'
                   'ValueError: bad\n')
    out, err = kernel.run("1 +")
    assert "SyntaxError" in err and "Traceback" not in err
    assert kernel.run("x = 1")[1] == ""
    out, err = kernel.run("def r(n): return r(n + 1)\n\nr(0)")
    assert "RecursionError" in err
    assert kernel.run("x")[0] == "1\n"


def test_code_block_runs_at_its_place_in_the_file(kernel, tmp_path):
    path = tmp_path / "mod.py"
    lines = ["# header"] * 10 + ["def h():", "    return 1 / 0", "h()"]
    path.write_text("\n".join(lines) + "\n")
    start = kernel.run_code("def h():\n    return 1 / 0\nh()", str(path), lineno=10,
                            cell_name="my cell")
    err = kernel.text("err", since=start)
    assert 'File "%s", line 13, in <module>' % path in err
    assert 'File "%s", line 12, in h' % path in err
    assert "return 1 / 0" in err
    echo = kernel.text("echo", since=start)
    assert echo.startswith("(executing ")


def test_unsaved_file_lines_and_change_dir(kernel, tmp_path):
    start = kernel.run_code("x = 5\nraise KeyError(x)", "<tmp 1>", lineno=3)
    err = kernel.text("err", since=start)
    assert 'File "<tmp 1>", line 5, in <module>' in err and "raise KeyError(x)" in err
    path = tmp_path / "whole.py"
    path.write_text("import os\nwhere = os.getcwd()\n")
    kernel.run_code(path.read_text(), str(path), 0, str(path), change_dir=1)
    assert kernel.cd.recv() == str(tmp_path)
    assert kernel.run("where, __file__") == ("(%r, %r)\n" % (str(tmp_path), str(path)), "")
    start = kernel.run_code("40 + 2", str(path), 5)
    assert kernel.text("out", since=start) == "42\n"


def test_malformed_control_messages_are_ignored(kernel):
    kernel.code_channel._send(b"\xff\x00")
    kernel.code_channel._send(b"l\x05n")
    kernel.code_channel.send(["not", "a", "map"])
    kernel.code_channel.send({"source": 5, "fname": None})
    assert kernel.run("'still here'") == ("'still here'\n", "")


def test_output_order_between_stdout_and_stderr(kernel):
    start = kernel.execute("import sys\nfor i in range(3):\n    print('o%d' % i)\n"
                           "    print('e%d' % i, file=sys.stderr)\n\n")
    kernel.execute("print('last')")
    merged = [(s, t) for s, t in kernel.log[start:] if s in ("out", "err")]
    text = "".join(("%s:%s" % (s, t)) for s, t in merged)
    assert text.replace("\n", "").replace("out:", "|").replace("err:", "|") == \
        "|o0|e0|o1|e1|o2|e2|last"


def test_output_flood_arrives_complete_and_in_order(kernel):
    start = kernel.execute("for i in range(300000): print(i)\n\n", timeout=120)
    out = kernel.text("out", since=start)
    assert out == "".join("%i\n" % i for i in range(300000))


def test_large_line_binary_junk_and_closed_stdout(kernel):
    out, err = kernel.run("print('x' * 3000000)")
    assert out == "x" * 3000000 + "\n"
    out, err = kernel.run("import sys; n = sys.stdout.buffer.write(b'a\\xff\\xfeb\\n'); "
                          "sys.stdout.flush()")
    assert out.startswith("a") and out.endswith("b\n")
    assert kernel.run("sys.stdout.name, sys.stderr.name, sys.stdin.name, sys.stdout.isatty()")[0] \
        == "('<stdout>', '<stderr>', '<stdin>', False)\n"
    out, err = kernel.run("n = sys.stderr.buffer.write('é\\n'.encode())")
    assert err == "é\n"
    # A character cut between two writes arrives whole.
    out, err = kernel.run("b = sys.stderr.buffer; n = b.write(b'\\xc3'); n = b.write(b'\\xa9\\n')")
    assert err == "é\n"
    out, err = kernel.run("print('\\udcff')")
    assert out == "\\udcff\n"
    kernel.run("sys.stdout.close()")
    assert kernel.run("print('back')") == ("back\n", "")


def test_input_reads_from_the_command_channel(kernel):
    kernel.send("name = input('Name: ')\n")
    kernel.wait_for(lambda: "Name: " in kernel.text("out"), what="input prompt")
    assert kernel.status.recv() == "Busy"
    kernel.execute("Ada")
    assert kernel.run("name") == ("'Ada'\n", "")
    assert "Ada\n" in kernel.text("echo")


def test_getpass_reads_without_echoing_the_secret(kernel):
    kernel.send("import getpass; secret = getpass.getpass('Key: ')\n")
    kernel.wait_for(lambda: "Key: " in kernel.text("out"), what="password prompt")
    start = len(kernel.log)
    kernel.execute("hunter2")
    assert "hunter2" not in kernel.text("echo", "out", "err", since=start)
    assert kernel.run("len(secret)")[0] == "7\n"


def test_input_from_a_user_thread(kernel):
    kernel.run("import threading\ngot = []\nt = threading.Thread(target=lambda: got.append(input()))\n"
               "t.start()")
    kernel.execute("typed")
    assert kernel.run("t.join(10); got")[0] == "['typed']\n"


def test_exit_ends_the_process_with_its_code(kernel):
    kernel.send("import sys; print('bye'); sys.exit(3)\n")
    assert kernel.process.wait(20) == 3
    kernel.poll()
    assert "bye\n" in kernel.text("out")


def test_hard_exit_keeps_output_printed_before_it(kernel):
    kernel.send("import os, time; print('before'); time.sleep(0.3); os._exit(4)\n")
    assert kernel.process.wait(20) == 4
    kernel.wait_for(lambda: "before\n" in kernel.text("out"), what="output before the exit")


def test_kernel_exits_when_the_broker_disappears(kernel):
    kernel.ctx.close()
    assert kernel.process.wait(20) is not None


def test_forked_child_writes_to_its_real_output(kernel):
    if not hasattr(os, "fork"):
        pytest.skip("no fork")
    kernel.run("import os, sys")
    out, err = kernel.run("def fork():\n    pid = os.fork()\n    if pid == 0:\n"
                          "        print('child'); sys.stdout.flush(); os._exit(0)\n"
                          "    os.waitpid(pid, 0); print('parent')\n\nfork()")
    assert out == "parent\n"
    kernel.wait_for(lambda: "child\n" in kernel.raw, what="child output on the raw stream")


def test_old_interpreter_gets_a_clear_message():
    import subprocess
    from kernelsession import START_PY
    code = ("import sys; sys.version_info = (3, 7, 9); sys.argv = ['start.py', '1'];"
            "exec(compile(open(%r).read(), 'start.py', 'exec'))" % START_PY)
    proc = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert proc.returncode == 1
    assert "needs Python 3.8 or newer" in proc.stderr


def test_crash_in_native_code_leaves_a_traceback_in_the_raw_output(kernel):
    kernel.send("import ctypes\nctypes.string_at(0)\n")
    assert kernel.process.wait(20) != 0
    kernel._reader.join(5)
    raw = "".join(kernel.raw)
    assert "Fatal Python error" in raw and "<console>" in raw


def test_through_a_relaying_broker_context(make_kernel, tmp_path):
    """Shell, broker and kernel as three contexts, as in the program."""
    k = make_kernel({"startDir": str(tmp_path)}, relay=True)
    assert k.startup.recv()["version"] == tuple(sys.version_info[:3])
    assert k.cd.recv() == str(tmp_path)
    assert k.run("6 * 7") == ("42\n", "")
    start = k.execute("for i in range(100000): print(i)\n\n", timeout=120)
    assert k.text("out", since=start) == "".join("%i\n" % i for i in range(100000))
    assert "f" not in k.call("dir", "")
    k.run("def f(x): pass\n\n")
    assert k.call("signature", "f") == "f(x)"


def test_only_db_with_a_debugger_word_is_a_debugger_command(kernel):
    out, err = kernel.run("DB = {'users': 3}\nDB['users']")
    assert (out, err) == ("3\n", "")
    assert kernel.run("DB NEXT")[1] == "Not stopped in the debugger.\n"
    assert "SyntaxError" in kernel.run("DB NOTAWORD")[1]


def test_tracebacks_show_the_source_that_ran_not_the_file_on_disk(kernel, tmp_path):
    path = tmp_path / "edited.py"
    path.write_text("a = 1\nb = 2\nc = 3\nd = 4\n")
    # The editor holds unsaved lines: what runs is not what the disk has.
    start = kernel.run_code("x = 1\nraise ValueError('edited')", str(path), lineno=2,
                            cell_name="cell")
    err = kernel.text("err", since=start)
    assert 'File "%s", line 4, in <module>' % path in err
    assert "raise ValueError('edited')" in err and "d = 4" not in err
    # Runs again after another edit, at another place: each run registers what it ran.
    start = kernel.run_code("raise KeyError('second')", str(path), lineno=0)
    err = kernel.text("err", since=start)
    assert 'line 1, in <module>' in err and "raise KeyError('second')" in err


def test_change_dir_goes_to_the_folder_of_a_file_not_yet_saved(kernel, tmp_path):
    path = tmp_path / "sub" / "new.py"
    path.parent.mkdir()
    kernel.run_code("import os; here = os.getcwd()", str(path), 0, str(path), change_dir=1)
    assert kernel.cd.recv() == str(path.parent)
    assert kernel.run("here")[0] == "%r\n" % str(path.parent)
    before = kernel.cd.recv()
    kernel.run_code("pass", str(tmp_path / "missing" / "x.py"), 0, None, change_dir=1)
    kernel.run_code("pass", "<tmp 3>", 0, None, change_dir=1)
    assert kernel.cd.recv() == before
