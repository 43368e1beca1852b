"""A few magic commands for the console: cd, ls, pwd, who, whos, run, time, timeit, clear
and open. They apply where a console line starts with them (optionally after "%"), unless
the line is ordinary Python that uses a name the user defined."""

import builtins
import inspect
import os
import shlex
import sys
import time

from . import protocol

MAGICS = ("cd", "ls", "pwd", "who", "whos", "run", "time", "timeit", "clear", "open")


def _is_magic(line, namespace):
    stripped = line.strip()
    explicit = stripped.startswith("%")
    body = stripped[1:].lstrip() if explicit else stripped
    parts = body.split(None, 1)
    if not parts or parts[0] not in MAGICS:
        return None
    word = parts[0]
    rest = parts[1] if len(parts) > 1 else ""
    if explicit:
        return word, rest
    if len(line) - len(line.lstrip()) > 0:
        return None
    if body[len(word):len(word) + 1] not in ("", " ", "\t"):
        return None
    defined = word in namespace or hasattr(builtins, word)
    if defined:
        try:
            compile(body, "<magic>", "exec")
        except SyntaxError:
            return word, rest
        return None
    r = rest.strip()
    if r.startswith("(") or r.startswith("[") or (r.startswith("=") and not r.startswith("==")):
        return None
    if r.startswith(".") and len(r) > 1 and (r[1].isalpha() or r[1] == "_"):
        return None
    return word, rest


def handle(kernel, line, namespace):
    """Run the line as a magic command when it is one; True when it was."""
    found = _is_magic(line, namespace)
    if found is None:
        return False
    word, rest = found
    try:
        globals()["_magic_" + word](kernel, rest.strip(), namespace)
    except KeyboardInterrupt:
        raise
    except SystemExit:
        raise
    except Exception as err:
        kernel.write_err("%s: %s\n" % (word, err))
    return True


def _unquote(text):
    text = text.strip()
    if len(text) >= 2 and text[0] == text[-1] and text[0] in "\"'":
        return text[1:-1]
    return text


def _magic_cd(kernel, rest, namespace):
    target = os.path.expanduser(_unquote(rest) or "~")
    os.chdir(target)
    kernel.write_out(os.getcwd() + "\n")
    kernel.publish_cd()


def _magic_pwd(kernel, rest, namespace):
    kernel.write_out(os.getcwd() + "\n")


def _magic_ls(kernel, rest, namespace):
    folder = os.path.expanduser(_unquote(rest) or ".")
    names = []
    for name in sorted(os.listdir(folder), key=str.lower):
        if os.path.isdir(os.path.join(folder, name)):
            name += "/"
        names.append(name)
    lines, current = [], ""
    for name in names:
        if current and len(current) + 2 + len(name) > 80:
            lines.append(current)
            current = name
        else:
            current = current + "  " + name if current else name
    if current:
        lines.append(current)
    kernel.write_out("".join(line + "\n" for line in lines))


def _user_names(namespace):
    return sorted(n for n in namespace
                  if not n.startswith("_") and not inspect.ismodule(namespace[n]) and
                  n not in ("In", "Out", "exit", "quit"))


def _magic_who(kernel, rest, namespace):
    names = _user_names(namespace)
    if not names:
        kernel.write_out("Interactive namespace is empty.\n")
    else:
        kernel.write_out("  ".join(names) + "\n")


def _magic_whos(kernel, rest, namespace):
    names = _user_names(namespace)
    if not names:
        kernel.write_out("Interactive namespace is empty.\n")
        return
    rows = []
    for name in names:
        value = namespace[name]
        try:
            info = repr(value)
        except Exception:
            info = "<unrepresentable>"
        info = info.replace("\n", " ")
        if len(info) > 50:
            info = info[:47] + "..."
        rows.append((name, type(value).__name__, info))
    w1 = max(8, max(len(r[0]) for r in rows)) + 3
    w2 = max(4, max(len(r[1]) for r in rows)) + 3
    out = ["Variable".ljust(w1) + "Type".ljust(w2) + "Data/Info",
           "-" * (w1 + w2 + 9)]
    out += [r[0].ljust(w1) + r[1].ljust(w2) + r[2] for r in rows]
    kernel.write_out("\n".join(out) + "\n")


