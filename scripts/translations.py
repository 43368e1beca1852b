#!/usr/bin/env python3
"""Keeps the translation sources (resources/translations/*.ts) in step with the code.

lupdate cannot follow the program's translation helpers: ruva::translate("ctx", text)
and the small wrappers around it (menuTr, trRun, a file's own tr, ...) that fix a
context. This script finds every call of them, writes the texts as QT_TRANSLATE_NOOP
entries into a generated C++ file, and lets lupdate merge that file into the .ts files,
so lupdate and lrelease stay the tools that own the translation files.

    scripts/translations.py            update every .ts file
    scripts/translations.py --report   list the texts that have no translation (no edit)
    scripts/translations.py --list     print the extracted texts as "context<TAB>text"
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TOKEN = re.compile(
    r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>"(?:\\.|[^"\\\n])*")
  | (?P<char>'(?:\\.|[^'\\\n])*')
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<punct>::|->|[{}()\[\],;:<>*&=.])
  | (?P<other>\S)
    """,
    re.S | re.X,
)


def tokens(text):
    out = []
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("comment", "char"):
            continue
        if kind == "string" and out and out[-1][0] == "ident" and out[-1][1] in ("R", "u8", "L"):
            continue  # raw and wide strings are never translatable texts here
        out.append((kind, m.group(kind)))
    return out


def literals_at(toks, i):
    """The adjacent string literals from i (unwrapping QStringLiteral(...) and friends);
    returns (list of raw literals, index after them) or (None, i)."""
    if i < len(toks) and toks[i][0] == "ident":
        name = toks[i][1]
        j = i + 1
        if name == "QString" and toks[j:j + 2] == [("punct", "::"), ("ident", "fromUtf8")]:
            j += 2
        elif name not in ("QStringLiteral", "QLatin1String", "QString"):
            return None, i
        if j < len(toks) and toks[j] == ("punct", "("):
            lits, k = literals_at(toks, j + 1)
            if lits and k < len(toks) and toks[k] == ("punct", ")"):
                return lits, k + 1
        return None, i
    if i < len(toks) and toks[i] == ("punct", "("):
        lits, k = literals_at(toks, i + 1)
        if lits and k < len(toks) and toks[k] == ("punct", ")"):
            return lits, k + 1
        return None, i
    lits = []
    while i < len(toks) and toks[i][0] == "string":
        lits.append(toks[i][1])
        i += 1
    return (lits or None), i


def constants_in(toks):
    """Text constants of a file (const char *const NAME = "text";): name -> text."""
    found = {}
    for i in range(len(toks) - 3):
        if toks[i][0] == "ident" and toks[i + 1] == ("punct", "=") and toks[i + 2][0] == "string" \
                and toks[i + 3] == ("punct", ";"):
            found[toks[i][1]] = eval_literal(toks[i + 2][1])
    return found


def context_at(toks, i, constants):
    kind, value = toks[i]
    if kind == "string":
        return eval_literal(value)
    if kind == "ident":
        return constants.get(value)
    return None


def wrappers_in(toks, constants=None):
    """Functions of the form NAME(const char *x) / NAME(const QString &x) whose body
    returns translate("ctx", ...): name -> context."""
    found = {}
    for i in range(len(toks) - 8):
        if toks[i][0] != "ident" or toks[i + 1] != ("punct", "("):
            continue
        if toks[i + 2] != ("ident", "const"):
            continue
        close = None
        for k in range(i + 3, min(i + 9, len(toks))):
            if toks[k] == ("punct", ")"):
                close = k
                break
        if close is None or toks[close + 1] != ("punct", "{"):
            continue
        body = toks[close + 2:close + 20]
        for k in range(len(body) - 2):
            if body[k] == ("ident", "translate") and body[k + 1] == ("punct", "(") \
                    and context_at(body, k + 2, constants or {}):
                found[toks[i][1]] = context_at(body, k + 2, constants or {})
                break
            if body[k] == ("punct", "}"):
                break
    return found


