"""Summaries of the user's variables for the workspace tool.

Every look here is static: values are read through the built-in types' own methods
(list.__len__, dict.items, ...) and the instances' attribute maps, so no property, __repr__,
__len__ or __getattr__ of the user's runs and nothing prints. The only code run beyond the
built-in types is that of numpy and pandas objects (shape, dtype and their own formatting of
a few values), and only when the user has imported those libraries. Nothing is copied: a
summary takes the first few items of a container, never the whole of it.

Each summary has a time budget; one that overruns shows as "…". An entry is a list
[name, type, size, summary, kind, expandable, step] (ENTRY_FIELDS); the client hands the
steps back to look inside a value (workspace_children).
"""

import itertools
import sys
import time
import types

from .introspection import _class_dict, _find_in_mro, _instance_dict

ENTRY_FIELDS = ("name", "type", "size", "summary", "kind", "expandable", "step")
TIMED_OUT = "\u2026"
ELLIPSIS = "\u2026"
FAILED = "?"
SUMMARY_CHARS = 80
ENTRY_BUDGET = 0.005  # seconds for one summary
REFRESH_BUDGET = 0.5  # seconds for a whole answer; later entries give their name and type only
MAX_NAMES = 5000
MAX_PAGE = 500
ARRAY_MODULES = ("numpy", "pandas")

_SCALARS = (int, float, complex, bool, type(None))
_SEQUENCES = (list, tuple)
_SETS = (set, frozenset)
_FUNCTIONS = (types.FunctionType, types.BuiltinFunctionType, types.MethodType,
              types.MethodDescriptorType, types.WrapperDescriptorType, types.LambdaType,
              staticmethod, classmethod)
_KEY_TYPES = (int, float, complex, bool, str, bytes, type(None))

try:
    from collections import deque as _deque
except ImportError:  # pragma: no cover
    _deque = None


class _Late(Exception):
    """The summary ran out of its time budget."""


# ------------------------------------------------------------------ types and kinds

def type_name(cls):
    try:
        return type.__dict__["__qualname__"].__get__(cls)
    except Exception:
        return "object"


def _module_of(cls):
    try:
        module = type.__dict__["__module__"].__get__(cls)
    except Exception:
        return ""
    return module if type(module) is str else ""


_KINDS = {}
_BASES = {}


def _cached(table, t, compute):
    try:
        return table[t]
    except KeyError:
        pass
    except TypeError:  # a metaclass that is not hashable
        return compute(t)
    if len(table) > 2000:
        table.clear()
    result = table[t] = compute(t)
    return result


def _kind_of_type(t):
    if issubclass(t, types.ModuleType):
        return "module"
    if issubclass(t, type):
        return "class"
    if t in _FUNCTIONS or issubclass(t, (types.FunctionType, types.BuiltinFunctionType,
                                         types.MethodType)):
        return "function"
    return "value"


def _base_of_type(t):
    for base in (list, tuple, dict, set, frozenset, str, bytes, bytearray):
        if issubclass(t, base):
            return base
    if _deque is not None and issubclass(t, _deque):
        return _deque
    return None


def kind_of(value):
    """"module", "class", "function" or "value", judged from the type only."""
    return _cached(_KINDS, type(value), _kind_of_type)


def _base_of(value):
    """The built-in container or text type whose C methods read value, or None."""
    return _cached(_BASES, type(value), _base_of_type)


def _is_array(value):
    """numpy and pandas objects, recognised by their class's module, only when imported."""
    module = _module_of(type(value)).split(".", 1)[0]
    return module in ARRAY_MODULES and module in sys.modules


def _from_array_library(module):
    return module.split(".", 1)[0] in ARRAY_MODULES


def _array_attr(value, name):
    """An attribute of an array type read only through the library's own code: a built-in
    descriptor, a property whose getter the library defines, or a descriptor class of the
    library's (pandas's axis properties). A subclass's property is the user's code."""
    desc = _find_in_mro(type(value), name)
    if type(desc) in (types.GetSetDescriptorType, types.MemberDescriptorType):
        return desc.__get__(value, type(value))
    if type(desc) is property:
        fget = desc.fget
        if type(fget) is types.FunctionType and _from_array_library(
                types.FunctionType.__dict__["__module__"].__get__(fget) or ""):
            return fget(value)
        return None
    if desc is not None and _from_array_library(_module_of(type(desc))):
        return type(desc).__get__(desc, value, type(value))
    return None


