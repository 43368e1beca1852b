"""Answers the shell's introspection and process-control requests.

The replier runs in its own thread so that it answers while user code runs. The plain forms
(signature, dir, dir2) look at objects statically: no property, __getattr__, __getitem__,
__dir__ or __repr__ of the user's runs, since completion must not print into the console or
spin. The forms "with intermediate result" evaluate the user's expression on purpose; every
look is bounded in time, and a look that overruns is stopped, not left running.
"""

import builtins
import ctypes
import keyword
import re
import threading
import types

from .tavik import RepChannel

LOOK_TIMEOUT = 2.0
MAX_ENTRIES = 2000
MAX_REPR = 80
_DOTTED = re.compile(r"^\s*[^\W\d]\w*(\s*\.\s*[^\W\d]\w*)*\s*$")


class _Abandoned(Exception):
    pass


class _StopLook(BaseException):
    """Raised inside a look that overran; not an Exception, so user code does not catch it."""


def bounded(func, *args, timeout=LOOK_TIMEOUT):
    """Run func in a helper thread; give up (raise) when it takes longer than timeout, and
    stop the helper then: a look that keeps running after its answer only burns the user's
    time (code blocked in a C call stops when it comes back to Python)."""
    result = []
    finished = threading.Event()

    def target():
        try:
            try:
                result.append((True, func(*args)))
            except _StopLook:
                pass
            except BaseException as err:
                result.append((False, err))
            finally:
                finished.set()
        except _StopLook:
            pass  # a second stop request that came while the first was handled

    thread = threading.Thread(target=target, name="ruvakernel.Look")
    thread.daemon = True
    thread.start()
    thread.join(timeout)
    if not result:
        _stop_thread(thread, finished)
        raise _Abandoned("Introspection timed out.")
    ok, value = result[0]
    if not ok:
        raise value
    return value


def _stop_thread(thread, finished):
    """Raise _StopLook in the look's thread, again while it still runs (code may catch it),
    from a helper thread so that the answer does not wait. One stuck in a C call stops when
    the call returns, with the last request still pending."""

    def stop():
        for _ in range(50):
            if finished.is_set() or not thread.is_alive() or thread.ident is None:
                return
            ctypes.pythonapi.PyThreadState_SetAsyncExc(ctypes.c_ulong(thread.ident),
                                                       ctypes.py_object(_StopLook))
            thread.join(0.02)

    stopper = threading.Thread(target=stop, name="ruvakernel.StopLook")
    stopper.daemon = True
    stopper.start()


# ------------------------------------------------------------------ static look-ups

_BUILTIN_DESCRIPTORS = (types.MemberDescriptorType, types.GetSetDescriptorType,
                        types.WrapperDescriptorType, types.MethodDescriptorType,
                        types.BuiltinFunctionType, types.ClassMethodDescriptorType,
                        types.FunctionType, types.MethodWrapperType)
_SCALARS = (int, float, complex, bool, str, bytes, type(None), type(Ellipsis))
_NOT_FOUND = object()


def _static_mro(cls):
    return type.__dict__["__mro__"].__get__(cls)


def _class_dict(cls):
    return type.__dict__["__dict__"].__get__(cls)


def _entry_kind(value):
    """The kind of a dir2 entry, judged from the value's type only (no user code runs)."""
    t = type(value)
    if callable(value) or t in (staticmethod, classmethod):
        return "method"
    if issubclass(t, property):
        return "property"
    return "attribute"


def _find_in_mro(cls, name):
    for klass in _static_mro(cls):
        d = _class_dict(klass)
        if name in d:
            return d[name]
    return _NOT_FOUND


def _instance_dict(obj):
    """The instance's own attribute map, when the built-in descriptor gives it."""
    if isinstance(obj, type):
        return _class_dict(obj)
    desc = _find_in_mro(type(obj), "__dict__")
    if desc is _NOT_FOUND or type(desc) not in (types.GetSetDescriptorType,
                                                types.MemberDescriptorType):
        return {}
    try:
        d = desc.__get__(obj, type(obj))
    except Exception:
        return {}
    return d if type(d) in (dict, types.MappingProxyType) else {}