def lambda_wrappers(toks, wrappers):
    """Lambdas that take a text first and hand it to a wrapper:
    auto NAME = [...](const char *text, ...) { ... WRAPPER(text) ... }: name -> context."""
    found = {}
    for i in range(len(toks) - 4):
        if toks[i] != ("ident", "auto") or toks[i + 1][0] != "ident" or toks[i + 2] != ("punct", "=") \
                or toks[i + 3] != ("punct", "["):
            continue
        j = i + 4
        while j < len(toks) and toks[j] != ("punct", "]"):
            j += 1
        params = toks[j + 1:j + 7]
        if params[:4] != [("punct", "("), ("ident", "const"), ("ident", "char"), ("punct", "*")] \
                or params[4][0] != "ident":
            continue
        arg = params[4][1]
        for k in range(j + 6, min(j + 80, len(toks) - 2)):
            if toks[k][0] == "ident" and toks[k][1] in wrappers and toks[k + 1] == ("punct", "(") \
                    and toks[k + 2] == ("ident", arg):
                found[toks[i + 1][1]] = wrappers[toks[k][1]]
                break
    return found


def eval_literal(raw):
    # \u and \U escapes name characters beyond Latin-1: write them as the characters
    # themselves first (an escaped backslash before them is left alone).
    body = re.sub(r"(?<!\\)\\(u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8})",
                  lambda m: chr(int(m.group(1)[1:], 16)), raw[1:-1])
    return bytes(body, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def scope_names(toks):
    """For every token index, the class whose tr() applies there (namespace-qualified)."""
    result = [None] * len(toks)
    namespaces = []  # (name, depth)
    classes = []  # (qualified name, depth)
    depth = 0
    pending_class = None
    current_def = None  # (qualified, depth at which its body opens)
    for i, (kind, value) in enumerate(toks):
        if kind == "ident" and value == "namespace" and i + 2 < len(toks) \
                and toks[i + 1][0] == "ident" and toks[i + 2] == ("punct", "{"):
            namespaces.append((toks[i + 1][1], depth + 1))
        elif kind == "ident" and value in ("class", "struct") and i + 1 < len(toks) \
                and toks[i + 1][0] == "ident":
            pending_class = toks[i + 1][1]
        elif value == ";":
            pending_class = None
        elif kind == "ident" and depth == len(namespaces) and i + 3 < len(toks) \
                and toks[i + 1] == ("punct", "::") and toks[i + 2][0] == "ident" \
                and toks[i + 3] == ("punct", "("):
            current_def = value
        elif kind == "ident" and depth == len(namespaces) and i + 4 < len(toks) \
                and toks[i + 1] == ("punct", "::") and toks[i + 2] == ("other", "~"):
            current_def = value
        if value == "{":
            depth += 1
            if pending_class:
                classes.append((pending_class, depth))
                pending_class = None
        elif value == "}":
            depth -= 1
            while namespaces and namespaces[-1][1] > depth:
                namespaces.pop()
            while classes and classes[-1][1] > depth:
                classes.pop()
            if depth <= len(namespaces):
                current_def = None
        prefix = "::".join(n for n, _ in namespaces)
        result[i] = (prefix, classes[-1][0] if classes else current_def)
    return result


def qualified(prefix, cls):
    return (prefix + "::" + cls) if prefix else cls


def source_files():
    for folder, _, files in os.walk(os.path.join(ROOT, "src")):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                yield os.path.join(folder, name)


def extract():
    """Every translatable text of the program: a list of (context, [raw C literals])."""
    texts = []
    parsed = {}
    global_wrappers = {}
    header_names = set()
    for path in source_files():
        with open(path, encoding="utf-8") as f:
            toks = tokens(f.read())
        parsed[path] = toks
        if path.endswith(".h"):
            for i in range(len(toks) - 1):
                if toks[i][0] == "ident" and toks[i + 1] == ("punct", "("):
                    header_names.add(toks[i][1])
    local = {}
    for path, toks in parsed.items():
        local[path] = wrappers_in(toks, constants_in(toks))
        for name, ctx in local[path].items():
            if name in header_names and name != "tr":
                global_wrappers[name] = ctx

    for path, toks in sorted(parsed.items()):
        wrappers = dict(global_wrappers)
        wrappers.update(local[path])
        wrappers.update(lambda_wrappers(toks, wrappers))
        scopes = None
        constants = constants_in(toks)
        for i, (kind, value) in enumerate(toks):
            if kind != "ident" or i + 1 >= len(toks) or toks[i + 1] != ("punct", "("):
                continue
            if i > 0 and toks[i - 1] in (("punct", "."), ("punct", "->")):
                continue  # a member call of some other object
            if value in ("translate", "QT_TRANSLATE_NOOP") and i + 3 < len(toks) \
                    and context_at(toks, i + 2, constants) and toks[i + 3] == ("punct", ","):
                lits, _ = literals_at(toks, i + 4)
                if lits:
                    texts.append((context_at(toks, i + 2, constants), lits))
            elif value in wrappers and not (i > 0 and toks[i - 1] == ("punct", "::")):
                lits, _ = literals_at(toks, i + 2)
                if lits:
                    texts.append((wrappers[value], lits))
            elif value == "tr":
                lits, _ = literals_at(toks, i + 2)
                if not lits:
                    continue
                if scopes is None:
                    scopes = scope_names(toks)
                prefix, cls = scopes[i]
                if i > 1 and toks[i - 1] == ("punct", "::") and toks[i - 2][0] == "ident":
                    cls = toks[i - 2][1]
                if cls:
                    texts.append((qualified(prefix, cls), lits))
    # Tool descriptors name their tools with translate("id", "Name").
    tools = os.path.join(ROOT, "tools")
    pattern = re.compile(r"""translate\(\s*["'](\w+)["']\s*,\s*"((?:\\.|[^"\\])*)"\s*\)""")
    if os.path.isdir(tools):
        for name in sorted(os.listdir(tools)):
            if name.endswith(".py"):
                with open(os.path.join(tools, name), encoding="utf-8") as f:
                    for m in pattern.finditer(f.read()):
                        texts.append((m.group(1), ['"' + m.group(2) + '"']))
    return texts


def write_noop_file(texts, path):
    seen = set()
    with open(path, "w", encoding="utf-8") as f:
        f.write("// Generated by scripts/translations.py for lupdate.\n")
        f.write("static const char *const texts[] = {\n")
        for ctx, lits in texts:
            key = (ctx, tuple(lits))
            if key in seen:
                continue
            seen.add(key)
            f.write('    QT_TRANSLATE_NOOP("%s", %s),\n' % (ctx, " ".join(lits)))
        f.write("};\n")


def ts_files():
    folder = os.path.join(ROOT, "resources", "translations")
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".ts"))


