// The analysis of CodeParser: washing triple-quoted strings, the line scan and
// the placing of the leaves. Pure functions of the text; safe on any thread.

#include "core/editor/codeparser.h"

#include <QRegularExpression>
#include <QVector>

#include <algorithm>

namespace ruva
{

namespace
{

// A null flag means the analysis never stops early.
bool exitRequested(const std::atomic<bool> *flag)
{
    return flag && flag->load(std::memory_order_relaxed);
}

// Scan state of one line up to a position: inside a single-line string of some
// quote kind, or in a comment. Line breaks reset it.
struct LineScanner {
    explicit LineScanner(const QChar *data) : d(data) {}

    // `inString` holds the quote character that opened the current string and is null outside
    // strings.
    const QChar *d;
    int pos = 0;
    QChar inString;
    bool inComment = false;

    // Restarts the scan at `at` with no open string or comment. Callers pass the start of a line,
    // or the position after a blanked string.
    void reset(int at)
    {
        pos = at;
        inString = QChar();
        inComment = false;
    }

    // Scans only forward, from `pos` up to but not including `to`. A string closes only on the
    // same quote kind when it is not preceded by a backslash, and a `#` inside a string does not
    // start a comment.
    void advance(int to)
    {
        for (; pos < to; ++pos) {
            const QChar c = d[pos];
            if (c == QLatin1Char('\n')) {
                inString = QChar();
                inComment = false;
            } else if (inComment) {
                continue;
            } else if (!inString.isNull()) {
                // `pos - 1` is valid here because a string can only have been opened at an earlier
                // position.
                if (c == inString && d[pos - 1] != QLatin1Char('\\'))
                    inString = QChar();
            } else if (c == QLatin1Char('#')) {
                inComment = true;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                inString = c;
            }
        }
    }

    bool clean() const { return inString.isNull() && !inComment; }
};

// These helpers return views into the same text without copying; the strip functions trim
// whitespace at the end, at the start, or at both ends.
QStringRef rstripped(const QStringRef &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

QStringRef lstripped(const QStringRef &s)
{
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
}

QStringRef stripped(const QStringRef &s)
{
    return lstripped(rstripped(s));
}

// Group 2 is the class name and group 3 the bracketed base list including its brackets, so `class
// A(B, C):` gives `A` and `(B, C)`. Group 1 admits a `cdef` or `cpdef` prefix. The pattern is
// built once, in a thread-safe function-local static.
const QRegularExpression &classPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(cp?def\s+)?class\s+([a-zA-Z_][a-zA-Z_0-9]*)\s*(\(.*?\))?\s*:)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Group 4 is the function name and group 5 the text up to the first `)`, because `.*?` is lazy:
// `def f(a, b=1):` gives `a, b=1`, while `def f(a=g(1)):` gives `a=g(1`. Group 3 admits one extra
// word (with `*`) between `def` and the name.
const QRegularExpression &defPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(async )?(cp?)?def\s+([a-zA-Z_][\*a-zA-Z_0-9]*\s+)?)"
                       R"(([a-zA-Z_][a-zA-Z_0-9]*)\s*\((.*?)\))"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool isTodoWord(const QStringRef &comment)
{
    int end = comment.indexOf(QLatin1Char(' '));
    QStringRef word = end < 0 ? comment : comment.left(end);
    int n = word.size();
    while (n > 0 && word.at(n - 1) == QLatin1Char(':'))
        --n;
    word = word.left(n);
    return word.compare(QLatin1String("todo"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("2do"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("fixme"), Qt::CaseInsensitive) == 0;
}

// A class header whose base list runs over several lines: the code parts of
// the following lines (at most 15) up to the one that closes the brackets.
// Without such a line, the code part alone.
QString joinOpenBrackets(const QStringRef &code, const QVector<QStringRef> &lines, int idx)
{
    auto depthOf = [](const QStringRef &s) {
        int depth = 0;
        for (const QChar c : s) {
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
        }
        return depth;
    };
    int depth = depthOf(code);
    QString combined = code.toString();
    // Looks at no more than the 15 lines after the header, and never past the last line.
    const int last = std::min<int>(lines.size() - 1, idx + 15);
    // Stops as soon as the brackets balance (or close too often), so later lines are not joined.
    // For example, `class A(B,` followed by `C):` becomes `class A(B, C):`.
    for (int j = idx + 1; j <= last && depth > 0; ++j) {
        QStringRef next = lines.at(j);
        // A comment on a continuation line is cut off before its brackets are counted.
        const int hash = next.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            next = next.left(hash);
        next = stripped(next);
        depth += depthOf(next);
        combined += QLatin1Char(' ');
        combined += next;
    }
    // Brackets that never close belong to half-written code, not to a header.
    return depth == 0 ? combined : code.toString();
}

} // namespace

// Accepts a letter or `_` first, then letters, numbers, `_`, combining marks and connector
// punctuation. A `.` fails, so `a.b` is not valid.
bool CodeParser::IsValidName(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.at(0);
    if (!(first.isLetter() || first == QLatin1Char('_')))
        return false;
    for (const QChar c : name) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_'))
            continue;
        const QChar::Category cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
            cat == QChar::Punctuation_Connector)
            continue;
        return false;
    }
    return true;
}