def _magic_run(kernel, rest, namespace):
    args = [_unquote(a) for a in shlex.split(rest, posix=not sys.platform.startswith("win"))]
    interactive = False
    while args and args[0].startswith("-"):
        if args.pop(0) == "-i":
            interactive = True
    if not args:
        kernel.write_err("run: a file name is needed.\n")
        return
    path = os.path.abspath(os.path.expanduser(_unquote(args[0])))
    if not os.path.isfile(path):
        kernel.write_err("run: file not found: %s\n" % path)
        return
    if interactive:
        ns = namespace
    else:
        ns = {"__name__": "__main__", "__builtins__": builtins, "__doc__": None,
              "__package__": None, "__spec__": None}
    old_argv = sys.argv[:]
    old_file = ns.get("__file__", None)
    ns["__file__"] = path
    sys.argv[:] = [path] + args[1:]
    try:
        kernel.interpreter.run_file(path, ns)
    finally:
        sys.argv[:] = old_argv
        if not interactive:
            for key, value in ns.items():
                if not key.startswith("__"):
                    namespace[key] = value
        elif old_file is None:
            ns.pop("__file__", None)
        else:
            ns["__file__"] = old_file


def _format_seconds(seconds):
    if seconds >= 1.0:
        return "%.3g s" % seconds
    for unit, factor in (("ms", 1e3), ("us", 1e6), ("ns", 1e9)):
        if seconds * factor >= 1.0:
            return "%.3g %s" % (seconds * factor, unit)
    return "%.3g ns" % (seconds * 1e9)


def _magic_time(kernel, rest, namespace):
    if not rest:
        kernel.write_err("time: a statement is needed.\n")
        return
    try:
        code_object = compile(rest, "<time>", "single")
    except SyntaxError:
        kernel.interpreter.showsyntaxerror("<time>")
        return
    start = time.perf_counter()
    kernel.run_user_code(code_object, namespace)
    elapsed = time.perf_counter() - start
    kernel.write_out("Wall time: %s\n" % _format_seconds(elapsed))


def _magic_timeit(kernel, rest, namespace):
    import timeit
    if not rest:
        kernel.write_err("timeit: a statement is needed.\n")
        return
    try:
        timer = timeit.Timer(rest, globals=namespace)
    except SyntaxError:
        kernel.show_traceback()
        return
    kernel.set_status(protocol.BUSY)
    previous, kernel._state = kernel._state, "running"  # interruptible like other code
    try:
        number, _ = timer.autorange()
        best = min(timer.repeat(5, number)) / number
    except (KeyboardInterrupt, Exception):
        kernel.show_traceback()
        return
    finally:
        kernel._state = previous
    kernel.write_out("%i loop%s, best of 5: %s per loop\n" % (
        number, "" if number == 1 else "s", _format_seconds(best)))


def _magic_clear(kernel, rest, namespace):
    kernel.action("cls")


def _magic_open(kernel, rest, namespace):
    name = _unquote(rest)
    if not name:
        kernel.write_err("open: a name or file is needed.\n")
        return
    path = os.path.expanduser(name)
    if os.path.isfile(path):
        kernel.action("open " + os.path.abspath(path))
        return
    obj = None
    try:
        obj = eval(name, namespace) if all(p.isidentifier() for p in name.split(".")) else None
    except Exception:
        obj = None
    if obj is None:
        kernel.write_err("open: cannot find %s\n" % name)
        return
    target = inspect.unwrap(obj) if callable(obj) else obj
    try:
        filename = inspect.getsourcefile(target) or inspect.getfile(target)
    except TypeError:
        filename = None
    if not filename or not os.path.isfile(filename):
        kernel.write_err("open: no source file known for %s\n" % name)
        return
    try:
        line = inspect.getsourcelines(target)[1]
    except (OSError, TypeError):
        line = 0
    if line:
        kernel.action("open %i %s" % (line, filename))
    else:
        kernel.action("open " + filename)
