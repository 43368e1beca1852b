"""The workspace requests of a real kernel: summaries of the user's variables without running
their code, looking inside values page by page, the time budget, deleting a name, and the
entry layout shared with the environment."""

import json
import os

from ruvakernel import workspace
from ruvakernel.introspection import Introspector

FIXTURE = os.path.join(os.path.dirname(__file__), "..", "fixtures", "wire",
                       "kernel_protocol.json")

NAMESPACE = (
    "class Loud:\n"
    "    calls = 0\n"
    "    def __init__(self):\n"
    "        self.size = 3\n"
    "        self.inner = {'deep': [1, 2]}\n"
    "    @property\n"
    "    def noisy(self):\n"
    "        Loud.calls += 1\n"
    "        print('RAN noisy')\n"
    "    @property\n"
    "    def endless(self):\n"
    "        while True:\n"
    "            Loud.calls += 1\n"
    "    def __repr__(self):\n"
    "        Loud.calls += 1\n"
    "        print('RAN repr')\n"
    "        return 'Loud()'\n"
    "    def __len__(self):\n"
    "        Loud.calls += 1\n"
    "        while True: pass\n"
    "    def __getattr__(self, name):\n"
    "        Loud.calls += 1\n"
    "        print('RAN getattr')\n"
    "\n"
    "class LoudList(list):\n"
    "    def __len__(self):\n"
    "        Loud.calls += 1\n"
    "        return 99\n"
    "\n"
    "import os\n"
    "n = 5\n"
    "text = 'hello'\n"
    "long_text = 'x' * 10**6\n"
    "million = list(range(10**6))\n"
    "table = {i: str(i) for i in range(10000)}\n"
    "loud = Loud()\n"
    "nested = [loud, {'k': (1, 2)}]\n"
    "subclassed = LoudList([1, 2])\n"
    "huge = 7 ** 100000\n"
    "raw = bytearray(10**7)\n"
    "def greet(name, times=2): pass\n"
    "\n"
    "_private = 1\n"
    "PI = 3.14\n"
    "empty = {}\n"
)


def by_name(reply):
    return {e[0]: e for e in reply["entries"]}


def quiet_since(kernel, start):
    return not any(w in kernel.text("out", "err", "echo", since=start)
                   for w in ("RAN", "Traceback"))


def test_entry_layout_agrees_with_the_protocol_fixture():
    fixture = json.load(open(FIXTURE))["workspace"]
    assert list(workspace.ENTRY_FIELDS) == fixture["entry_fields"]
    assert workspace.TIMED_OUT == fixture["timed_out"]
    for name in fixture["requests"]:
        assert callable(getattr(Introspector, name))
    values = [1, "s", os, Introspector, len, object()]
    assert {workspace.kind_of(v) for v in values} == set(fixture["kinds"])
    for row in fixture["entries"]:
        if row.get("ok"):
            assert len(row["entry"]) == len(fixture["entry_fields"])
            assert row["entry"][4] in fixture["kinds"]


def test_summaries_of_every_kind_of_value_run_no_user_code(kernel):
    kernel.run(NAMESPACE)
    start = len(kernel.log)
    reply = kernel.call("workspace", {})
    got = by_name(reply)
    # Namespace internals stay out; private and upper-case names are the tool's to filter.
    assert not any(name.startswith("__") for name in got)
    assert {"_private", "PI"} <= set(got)
    assert reply["total"] == len(reply["entries"])
    cases = [
        # name, type, size, summary (or its start), kind, expandable
        ("n", "int", "", "5", "value", False),
        ("text", "str", "5", "'hello'", "value", False),
        ("long_text", "str", "1000000", "'xxxxxxxx", "value", False),
        ("million", "list", "1000000", "[0, 1, 2, 3,", "value", True),
        ("table", "dict", "10000", "{0: '0', 1: '1',", "value", True),
        ("loud", "Loud", "", "<Loud size=3, inner={'deep': [\u2026]}>", "value", True),
        ("nested", "list", "2", "[<Loud ", "value", True),
        ("subclassed", "LoudList", "2", "[1, 2]", "value", True),
        ("huge", "int", "", "<int of ", "value", False),
        ("raw", "bytearray", "10000000", "b'\\x00\\x00", "value", False),
        ("greet", "function", "", "greet(name, times=2)", "function", False),
        ("Loud", "type", "", "<class '__main__.Loud'>", "class", False),
        ("os", "module", "", "<module from ", "module", False),
        ("empty", "dict", "0", "{}", "value", False),
    ]
    for name, typ, size, summary, kind, expandable in cases:
        entry = got[name]
        assert tuple(entry[1:3]) == (typ, size), name
        assert entry[3].startswith(summary), (name, entry[3])
        assert len(entry[3]) <= 90, name
        assert tuple(entry[4:]) == (kind, expandable, name), name
    assert kernel.run("Loud.calls")[0] == "0\n"
    assert quiet_since(kernel, start)