def run_lupdate(noop, ts):
    subprocess.run([shutil.which("lupdate"), "-silent", "-locations", "none", "-no-ui-lines", noop, "-ts", ts],
                   check=True, stdout=subprocess.DEVNULL)


def untranslated(ts):
    """(context, source) of the current messages of a .ts file without a translation."""
    missing = []
    for context in ET.parse(ts).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            tr = message.find("translation")
            kind = tr.get("type") if tr is not None else None
            if kind in ("vanished", "obsolete"):
                continue
            if tr is None or not (tr.text or "").strip():
                missing.append((name, message.findtext("source")))
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--report", action="store_true")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    texts = extract()
    if args.list:
        for ctx, lits in texts:
            text = eval_literal('"' + "".join(l[1:-1] for l in lits) + '"')
            print("%s\t%s" % (ctx, text.replace("\n", "\\n")))
        return 0
    if not shutil.which("lupdate"):
        print("lupdate not found (Debian package qttools5-dev-tools): nothing to compare")
        return 0 if args.report else 1
    with tempfile.TemporaryDirectory() as tmp:
        noop = os.path.join(tmp, "texts.cpp")
        write_noop_file(texts, noop)
        for ts in ts_files():
            target = ts
            if args.report:
                target = os.path.join(tmp, os.path.basename(ts))
                shutil.copy(ts, target)
            run_lupdate(noop, target)
            if args.report:
                missing = untranslated(target)
                print("%s: %d texts without a translation" % (os.path.basename(ts), len(missing)))
                for ctx, source in missing:
                    print("  [%s] %s" % (ctx, source.replace("\n", "\\n")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