QStringList CodeParser::ParseImport(const QString &names)
{
    QStringList result;
    // Each comma part gives its alias when ` as ` appears after its first character, else the
    // whole part, so `os, numpy as np` gives `os` and `np`. Dotted names are kept as they are, so
    // `import a.b` gives `a.b`.
    for (const QStringRef &part : names.splitRef(QLatin1Char(','))) {
        const int as = part.indexOf(QLatin1String(" as "));
        const QString name = (as > 0 ? stripped(part.mid(as + 4)) : stripped(part)).toString();
        // A trailing comma of half-written code gives no empty name.
        if (!name.isEmpty())
            result << name;
    }
    return result;
}

namespace
{

bool isDottedName(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    return std::all_of(parts.begin(), parts.end(), &CodeParser::IsValidName);
}

} // namespace

// Splits the code into an optional module and a name list, then rebuilds only the part whose alias
// (or, without an alias, its name) equals `name`. For example, `from a.b import c as d, e` with
// `e` gives `from a.b import e`, and with `d` gives `from a.b import c as d`.
QString CodeParser::ImportStatement(const QString &code, const QString &name)
{
    QString module, list;
    if (code.startsWith(QLatin1String("import "))) {
        list = code.mid(7);
    } else if (code.startsWith(QLatin1String("from "))) {
        const int i = code.indexOf(QLatin1String(" import "));
        if (i < 0)
            return QString();
        // The module is the text between `from ` and the first ` import `, and it must be a valid
        // dotted name.
        module = code.mid(5, i - 5).trimmed();
        if (!isDottedName(module))
            return QString();
        list = code.mid(i + 8);
    } else {
        return QString();
    }
    // The same split as ParseImport, so that the name is found in the part that gave it.
    for (const QString &part : list.split(QLatin1Char(','))) {
        const int as = part.indexOf(QLatin1String(" as "));
        const QString original = (as > 0 ? part.left(as) : part).trimmed();
        const QString alias = as > 0 ? part.mid(as + 4).trimmed() : QString();
        if ((alias.isEmpty() ? original : alias) != name)
            continue;
        // A plain import allows a dotted original such as `a.b`. A from-import needs a single
        // name, so `(b` from `from m import (b, c)` is rejected.
        const bool valid = (module.isEmpty() ? isDottedName(original) : IsValidName(original)) &&
                           (alias.isEmpty() || IsValidName(alias));
        if (!valid)
            return QString();
        QString statement = module.isEmpty()
                                ? QStringLiteral("import ") + original
                                : QStringLiteral("from ") + module + QStringLiteral(" import ") +
                                      original;
        if (!alias.isEmpty())
            statement += QStringLiteral(" as ") + alias;
        return statement;
    }
    return QString();
}

// A match before the first line break is returned without a check. For later matches, the scanner
// is reused when the match lies on the scanner's line at or after its position, so several matches
// on one line are scanned once. Otherwise the scanner restarts at the start of the match's line.
int CodeParser::findString(const QString &text, const QString &s, int i)
{
    const int firstBreak = text.indexOf(QLatin1Char('\n'));
    LineScanner scanner(text.constData());
    int p = text.indexOf(s, i);
    while (p >= 0) {
        if (firstBreak < 0 || p < firstBreak)
            return p;
        const int lineStart = text.lastIndexOf(QLatin1Char('\n'), p) + 1;
        if (scanner.pos < lineStart || scanner.pos > p)
            scanner.reset(lineStart);
        scanner.advance(p);
        if (scanner.clean())
            return p;
        p = text.indexOf(s, p + 1);
    }
    return -1;
}

