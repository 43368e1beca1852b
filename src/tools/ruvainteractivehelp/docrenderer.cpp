/*
 * Turns a Python docstring into HTML for the help view. splitLines unifies line endings, expands
 * tabs and records each line's indentation. render then walks the lines and, at each point,
 * handles the first construct it finds: underlined headings, Google "Args:" sections, a term with
 * its definition, indented quotes or literal blocks, doctest runs, directives, comments, field
 * lists, lists, and otherwise paragraphs. Nested blocks are dedented and passed back to render,
 * and sections named in entrySections go to renderEntries as name, type and description lists.
 * inlineToHtml handles the inline markup of each paragraph, escaping all other text and turning
 * Python role targets into "help:" links.
 */
#include "tools/ruvainteractivehelp/docrenderer.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <climits>

namespace ruva::tools
{

namespace
{

// One source line after tab expansion. A blank line has indent 0, so it never decides a block end
// or a dedent amount.
struct Line {
    int indent = 0;
    QString text; // without the indentation and trailing white space
    bool blank() const { return text.isEmpty(); }
};
using Lines = QVector<Line>;

Lines splitLines(const QString &doc)
{
    Lines out;
    const QStringList raw = QString(doc).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                .split(QLatin1Char('\n'));
    for (const QString &r : raw) {
        QString expanded;
        // Tabs go to the next multiple of 8 columns, for example "\tx" becomes 8 spaces and x, and
        // "ab\tc" becomes "ab", 6 spaces and "c".
        for (const QChar c : r) {
            if (c == QLatin1Char('\t'))
                expanded += QString(8 - expanded.size() % 8, QLatin1Char(' '));
            else
                expanded += c;
        }
        int indent = 0;
        while (indent < expanded.size() && expanded.at(indent).isSpace())
            ++indent;
        Line line;
        line.text = expanded.mid(indent);
        while (!line.text.isEmpty() && line.text.back().isSpace())
            line.text.chop(1);
        line.indent = line.text.isEmpty() ? 0 : indent;
        out.append(line);
    }
    return out;
}

// The lines [from, to) moved left so that the least indented one starts at column 0.
Lines dedent(const Lines &lines, int from, int to)
{
    // If every line is blank, least stays INT_MAX, which does no harm because blank lines are not
    // shifted.
    int least = INT_MAX;
    for (int i = from; i < to; ++i)
        if (!lines[i].blank())
            least = std::min(least, lines[i].indent);
    Lines out;
    for (int i = from; i < to; ++i) {
        Line l = lines[i];
        if (!l.blank())
            l.indent -= least;
        out.append(l);
    }
    return out;
}

// End of the block after `start` whose lines are blank or indented more than `indent`;
// trailing blank lines are left out.
int blockEnd(const Lines &lines, int start, int indent)
{
    int j = start;
    // For example, with indent 4 and lines at indents 8, blank, 8, blank, 4 starting at the first
    // 8, the result is the index just after the second 8. The trailing blank is excluded. If the
    // line at start is not deeper, start itself is returned.
    while (j < lines.size() && (lines[j].blank() || lines[j].indent > indent))
        ++j;
    while (j > start && lines[j - 1].blank())
        --j;
    return j;
}

bool isUnderline(const QString &s)
{
    static const QString marks = QStringLiteral("=-~^*+#\"'`:._");
    // At least three copies of one mark: "---" and "~~~" qualify, "--" and "-=-" do not.
    if (s.size() < 3 || !marks.contains(s.at(0)))
        return false;
    return std::all_of(s.begin(), s.end(), [&](QChar c) { return c == s.at(0); });
}

const QSet<QString> &entrySections()
{
    // Names are lower case because titles are lowercased before lookup. The bodies of these
    // sections are parsed as entry lists, not as free text.
    static const QSet<QString> s = {
        "parameters", "params",  "arguments",   "args",     "other parameters",
        "keyword arguments",     "kwargs",      "keyword args",
        "returns",    "return",  "yields",      "yield",    "raises",
        "raise",      "warns",   "attributes",  "receives", "exceptions",
        "methods",    "see also"};
    return s;
}

const QSet<QString> &googleSections()
{
    // These extra names count only as Google-style headings; their bodies are rendered as ordinary
    // text.
    static QSet<QString> s = [] {
        QSet<QString> t = entrySections();
        for (const char *name : {"notes", "note", "examples", "example", "references",
                                 "warnings", "warning", "todo", "tip", "hint"})
            t.insert(QString::fromLatin1(name));
        return t;
    }();
    return s;
}

// "Args:" heading of a Google-style section: a known name and a colon, with an indented
// block below.
bool isGoogleHeading(const Lines &lines, int i)
{
    const QString &t = lines[i].text;
    // A line ending in "::" marks a literal block, so it is never taken as a heading. "Returns:"
    // is looked up as "returns", and the next non-blank line must be indented deeper.
    if (!t.endsWith(QLatin1Char(':')) || t.endsWith(QLatin1String("::")))
        return false;
    if (!googleSections().contains(t.chopped(1).trimmed().toLower()))
        return false;
    int j = i + 1;
    while (j < lines.size() && lines[j].blank())
        ++j;
    return j < lines.size() && lines[j].indent > lines[i].indent;
}

// 1: underlined title; 2: over- and underlined title; 0: no heading at line i.
int headingAt(const Lines &lines, int i)
{
    const int n = lines.size();
    const Line &l = lines[i];
    if (l.blank())
        return 0;
    // Over- and underlined form: an underline, a non-blank title that is not itself an underline,
    // and an underline starting with the same mark. The two underlines may differ in length.
    if (isUnderline(l.text) && i + 2 < n && !lines[i + 1].blank() &&
        !isUnderline(lines[i + 1].text) && lines[i + 2].text.startsWith(l.text.at(0)) &&
        isUnderline(lines[i + 2].text))
        return 2;
    // Underlined form: the title, then an underline at the same indentation, as in "Notes" above
    // "-----".
    if (!isUnderline(l.text) && i + 1 < n && isUnderline(lines[i + 1].text) &&
        lines[i + 1].indent == l.indent && lines[i + 1].text.size() >= std::min(3, int(l.text.size())))
        return 1;
    return 0;
}

QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

bool isDottedName(const QString &s)
{
    // For example, "os.path" matches, while "os." and "1x" do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][\\w.]*$"));
    return re.match(s).hasMatch() && !s.endsWith(QLatin1Char('.'));
}

QString helpLink(const QString &name, const QString &shown)
{
    // Both the target and the shown text are escaped; the "help:" scheme carries the name to look
    // up.
    return QStringLiteral("<a href=\"help:%1\"><code>%2</code></a>").arg(esc(name), esc(shown));
}

// A lone paragraph is shown without its <p> (inside list items and definitions).
QString unwrapSingleParagraph(const QString &html)
{
    // The paragraph is unwrapped only when there is exactly one <p>. "<p>a</p>" becomes "a", while
    // "<p>a</p><p>b</p>" is kept. mid drops the 3 opening and 4 closing characters.
    if (html.startsWith(QLatin1String("<p>")) && html.endsWith(QLatin1String("</p>")) &&
        html.count(QLatin1String("<p>")) == 1)
        return html.mid(3, html.size() - 7);
    return html;
}

QString pre(const Lines &lines, int from, int to)
{
    while (from < to && lines[from].blank())
        ++from;
    QStringList text;
    const Lines d = dedent(lines, from, to);
    // The dedented indentation is rebuilt as spaces, so relative indentation survives inside the
    // <pre>.
    for (const Line &l : d)
        text << QString(l.indent, QLatin1Char(' ')) + l.text;
    return QStringLiteral("<pre>%1</pre>").arg(esc(text.join(QLatin1Char('\n'))));
}

// Declared early because the section, field, list and directive renderers call render on their
// nested blocks.
QString render(const Lines &lines);

struct Entry {
    QString name;
    QString type;
    QString html; // the description
};

// name, type and html are already HTML and are inserted without escaping. A <dd> is written only
// when there is a description.
QString entriesHtml(const QList<Entry> &entries)
{
    QString out = QStringLiteral("<dl>");
    for (const Entry &e : entries) {
        out += QStringLiteral("<dt>") + e.name;
        if (!e.type.isEmpty())
            out += QStringLiteral(" : <i>") + e.type + QStringLiteral("</i>");
        out += QStringLiteral("</dt>");
        if (!e.html.isEmpty())
            out += QStringLiteral("<dd>") + e.html + QStringLiteral("</dd>");
    }
    return out + QStringLiteral("</dl>");
}

// The body of a section whose lines are entries: a header line, then its indented
// description (numpydoc "x : int", Google "x (int): text", See Also "name : text").
QString renderEntries(const Lines &lines, const QString &section)
{
    // The google pattern matches "x (int): text" and allows leading stars for "*args". numpy
    // matches "x : int" up to the first spaced colon. googleNoType matches "x: text" and needs
    // text after the colon.
    static const QRegularExpression google(
        QStringLiteral("^(\\**[\\w.]+)\\s*\\(([^)]*)\\)\\s*:\\s*(.*)$"));
    static const QRegularExpression numpy(QStringLiteral("^(.+?)\\s+:\\s*(.*)$"));
    static const QRegularExpression googleNoType(QStringLiteral("^(\\**[\\w.]+):\\s+(.+)$"));
    const bool seeAlso = section == QLatin1String("see also");
    QList<Entry> entries;
    int i = 0;
    while (i < lines.size()) {
        if (lines[i].blank()) {
            ++i;
            continue;
        }
        const QString header = lines[i].text;
        // The description is the deeper block under the header, dedented and rendered on its own.
        const int end = blockEnd(lines, i + 1, lines[i].indent);
        const QString description = render(dedent(lines, i + 1, end));
        Entry e;
        QString inlineText;
        if (seeAlso) {
            // For a header like "a, b.c : text", each comma-separated name becomes role markup, a
            // help link when it is dotted, or escaped text. The part after " : " becomes the
            // description.
            const int colon = header.indexOf(QLatin1String(" : "));
            const QString names = colon < 0 ? header : header.left(colon);
            if (colon >= 0)
                inlineText = header.mid(colon + 3).trimmed();
            QStringList shown;
            for (QString name : names.split(QLatin1Char(','))) {
                name = name.trimmed();
                if (name.startsWith(QLatin1Char(':')) || name.contains(QLatin1Char('`')))
                    shown << inlineToHtml(name);
                else if (isDottedName(name))
                    shown << helpLink(name, name);
                else if (!name.isEmpty())
                    shown << esc(name);
            }
            e.name = shown.join(QLatin1String(", "));
        } else if (auto m = google.match(header); m.hasMatch()) {
            e.name = QStringLiteral("<b>%1</b>").arg(esc(m.captured(1)));
            e.type = inlineToHtml(m.captured(2).trimmed());
            inlineText = m.captured(3);
        } else if (auto m = numpy.match(header); m.hasMatch()) {
            e.name = QStringLiteral("<b>%1</b>").arg(esc(m.captured(1)));
            e.type = inlineToHtml(m.captured(2).trimmed());
        } else if (auto m = googleNoType.match(header); m.hasMatch()) {
            e.name = QStringLiteral("<b>%1</b>").arg(esc(m.captured(1)));
            inlineText = m.captured(2);
        } else {
            // A header that fits no pattern becomes the whole name, with its inline markup
            // rendered.
            e.name = QStringLiteral("<b>%1</b>").arg(inlineToHtml(header));
        }
        // Inline text comes first, then the block after a <br>. For example, "x (int): count" over
        // the block "more" gives "count<br>more".
        e.html = inlineText.isEmpty() ? unwrapSingleParagraph(description)
                                      : inlineToHtml(inlineText) +
                                            (description.isEmpty() ? QString()
                                                                   : QStringLiteral("<br>") +
                                                                         unwrapSingleParagraph(description));
        entries << e;
        i = end;
    }
    return entriesHtml(entries);
}

QString heading(const QString &title)
{
    return QStringLiteral("<h3>%1</h3>").arg(esc(title));
}

// A run of reST fields (":param x: text", ":type x: int", ":returns: ...") shown as
// sections.
int renderFields(const Lines &lines, int i, QString &out)
{
    // For example, ":param int x: text" gives kind "param", args " int x" and the text. Groups
    // keep their first-seen order by title, and byName merges ":param x:" and ":type x:" into one
    // entry.
    static const QRegularExpression field(
        QStringLiteral("^:([A-Za-z]+)((?:\\s+[^:]+)?):(?:\\s+(.*))?$"));
    struct Group {
        QString title;
        QList<Entry> entries;
        QHash<QString, int> byName;
    };
    QList<Group> groups;
    auto group = [&](const QString &title) -> Group & {
        for (Group &g : groups)
            if (g.title == title)
                return g;
        groups.append(Group{title, {}, {}});
        return groups.last();
    };
    auto entry = [&](Group &g, const QString &name) -> Entry & {
        auto it = g.byName.constFind(name);
        if (it != g.byName.constEnd())
            return g.entries[*it];
        g.byName.insert(name, g.entries.size());
        g.entries.append(Entry{QStringLiteral("<b>%1</b>").arg(esc(name)), {}, {}});
        return g.entries.last();
    };
    // The run continues across blank lines only when the next non-blank line is a field at this
    // same indentation.
    const int base = lines[i].indent;
    while (i < lines.size()) {
        if (lines[i].blank()) {
            int j = i;
            while (j < lines.size() && lines[j].blank())
                ++j;
            if (j < lines.size() && lines[j].indent == base && field.match(lines[j].text).hasMatch()) {
                i = j;
                continue;
            }
            break;
        }
        const QRegularExpressionMatch m = field.match(lines[i].text);
        if (lines[i].indent != base || !m.hasMatch())
            break;
        const QString kind = m.captured(1).toLower();
        QStringList argWords = m.captured(2).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int end = blockEnd(lines, i + 1, base);
        Lines body;
        // The inline text becomes an indent-0 first line in front of the dedented continuation, so
        // both usually render as one paragraph.
        body.append(Line{0, m.captured(3).trimmed()});
        body += dedent(lines, i + 1, end);
        const QString html = unwrapSingleParagraph(render(body));
        // The last word is the name and the words before it are an inline type: ":param int x:"
        // gives name x and type int.
        const QString name = argWords.isEmpty() ? QString() : argWords.takeLast();
        const QString inlineType = argWords.join(QLatin1Char(' '));
        auto named = [&](const QString &title, bool isType) {
            Entry &e = entry(group(title), name);
            if (isType)
                e.type = inlineToHtml(m.captured(3).trimmed());
            else {
                e.html = html;
                if (!inlineType.isEmpty())
                    e.type = inlineToHtml(inlineType);
            }
        };
        // Parameters can be documented in the order of description then type or type then
        // description, because entry() finds the same Entry either way.
        if (QStringList{"param", "parameter", "arg", "argument", "key", "keyword"}.contains(kind))
            named(QStringLiteral("Parameters"), false);
        else if (kind == QLatin1String("type"))
            named(QStringLiteral("Parameters"), true);
        else if (QStringList{"var", "ivar", "cvar"}.contains(kind))
            named(QStringLiteral("Attributes"), false);
        else if (kind == QLatin1String("vartype"))
            named(QStringLiteral("Attributes"), true);
        else if (QStringList{"raises", "raise", "except", "exception"}.contains(kind)) {
            Entry &e = entry(group(QStringLiteral("Raises")), name);
            e.html = html;
        } else if (QStringList{"returns", "return", "rtype"}.contains(kind) ||
                   QStringList{"yields", "yield", "ytype"}.contains(kind)) {
            // Returns and Yields hold a single unnamed entry. rtype or ytype fills its name with
            // the italic type, and returns or yields fills its description.
            const bool yields = kind.startsWith(QLatin1Char('y'));
            Group &g = group(yields ? QStringLiteral("Yields") : QStringLiteral("Returns"));
            if (g.entries.isEmpty())
                g.entries.append(Entry{});
            if (kind == QLatin1String("rtype") || kind == QLatin1String("ytype"))
                g.entries.first().name = QStringLiteral("<i>%1</i>").arg(inlineToHtml(m.captured(3).trimmed()));
            else
                g.entries.first().html = html;
        } else {
            // Unknown kinds go to an untitled group, named "kind name", and are shown without a
            // heading.
            Entry &e = entry(group(QString()), kind + (name.isEmpty() ? QString() : QLatin1Char(' ') + name));
            e.html = html;
        }
        i = end;
    }
    for (const Group &g : groups) {
        if (!g.title.isEmpty())
            out += heading(g.title);
        out += entriesHtml(g.entries);
    }
    // The result is the first line not consumed, so render resumes there.
    return i;
}

bool isListItem(const QString &text, bool *ordered = nullptr, int *width = nullptr)
{
    // Bullets are -, *, + or •, and numbers are digits or # followed by "." or ")". A space and a
    // non-space must follow, so "1.5" is not an item.
    static const QRegularExpression bullet(QStringLiteral("^([-*+\\x{2022}])\\s+\\S"));
    static const QRegularExpression number(QStringLiteral("^(\\d+|#)[.)]\\s+\\S"));
    QRegularExpressionMatch m = bullet.match(text);
    bool isOrdered = false;
    if (!m.hasMatch()) {
        m = number.match(text);
        isOrdered = true;
    }
    if (!m.hasMatch())
        return false;
    if (ordered)
        *ordered = isOrdered;
    if (width) {
        // For example, in "1.  foo" group 1 ends at 1, one more skips the ".", and the spaces
        // bring the width to 4. For a bullet, the spaces follow the mark directly.
        int w = m.capturedEnd(1) + (isOrdered ? 1 : 0); // past the "." or ")"
        while (w < text.size() && text.at(w).isSpace())
            ++w;
        *width = w;
    }
    return true;
}

int renderList(const Lines &lines, int i, QString &out)
{
    bool ordered = false;
    // The first item fixes <ol> or <ul>. An item of the other kind, or one at another indentation,
    // ends the list.
    isListItem(lines[i].text, &ordered);
    const int base = lines[i].indent;
    out += ordered ? QStringLiteral("<ol>") : QStringLiteral("<ul>");
    while (i < lines.size()) {
        bool itemOrdered = false;
        int width = 0;
        if (lines[i].indent != base || !isListItem(lines[i].text, &itemOrdered, &width) ||
            itemOrdered != ordered)
            break;
        const int end = blockEnd(lines, i + 1, base);
        Lines body;
        // The item's own text after the marker becomes an indent-0 first line, followed by its
        // dedented continuation.
        body.append(Line{0, lines[i].text.mid(width)});
        body += dedent(lines, i + 1, end);
        out += QStringLiteral("<li>") + unwrapSingleParagraph(render(body)) + QStringLiteral("</li>");
        i = end;
        // Blank lines between items are skipped only when an item follows at the same indentation;
        // otherwise i stays at the end of the block.
        int j = i;
        while (j < lines.size() && lines[j].blank())
            ++j;
        if (j < lines.size() && lines[j].indent == base && isListItem(lines[j].text))
            i = j;
    }
    out += ordered ? QStringLiteral("</ol>") : QStringLiteral("</ul>");
    return i;
}

QString directiveLabel(const QString &name)
{
    if (name == QLatin1String("seealso"))
        return QStringLiteral("See also");
    if (name == QLatin1String("versionadded"))
        return QStringLiteral("New in version");
    if (name == QLatin1String("versionchanged"))
        return QStringLiteral("Changed in version");
    if (name == QLatin1String("deprecated"))
        return QStringLiteral("Deprecated since version");
    // Other directive names are just capitalized, so "note" becomes "Note".
    QString label = name;
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

int renderDirective(const Lines &lines, int i, const QString &name, const QString &arg, QString &out)
{
    static const QStringList codeLike = {"code-block", "code", "sourcecode", "doctest",
                                         "testcode",   "math", "parsed-literal", "highlight"};
    // The block is the deeper lines below. Option lines such as ":linenos:" start with ':' and
    // contain another ':', and are skipped.
    const int end = blockEnd(lines, i + 1, lines[i].indent);
    int from = i + 1;
    // Directive options (":linenos:") come first in the block.
    while (from < end && (lines[from].text.startsWith(QLatin1Char(':')) &&
                          lines[from].text.indexOf(QLatin1Char(':'), 1) > 0))
        ++from;
    // Code-like directives give only preformatted text without a label; a math argument is shown
    // as its own <pre>.
    if (codeLike.contains(name)) {
        if (name == QLatin1String("math") && !arg.isEmpty())
            out += QStringLiteral("<pre>%1</pre>").arg(esc(arg));
        if (from < end)
            out += pre(lines, from, end);
        return end;
    }
    QString head = QStringLiteral("<b>%1</b>").arg(esc(directiveLabel(name)));
    const bool version = name.startsWith(QLatin1String("version")) || name == QLatin1String("deprecated");
    // ".. versionadded:: 3.2" becomes "<b>New in version</b> 3.2.", and ".. note:: x" becomes
    // "<b>Note:</b> x". Any body follows as a blockquote.
    head += version ? QStringLiteral(" ") + esc(arg) + QStringLiteral(".") : QStringLiteral(":");
    if (!version && !arg.isEmpty())
        head += QStringLiteral(" ") + inlineToHtml(arg);
    out += QStringLiteral("<p>") + head + QStringLiteral("</p>");
    if (from < end)
        out += QStringLiteral("<blockquote>") + render(dedent(lines, from, end)) +
               QStringLiteral("</blockquote>");
    return end;
}

QString render(const Lines &lines)
{
    static const QRegularExpression directive(QStringLiteral("^\\.\\.\\s+([\\w:-]+)::\\s*(.*)$"));
    // This matches ":name:" or ":name arg:" followed by white space or the end of the line.
    static const QRegularExpression fieldStart(QStringLiteral("^:[A-Za-z]+(\\s+[^:]+)?:(\\s|$)"));
    QString out;
    QStringList para;
    int paraIndent = 0;
    bool literalNext = false; // the paragraph before ended with "::"
    auto flush = [&] {
        if (para.isEmpty())
            return;
        // A trailing "::" marks the next indented block as literal. "Example::" is shown as
        // "Example:", "Example ::" as "Example", and a lone "::" shows nothing.
        QString text = para.join(QLatin1Char(' '));
        literalNext = text.endsWith(QLatin1String("::"));
        if (literalNext) {
            text.chop(1);
            if (text == QLatin1String(":") || text.endsWith(QLatin1String(" :")))
                text.chop(1);
            text = text.trimmed();
        }
        if (!text.isEmpty())
            out += QStringLiteral("<p>") + inlineToHtml(text) + QStringLiteral("</p>");
        para.clear();
    };
    const int n = lines.size();
    int i = 0;
    while (i < n) {
        const Line &l = lines[i];
        if (l.blank()) {
            flush();
            ++i;
            continue;
        }
        if (const int kind = headingAt(lines, i)) {
            flush();
            literalNext = false;
            // The body runs to the next heading of any style, is dedented, and goes to
            // renderEntries when its lowercased title is an entry section.
            const QString title = kind == 2 ? lines[i + 1].text : l.text;
            const int start = i + (kind == 2 ? 3 : 2);
            int end = start;
            while (end < n && !headingAt(lines, end))
                ++end;
            out += heading(title);
            const QString section = title.toLower();
            out += entrySections().contains(section) ? renderEntries(dedent(lines, start, end), section)
                                                     : render(dedent(lines, start, end));
            i = end;
            continue;
        }
        // A Google heading is recognized only at the start of a paragraph. Its body is the deeper
        // block below it.
        if (para.isEmpty() && isGoogleHeading(lines, i)) {
            literalNext = false;
            const QString title = l.text.chopped(1).trimmed();
            const int end = blockEnd(lines, i + 1, l.indent);
            out += heading(title);
            const QString section = title.toLower();
            out += entrySections().contains(section) ? renderEntries(dedent(lines, i + 1, end), section)
                                                     : render(dedent(lines, i + 1, end));
            i = end;
            continue;
        }
        if (!para.isEmpty()) {
            // A one-line paragraph with deeper lines under it becomes a term with its definition,
            // rendered as a <dl>.
            if (l.indent > paraIndent && para.size() == 1) {
                // A term with its indented definition.
                const QString term = para.takeFirst();
                const int end = blockEnd(lines, i, paraIndent);
                out += QStringLiteral("<dl><dt><b>%1</b></dt><dd>%2</dd></dl>")
                           .arg(inlineToHtml(term), unwrapSingleParagraph(render(dedent(lines, i, end))));
                i = end;
                continue;
            }
            // A line continues the paragraph when it is as deep or deeper and does not start a
            // doctest or a field.
            if (l.indent >= paraIndent && !l.text.startsWith(QLatin1String(">>>")) &&
                !fieldStart.match(l.text).hasMatch()) {
                para << l.text;
                ++i;
                continue;
            }
            flush();
        }
        if (l.indent > 0) {
            // An indented block: literal after "::", else a quotation.
            const int end = blockEnd(lines, i, 0);
            if (literalNext)
                out += pre(lines, i, end);
            else
                out += QStringLiteral("<blockquote>") + render(dedent(lines, i, end)) +
                       QStringLiteral("</blockquote>");
            literalNext = false;
            i = end;
            continue;
        }
        // The "::" mark applies only to the indented block right after its paragraph.
        literalNext = false;
        if (l.text.startsWith(QLatin1String(">>>"))) {
            // A doctest runs until the first blank line.
            int end = i;
            while (end < n && !lines[end].blank())
                ++end;
            out += pre(lines, i, end);
            i = end;
            continue;
        }
        if (const QRegularExpressionMatch m = directive.match(l.text); m.hasMatch()) {
            i = renderDirective(lines, i, m.captured(1).toLower(), m.captured(2).trimmed(), out);
            continue;
        }
        // A ".. " line that is not a directive is a comment. Lines starting ".. [" are not treated
        // as comments and fall through to paragraph text.
        if (l.text.startsWith(QLatin1String(".. ")) && !l.text.startsWith(QLatin1String(".. ["))) {
            // A comment, hidden with its block.
            i = blockEnd(lines, i + 1, l.indent);
            continue;
        }
        if (fieldStart.match(l.text).hasMatch()) {
            i = renderFields(lines, i, out);
            continue;
        }
        if (isListItem(l.text)) {
            i = renderList(lines, i, out);
            continue;
        }
        // Otherwise a new paragraph starts, and paraIndent records its indentation for the checks
        // above.
        para << l.text;
        paraIndent = l.indent;
        ++i;
    }
    flush();
    return out;
}

} // namespace

QString inlineToHtml(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "``(.+?)``"                                     // 1: literal
        "|:([\\w.+-]+(?::[\\w.+-]+)*):`([^`]+)`"         // 2, 3: role
        "|`([^`]+)`_{0,2}"                              // 4: interpreted text
        "|\\*\\*([^\\s*](?:[^*]*[^\\s*])?)\\*\\*"       // 5: strong
        "|(?<![\\w*])\\*([^\\s*](?:[^*]*[^\\s*])?)\\*(?![\\w*])" // 6: emphasis
        "|(https?://[^\\s<>\"'`]*[^\\s<>\"'`.,;:)\\]])"));      // 7: web address
    static const QRegularExpression titled(QStringLiteral("^(.*?)\\s*<([^>]+)>$"));
    static const QStringList pyRoles = {"func", "class", "meth", "mod", "attr", "obj",
                                        "data", "exc",  "const", "function", "method"};
    QString out;
    int last = 0;
    // At each position the alternatives are tried left to right, with literals first so markup
    // inside double backticks stays literal. Text between matches is escaped.
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += esc(text.mid(last, m.capturedStart() - last));
        last = m.capturedEnd();
        if (m.capturedLength(1)) {
            out += QStringLiteral("<code>%1</code>").arg(esc(m.captured(1)));
        } else if (m.capturedLength(2)) {
            QString role = m.captured(2);
            // The domain prefix is dropped, so ":py:func:`x`" gives the role "func". "text
            // <target>" splits into the shown text and the target.
            role = role.mid(role.lastIndexOf(QLatin1Char(':')) + 1);
            QString target = m.captured(3).trimmed();
            QString shown = target;
            if (const auto t = titled.match(target); t.hasMatch()) {
                shown = t.captured(1);
                target = t.captured(2);
            }
            target.remove(QLatin1Char('!'));
            // "~os.path.join" links to os.path.join but shows only "join". A leading "!" is
            // removed from the target.
            if (target.startsWith(QLatin1Char('~'))) {
                target = target.mid(1);
                if (shown.startsWith(QLatin1Char('~')))
                    shown = target.mid(target.lastIndexOf(QLatin1Char('.')) + 1);
            }
            // Only Python object roles with a dotted target become links; other roles are shown as
            // code.
            if (pyRoles.contains(role) && isDottedName(target))
                out += helpLink(target, shown);
            else
                out += QStringLiteral("<code>%1</code>").arg(esc(shown));
        } else if (m.capturedLength(4)) {
            // Single backticks, with any trailing underscores, are shown in italics.
            out += QStringLiteral("<i>%1</i>").arg(esc(m.captured(4)));
        } else if (m.capturedLength(5)) {
            out += QStringLiteral("<b>%1</b>").arg(esc(m.captured(5)));
        } else if (m.capturedLength(6)) {
            // Emphasis is not taken inside words, so "a*b*c" stays as it is.
            out += QStringLiteral("<i>%1</i>").arg(esc(m.captured(6)));
        } else if (m.capturedLength(7)) {
            // The address stops before trailing punctuation such as a period or a closing bracket.
            out += QStringLiteral("<a href=\"%1\">%1</a>").arg(esc(m.captured(7)));
        }
    }
    out += esc(text.mid(last));
    return out;
}

QString docstringToHtml(const QString &doc)
{
    return render(splitLines(doc));
}

} // namespace ruva::tools