def test_children_page_through_containers_and_objects(kernel):
    kernel.run(NAMESPACE + "odd = {loud: 'by object', ('a', 1): 'by tuple'}\n")
    start = len(kernel.log)
    page = kernel.call("workspaceChildren", ["table"], 5000, 3)
    assert (page["total"], page["start"]) == (10000, 5000)
    assert [e[0] for e in page["entries"]] == ["5000", "5001", "5002"]
    assert page["entries"][0][3] == "'5000'"
    # The last page is short; a page past the end is empty.
    assert len(kernel.call("workspaceChildren", ["million"], 999998, 100)["entries"]) == 2
    assert kernel.call("workspaceChildren", ["million"], 2 * 10**6, 10)["entries"] == []
    # Steps handed back reach deeper values, whatever the keys are.
    first = kernel.call("workspaceChildren", ["nested"])["entries"]
    assert [e[0] for e in first] == ["[0]", "[1]"]
    attrs = kernel.call("workspaceChildren", ["nested", first[0][6]])["entries"]
    assert [(e[0], e[3]) for e in attrs] == [("size", "3"), ("inner", "{'deep': [1, 2]}")]
    deep = kernel.call("workspaceChildren", ["nested", first[0][6], attrs[1][6]])["entries"]
    assert deep[0][0] == "'deep'" and deep[0][5] is True
    odd = kernel.call("workspaceChildren", ["odd"])["entries"]
    assert [e[3] for e in odd] == ["'by object'", "'by tuple'"]
    for e in odd:
        assert kernel.call("workspaceChildren", ["odd", e[6]]) is not None or e[5] is False
    assert kernel.call("workspaceChildren", ["odd"], 1, 1)["entries"][0][6] == ["k", ["a", 1]]
    # A subclass is read through its built-in type, not its own __len__.
    assert kernel.call("workspaceChildren", ["subclassed"])["total"] == 2
    # Paths that name nothing give no answer.
    for path in (["missing"], [], ["n", ["i", 0]], ["table", ["k", "absent"]], "table"):
        assert kernel.call("workspaceChildren", path) is None, path
    assert kernel.run("Loud.calls")[0] == "0\n"
    assert quiet_since(kernel, start)


def test_a_summary_over_its_budget_shows_an_ellipsis_and_busy_code_does_not_block(kernel):
    kernel.run(NAMESPACE)
    reply = by_name(kernel.call("workspace", {"entryBudget": 0}))
    # Containers check the clock as they go; scalars are done before they could.
    assert reply["million"][3] == "\u2026"
    assert reply["million"][2] == "1000000"
    assert reply["n"][3] == "5"
    # While the user's code runs the answer still comes (the replier has its own thread).
    kernel.send("import time; busy = 1; time.sleep(3)\n")
    kernel.wait_for(lambda: kernel.status.recv() == "Busy", what="Busy")
    assert "n" in by_name(kernel.call("workspace", {}, timeout=2.5))
    kernel.wait_ready()
    assert "busy" in by_name(kernel.call("workspace"))


def test_delete_removes_only_user_names(kernel):
    kernel.run(NAMESPACE)
    assert kernel.call("workspaceDelete", "loud") is True
    assert "loud" not in by_name(kernel.call("workspace"))
    assert "NameError" in kernel.run("loud")[1]
    for name in ("loud", "__builtins__", "__name__", 5):
        assert kernel.call("workspaceDelete", name) is False
    assert kernel.run("len([n, text])")[0] == "2\n"


def test_numpy_arrays_show_shape_dtype_and_first_rows(kernel):
    out, err = kernel.run("import numpy")
    if "ModuleNotFoundError" in err:
        import pytest
        pytest.skip("numpy is not installed for this interpreter")
    kernel.run(NAMESPACE + "grid = numpy.zeros((2000, 3000))\n"
               "objects = numpy.empty(2, dtype=object)\n"
               "objects[0] = loud\n")
    start = len(kernel.log)
    got = by_name(kernel.call("workspace", {}))
    assert got["grid"][1:3] == ["ndarray", "2000\u00d73000"]
    assert got["grid"][3].startswith("float64 [[0. 0. 0. ... 0. 0. 0.]")
    assert got["objects"][3] == "object"  # the items' repr is the user's code
    rows = kernel.call("workspaceChildren", ["grid"], 1998, 10)
    assert rows["total"] == 2000
    assert [(e[0], e[2]) for e in rows["entries"]] == [("[1998]", "3000"), ("[1999]", "3000")]
    items = kernel.call("workspaceChildren", ["objects"])["entries"]
    assert items[0][3] == "<Loud size=3, inner={'deep': [\u2026]}>"
    assert kernel.run("Loud.calls")[0] == "0\n"
    assert quiet_since(kernel, start)


def test_pandas_tables_show_shape_and_columns(kernel):
    out, err = kernel.run("import pandas")
    if "ModuleNotFoundError" in err:
        import pytest
        pytest.skip("pandas is not installed for this interpreter")
    out, err = kernel.run(NAMESPACE + "frame = pandas.DataFrame({'a': range(1000), 'b': ['x'] * 1000})\n"
               "series = pandas.Series(range(50), name='s')\n")
    assert not err, err
    start = len(kernel.log)
    got = by_name(kernel.call("workspace", {}))
    assert got["frame"][1:3] == ["DataFrame", "1000\u00d72"]
    assert got["series"][1:3] == ["Series", "50"]
    columns = kernel.call("workspaceChildren", ["frame"])
    assert columns["total"] == 2
    assert [e[0] for e in columns["entries"]] == ["'a'", "'b'"]
    assert columns["entries"][0][2] == "1000"
    rows = kernel.call("workspaceChildren", ["series"], 48, 10)
    assert rows["total"] == 50
    assert [e[0] for e in rows["entries"]] == ["[48]", "[49]"]
    assert kernel.run("Loud.calls")[0] == "0\n"
    assert quiet_since(kernel, start)
