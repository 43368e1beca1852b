"""Answers the shell's introspection and process-control requests.

The replier runs in its own thread so that it answers while user code runs. Looking at user
objects runs user code (properties, __repr__, __dir__), so every look is bounded in time:
a look that hangs is abandoned and answered with nothing.
"""

import builtins
import keyword
import re
import threading

from .tavik import RepChannel

LOOK_TIMEOUT = 2.0
MAX_ENTRIES = 2000
MAX_REPR = 80
_DOTTED = re.compile(r"^\s*[^\W\d]\w*(\s*\.\s*[^\W\d]\w*)*\s*$")


class _Abandoned(Exception):
    pass


def bounded(func, *args, timeout=LOOK_TIMEOUT):
    """Run func in a helper thread; give up (raise) when it takes longer than timeout."""
    result = []

    def target():
        try:
            result.append((True, func(*args)))
        except BaseException as err:
            result.append((False, err))

    thread = threading.Thread(target=target, name="ruvakernel.Look")
    thread.daemon = True
    thread.start()
    thread.join(timeout)
    if not result:
        raise _Abandoned("Introspection timed out.")
    ok, value = result[0]
    if not ok:
        raise value
    return value


def safe_repr(value, limit=MAX_REPR):
    try:
        text = repr(value)
    except Exception:
        text = "<unrepresentable %s>" % type(value).__name__
    if len(text) > limit:
        text = text[:limit - 3] + "..."
    return text


def signature_text(obj, name):
    """The call signature of obj as text, or "" when it has none."""
    import inspect
    if not callable(obj):
        return ""
    try:
        sig = inspect.signature(obj)
    except (TypeError, ValueError):
        sig = None
    if sig is not None:
        return name + str(sig)
    doc = getattr(obj, "__doc__", None)
    if isinstance(doc, str):
        first = doc.strip().split("\n", 1)[0].strip()
        m = re.match(r"^[\w.]*\((.*)\)", first)
        if m:
            return name + "(" + m.group(1) + ")"
    return name + "(...)"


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

    def _lookup(self, expr):
        """Resolve names, attributes and subscripts with literal keys (a.b[0]['k']), without
        calling anything the expression names; raises when it is anything else."""
        if _DOTTED.match(expr):
            parts = [p.strip() for p in expr.split(".")]
            obj = self._name(parts[0])
            for part in parts[1:]:
                obj = getattr(obj, part)
            return obj
        import ast
        node = ast.parse(expr.strip(), mode="eval").body
        return self._resolve(node, ast)

    def _resolve(self, node, ast):
        if isinstance(node, ast.Name):
            return self._name(node.id)
        if isinstance(node, ast.Attribute):
            return getattr(self._resolve(node.value, ast), node.attr)
        if isinstance(node, ast.Subscript):
            key = node.slice
            if type(key).__name__ == "Index":  # Python 3.8
                key = key.value
            return self._resolve(node.value, ast)[_literal(key, ast)]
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
            return bounded(lambda: signature_text(self._lookup(objectName), objectName.strip()))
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
            return bounded(lambda: self._dir_of(self._lookup(objectName)))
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
            if callable(value) or isinstance(value, (staticmethod, classmethod)):
                kind = "method"
            elif isinstance(value, property):
                kind = "property"
            else:
                kind = "attribute"
            entries.append((name, type(value).__name__, kind,
                            "" if kind != "attribute" else safe_repr(value)))
        return entries

    def dir2(self, objectName):
        try:
            return bounded(lambda: self._entries(self._lookup(objectName)))
        except Exception:
            return None

    def dir2WithIntermediateResult(self, objectName):
        return self._with_intermediate(objectName, self._entries)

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
