/*
 * Implements style formats and style element descriptions. StyleFormat keeps its parts as an
 * ordered list of lower-cased key and value strings, and update() normalises format text and
 * merges it in, clearing the cache. The typed getters then build a Cache of colours, flags and a
 * QTextCharFormat from the parts on first use. Copying goes through the text form and assignment
 * copies the parts, and both leave the cache to be rebuilt. StyleElementDescription pairs a name
 * and its match key with a default format, and the EditorElements functions and
 * builtinDefaultStyle supply fixed element definitions and built-in overrides.
 */
#include "codeeditor/style.h"

#include "codeeditor/misc.h"

namespace codeeditor
{

StyleFormat &StyleFormat::operator=(const StyleFormat &other)
{
    if (this != &other) {
        _parts = other._parts;
        // The cache belongs to the old parts, so it is dropped rather than copied; the next getter
        // rebuilds it.
        _cache.reset();
    }
    return *this;
}

void StyleFormat::update(const QString &format)
{
    _cache.reset();
    QString text = format;
    // '=' and ';' are accepted as other separators, so "fore=#f00; bold" reads the same as
    // "fore:#f00, bold".
    text.replace(QLatin1Char('='), QLatin1Char(':')).replace(QLatin1Char(';'), QLatin1Char(','));
    const QStringList pieces = text.split(QLatin1Char(','));
    for (QString piece : pieces) {
        piece = piece.trimmed();
        // A bare "#rgb" sets both colours and a bare word is a flag, so "bold" becomes "bold:yes";
        // an empty piece, as after a trailing comma, becomes ":yes" and is dropped by the
        // empty-key check below.
        if (!piece.contains(QLatin1Char(':'))) {
            if (piece.startsWith(QLatin1Char('#')))
                piece = QStringLiteral("foreandback:") + piece;
            else
                piece += QStringLiteral(":yes");
        }
        // Splits at the first colon only, so later colons stay in the value; lower-casing also
        // applies to colour values.
        const int colon = piece.indexOf(QLatin1Char(':'));
        const QString key = piece.left(colon).trimmed().toLower();
        const QString value = piece.mid(colon + 1).trimmed().toLower();
        if (key.isEmpty())
            continue;
        if (key == QLatin1String("foreandback")) {
            _set(QStringLiteral("fore"), value);
            _set(QStringLiteral("back"), value);
        } else {
            _set(key, value);
        }
    }
}

void StyleFormat::_set(const QString &key, const QString &value)
{
    // An existing key keeps its position and takes the new value, while a new key goes to the end,
    // so toString keeps first-seen order.
    for (auto &part : _parts) {
        if (part.first == key) {
            part.second = value;
            return;
        }
    }
    _parts.append(qMakePair(key, value));
}

const QString *StyleFormat::_find(const QString &key) const
{
    for (const auto &part : _parts)
        if (part.first == key)
            return &part.second;
    return nullptr;
}

QString StyleFormat::toString() const
{
    QStringList out;
    out.reserve(_parts.size());
    for (const auto &part : _parts)
        out << part.first + QLatin1Char(':') + part.second;
    return out.join(QStringLiteral(", "));
}

bool StyleFormat::has(const QString &key) const
{
    return _find(key) != nullptr;
}

QString StyleFormat::operator[](const QString &key) const
{
    const QString *value = _find(key);
    // A missing key throws Error; fore(), back() and textCharFormat() rely on this to fail.
    if (!value)
        throw Error(QStringLiteral("Invalid part key ") + key +
                    QStringLiteral(" for style format."));
    return *value;
}

static bool isYes(const QString *value)
{
    // A missing part counts as no; only "yes" and "true" count as yes.
    return value && (*value == QLatin1String("yes") || *value == QLatin1String("true"));
}

void StyleFormat::_fillCache() const
{
    // Built at most once per set of parts; update() and assignment reset it.
    if (_cache)
        return;
    auto c = std::make_unique<Cache>();
    if (const QString *v = _find(QStringLiteral("fore"))) {
        c->hasFore = true;
        // QColor parses the text as a colour name, so an unparsable value gives an invalid colour
        // without failing here.
        c->fore = QColor(*v);
    }
    if (const QString *v = _find(QStringLiteral("back"))) {
        c->hasBack = true;
        c->back = QColor(*v);
    }
    c->bold = isYes(_find(QStringLiteral("bold")));
    c->italic = isYes(_find(QStringLiteral("italic")));
    if (const QString *v = _find(QStringLiteral("underline"))) {
        // yes or true gives a single underline, the dotted spellings a dot line and "wave" a wave;
        // any other value, such as "no" or "full", leaves no underline style.
        if (isYes(v))
            c->underline = QTextCharFormat::SingleUnderline;
        else if (*v == QLatin1String("dotted") || *v == QLatin1String("dots") ||
                 *v == QLatin1String("dotline"))
            c->underline = QTextCharFormat::DotLine;
        else if (*v == QLatin1String("wave"))
            c->underline = QTextCharFormat::WaveUnderline;
        // "full" is kept apart from the underline style and is read only through isFullUnderline.
        c->fullUnderline = *v == QLatin1String("full");
    }
    if (const QString *v = _find(QStringLiteral("linestyle"))) {
        // Values other than the dotted and dashed spellings, "solid" included, keep the default
        // solid line.
        if (*v == QLatin1String("dotted") || *v == QLatin1String("dot") ||
            *v == QLatin1String("dots") || *v == QLatin1String("dotline"))
            c->linestyle = Qt::DotLine;
        else if (*v == QLatin1String("dashed") || *v == QLatin1String("dash") ||
                 *v == QLatin1String("dashes") || *v == QLatin1String("dashline"))
            c->linestyle = Qt::DashLine;
    }
    // The character format is filled only when a fore part exists; a format with only a back
    // colour gets no character format, and textCharFormatOrNull returns nullptr for it.
    if (c->hasFore) {
        c->charFormat.setForeground(c->fore);
        if (c->hasBack)
            c->charFormat.setBackground(c->back);
        c->charFormat.setUnderlineStyle(c->underline);
        if (c->bold)
            c->charFormat.setFontWeight(QFont::Bold);
        if (c->italic)
            c->charFormat.setFontItalic(true);
    }
    _cache = std::move(c);
}

QColor StyleFormat::fore() const
{
    _fillCache();
    // Indexing the absent part throws, so the return below is reached only with a fore part, even
    // one whose colour is invalid.
    if (!_cache->hasFore)
        (void)(*this)[QStringLiteral("fore")];
    return _cache->fore;
}

QColor StyleFormat::back() const
{
    _fillCache();
    if (!_cache->hasBack)
        (void)(*this)[QStringLiteral("back")];
    return _cache->back;
}

bool StyleFormat::bold() const
{
    // The comma operator fills the cache before the flag is read; these getters do not throw and
    // give the defaults when parts are absent.
    return _fillCache(), _cache->bold;
}
bool StyleFormat::italic() const
{
    return _fillCache(), _cache->italic;
}
QTextCharFormat::UnderlineStyle StyleFormat::underline() const
{
    return _fillCache(), _cache->underline;
}
Qt::PenStyle StyleFormat::linestyle() const
{
    return _fillCache(), _cache->linestyle;
}
bool StyleFormat::isFullUnderline() const
{
    return _fillCache(), _cache->fullUnderline;
}

const QTextCharFormat *StyleFormat::textCharFormatOrNull() const
{
    _fillCache();
    return _cache->hasFore ? &_cache->charFormat : nullptr;
}

const QTextCharFormat &StyleFormat::textCharFormat() const
{
    if (const QTextCharFormat *f = textCharFormatOrNull())
        return *f;
    (void)(*this)[QStringLiteral("fore")];
    return _cache->charFormat; // not reached
}

// --- StyleElementDescription

StyleElementDescription::StyleElementDescription(const QString &name, const QString &description,
                                                 const QString &defaultFormat)
    : _name(name), _key(keyOf(name)), _description(description), _defaultFormat(defaultFormat)
{
}

QString StyleElementDescription::keyOf(const QString &name)
{
    // Example: "Editor.Line numbers" gives "editor.linenumbers", so names differing only in spaces
    // or case match.
    QString key = name;
    key.remove(QLatin1Char(' '));
    return key.toLower();
}

void mergeStyleElementDescriptions(StyleElementDescriptions &list,
                                   const StyleElementDescriptions &more)
{
    // Scans list for each key; since each appended description joins list, a key repeated within
    // more is added once, and its first copy wins.
    for (const auto &d : more) {
        bool seen = false;
        for (const auto &e : list)
            if (e.key() == d.key()) {
                seen = true;
                break;
            }
        if (!seen)
            list.append(d);
    }
}

namespace EditorElements
{
StyleElementDescription text()
{
    return {QStringLiteral("Editor.text"),
            QStringLiteral("The style of the default text. One can set the background color here."),
            QStringLiteral("fore:#000, back:#fff")};
}
StyleElementDescription highlightCurrentLine()
{
    return {QStringLiteral("Editor.Highlight current line"),
            QStringLiteral("The background color of the current line highlight."),
            QStringLiteral("back:#ffff99")};
}
StyleElementDescription highlightMatchingOccurrences()
{
    return {QStringLiteral("Editor.Highlight matching occurrences"),
            QStringLiteral("The background color to highlight matching occurrences of the "
                           "currently selected word."),
            QStringLiteral("back:#fdfda3")};
}
StyleElementDescription highlightMatchingBracket()
{
    return {QStringLiteral("Editor.Highlight matching bracket"),
            QStringLiteral("The background color to highlight matching brackets."),
            QStringLiteral("back:#ccc")};
}
StyleElementDescription highlightUnmatchedBracket()
{
    return {QStringLiteral("Editor.Highlight unmatched bracket"),
            QStringLiteral("The background color to highlight unmatched brackets."),
            QStringLiteral("back:#f7be81")};
}
StyleElementDescription highlightMismatchingBracket()
{
    return {QStringLiteral("Editor.Highlight mismatching bracket"),
            QStringLiteral("The background color to highlight mismatching brackets."),
            QStringLiteral("back:#f7819f")};
}
StyleElementDescription indentationGuides()
{
    return {QStringLiteral("Editor.Indentation guides"),
            QStringLiteral("The color and style of the indentation guides."),
            QStringLiteral("fore:#ddf, linestyle:solid")};
}
StyleElementDescription longLineIndicator()
{
    return {QStringLiteral("Editor.Long line indicator"),
            QStringLiteral("The color and style of the long line indicator."),
            QStringLiteral("fore:#bbb, linestyle:solid")};
}
StyleElementDescription lineNumbers()
{
    return {QStringLiteral("Editor.Line numbers"),
            QStringLiteral("The text- and background-color of the line numbers."),
            QStringLiteral("fore:#222, back:#ddd")};
}
StyleElementDescription breakPoints()
{
    return {QStringLiteral("Editor.BreakPoints"),
            QStringLiteral("The fore- and background-color of the breakpoints."),
            QStringLiteral("fore:#f66, back:#dfdfe1")};
}
StyleElementDescription calltip()
{
    // Parts the cache does not read, such as border here, stay in the parts and the text form but
    // have no typed getter.
    return {QStringLiteral("Editor.calltip"), QStringLiteral("The style of the calltip. "),
            QStringLiteral("fore:#555, back:#ff9, border:1")};
}
} // namespace EditorElements

QList<QPair<QString, QString>> builtinDefaultStyle()
{
    // Names use the same forms that tokenElementName and the EditorElements functions produce,
    // such as "Syntax.python.multilinestring" and "Editor.Line numbers", and formats are given as
    // raw text.
    const char *const table[][2] = {
        {"Editor.text", "back:#fff, fore:#657b83"},
        {"Syntax.identifier", "fore:#657b83, bold:no, italic:no, underline:no"},
        {"Syntax.nonidentifier", "fore:#586e75, bold:no, italic:no, underline:no"},
        {"Syntax.keyword", "fore:#586e75, bold:yes, italic:no, underline:no"},
        {"Syntax.builtins", "fore:#657b83, bold:no, italic:no, underline:no"},
        {"Syntax.instance", "fore:#657b83, bold:no, italic:no, underline:no"},
        {"Syntax.functionname", "fore:#073642, bold:yes, italic:no, underline:no"},
        {"Syntax.classname", "fore:#cb4b16, bold:yes, italic:no, underline:no"},
        {"Syntax.string", "fore:#6c71c4, bold:no, italic:no, underline:no"},
        {"Syntax.unterminatedstring", "fore:#6c71c4, bold:no, italic:no, underline:dotted"},
        {"Syntax.python.multilinestring", "fore:#268bd2, bold:no, italic:no, underline:no"},
        {"Syntax.number", "fore:#2aa198, bold:no, italic:no, underline:no"},
        {"Syntax.comment", "fore:#b58900, bold:no, italic:no, underline:no"},
        {"Syntax.todocomment", "fore:#d33682, bold:no, italic:yes, underline:no"},
        {"Syntax.python.cellcomment", "fore:#b58900, bold:yes, italic:no, underline:full"},
        {"Editor.Long line indicator", "linestyle:solid, fore:#eee8d5"},
        {"Editor.Highlight current line", "back:#eee8d5"},
        {"Editor.Indentation guides", "linestyle:solid, fore:#eee8d5"},
        {"Editor.Line numbers", "back:#eee8d5, fore:#93a1a1"},
    };
    QList<QPair<QString, QString>> out;
    for (const auto &row : table)
        out.append(qMakePair(QString::fromLatin1(row[0]), QString::fromLatin1(row[1])));
    return out;
}

} // namespace codeeditor
