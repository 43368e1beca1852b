/*
 * Reads, writes and expands snippets kept as one file each. parse and format turn a file's text
 * into a Snippet and back, and readFolder and writeSnippet move snippets to and from a folder
 * through filePath. expand turns a snippet's text into plain text plus a selection range, and
 * insertExpansion puts that into an editor, indenting later lines like the line the expansion
 * starts on.
 */
#include "tools/ruvasnippets/snippet.h"

#include "util/logging.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>

#include <stdexcept>

namespace ruva::tools::snippets
{

namespace
{

// parse only sees the header when a line equals this exactly, with nothing else on it.
const QString Separator = QStringLiteral("---");

} // namespace

bool isValidName(const QString &name)
{
    // Anchored at both ends, so "" or "a.b" fail. readFolder skips such files and writeSnippet
    // refuses such names.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

QString format(const Snippet &snippet)
{
    QString out;
    if (!snippet.trigger.isEmpty())
        out += QStringLiteral("trigger: ") + snippet.trigger + QLatin1Char('\n');
    // Each help line gets its own "help:" line, which parse joins back with line breaks. An empty
    // help writes none.
    for (const QString &line : snippet.help.split(QLatin1Char('\n')))
        if (!snippet.help.isEmpty())
            out += QStringLiteral("help: ") + line + QLatin1Char('\n');
    out += Separator + QLatin1Char('\n');
    out += snippet.text;
    // This final break is the one parse drops, so "x" is written as "---\nx\n" and read back as
    // "x". An empty text ends right after the separator.
    if (!snippet.text.isEmpty())
        out += QLatin1Char('\n');
    return out;
}

Snippet parse(const QString &name, const QString &contentIn)
{
    Snippet s;
    s.name = name;
    QString content = contentIn;
    // Windows line breaks are normalised first, so the separator and header lines still compare
    // equal.
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = content.split(QLatin1Char('\n'));
    const int sep = lines.indexOf(Separator);
    if (sep >= 0) {
        QStringList help;
        for (int i = 0; i < sep; ++i) {
            const QString &line = lines.at(i);
            const int colon = line.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            const QString key = line.left(colon).trimmed().toLower();
            QString value = line.mid(colon + 1);
            // Only the one space after the colon is dropped, so a help line keeps any further
            // indentation. The trigger is trimmed in full.
            if (value.startsWith(QLatin1Char(' ')))
                value.remove(0, 1);
            if (key == QLatin1String("trigger"))
                s.trigger = value.trimmed();
            else if (key == QLatin1String("help"))
                help << value;
        }
        s.help = help.join(QLatin1Char('\n'));
        lines = lines.mid(sep + 1);
    }
    s.text = lines.join(QLatin1Char('\n'));
    // The line break that ends the file is not part of the snippet.
    if (s.text.endsWith(QLatin1Char('\n')))
        s.text.chop(1);
    return s;
}

Expansion expand(const QString &text, const QString &indent)
{
    Expansion e;
    QMap<int, std::pair<int, int>> placeholders; // number → first occurrence in e.text
    const int n = text.size();
    int i = 0;
    // Adds the indent after every line break, both in the snippet's text and in default texts.
    auto put = [&](const QString &piece) {
        for (const QChar c : piece) {
            e.text += c;
            if (c == QLatin1Char('\n'))
                e.text += indent;
        }
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('$') || i + 1 >= n) {
            put(QString(c));
            ++i;
            continue;
        }
        const QChar next = text.at(i + 1);
        if (next == QLatin1Char('$')) {
            put(QStringLiteral("$"));
            i += 2;
            continue;
        }
        int number = -1;
        QString defaultText;
        int end = i;
        if (next.isDigit()) {
            int j = i + 1;
            while (j < n && text.at(j).isDigit())
                ++j;
            number = text.mid(i + 1, j - i - 1).toInt();
            end = j;
        } else if (next == QLatin1Char('{')) {
            int j = i + 2;
            while (j < n && text.at(j).isDigit())
                ++j;
            const int close = text.indexOf(QLatin1Char('}'), j);
            // The braced form needs at least one digit, then "}" or ":", and a closing brace.
            // "${}" or "${x}" fall through as a lone dollar sign. In "${2:n}" the digits stop at
            // the colon, giving number 2 and default "n".
            if (j > i + 2 && close >= 0 &&
                (text.at(j) == QLatin1Char('}') || text.at(j) == QLatin1Char(':'))) {
                number = text.mid(i + 2, j - i - 2).toInt();
                if (text.at(j) == QLatin1Char(':'))
                    defaultText = text.mid(j + 1, close - j - 1);
                end = close + 1;
            }
        }
        if (number < 0) { // a lone dollar sign stays as it is
            put(QStringLiteral("$"));
            ++i;
            continue;
        }
        const int start = e.text.size();
        put(defaultText);
        // Only a number's first occurrence records where its default landed; later ones only
        // insert their default.
        if (!placeholders.contains(number))
            placeholders.insert(number, {start, int(e.text.size())});
        i = end;
    }
    e.selectionStart = e.selectionEnd = e.text.size();
    // The map is sorted by number, so the selection goes to the lowest placeholder above zero, and
    // $0 places the cursor only when no other exists. "for ${1:i} in range(${2:n}):" becomes "for
    // i in range(n):" with offsets 4 to 5 selecting the "i".
    auto first = placeholders.begin();
    if (first != placeholders.end() && first.key() == 0)
        ++first;
    if (first != placeholders.end()) {
        e.selectionStart = first->first;
        e.selectionEnd = first->second;
    } else if (placeholders.contains(0)) {
        e.selectionStart = e.selectionEnd = placeholders.value(0).first;
    }
    return e;
}

void insertExpansion(QTextCursor &cursor, int length, const QString &text)
{
    const int end = cursor.position();
    const int start = end - length;
    const QString line = cursor.block().text();
    // The indent is the line's leading spaces and tabs, but never more than the columns before the
    // replaced word. For "    x = fori" it is four spaces.
    int lead = 0;
    while (lead < line.size() && (line.at(lead) == QLatin1Char(' ') || line.at(lead) == '\t'))
        ++lead;
    const int column = start - cursor.block().position();
    const Expansion e = expand(text, line.left(std::min(lead, column)));

    // The replacement is one edit block, so a single undo removes the whole expansion. The
    // selection is set afterwards, relative to the word's start.
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(e.text);
    cursor.endEditBlock();
    cursor.setPosition(start + e.selectionStart);
    cursor.setPosition(start + e.selectionEnd, QTextCursor::KeepAnchor);
}

QString filePath(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name + FileSuffix);
}

