"""Adjusting modules of the user's when they are first imported."""

import sys


class _LoaderWrapper:
    def __init__(self, loader, after):
        self._loader = loader
        self._after = after

    def create_module(self, spec):
        return self._loader.create_module(spec)

    def exec_module(self, module):
        self._loader.exec_module(module)
        self._after(module)

    def __getattr__(self, name):
        return getattr(self._loader, name)


class PostImportHook:
    """Calls a function with a module right after the module is first imported (or at once
    when it already is), then gets out of the way."""

    def __init__(self, name, after):
        self._name = name
        self._after = after
        self._busy = False

    @classmethod
    def install(cls, name, after):
        module = sys.modules.get(name)
        if module is not None:
            after(module)
        else:
            sys.meta_path.insert(0, cls(name, after))

    def find_spec(self, fullname, path=None, target=None):
        if fullname != self._name or self._busy:
            return None
        import importlib.util
        self._busy = True
        try:
            spec = importlib.util.find_spec(fullname)
        finally:
            self._busy = False
        if spec is None or spec.loader is None or not hasattr(spec.loader, "exec_module"):
            return spec
        spec.loader = _LoaderWrapper(spec.loader, self._done)
        return spec

    def _done(self, module):
        if self in sys.meta_path:
            sys.meta_path.remove(self)
        self._after(module)