def _bind_static(value, obj):
    """A value found on a class as the attribute of obj, when binding runs no user code."""
    if type(value) in (staticmethod, classmethod):
        func = value.__func__
        if type(func) not in (types.FunctionType, types.BuiltinFunctionType):
            raise AttributeError("not looked up statically")
        if type(value) is staticmethod:
            return func
        return types.MethodType(func, obj if isinstance(obj, type) else type(obj))
    if type(value) in _BUILTIN_DESCRIPTORS:
        if isinstance(obj, type) and type(value) is types.FunctionType:
            return value  # a function on a class is looked at unbound
        return value.__get__(None if isinstance(obj, type) else obj, type(obj))
    if isinstance(value, property) or hasattr(type(value), "__get__"):
        raise AttributeError("not looked up statically")
    return value


def getattr_static(obj, name):
    """obj.name without running any code of the user's: the instance's own map first, then
    the class chain; properties and other user descriptors are not called."""
    if isinstance(obj, type):
        for klass in _static_mro(obj):
            d = _class_dict(klass)
            if name in d:
                return _bind_static(d[name], obj)
        value = _find_in_mro(type(obj), name)  # from the metaclass, such as __name__
        if value is _NOT_FOUND:
            raise AttributeError(name)
        return _bind_static(value, obj)
    value = _find_in_mro(type(obj), name)
    is_data = value is not _NOT_FOUND and (
        hasattr(type(value), "__set__") or hasattr(type(value), "__delete__"))
    if not is_data:
        own = _instance_dict(obj)
        if name in own:
            return own[name]
    if value is _NOT_FOUND:
        raise AttributeError(name)
    return _bind_static(value, obj)


def getitem_static(obj, key):
    """obj[key] for the built-in containers (and subclasses that keep their look-up)."""
    cls = type(obj)
    for base in (dict, list, tuple, str, bytes):
        if issubclass(cls, base) and _find_in_mro(cls, "__getitem__") is \
                _class_dict(base)["__getitem__"]:
            if base is dict and type(key) not in _SCALARS + (tuple,):
                break
            return base.__getitem__(obj, key)
    raise TypeError("not looked up statically")


def dir_static(obj):
    """The attribute names of obj without calling its __dir__."""
    names = set(k for k in _instance_dict(obj) if isinstance(k, str))
    classes = _static_mro(obj) if isinstance(obj, type) else _static_mro(type(obj))
    for klass in classes:
        names.update(k for k in _class_dict(klass) if isinstance(k, str))
    return sorted(names)


def safe_repr(value, limit=MAX_REPR):
    try:
        text = repr(value)
    except Exception:
        text = "<unrepresentable %s>" % type(value).__name__
    if len(text) > limit:
        text = text[:limit - 3] + "..."
    return text


def static_repr(value, limit=MAX_REPR):
    """repr for values whose repr is the built-in one (also small built-in containers of
    such values); others by their type only."""
    if _plain_value(value, 2):
        return safe_repr(value, limit)
    try:
        name = type.__dict__["__qualname__"].__get__(type(value))
    except Exception:
        name = "object"
    return "<%s object>" % name


def _plain_value(value, depth):
    cls = type(value)
    if cls in _SCALARS or cls in (types.FunctionType, types.BuiltinFunctionType,
                                  types.ModuleType, type):
        return True
    if depth > 0 and cls in (list, tuple, set, frozenset) and len(value) <= 20:
        return all(_plain_value(v, depth - 1) for v in value)
    if depth > 0 and cls is dict and len(value) <= 20:
        return all(_plain_value(k, depth - 1) and _plain_value(v, depth - 1)
                   for k, v in dict.items(value))
    return False


def signature_text(obj, name, static=False):
    """The call signature of obj as text, or "" when it has none. Static: only what can be
    told without running the user's code (defaults shown by their built-in repr)."""
    import inspect
    if not callable(obj):
        return ""
    if static:
        obj = _static_callable(obj)
        if obj is None:
            return name + "(...)"
    try:
        sig = inspect.signature(obj)
    except (TypeError, ValueError):
        sig = None
    if sig is not None:
        if static:
            sig = sig.replace(parameters=[
                p.replace(default=_Shown(static_repr(p.default)))
                if p.default is not p.empty else p for p in sig.parameters.values()])
        return name + str(sig)
    doc = _doc_static(obj) if static else getattr(obj, "__doc__", None)
    if isinstance(doc, str):
        first = doc.strip().split("\n", 1)[0].strip()
        m = re.match(r"^[\w.]*\((.*)\)", first)
        if m:
            return name + "(" + m.group(1) + ")"
    return name + "(...)"