QString CodeParser::washMultilineStrings(QString text, const std::atomic<bool> *exitFlag)
{
    // The scan state is carried forward instead of rescanning each line from its
    // start; after a blanked string it is known to be clean (the string's first
    // two quotes open and close, the rest is spaces), so each character is
    // scanned once.
    static const QString single = QStringLiteral("'''");
    static const QString dbl = QStringLiteral("\"\"\"");
    const int n = text.size();
    // Fewer than three characters cannot hold a triple quote.
    if (n < 3)
        return text;
    QChar *d = text.data();
    const int firstBreak = text.indexOf(QLatin1Char('\n'));
    LineScanner scanner(d);
    // `rs` and `rd` are the next candidate positions of each delimiter kind; `-1` means there is
    // none.
    int rs = text.indexOf(single);
    int rd = text.indexOf(dbl);
    while (rs >= 0 || rd >= 0) {
        if (exitRequested(exitFlag))
            break;
        // The earlier of the two candidates is handled first.
        const bool isSingle = rd < 0 || (rs >= 0 && rs < rd);
        const int p = isSingle ? rs : rd;
        bool valid = firstBreak < 0 || p < firstBreak;
        if (!valid) {
            // The scanner runs on from wherever it stopped without resetting, because a line break
            // clears its state by itself. Candidates only move forward, so `p` is never behind it.
            scanner.advance(p);
            valid = scanner.clean();
        }
        if (!valid) {
            if (isSingle)
                rs = text.indexOf(single, p + 1);
            else
                rd = text.indexOf(dbl, p + 1);
            continue;
        }
        const QString &delim = isSingle ? single : dbl;
        const int close = text.indexOf(delim, p + 3);
        const int end = close < 0 ? n - 1 : close + 2;
        // Keeps the opening pair of quotes and blanks everything up to the last closing quote,
        // leaving whitespace (line breaks included) untouched, so line numbers stay the same. `x =
        // """ab"""` becomes `x = ""` followed by spaces. An unclosed string is blanked up to the
        // end of the text.
        for (int k = p + 2; k <= end; ++k) {
            if (!d[k].isSpace())
                d[k] = QLatin1Char(' ');
        }
        const int next = end + 1;
        scanner.reset(next);
        // A candidate is searched again only when it fell inside the blanked span.
        if (rs >= 0 && rs < next)
            rs = text.indexOf(single, next);
        if (rd >= 0 && rd < next)
            rd = text.indexOf(dbl, next);
    }
    return text;
}

