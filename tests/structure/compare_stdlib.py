"""Compare the structure parser with Python's ast over a library folder.

Usage: compare_stdlib.py STRUCTURE_DUMP LIBDIR

Items compared: classes and functions at the top level of a module and directly
in such a class, by name and line. "Top level" follows the line-based view of
the structure parser: definitions inside if/try/with/for/while/match blocks
count at the level of the block, since the parser has no node for those
statements.
"""
import ast
import collections
import multiprocessing
import os
import subprocess
import sys
import tokenize

COMPOUND_FIELDS = ("body", "orelse", "finalbody", "handlers", "cases")


def walk_defs(stmts):
    for stmt in stmts:
        if isinstance(stmt, (ast.ClassDef, ast.FunctionDef, ast.AsyncFunctionDef)):
            yield stmt
        elif isinstance(stmt, (ast.ExceptHandler, ast.match_case)) or any(
                hasattr(stmt, f) for f in COMPOUND_FIELDS):
            for field in COMPOUND_FIELDS:
                yield from walk_defs(getattr(stmt, field, None) or [])


def ast_items(tree):
    items = set()
    for node in walk_defs(tree.body):
        kind = "class" if isinstance(node, ast.ClassDef) else "def"
        items.add(("", kind, node.name, node.lineno))
        if kind == "class":
            for child in walk_defs(node.body):
                ckind = "class" if isinstance(child, ast.ClassDef) else "def"
                items.add((node.name, ckind, child.name, child.lineno))
    return items


def parser_items(dump_exe, files):
    out = subprocess.run([dump_exe] + files, check=True, capture_output=True).stdout
    result = collections.defaultdict(set)
    current = None
    for line in out.decode("utf-8").split("\n"):
        if line.startswith("F "):
            current = line[2:]
        elif line:
            level, kind, name, linenr = line.split("\t")
            result[current].add((level, kind, name, int(linenr)))
    return result


# Every kind of disagreement that the line-based rules explain, with the reason.
KNOWN_KINDS = {
    "continuation-line-closes-block":
        "a continuation line (the closing bracket of a header written over several "
        "lines, or the last line of a triple-quoted string) is indented no deeper than "
        "the open class or function, so the line scan ends that block there and later "
        "definitions move out one level",
    "signature-beyond-16-lines":
        "the parameter list of a def closes more than 15 lines below the def line, so "
        "the joined text of the def line and the next 15 holds no closing parenthesis",
    "definition-in-string":
        "a line inside a single-quoted string continued with backslashes looks like a "
        "definition; only triple-quoted strings are blanked",
}


class SourceFacts:
    """What tokenize knows about a file's lines."""

    def __init__(self, path):
        self.continuation = set()   # lines that do not start a logical line
        self.string_lines = set()
        self.close_paren = {}       # line of a "def" token -> line of its closing ")"
        self.indent = {}
        with tokenize.open(path) as f:
            text = f.read()
        for n, line in enumerate(text.split("\n"), 1):
            self.indent[n] = len(line) - len(line.lstrip())
        tokens = list(tokenize.generate_tokens(iter(text.splitlines(True)).__next__))
        at_start = True
        depth_stack = []
        for i, tok in enumerate(tokens):
            if tok.type in (tokenize.NL, tokenize.COMMENT, tokenize.INDENT, tokenize.DEDENT):
                continue
            if tok.type == tokenize.NEWLINE:
                at_start = True
                continue
            if not at_start:
                for n in range(tok.start[0] if tok.start[0] != tokens[i - 1].end[0] else
                               tok.start[0] + 1, tok.end[0] + 1):
                    self.continuation.add(n)
            elif tok.end[0] > tok.start[0]:
                self.continuation.update(range(tok.start[0] + 1, tok.end[0] + 1))
            at_start = False
            if tok.type == tokenize.STRING:
                self.string_lines.update(range(tok.start[0], tok.end[0] + 1))
            if tok.type == tokenize.NAME and tok.string == "def":
                depth_stack.append([tok.start[0], None])
            elif tok.type == tokenize.OP and depth_stack and depth_stack[-1][1] is not None:
                if tok.string == "(":
                    depth_stack[-1][1] += 1
                elif tok.string == ")":
                    depth_stack[-1][1] -= 1
                    if depth_stack[-1][1] == 0:
                        line, _ = depth_stack.pop()
                        self.close_paren[line] = tok.start[0]
            elif tok.type == tokenize.OP and tok.string == "(" and depth_stack:
                depth_stack[-1][1] = 1


def enclosing_defs(tree, line):
    """The chain of classes and functions whose body holds the line, outermost first."""
    chain = []
    nodes = tree.body
    while True:
        inner = None
        for node in ast.walk(ast.Module(body=nodes, type_ignores=[])):
            if (isinstance(node, (ast.ClassDef, ast.FunctionDef, ast.AsyncFunctionDef))
                    and node.lineno < line <= node.end_lineno and node not in chain):
                if inner is None or node.lineno > inner.lineno:
                    inner = node
        if inner is None or (chain and inner is chain[-1]):
            return chain
        chain.append(inner)
        nodes = inner.body


def classify(item, facts, tree):
    level, kind, name, linenr = item
    if linenr in facts.string_lines and linenr not in {
            n.lineno for n in ast.walk(tree) if hasattr(n, "name")}:
        return "definition-in-string"
    close = facts.close_paren.get(linenr)
    if kind == "def" and close is not None and close - linenr > 15:
        return "signature-beyond-16-lines"
    for outer in enclosing_defs(tree, linenr):
        for n in range(outer.lineno + 1, linenr):
            if n in facts.continuation and facts.indent.get(n, 0) <= outer.col_offset:
                return "continuation-line-closes-block"
    return None


def compare_file(job):
    """(valid, number of ast items, [(what, item, kind)]) for one file."""
    path, got = job
    try:
        with tokenize.open(path) as f:
            source = f.read()
        tree = ast.parse(source, path)
    except (SyntaxError, UnicodeDecodeError, ValueError):
        return False, 0, []
    expected = ast_items(tree)
    found = [("missed", item) for item in sorted(expected - got)]
    found += [("extra", item) for item in sorted(got - expected)]
    facts = SourceFacts(path) if found else None
    return True, len(expected), [(what, item, classify(item, facts, tree))
                                 for what, item in found]


def main():
    dump_exe, libdir = sys.argv[1], sys.argv[2]
    files = []
    for root, dirs, names in os.walk(libdir):
        dirs[:] = sorted(d for d in dirs if d not in ("__pycache__", "dist-packages",
                                                        "site-packages"))
        files += [os.path.join(root, n) for n in sorted(names) if n.endswith(".py")]
    parsed = parser_items(dump_exe, files)
    with multiprocessing.Pool(min(4, os.cpu_count() or 1)) as pool:
        outcomes = pool.map(compare_file, [(path, parsed[path]) for path in files], chunksize=8)
    skipped = total = count = unexplained = 0
    kinds = collections.Counter()
    for path, (valid, n, disagreements) in zip(files, outcomes):
        skipped += not valid
        total += n
        for what, item, kind in disagreements:
            count += 1
            kinds[kind] += 1
            unexplained += kind is None
            print("%s:%d: %s %s %s (level %r): %s"
                  % (path, item[3], what, item[1], item[2], item[0], kind or "UNEXPLAINED"))
    print("files: %d, not valid Python: %d, items: %d, disagreements: %d, unexplained: %d"
          % (len(files), skipped, total, count, unexplained))
    for kind, reason in KNOWN_KINDS.items():
        print("  %-32s %3d  %s" % (kind, kinds[kind], reason))
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