class _Shown:
    """A default value shown by a text made beforehand."""

    def __init__(self, text):
        self._text = text

    def __repr__(self):
        return self._text


def _static_callable(obj):
    """The function whose signature is shown for obj, when it needs none of the user's code:
    functions, methods and built-ins as they are, a class as it is when its metaclass is
    type, an instance through the __call__ found on its class."""
    plain = (types.FunctionType, types.BuiltinFunctionType, types.MethodType,
             types.MethodDescriptorType, types.WrapperDescriptorType,
             types.MethodWrapperType, types.ClassMethodDescriptorType)
    if type(obj) in plain:
        if type(obj) is types.MethodType and type(obj.__func__) not in plain:
            return None
        return obj
    if isinstance(obj, type):
        return obj if type(obj) is type else None
    call = _find_in_mro(type(obj), "__call__")
    if type(call) is types.FunctionType:
        return types.MethodType(call, obj)
    return None


def _doc_static(obj):
    try:
        return getattr_static(obj, "__doc__")
    except Exception:
        return None


class Introspector(RepChannel):
    """The kernel's replier on "reqp-introspect"."""

    def __init__(self, context, name, kernel):
        RepChannel.__init__(self, context, name)
        self._kernel = kernel

    # -------------------------------------------------------------- evaluation

    def _namespaces(self):
        debugger = self._kernel.debugger
        if debugger is not None and debugger.active and debugger.curframe is not None:
            frame = debugger.curframe
            return frame.f_globals, frame.f_locals
        ns = self._kernel.namespace
        return ns, ns

    def _name(self, name):
        globs, locs = self._namespaces()
        if name in locs:
            return locs[name]
        if name in globs:
            return globs[name]
        if hasattr(builtins, name):
            return getattr(builtins, name)
        raise NameError(name)

    def _lookup(self, expr, static=True):
        """Resolve names, attributes and subscripts with literal keys (a.b[0]['k']), without
        calling anything the expression names; raises when it is anything else. Static:
        no property, __getattr__ or __getitem__ of the user's runs either."""
        attr = getattr_static if static else getattr
        if _DOTTED.match(expr):
            parts = [p.strip() for p in expr.split(".")]
            obj = self._name(parts[0])
            for part in parts[1:]:
                obj = attr(obj, part)
            return obj
        import ast
        node = ast.parse(expr.strip(), mode="eval").body
        return self._resolve(node, ast, static)

    def _resolve(self, node, ast, static):
        if isinstance(node, ast.Name):
            return self._name(node.id)
        if isinstance(node, ast.Attribute):
            obj = self._resolve(node.value, ast, static)
            return getattr_static(obj, node.attr) if static else getattr(obj, node.attr)
        if isinstance(node, ast.Subscript):
            key = node.slice
            if type(key).__name__ == "Index":  # Python 3.8
                key = key.value
            obj = self._resolve(node.value, ast, static)
            key = _literal(key, ast)
            return getitem_static(obj, key) if static else obj[key]
        raise ValueError("Only names, attributes and literal subscripts are looked up.")

    def _evaluate(self, expr):
        globs, locs = self._namespaces()
        return eval(expr, globs, locs)

    def _bind(self, name, value):
        globs, locs = self._namespaces()
        locs[name] = value
        if locs is not globs:
            globs[name] = value

    # -------------------------------------------------------------- requests

    def signature(self, objectName):
        try:
            return bounded(lambda: signature_text(self._lookup(objectName),
                                                  objectName.strip(), static=True))
        except Exception:
            return ""

    def signatureWithIntermediateResult(self, objectName):
        try:
            obj = bounded(self._evaluate, objectName)
        except Exception:
            return ""
        self._bind("__ruva__calltip", obj)
        try:
            return bounded(signature_text, obj, "__ruva__calltip")
        except Exception:
            return ""

    def _dir_of(self, obj):
        names = dir(obj)
        return sorted(str(n) for n in names if isinstance(n, str))[:MAX_ENTRIES * 5]

    def dir(self, objectName):
        try:
            if not objectName.strip():
                globs, locs = self._namespaces()
                names = set(locs)
                names.update(globs)
                return sorted(n for n in names if isinstance(n, str))
            return bounded(lambda: dir_static(self._lookup(objectName))[:MAX_ENTRIES * 5])
        except Exception:
            return None

    def dirWithIntermediateResult(self, objectName):
        return self._with_intermediate(objectName, self._dir_of)

    def _with_intermediate(self, objectName, describe):
        """Evaluate the expression, keep its value for the next completion, describe it."""
        try:
            obj = bounded(self._evaluate, objectName)
        except Exception:
            return None
        self._bind("__ruva__autocomp", obj)
        try:
            return bounded(describe, obj)
        except Exception:
            return None

    def _entries(self, obj):
        entries = []
        keys = None
        if isinstance(obj, dict):
            keys = list(obj.keys())[:MAX_ENTRIES]
            for key in keys:
                value = obj[key]
                entries.append(("[" + safe_repr(key, 200) + "]", type(value).__name__, "key",
                                safe_repr(value)))
        elif isinstance(obj, (list, tuple, str, bytes)) or (
                hasattr(obj, "__len__") and hasattr(obj, "__getitem__") and
                not isinstance(obj, type)):
            try:
                n = min(len(obj), MAX_ENTRIES)
                for i in range(n):
                    value = obj[i]
                    entries.append(("[%i]" % i, type(value).__name__, "index",
                                    safe_repr(value)))
            except Exception:
                pass
        if hasattr(obj, "keys") and keys is None and callable(getattr(obj, "keys")):
            try:
                for key in list(obj.keys())[:MAX_ENTRIES]:
                    entries.append(("[" + safe_repr(key, 200) + "]", "", "key", ""))
            except Exception:
                pass
        import inspect
        for name in self._dir_of(obj)[:MAX_ENTRIES]:
            try:
                value = inspect.getattr_static(obj, name)
            except AttributeError:
                value = None
            kind = _entry_kind(value)
            entries.append((name, type(value).__name__, kind,
                            "" if kind != "attribute" else safe_repr(value)))
        return entries

    def dir2(self, objectName):
        try:
            return bounded(lambda: self._entries_static(self._lookup(objectName)))
        except Exception:
            return None

    def _entries_static(self, obj):
        """The entries of dir2 without running the user's code: keys and indices of the
        built-in containers only, values shown by their built-in repr."""
        entries = []
        cls = type(obj)
        if issubclass(cls, dict) and _find_in_mro(cls, "keys") is dict.keys:
            for key in list(dict.keys(obj))[:MAX_ENTRIES]:
                if type(key) not in _SCALARS + (tuple,):
                    continue
                value = dict.__getitem__(obj, key)
                entries.append(("[" + safe_repr(key, 200) + "]", type(value).__name__, "key",
                                static_repr(value)))
        else:
            for base in (list, tuple, str, bytes):
                if issubclass(cls, base):
                    for i in range(min(base.__len__(obj), MAX_ENTRIES)):
                        value = base.__getitem__(obj, i)
                        entries.append(("[%i]" % i, type(value).__name__, "index",
                                        static_repr(value)))
                    break
        for name in dir_static(obj)[:MAX_ENTRIES]:
            value = _find_in_mro(obj if isinstance(obj, type) else cls, name)
            if value is _NOT_FOUND:
                value = _instance_dict(obj).get(name)
            kind = _entry_kind(value)
            entries.append((name, type(value).__name__, kind,
                            "" if kind != "attribute" else static_repr(value)))
        return entries

    def dir2WithIntermediateResult(self, objectName):
        return self._with_intermediate(objectName, self._entries)

    # -------------------------------------------------------------- workspace tool

    def _user_namespace(self):
        return self._namespaces()[1]

    def workspace(self, options=None):
        """The user's variables with type, size and a short summary (see workspace.py)."""
        from . import workspace
        try:
            return bounded(workspace.workspace, self._user_namespace(), options)
        except Exception:
            return None

    def workspaceChildren(self, path, start=0, count=100, options=None):
        """A page of the entries inside the value that path names."""
        from . import workspace
        try:
            return bounded(workspace.children, self._user_namespace(), path, start, count,
                           options)
        except Exception:
            return None

    def workspaceDelete(self, name):
        from . import workspace
        return workspace.delete(self._user_namespace(), name)

    def help(self, objectName):
        """The documentation text of an object (for the interactive help tool)."""
        import pydoc
        name = objectName.strip()
        if not name:
            return ""
        try:
            obj = bounded(self._lookup, name)
        except Exception:
            obj = None
            if keyword.iskeyword(name) or name in getattr(keyword, "softkwlist", ()):
                try:
                    return bounded(_topic_help, name)
                except Exception:
                    return ""
        target = obj if obj is not None else name
        try:
            text = bounded(pydoc.render_doc, target, "Help on %s:", None, pydoc.plaintext)
        except Exception:
            return ""
        return text

    def helpInfo(self, objectName):
        """What the interactive help tool shows of an object, as a map: name, kind, type,
        module, signature, value (plain values only) and the cleaned docstring; None when
        the name is unknown. Like the call tips it runs none of the user's code."""
        name = objectName.strip()
        if not name:
            return None
        try:
            obj = bounded(self._lookup, name)
        except Exception:
            if keyword.iskeyword(name) or name in getattr(keyword, "softkwlist", ()):
                try:
                    text = bounded(_topic_help, name)
                except Exception:
                    text = ""
                return {"name": name, "kind": "keyword", "type": "keyword", "module": "",
                        "signature": "", "value": "", "doc": "", "text": text}
            return None
        try:
            return bounded(_help_info, obj, name)
        except Exception:
            return None

    def fileDigest(self, path):
        """The SHA-256 of a file's content (hexadecimal), "" when it cannot be read: a shell on
        another machine opens its own copy of a file only when the two are the same."""
        import hashlib
        try:
            with open(path, "rb") as f:
                return hashlib.sha256(f.read()).hexdigest()
        except (OSError, TypeError, ValueError):
            return ""

    def interrupt(self, signum=None):
        self._kernel.request_interrupt(signum)

    def terminate(self):
        self._kernel.request_terminate()


