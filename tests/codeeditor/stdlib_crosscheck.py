#!/usr/bin/env python3
"""Cross-check of the python3 parser against Python's own tokenize module.

Runs the parser (through the tokendump tool) over every .py file of the standard library, line
by line with the carried state, and compares the classes that both agree on by definition:
comments, keywords outside strings, strings that open and close on one line, and strings that
span lines. Disagreements that the line-based algorithm explains are sorted into the named
classes of KNOWN below and reported; any other disagreement fails the check.

Usage: stdlib_crosscheck.py TOKENDUMP [LIBDIR] [--cache FILE] [--show N]
"""

import argparse
import ast
import glob
import hashlib
import io
import keyword
import marshal
import multiprocessing
import os
import re
import subprocess
import sys
import tokenize

KEYWORDS = set(keyword.kwlist)

# Disagreements explained by the line-based scanner, by name. Each entry: reason.
KNOWN = {
    "keyword-glued-to-number": "a number is a word that starts with a digit, so in '1if x "
    "else 2' the keyword is part of the number word '1if'",
    "non-ascii-identifier": "only ASCII letters are word characters, so the ASCII tail of an "
    "identifier with non-ASCII letters can read as a keyword or a string prefix",
    "template-string-prefix": "t, rt and tr are string prefixes for the parser, names for "
    "this tokenize",
    "unterminated-in-source": "the file has a string that tokenize reports as an error token",
    "soft-keyword-open-bracket": "a line that starts with 'match' or 'case' and leaves a bracket "
    "open is taken for a match or case statement, since the parser sees one line at a time "
    "(e.g. 'match = re.match(')",
}

SOFT_KEYWORDS = {"match", "case"}


def soft_keyword_items(text):
    """The match and case keywords of real match statements, found with ast."""
    items = []
    if not re.search(r"^[ \t]*(match|case)\b", text, re.M):
        return items
    lines = text.split("\n")
    for node in ast.walk(ast.parse(text)):
        if isinstance(node, ast.Match):
            items.append(("K", node.lineno, node.col_offset, node.col_offset + 5))
            for case in node.cases:
                row = case.pattern.lineno
                col = lines[row - 1].rfind("case", 0, case.pattern.col_offset)
                items.append(("K", row, col, col + 4))
    return items


def read_source(path):
    with open(path, "rb") as fh:
        data = fh.read()
    encoding, _ = tokenize.detect_encoding(io.BytesIO(data).readline)
    text = data.decode(encoding).replace("\r\n", "\n")
    if text.startswith("\ufeff"):
        text = text[1:]
    return text


def expected_items(path):
    """The items of one file by tokenize, or None when tokenize rejects the file."""
    try:
        text = read_source(path)
        items = []
        errors = False
        for tok in tokenize.generate_tokens(io.StringIO(text).readline):
            (sr, sc), (er, ec) = tok.start, tok.end
            if tok.type == tokenize.COMMENT:
                items.append(("C", sr, sc, ec))
            elif tok.type == tokenize.NAME and tok.string in KEYWORDS:
                items.append(("K", sr, sc, ec))
            elif tok.type == tokenize.STRING:
                if sr == er:
                    items.append(("S", sr, sc, ec))
                else:
                    items.append(("M", sr, sc, er, ec))
            elif tok.type == tokenize.ERRORTOKEN and tok.string in ("'", '"'):
                errors = True
        items += soft_keyword_items(text)
        return path, text, items, errors
    except (tokenize.TokenError, SyntaxError, UnicodeDecodeError, IndentationError):
        return path, None, None, False


def collect(files, cache):
    key = hashlib.sha1(sys.version.encode())
    for f in files:
        st = os.stat(f)
        key.update(f"{f}:{st.st_size}:{st.st_mtime_ns}".encode())
    key = key.hexdigest()
    if cache and os.path.exists(cache):
        try:
            with open(cache, "rb") as fh:
                stored_key, results = marshal.load(fh)
            if stored_key == key:
                return results
        except (OSError, EOFError, ValueError, TypeError):
            pass
    with multiprocessing.Pool() as pool:
        results = pool.map(expected_items, files, chunksize=8)
    if cache:
        with open(cache, "wb") as fh:
            marshal.dump((key, results), fh)
    return results