// Washes the strings, splits the text into lines, then makes one pass. Classes, defs and
// main-guard blocks form the tree through the open-block chain, attributes hang under their
// method, and cells, to-dos and imports are gathered as leaves and placed afterwards. The exit
// flag is checked once per line.
std::shared_ptr<ParseResult> CodeParser::analyze(const QString &source, const QString &editorId,
                                                 const std::atomic<bool> *exitFlag)
{
    auto result = std::make_shared<ParseResult>(editorId);
    const QString text = washMultilineStrings(source, exitFlag);
    if (exitRequested(exitFlag))
        return nullptr;

    // Line spans of the washed text.
    QVector<QStringRef> lines;
    {
        int start = 0;
        const int n = text.size();
        while (start < n) {
            int end = text.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = n;
            // Views into `text`, which lives until the function returns. A final line break adds
            // no empty last line.
            lines.append(QStringRef(&text, start, end - start));
            start = end + 1;
        }
    }

    FictiveObject *root = result->root();
    // `open` is the innermost class, def or main-guard block that has not yet been closed by a
    // less indented line.
    FictiveObject *open = root;
    std::vector<FictiveObject *> structure;
    std::vector<FictiveObject *> leaves;

    // Climbs to the nearest open ancestor with a smaller indent and appends the item there. For
    // example, with `open` a def at indent 4 inside a class at indent 0, a new def at indent 4
    // becomes a child of the class. The new item becomes the open block.
    auto appendToStructure = [&](FictiveObject *item) {
        FictiveObject *node = open;
        while (node != root && node->indent >= item->indent)
            node = node->parent;
        item->parent = node;
        node->children.push_back(item);
        structure.push_back(item);
        open = item;
    };

    const QLatin1String space(" ");
    for (int idx = 0; idx < lines.size(); ++idx) {
        if (exitRequested(exitFlag))
            return nullptr;
        const int linenr = idx + 1;
        const QStringRef raw = lines.at(idx);
        // Counts leading whitespace characters, so a tab counts as one column.
        int indent = 0;
        while (indent < raw.size() && raw.at(indent).isSpace())
            ++indent;
        const QStringRef line = rstripped(raw.mid(indent));
        if (line.isEmpty())
            continue;

        // Cells
        if (line.startsWith(QLatin1String("#"))) {
            int prefix = 0;
            if (line.startsWith(QLatin1String("##")))
                prefix = 2;
            else if (line.startsWith(QLatin1String("#%%")))
                prefix = 3;
            else if (line.startsWith(QLatin1String("# %%")))
                prefix = 4;
            if (prefix) {
                leaves.push_back(result->make(QStringLiteral("cell"),
                                              lstripped(line.mid(prefix)).toString(), linenr,
                                              indent));
                continue;
            }
        }

        // Comments and to-do items
        QStringRef code = line;
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0) {
            const QStringRef comment = stripped(line.mid(hash + 1));
            code = rstripped(line.left(hash));
            if (!comment.isEmpty() && isTodoWord(comment)) {
                FictiveObject *todo =
                    result->make(QStringLiteral("todo"), comment.toString(), linenr, indent);
                // A to-do spans just its own line.
                todo->linenr2 = linenr + 1;
                leaves.push_back(todo);
            }
        }
        // A line that holds only a comment returns here, before the block-closing step, so a less
        // indented comment inside a function does not end it.
        if (code.isEmpty())
            continue;

        // Blocks that end here
        while (open != root && indent <= open->indent) {
            open->linenr2 = linenr;
            open = open->parent;
        }

        // A cheap substring test comes before the regex. When the header fails to match and
        // contains `(`, the base list may continue on the following lines.
        if (code.contains(QLatin1String("class"))) {
            QRegularExpressionMatch m = classPattern().match(code);
            if (!m.hasMatch() && code.contains(QLatin1Char('(')))
                m = classPattern().match(joinOpenBrackets(code, lines, idx));
            if (m.hasMatch()) {
                FictiveObject *item =
                    result->make(QStringLiteral("class"), m.captured(2), linenr, indent);
                QString bases = m.captured(3);
                if (!bases.isEmpty()) {
                    // Drops the outer brackets and splits on commas, so `(B, C)` gives the supers
                    // `B` and `C`.
                    for (const QStringRef &b : bases.midRef(1, bases.size() - 2).split(',')) {
                        const QStringRef s = stripped(b);
                        if (!s.isEmpty())
                            item->supers << s.toString();
                    }
                }
                appendToStructure(item);
                continue;
            }
        }

        if (code.contains(QLatin1String("def "))) {
            QString combined = code.toString();
            // Up to 15 following lines are appended so that a parameter list wrapped over several
            // lines still reaches its `)`. The pattern is anchored at the start, so only this
            // line's `def` can match.
            const int last = std::min<int>(lines.size() - 1, idx + 15);
            for (int j = idx + 1; j <= last; ++j) {
                combined += space;
                combined += stripped(lines.at(j));
            }
            const QRegularExpressionMatch m = defPattern().match(combined);
            if (m.hasMatch()) {
                FictiveObject *item =
                    result->make(QStringLiteral("def"), m.captured(4), linenr, indent);
                item->sig = m.captured(5);
                appendToStructure(item);
                // Inside a class, the method name joins the class members. The self name is the
                // first parameter on this line, taken up to `,` or `)`, so `def m(self, x):` gives
                // `self` and `def m():` gives none.
                if (item->parent->isA("class")) {
                    item->parent->members << item->name;
                    const int open_ = code.indexOf(QLatin1Char('('));
                    if (open_ >= 0) {
                        QStringRef rest = code.mid(open_ + 1);
                        int end = rest.indexOf(QLatin1Char(','));
                        if (end < 0)
                            end = rest.indexOf(QLatin1Char(')'));
                        const QStringRef first = stripped(end < 0 ? rest : rest.left(end));
                        if (!first.isEmpty())
                            item->selfname = first.toString();
                    }
                }
            }
            // Any line containing `def ` stops here, matched or not, so it is never read as an
            // import or an attribute assignment.
            continue;
        }

        if (code.contains(QLatin1String("import "))) {
            QStringList names;
            // A plain import keeps dotted names. A from-import keeps only single valid names.
            if (code.startsWith(QLatin1String("import "))) {
                names = ParseImport(code.mid(7).toString());
            } else if (code.startsWith(QLatin1String("from "))) {
                const int i = code.indexOf(QLatin1String(" import "));
                const QStringRef rest = i < 0 ? code.mid(7) : code.mid(i + 8);
                for (const QString &name : ParseImport(rest.toString())) {
                    if (IsValidName(name))
                        names << name;
                }
            }
            const QString codeText = code.toString();
            for (const QString &name : names) {
                // Each name gets its own leaf carrying the whole code part, from which
                // `ImportStatement` later rebuilds that name's statement. The leaf spans one line
                // and is also recorded in the result's import list.
                FictiveObject *item = result->make(QStringLiteral("import"), name, linenr, indent);
                item->text = codeText;
                item->linenr2 = linenr + 1;
                leaves.push_back(item);
                result->imports().push_back(item);
            }
            continue;
        }

        // Only an unindented main guard counts. It enters the tree as a block, so its body nests
        // under it.
        if (indent == 0 && code.startsWith(QLatin1String("if __name__ ==")) &&
            code.contains(QLatin1String("__main__"))) {
            FictiveObject *item = result->make(QStringLiteral("nameismain"),
                                               QStringLiteral("__main__"), linenr, indent);
            item->text = code.toString();
            appendToStructure(item);
            continue;
        }

        // Inside a method with a self name, targets such as `self.x` in `self.x = 1` or `self.a,
        // self.b = f()` become attribute children of the method and members of its class, without
        // duplicates. A target such as `self.x.y` fails the name check and is skipped.
        if (open->isA("def") && !open->selfname.isNull() && code.contains(QLatin1Char('='))) {
            const QStringRef targets = code.left(code.indexOf(QLatin1Char('=')));
            const QString prefix = open->selfname + QLatin1Char('.');
            FictiveObject *cls = open->parent;
            for (const QStringRef &part : targets.split(QLatin1Char(','))) {
                const QStringRef target = stripped(part);
                if (!target.startsWith(prefix))
                    continue;
                const QString attr = target.mid(prefix.size()).toString();
                if (!IsValidName(attr))
                    continue;
                FictiveObject *item =
                    result->make(QStringLiteral("attribute"), attr, linenr, indent);
                // Attributes are attached directly and never become `open`, so the lines that
                // follow still belong to the method.
                item->parent = open;
                open->children.push_back(item);
                if (cls && !cls->members.contains(attr))
                    cls->members << attr;
            }
        }
    }

    // Place the leaves (cells, to-dos, imports) among the classes and functions.
    std::vector<FictiveObject *> defs;
    // The structure list is in line order, which the `upper_bound` below relies on.
    for (FictiveObject *item : structure) {
        if (item->isClassOrDef())
            defs.push_back(item);
    }
    struct Insertion {
        FictiveObject *sibling;
        FictiveObject *leaf;
    };
    std::vector<std::pair<FictiveObject *, Insertion>> insertions;
    insertions.reserve(leaves.size());
    for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
        FictiveObject *leaf = *it;
        const int line = leaf->linenr;
        // `b` is the first class or def that starts after the leaf's line.
        auto b = std::upper_bound(defs.begin(), defs.end(), line,
                                  [](int l, const FictiveObject *o) { return l < o->linenr; });
        auto a = b;
        FictiveObject *A = nullptr;
        // `A` is the last class or def that starts strictly before the leaf's line. A leaf before
        // every def goes to the front of the root.
        while (a != defs.begin()) {
            --a;
            if ((*a)->linenr < line) {
                A = *a;
                break;
            }
        }
        if (!A) {
            leaf->parent = root;
            insertions.push_back({root, {nullptr, leaf}});
            continue;
        }
        FictiveObject *stop = b != defs.end() ? (*b)->parent : root;
        FictiveObject *node = A;
        FictiveObject *sibling = nullptr;
        while (node != stop && node != root &&
               (node->indent >= leaf->indent || node->linenr2 < line)) {
            sibling = node;
            node = node->parent;
        }
        leaf->parent = node;
        insertions.push_back({node, {sibling, leaf}});
    }
    // Leaves went in last first, each directly after its sibling: that keeps the
    // leaves that follow one sibling in the order they were found. Applied in one
    // pass per parent so that long files stay linear.
    QHash<FictiveObject *, QHash<FictiveObject *, std::vector<FictiveObject *>>> groups;
    for (auto it = insertions.rbegin(); it != insertions.rend(); ++it)
        groups[it->first][it->second.sibling].push_back(it->second.leaf);
    for (auto g = groups.begin(); g != groups.end(); ++g) {
        FictiveObject *parent = g.key();
        auto &bySibling = g.value();
        std::vector<FictiveObject *> children;
        // Rebuilds each parent's list once: the leaves with no sibling first, then each existing
        // child followed by its leaves. Leaves are never siblings themselves, so one pass is
        // enough.
        children.reserve(parent->children.size() + leaves.size());
        auto front = bySibling.constFind(nullptr);
        if (front != bySibling.constEnd())
            children.insert(children.end(), front->begin(), front->end());
        for (FictiveObject *child : parent->children) {
            children.push_back(child);
            auto after = bySibling.constFind(child);
            if (after != bySibling.constEnd())
                children.insert(children.end(), after->begin(), after->end());
        }
        parent->children.swap(children);
    }
    return result;
}

} // namespace ruva