def _shape(value):
    shape = _array_attr(value, "shape")
    if type(shape) is tuple and all(type(n) is int for n in shape):
        return shape
    return None


def _dtype_text(value):
    dtype = _array_attr(value, "dtype")
    if dtype is None:
        return ""
    text = str(dtype)
    return text if type(text) is str else ""


def _len(value, base):
    return base.__len__(value)


# ------------------------------------------------------------------ summaries

def _scalar_text(value):
    t = type(value)
    if t is bool or value is None:
        return "True" if value is True else "False" if value is False else "None"
    if issubclass(t, int):
        bits = int.bit_length(value)
        if bits > 512:
            return "<int of %i bits>" % bits
        return int.__repr__(value)
    if issubclass(t, float):
        return float.__repr__(value)
    return complex.__repr__(value)


def _clip(text, limit):
    return text if len(text) <= limit else text[:max(limit - 1, 0)] + ELLIPSIS


def _text_summary(value, base, limit):
    n = base.__len__(value)
    head = base.__getitem__(value, slice(0, limit))
    if base is bytearray:
        head = bytes(head)
    text = repr(head)
    if n > limit or len(text) > limit:
        text = text[:limit - 1] + ELLIPSIS
    return text


def summarize(value, limit=SUMMARY_CHARS, deadline=None, depth=2):
    """A short text for value, at most about limit characters."""
    t = type(value)
    if t in _SCALARS or issubclass(t, _SCALARS):
        return _clip(_scalar_text(value), limit)
    base = _base_of(value)
    if base in (str, bytes, bytearray):
        return _text_summary(value, base, limit)
    # Values of a bounded cost are done above; the others check the clock as they go.
    if deadline is not None and time.perf_counter() > deadline:
        raise _Late()
    if base is not None:
        return _container_summary(value, base, limit, deadline, depth)
    if t is range:
        return range.__repr__(value)
    kind = kind_of(value)
    if kind == "module":
        file = _instance_dict(value).get("__file__")
        return _clip("<module from %s>" % file if type(file) is str else "<built-in module>",
                     limit)
    if kind == "class":
        return _clip("<class '%s.%s'>" % (_module_of(value), type_name(value)), limit)
    if kind == "function":
        return _clip(_function_summary(value), limit)
    if _is_array(value):
        return _array_summary(value, limit)
    return _object_summary(value, limit, deadline, depth)


def _function_summary(value):
    from .introspection import getattr_static, signature_text
    try:
        name = getattr_static(value, "__name__")
    except Exception:
        name = None
    if type(name) is not str:
        name = type_name(type(value))
    try:
        return signature_text(value, name, static=True)
    except Exception:
        return name + "(...)"


def _items_of(value, base):
    """An iterator over the container's items (pairs for dicts) through the built-in type."""
    if base is dict:
        return dict.items(value).__iter__()
    return base.__iter__(value)


def _container_summary(value, base, limit, deadline, depth):
    if base is dict:
        opening, closing = "{", "}"
    elif base is list:
        opening, closing = "[", "]"
    elif base is tuple:
        opening, closing = "(", ")"
    elif base is set:
        opening, closing = "{", "}"
    elif base is frozenset:
        opening, closing = "frozenset({", "})"
    else:
        opening, closing = "deque([", "])"
    n = _len(value, base)
    if n == 0:
        return {dict: "{}", set: "set()", frozenset: "frozenset()"}.get(base, opening + closing)
    if depth <= 0:
        return opening + ELLIPSIS + closing
    parts = []
    used = len(opening) + len(closing)
    for item in itertools.islice(_items_of(value, base), 0, 12):
        room = max(limit - used, 8)
        if base is dict:
            key, item_value = item
            text = summarize(key, room, deadline, depth - 1) + ": " + \
                summarize(item_value, room, deadline, depth - 1)
        else:
            text = summarize(item, room, deadline, depth - 1)
        parts.append(text)
        used += len(text) + 2
        if used >= limit:
            break
    text = ", ".join(parts)
    if len(parts) < n:
        text += ", " + ELLIPSIS
    elif base is tuple and n == 1:
        text += ","
    return _enclose(opening, text, closing, limit)


