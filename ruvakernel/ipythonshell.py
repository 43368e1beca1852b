"""Typed commands through an IPython shell, for configurations that ask for one (magics,
In/Out history and IPython's tracebacks). Code blocks still run at their place in their file."""

import os

from .interpreter import Interpreter


def ipython_dir():
    import IPython
    return os.path.dirname(os.path.abspath(IPython.__file__))


class IPythonInterpreter:
    """The interface of the kernel's interpreter, backed by IPython's InteractiveShell."""

    is_ipython = True

    def __init__(self, kernel, module):
        from IPython.core.interactiveshell import InteractiveShell
        self._kernel = kernel
        self.shell = InteractiveShell.instance(user_module=module, user_ns=module.__dict__)
        # The kernel's own loop processes GUI events (%gui, %matplotlib need nothing more).
        self.shell.enable_gui = lambda gui=None: None
        self.locals = module.__dict__
        self._plain = Interpreter(kernel, self.locals)
        self.buffer = []

    @property
    def more(self):
        return bool(self.buffer)

    def prompts(self):
        return "In [%i]: " % self.shell.execution_count, "   ...: "

    def resetbuffer(self):
        self.buffer = []

    def push(self, line):
        self.buffer.append(line)
        source = "\n".join(self.buffer) + "\n"
        status, _ = self.shell.input_transformer_manager.check_complete(source)
        # Like IPython's own terminal: a block of several lines ends with an empty line.
        if status == "incomplete" or (len(self.buffer) > 1 and line.strip()):
            return True
        self.buffer = []
        self._kernel.run_ipython_cell(self.shell, source)
        return False

    def run_block(self, source, fname, lineno):
        self._plain.run_block(source, fname, lineno)

    def run_file(self, path, namespace):
        self._plain.run_file(path, namespace)

    def showsyntaxerror(self, filename=None):
        self._plain.showsyntaxerror(filename)
