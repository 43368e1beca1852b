/*
 * Reads the `tool_name` and `tool_summary` assignments from the top of a tool's module as plain
 * text. readToolMetadata decodes at most MetadataLines lines as UTF-8 and splits them on newlines.
 * It passes each matching right-hand side to toolNameFromExpression or toolSummaryFromText. The
 * name parser is built from small helpers that share a cursor `pos` and move it forward only as
 * they match. A later matching line overwrites what an earlier one set.
 */
#include "tools/toolmetadata.h"

#include "util/locale.h"

#include <QFile>
#include <QTextCodec>

namespace ruva::tools
{

namespace
{

const int MetadataLines = 50;

void skipSpaces(const QString &s, int &pos)
{
    while (pos < s.size() && s.at(pos).isSpace())
        ++pos;
}

// A Python string literal at `pos` (optional r/u prefix, single, double or triple quotes);
// advances past it.
std::optional<QString> stringLiteral(const QString &s, int &pos)
{
    int i = pos;
    bool raw = false;
    // Up to two prefix letters are accepted in any mix, for example `ru'x'`; any `r` among them
    // makes the literal raw.
    while (i < s.size() && QStringLiteral("rRuU").contains(s.at(i))) {
        raw = raw || s.at(i).toLower() == QLatin1Char('r');
        ++i;
    }
    // Three or more prefix letters, or a letter not followed by a quote, mean this is no literal;
    // `pos` is left unchanged.
    if (i - pos > 2 || i >= s.size() || (s.at(i) != '\'' && s.at(i) != '"'))
        return std::nullopt;
    const QChar q = s.at(i);
    const QString triple(3, q);
    // An empty literal `''` is not taken as triple, because the third character differs; the
    // closing quote is then found at once and the value is empty.
    const bool isTriple = s.midRef(i, 3) == triple;
    const QString close = isTriple ? triple : QString(q);
    i += close.size();
    QString value;
    while (i < s.size()) {
        // `pos` is moved only when the literal closes, so a failed parse leaves the caller's
        // cursor where it was.
        if (s.midRef(i, close.size()) == close) {
            pos = i + close.size();
            return value;
        }
        const QChar c = s.at(i);
        if (c == '\\' && i + 1 < s.size()) {
            const QChar e = s.at(i + 1);
            i += 2;
            // In a raw literal, `r'a\n'` keeps the backslash and the `n` as two characters.
            if (raw) {
                value += c;
                value += e;
            } else if (e == 'n') {
                value += '\n';
            } else if (e == 't') {
                value += '\t';
            } else if (e == '\\' || e == '\'' || e == '"') {
                value += e;
            } else {
                value += c;
                value += e;
            }
            continue;
        }
        value += c;
        ++i;
    }
    return std::nullopt; // not closed on this line
}

// Only white space or a comment may follow an expression.
bool atEnd(const QString &s, int pos)
{
    skipSpaces(s, pos);
    return pos >= s.size() || s.at(pos) == '#';
}

bool expect(const QString &s, int &pos, QChar c)
{
    skipSpaces(s, pos);
    if (pos < s.size() && s.at(pos) == c) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

std::optional<QString> toolNameFromExpression(const QString &expression)
{
    const QString s = expression.trimmed();
    int pos = 0;
    // A literal followed by anything other than white space or a comment, such as `'a' + 'b'`,
    // yields nothing; it is not tried as a call.
    if (std::optional<QString> literal = stringLiteral(s, pos))
        return atEnd(s, pos) ? literal : std::nullopt;

    const QString fn = QStringLiteral("translate");
    if (!s.startsWith(fn))
        return std::nullopt;
    pos = fn.size();
    // skipSpaces inside expect lets `translate ("c", "t")` match, while `translateX(` fails here.
    if (!expect(s, pos, '('))
        return std::nullopt;
    skipSpaces(s, pos);
    const std::optional<QString> context = stringLiteral(s, pos);
    if (!context || !expect(s, pos, ','))
        return std::nullopt;
    skipSpaces(s, pos);
    const std::optional<QString> text = stringLiteral(s, pos);
    if (!text)
        return std::nullopt;
    expect(s, pos, ','); // a trailing comma is allowed
    if (!expect(s, pos, ')') || !atEnd(s, pos))
        return std::nullopt;
    // The context is handed to translate as UTF-8 bytes.
    return QString(translate(context->toUtf8().constData(), *text));
}

QString toolSummaryFromText(const QString &text)
{
    auto strip = [](QString s, QChar c) {
        int from = 0, to = s.size();
        while (from < to && s.at(from) == c)
            ++from;
        while (to > from && s.at(to - 1) == c)
            --to;
        return s.mid(from, to - from);
    };
    // Single quotes are stripped before double quotes: `"'hi'"` loses nothing in the first pass
    // and becomes `'hi'`, while `'"hi"'` becomes `hi`.
    return strip(strip(text.trimmed(), '\''), '"');
}

ToolMetadata readToolMetadata(const QString &moduleFile)
{
    QFile file(moduleFile);
    if (!file.open(QIODevice::ReadOnly))
        throw ToolReadError(file.errorString().toStdString());
    QByteArray bytes;
    // readLine keeps each line's newline, so the later split sees the same line boundaries.
    for (int n = 0; n < MetadataLines && !file.atEnd(); ++n)
        bytes += file.readLine();
    if (file.error() != QFileDevice::NoError)
        throw ToolReadError(file.errorString().toStdString());

    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // remainingChars catches a multi-byte sequence cut off at the end of the bytes read.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        throw ToolReadError("not UTF-8 text");

    ToolMetadata meta;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The whole left-hand side is the key: tool_name_x is another name, not tool_name.
        const QString key = line.left(eq).trimmed();
        // An indented assignment, for example one inside a function body, fails this test and is
        // ignored.
        if (!line.startsWith(key))
            continue;
        const QString rhs = line.mid(eq + 1);
        if (key == QLatin1String("tool_name")) {
            // An unparseable expression on a later `tool_name` line resets the name to nothing.
            meta.name = toolNameFromExpression(rhs);
        } else if (key == QLatin1String("tool_summary")) {
            meta.summary = toolSummaryFromText(rhs);
        }
    }
    return meta;
}

} // namespace ruva::tools