def _enclose(opening, text, closing, limit):
    """opening + text + closing, the text clipped so that the whole stays near limit."""
    room = max(limit - len(opening) - len(closing), 8)
    return opening + _clip(text, room) + closing


def _object_summary(value, limit, deadline, depth):
    """<Class a=1, b='x'> from the instance's own attribute map."""
    name = type_name(type(value))
    attrs = _instance_dict(value)
    if type(attrs) is not dict or not attrs or depth <= 0:
        return "<%s object>" % name
    parts = []
    used = len(name) + 3
    for key, item in itertools.islice(dict.items(attrs).__iter__(), 0, 8):
        if type(key) is not str:
            continue
        text = key + "=" + summarize(item, max(limit - used, 8), deadline, depth - 1)
        parts.append(text)
        used += len(text) + 2
        if used >= limit:
            break
    more = ", " + ELLIPSIS if len(parts) < dict.__len__(attrs) else ""
    return _enclose("<%s " % name, ", ".join(parts) + more, ">", limit)


def _numpy_text(value, limit):
    numpy = sys.modules.get("numpy")
    if numpy is None:
        return ""
    dtype = _array_attr(value, "dtype")
    if getattr(dtype, "kind", "O") == "O":
        return ""  # the items' own repr would be the user's code
    text = numpy.array2string(value, threshold=8, edgeitems=3, max_line_width=limit * 2)
    return _clip(" ".join(text.split()), limit)


def _array_summary(value, limit):
    dtype = _dtype_text(value)
    module = _module_of(type(value)).split(".", 1)[0]
    if module == "numpy":
        shape = _shape(value)
        values = _numpy_text(value, limit) if shape is not None else ""
        return _clip(dtype + (" " + values if values else ""), limit)
    columns = _array_attr(value, "columns")
    if columns is not None:
        names = [summarize(c, 20, None, 0) for c in itertools.islice(iter(columns), 0, 8)]
        return _clip("columns: " + ", ".join(names), limit)
    return _clip(dtype, limit)


# ------------------------------------------------------------------ entries

def _size_text(value):
    base = _base_of(value)
    if base is not None:
        return str(_len(value, base))
    if type(value) is range:
        return str(range.__len__(value))
    if _is_array(value):
        shape = _shape(value)
        if shape is not None:
            return "\u00d7".join(str(n) for n in shape) if shape else "1"
    return ""


def _expandable(value, kind):
    if kind != "value":
        return False
    base = _base_of(value)
    if base in (str, bytes, bytearray):
        return False
    if base is not None:
        return _len(value, base) > 0
    if _is_array(value):
        shape = _shape(value)
        return bool(shape) and shape[0] > 0
    attrs = _instance_dict(value)
    return type(attrs) is dict and dict.__len__(attrs) > 0


def entry(name, value, step, budget=ENTRY_BUDGET, late=False):
    """One entry; late: the answer's budget is spent, give name and type only."""
    cls = type(value)
    kind = kind_of(value)
    if late:
        return [name, type_name(cls), "", TIMED_OUT, kind, False, step]
    try:
        size = _size_text(value)
        expandable = _expandable(value, kind)
    except Exception:
        size, expandable = "", False
    try:
        summary = summarize(value, SUMMARY_CHARS, time.perf_counter() + budget)
    except _Late:
        summary = TIMED_OUT
    except Exception:
        summary = FAILED
    return [name, type_name(cls), size, summary, kind, expandable, step]


def _hidden(name):
    return type(name) is not str or (name.startswith("__") and name.endswith("__")) or \
        name.startswith("__ruva__")


def workspace(namespace, options=None):
    """The entries of the namespace's user names, in the namespace's order."""
    options = options if isinstance(options, dict) else {}
    budget = _number(options.get("entryBudget"), ENTRY_BUDGET)
    start = time.perf_counter()
    items = list(dict.items(namespace)) if isinstance(namespace, dict) else []
    names = [(n, v) for n, v in items if not _hidden(n)]
    entries = []
    for name, value in names[:MAX_NAMES]:
        late = time.perf_counter() - start > REFRESH_BUDGET
        entries.append(entry(name, value, name, budget, late))
    return {"entries": entries, "total": len(names),
            "elapsed": time.perf_counter() - start}


def _number(value, default):
    return float(value) if type(value) in (int, float) and value >= 0 else default


# ------------------------------------------------------------------ looking inside