QList<Snippet> readFolder(const QString &folder)
{
    QList<Snippet> result;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*") + FileSuffix}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &info : files) {
        // completeBaseName keeps every dot but the last, so "a.b.snippet" gives "a.b", which is
        // not a valid name and is skipped.
        const QString name = info.completeBaseName();
        if (!isValidName(name))
            continue;
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly)) {
            logLine(QStringLiteral("Could not read snippet ") + info.filePath() +
                    QStringLiteral(": ") + f.errorString());
            continue;
        }
        result << parse(name, QString::fromUtf8(f.readAll()));
    }
    return result;
}

void writeSnippet(const QString &folder, const Snippet &snippet)
{
    if (!isValidName(snippet.name))
        throw std::runtime_error("not a valid snippet name: " + snippet.name.toStdString());
    QDir().mkpath(folder);
    // QSaveFile writes a temporary file and replaces the snippet's file only on commit, so a
    // failed write leaves the old file as it was.
    QSaveFile f(filePath(folder, snippet.name));
    if (!f.open(QIODevice::WriteOnly) || f.write(format(snippet).toUtf8()) < 0 || !f.commit())
        throw std::runtime_error(f.errorString().toStdString());
}

QList<Snippet> starterSnippets()
{
    // Each entry gives name, trigger, help and text in Snippet's field order. The last one's
    // trigger, "tryex", differs from its name.
    return {
        {QStringLiteral("fori"), QStringLiteral("fori"),
         QStringLiteral("A loop over a range of integers."),
         QStringLiteral("for ${1:i} in range(${2:n}):\n    ${0:pass}")},
        {QStringLiteral("ifmain"), QStringLiteral("ifmain"),
         QStringLiteral("Code that runs only when the file is run as a script."),
         QStringLiteral("if __name__ == \"__main__\":\n    ${1:main()}")},
        {QStringLiteral("klass"), QStringLiteral("klass"),
         QStringLiteral("A class with an initialiser."),
         QStringLiteral("class ${1:Name}:\n    def __init__(self${2}):\n        ${0:pass}")},
        {QStringLiteral("tryexcept"), QStringLiteral("tryex"),
         QStringLiteral("Catch an error and report it."),
         QStringLiteral("try:\n    ${1:pass}\nexcept ${2:Exception} as err:\n    print(err)$0")},
    };
}

} // namespace ruva::tools::snippets
