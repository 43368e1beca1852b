"""Running the user's code: typed lines like the standard interactive interpreter, and code
blocks as if they stood at their place in their file."""

import builtins
import code
import linecache
import os
import sys

KERNEL_DIR = os.path.dirname(os.path.abspath(__file__))


# Folders whose frames are the kernel's machinery rather than the user's code.
MACHINERY_DIRS = [KERNEL_DIR]


def is_kernel_file(filename):
    return bool(filename) and any(filename.startswith(d) for d in MACHINERY_DIRS)


def strip_kernel_frames(tb):
    """Drop the kernel's own frames from the start and the end of a traceback (the end is
    where a signal handler raised KeyboardInterrupt)."""
    while tb is not None and is_kernel_file(tb.tb_frame.f_code.co_filename):
        tb = tb.tb_next
    last_user = None
    entry = tb
    while entry is not None:
        if not is_kernel_file(entry.tb_frame.f_code.co_filename):
            last_user = entry
        entry = entry.tb_next
    if last_user is not None and last_user.tb_next is not None:
        tail = last_user.tb_next
        kernel_only = True
        while tail is not None:
            if not is_kernel_file(tail.tb_frame.f_code.co_filename):
                kernel_only = False
                break
            tail = tail.tb_next
        if kernel_only:
            try:
                last_user.tb_next = None
            except (AttributeError, TypeError):
                pass
    return tb


def register_source(fname, source, lineno):
    """Make tracebacks and the debugger show the lines that ran, also for a file whose editor
    holds unsaved edits: the block replaces its lines in the file's text (from disk, or from
    the blocks run before for a name that is no file)."""
    import tokenize
    try:
        with tokenize.open(fname) as f:
            lines = f.readlines()
    except (OSError, ValueError, SyntaxError):
        entry = linecache.cache.get(fname)
        lines = list(entry[2]) if entry and entry[1] is None else []
    new = [line + "\n" for line in source.split("\n")]
    while len(lines) < lineno + len(new):
        lines.append("\n")
    lines[lineno:lineno + len(new)] = new
    # No modification time: linecache.checkcache keeps the entry instead of reading the disk.
    linecache.cache[fname] = (sum(len(x) for x in lines), None, lines, fname)


_COMPOUND = ("for", "while", "if", "with", "try", "async")


def _shown_expressions(node, ast):
    """Expression statements whose values typed code would show (not those in functions
    or classes, which run as ordinary code)."""
    for child in ast.iter_child_nodes(node):
        if isinstance(child, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef, ast.Lambda)):
            continue
        if isinstance(child, ast.Expr):
            yield child
        else:
            for expr in _shown_expressions(child, ast):
                yield expr


class Interpreter(code.InteractiveInterpreter):
    """The standard interactive interpreter, with code run through the kernel."""

    def __init__(self, kernel, namespace):
        code.InteractiveInterpreter.__init__(self, namespace)
        self._kernel = kernel
        self.buffer = []
        self.filename = "<console>"

    is_ipython = False

    @property
    def more(self):
        return bool(self.buffer)

    def prompts(self):
        return str(getattr(sys, "ps1", ">>> ")), str(getattr(sys, "ps2", "... "))

    def resetbuffer(self):
        self.buffer = []

    def push(self, line):
        """Add a typed line; returns True while the statement is incomplete."""
        self.buffer.append(line)
        source = "\n".join(self.buffer)
        more = self.runsource(source, self.filename)
        if not more:
            self.buffer = []
        return more

    def runsource(self, source, filename="<input>", symbol="single"):
        try:
            code_object = self.compile(source, filename, symbol)
        except (OverflowError, SyntaxError, ValueError):
            self.showsyntaxerror(filename)
            return False
        if code_object is None:
            return True
        self.runcode(self._exec_equivalent(source, filename) or code_object)
        return False

    def _exec_equivalent(self, source, filename):
        """The statement compiled as ordinary module code, when that behaves the same.

        Typed code shows the value of every expression statement, also inside loops, which
        costs a display call per expression. For a compound statement whose only such
        expressions are print() calls (which give None, so nothing is shown) ordinary code
        behaves the same, and a loop that prints runs several times faster.
        """
        words = source.lstrip().split(None, 1)
        if not words or words[0].rstrip(":") not in _COMPOUND:
            return None
        if self.locals.get("print", builtins.print) is not builtins.print:
            return None
        import ast
        try:
            tree = ast.parse(source, filename, "exec")
        except (SyntaxError, ValueError):
            return None
        if len(tree.body) != 1 or isinstance(tree.body[0], ast.Expr):
            return None
        for expr in _shown_expressions(tree.body[0], ast):
            value = expr.value
            if not (isinstance(value, ast.Call) and isinstance(value.func, ast.Name) and
                    value.func.id == "print"):
                return None
        try:
            return compile(source, filename, "exec", self.compiler_flags(), True)
        except (OverflowError, SyntaxError, ValueError):
            return None

    def runcode(self, code_object):
        self._kernel.run_user_code(code_object, self.locals)

    def showtraceback(self):
        self._kernel.show_traceback()

    def showsyntaxerror(self, filename=None, **kwargs):
        exc_type, value, tb = sys.exc_info()
        sys.last_type, sys.last_value, sys.last_traceback = exc_type, value, None
        if filename and exc_type is SyntaxError:
            try:
                msg, (dummy, lineno, offset, line) = value.args
            except ValueError:
                pass
            else:
                value = SyntaxError(msg, (filename, lineno, offset, line))
                sys.last_value = value
        self._kernel.write_exception(exc_type, value, None)

    def compiler_flags(self):
        try:
            return self.compile.compiler.flags
        except AttributeError:
            return 0

    def run_block(self, source, fname, lineno):
        """Run a block of a file so that line numbers match the file."""
        import ast
        register_source(fname, source, lineno)
        padded = "\n" * lineno + source
        try:
            tree = compile(padded, fname, "exec", ast.PyCF_ONLY_AST | self.compiler_flags(),
                           True)
            mode = "exec"
            if len(tree.body) == 1 and isinstance(tree.body[0], ast.Expr):
                mode = "single"
            code_object = compile(padded, fname, mode, self.compiler_flags(), True)
        except (OverflowError, SyntaxError, ValueError):
            self.showsyntaxerror()
            return
        self.runcode(code_object)

    def run_file(self, path, namespace):
        """Run a file as a script in the given namespace."""
        try:
            with open(path, "rb") as f:
                source = f.read()
            code_object = compile(source, path, "exec", 0, True)
        except (OverflowError, SyntaxError, ValueError):
            self.showsyntaxerror()
            return
        except OSError as err:
            self._kernel.write_err("Could not run %s: %s\n" % (path, err))
            return
        self._kernel.run_user_code(code_object, namespace)