def _resolve(namespace, path):
    """The value that a path of steps names: a name, then [tag, key] steps."""
    if not isinstance(path, (list, tuple)) or not path or type(path[0]) is not str:
        raise ValueError("A path starts with a name.")
    if path[0] not in namespace:
        raise KeyError(path[0])
    value = namespace[path[0]]
    for step in path[1:]:
        if not isinstance(step, (list, tuple)) or len(step) != 2:
            raise ValueError("Bad step.")
        value = _take(value, step[0], step[1])
    return value


def _take(value, tag, key):
    base = _base_of(value)
    if tag == "k" and base is dict:
        if type(key) is list:
            key = tuple(key)
        return dict.__getitem__(value, key)
    if tag == "n" and base is not None and type(key) is int:
        for i, item in enumerate(_items_of(value, base)):
            if i == key:
                return item[1] if base is dict else item
        raise IndexError(key)
    if tag == "i" and base in (list, tuple) and type(key) is int:
        return base.__getitem__(value, key)
    if tag == "i" and _is_array(value) and type(key) is int:
        return _row(value, key)
    if tag == "c" and _is_array(value):
        return value[key]
    if tag == "a" and type(key) is str:
        attrs = _instance_dict(value)
        if key in attrs:
            return attrs[key]
    raise KeyError(key)


def children(namespace, path, start=0, count=100, options=None):
    """Entries [start, start + count) inside the value at path, and how many there are."""
    options = options if isinstance(options, dict) else {}
    budget = _number(options.get("entryBudget"), ENTRY_BUDGET)
    begin = time.perf_counter()
    value = _resolve(namespace, path)
    start = max(int(start), 0)
    count = min(max(int(count), 0), MAX_PAGE)
    base = _base_of(value)
    found = []
    if base is dict:
        total = dict.__len__(value)
        pairs = itertools.islice(dict.items(value).__iter__(), start, start + count)
        for i, (key, item) in enumerate(pairs, start):
            label = summarize(key, 60, None, 1)
            step = ["k", list(key) if type(key) is tuple else key] \
                if _plain_key(key) else ["n", i]
            found.append((label, item, step))
    elif base in (list, tuple):
        total = base.__len__(value)
        for i in range(start, min(start + count, total)):
            found.append(("[%i]" % i, base.__getitem__(value, i), ["i", i]))
    elif base in (set, frozenset) or (base is not None and base is _deque):
        total = base.__len__(value)
        for i, item in enumerate(itertools.islice(base.__iter__(value), start, start + count),
                                 start):
            found.append(("[%i]" % i, item, ["n", i]))
    elif _is_array(value):
        total, found = _array_children(value, start, count)
    else:
        attrs = _instance_dict(value)
        attrs = attrs if type(attrs) is dict else {}
        total = dict.__len__(attrs)
        for key, item in itertools.islice(dict.items(attrs).__iter__(), start, start + count):
            found.append((str(key), item, ["a", key]))
    entries = []
    for label, item, step in found:
        late = time.perf_counter() - begin > REFRESH_BUDGET
        entries.append(entry(label, item, step, budget, late))
    return {"entries": entries, "total": total, "start": start,
            "elapsed": time.perf_counter() - begin}


def _plain_key(key):
    if type(key) in _KEY_TYPES:
        return True
    return type(key) is tuple and all(type(k) in _KEY_TYPES for k in key)


def _array_children(value, start, count):
    """The first rows of an array, or the columns of a table (each with its first values)."""
    shape = _shape(value) or (0,)
    columns = _array_attr(value, "columns") if len(shape) == 2 else None
    found = []
    if columns is not None and _module_of(type(value)).startswith("pandas"):
        labels = list(itertools.islice(iter(columns), start, start + count))
        for label in labels:
            found.append((summarize(label, 60, None, 0), value[label], ["c", label]))
        return shape[1], found
    total = shape[0] if shape else 0
    for i in range(start, min(start + count, total)):
        found.append(("[%i]" % i, _row(value, i), ["i", i]))
    return total, found


def _row(value, i):
    """Row i of an array (a view), by position also for pandas objects."""
    if _module_of(type(value)).startswith("pandas"):
        return _array_attr(value, "iloc")[i]
    return value[i]


def delete(namespace, name):
    """Removes a user name from the namespace; False when there is none."""
    if type(name) is not str or _hidden(name) or name not in namespace:
        return False
    del namespace[name]
    return True