def _literal(node, ast):
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
        return -_literal(node.operand, ast)
    if isinstance(node, ast.Constant):
        return node.value
    if type(node).__name__ in ("Num", "Str", "Bytes"):  # Python 3.8 may still give these
        return getattr(node, "n", getattr(node, "s", None))
    if isinstance(node, ast.Tuple):
        return tuple(_literal(e, ast) for e in node.elts)
    raise ValueError("Only literal keys are looked up.")


def _topic_help(name):
    import io
    import pydoc
    out = io.StringIO()
    pydoc.Helper(output=out).help(name)
    return out.getvalue()


def _help_info(obj, name):
    import inspect
    cls = type(obj)
    try:
        type_name = type.__dict__["__qualname__"].__get__(cls)
        type_module = type.__dict__["__module__"].__get__(cls)
    except Exception:
        type_name, type_module = "object", ""
    if type_module and type_module != "builtins":
        type_name = "%s.%s" % (type_module, type_name)
    if isinstance(obj, types.ModuleType):
        kind = "module"
    elif isinstance(obj, type):
        kind = "class"
    elif isinstance(obj, (types.FunctionType, types.BuiltinFunctionType, types.MethodType,
                          types.MethodDescriptorType, types.WrapperDescriptorType,
                          types.ClassMethodDescriptorType)):
        kind = "function"
    else:
        kind = "object"
    module = ""
    if kind in ("class", "function"):
        found = _doc_static_attr(obj, "__module__")
        module = found if isinstance(found, str) else ""
    doc = _doc_static(obj)
    doc = inspect.cleandoc(doc) if isinstance(doc, str) else ""
    value = ""
    if kind == "object" and _plain_value(obj, 2):
        value = safe_repr(obj, 2000)
    return {"name": name, "kind": kind, "type": type_name, "module": module,
            "signature": signature_text(obj, name, static=True), "value": value,
            "doc": doc, "text": ""}


def _doc_static_attr(obj, attr):
    try:
        return getattr_static(obj, attr)
    except Exception:
        return None