def run_parser(tool, sources):
    chunks = []
    for path, text in sources:
        lines = text.split("\n")
        # tokenize numbers the lines of the text; a final newline adds no line.
        if lines and lines[-1] == "":
            lines.pop()
        chunks.append(f"{path}\t{len(lines)}\n")
        chunks.append("".join(line + "\n" for line in lines))
    out = subprocess.run([tool], input="".join(chunks).encode("utf-8"),
                         stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
    got = {}
    current = None
    for line in out.splitlines():
        parts = line.split(" ")
        if parts[0] == "F":
            current = got.setdefault(line[2:], [])
        else:
            current.append((parts[0],) + tuple(int(p) for p in parts[1:]))
    return got


def classify(item, lines, errors):
    """The name of the known class that explains a disagreement, or None."""
    kind, row, col = item[0], item[1], item[2]
    line = lines[row - 1] if row - 1 < len(lines) else ""
    if errors:
        return "unterminated-in-source"
    if kind == "K" and line[col:item[3]] in SOFT_KEYWORDS:
        return "soft-keyword-open-bracket" if line.rstrip()[-1:] in "([{" else None
    if kind in ("K", "S", "M", "U"):
        # Look at the word that the parser's item is part of, or the tokenize item begins.
        start = col
        while start > 0 and (line[start - 1].isalnum() or line[start - 1] == "_"):
            start -= 1
        word = re.match(r"\w*", line[start:]).group(0)
        if word[:1].isdigit():
            return "keyword-glued-to-number"
        if any(ord(c) > 127 for c in word):
            return "non-ascii-identifier"
        if re.match(r"(?i)(t|rt|tr)['\"]", line[col:]):
            return "template-string-prefix"
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("libdir", nargs="?", default=None)
    ap.add_argument("--cache", default=None)
    ap.add_argument("--show", type=int, default=20)
    args = ap.parse_args()
    libdir = args.libdir or "/usr/lib/python3.%d" % sys.version_info[1]
    files = sorted(glob.glob(os.path.join(libdir, "**", "*.py"), recursive=True))
    files = [f for f in files if "site-packages" not in f and "dist-packages" not in f]
    if not files:
        print("no files under", libdir)
        return 1

    results = collect(files, args.cache)
    rejected = [r[0] for r in results if r[2] is None]
    accepted = [r for r in results if r[2] is not None]
    got = run_parser(args.tool, [(r[0], r[1]) for r in accepted])

    counts = {name: 0 for name in KNOWN}
    unexplained = []
    compared = 0
    for path, text, items, errors in accepted:
        lines = text.split("\n")
        expected = set(tuple(i) for i in items)
        mine = set(i for i in got.get(path, []) if i[0] != "U")
        unterminated = [i for i in got.get(path, []) if i[0] == "U"]
        compared += len(expected)
        for item in sorted(expected ^ mine) + unterminated:
            name = classify(item, lines, errors)
            if name:
                counts[name] += 1
            else:
                side = "parser only" if item in mine or item[0] == "U" else "tokenize only"
                unexplained.append((path, item, side))

    print(f"files: {len(files)}, compared: {len(accepted)}, rejected by tokenize: "
          f"{len(rejected)}; items compared: {compared}")
    for name, reason in KNOWN.items():
        print(f"  known [{name}]: {counts[name]} ({reason})")
    for path, item, side in unexplained[: args.show]:
        row = item[1]
        line = read_source(path).split("\n")[row - 1]
        print(f"UNEXPLAINED {side}: {path}:{row}: {item}\n    {line!r}")
    print(f"unexplained: {len(unexplained)}")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
