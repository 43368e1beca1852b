// Fuzzes the shell's stream writer with what a program may print: text, line breaks, tabs,
// vertical tabs, carriage returns, backspaces and escape sequences, cut into chunks anywhere.
// Invariants:
//   - the console's text (with the cuts of long lines taken out) is what a reference model of
//     the terminal rules gives for the whole output;
//   - the same output in other chunks (one chunk, chunks at marked places, one character at
//     a time) gives the same text and formats (where long lines are cut may differ).
// The first input byte chooses a prompt in front of the output (which must never be erased)
// and a maximum line count of the document; the rest is the output, byte by byte mapped to
// characters (0xFF marks a chunk boundary).
#include "core/shell/shellwriter.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using ruva::ShellWriter;

namespace
{

const QChar ESC(0x1b);
const QString Cut = QString(QChar(ShellWriter::SHORTENED_LINE_MARKER)) + QLatin1Char('\n');

bool isLineBreak(QChar c)
{
    const ushort u = c.unicode();
    return u == '\n' || u == 0x2028 || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

QChar charOf(uint8_t b)
{
    switch (b) {
    case 0x80:
        return QChar(0x2028);
    case 0x81:
        return QChar(0x2029);
    case 0x82:
        return QChar(0xFDD0);
    case 0x83:
        return QChar(0xFDD1);
    case 0x84:
        return QChar(0xE9);
    case 0x85:
        return QChar(0x4E2D);
    }
    if (b < 0x80)
        return QChar(b);
    return QChar('a' + b % 26);
}

// Length of a complete sequence ESC "[" digits (";" digits)* "m" at `i`, or 0.
int sequenceAt(const QString &s, int i)
{
    int j = i + 1;
    if (j >= s.size() || s.at(j) != QLatin1Char('['))
        return 0;
    ++j;
    for (;;) {
        const int start = j;
        while (j < s.size() && s.at(j).isDigit() && s.at(j).unicode() < 0x80)
            ++j;
        if (j == start || j >= s.size())
            return 0;
        if (s.at(j) == QLatin1Char('m'))
            return j + 1 - i;
        if (s.at(j) != QLatin1Char(';'))
            return 0;
        ++j;
    }
}

// The terminal rules: text goes at the end of the line; a line break starts a new one; a tab
// fills with spaces to the next multiple of 8; n vertical tabs end the line, n - 1 empty lines
// follow and the next line is indented to the column they were at (once more output comes); a carriage return erases its line back to the left
// limit (unless a line feed follows: that is one line break, and a final one is not yet
// decided); backspaces erase characters, never left of the limit; complete colour and font
// sequences show nothing. The limit is the prompt's end on its line, 0 on later lines.
// `longLine` tells whether a line ever grew past the length where the writer cuts lines.
QStringList model(const QString &prompt, const QString &s, bool *longLine)
{
    QStringList lines{prompt};
    int limit = prompt.size();
    const int n = s.size();
    for (int i = 0; i < n;) {
        const QChar c = s.at(i);
        QString &line = lines.last();
        if (isLineBreak(c)) {
            lines.append(QString());
            limit = 0;
            ++i;
        } else if (c == QLatin1Char('\r')) {
            int j = i;
            while (j < n && s.at(j) == QLatin1Char('\r'))
                ++j;
            if (j < n && s.at(j) != QLatin1Char('\n'))
                line.truncate(limit);
            i = j;
        } else if (c == QLatin1Char('\b')) {
            line.truncate(std::max(limit, int(line.size()) - 1));
            ++i;
        } else if (c == QLatin1Char('\t')) {
            line += QString(8 - line.size() % 8, QLatin1Char(' '));
            ++i;
        } else if (c == QChar(0x0b)) {
            const int column = line.size();
            int j = i;
            while (j < n && s.at(j) == QChar(0x0b)) {
                lines.append(QString());
                ++j;
            }
            if (j < n) // the indent waits for what follows
                lines.last() = QString(column, QLatin1Char(' '));
            limit = 0;
            i = j;
        } else if (c == ESC && sequenceAt(s, i)) {
            i += sequenceAt(s, i);
        } else {
            line += c;
            ++i;
        }
        *longLine = *longLine || lines.last().size() > ShellWriter::LONG_LINE;
    }
    return lines;
}

// Where long lines are cut depends on the chunks (a line may pass the length where cutting
// starts only while the start of an escape sequence is shown), so the cuts are taken out of
// what is compared, as the console takes them out when text is copied.
struct Result {
    QString text; // without the cuts
    bool cut = false;
    // Per character: bold, italic, underline and colour, as one comparable text.
    QString formats;
};

Result write(const QString &prompt, int maxLines, const QStringList &chunks)
{
    QTextDocument doc;
    doc.setMaximumBlockCount(maxLines);
    QTextCursor cursor(&doc);
    cursor.insertText(prompt);
    QTextCharFormat defaultFormat;
    defaultFormat.setForeground(QColor(QStringLiteral("#123456")));
    ShellWriter writer;
    std::optional<int> leftLimit;
    for (const QString &chunk : chunks) {
        cursor.movePosition(QTextCursor::End);
        leftLimit = writer.writeText(cursor, leftLimit, chunk, defaultFormat);
    }
    Result r;
    r.text = doc.toPlainText();
    r.cut = r.text.contains(Cut);
    r.text.remove(Cut);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            const QString sig = QStringLiteral("%1%2%3%4|")
                                    .arg(cf.fontWeight())
                                    .arg(cf.fontItalic())
                                    .arg(cf.fontUnderline())
                                    .arg(cf.foreground().color().name());
            const QString text = f.text();
            for (QChar c : text)
                if (c.unicode() != ShellWriter::SHORTENED_LINE_MARKER)
                    r.formats += sig;
        }
        if (!b.text().endsWith(QChar(ShellWriter::SHORTENED_LINE_MARKER)))
            r.formats += QLatin1Char('\n');
    }
    return r;
}

// Shows both texts (escaped) before the crash, so that a finding can be read.
[[noreturn]] void fail(const char *what, const QString &got, const QString &expected)
{
    auto show = [](const QString &t) {
        QString out;
        for (QChar c : t)
            out += c.unicode() >= 0x20 && c.unicode() < 0x7f
                       ? QString(c)
                       : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        return out.toStdString();
    };
    std::fprintf(stderr, "%s\n got:      %s\n expected: %s\n", what, show(got).c_str(),
                 show(expected).c_str());
    std::abort();
}

} // namespace

// The font configuration library keeps its caches until the process ends.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char name[] = "shellwriter_fuzz";
    static char *qtArgv[] = {name, nullptr};
    new QGuiApplication(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const QString prompt = flags & 1 ? QStringLiteral(">>> ") : QString();
    const int maxLines = (flags >> 1) & 3 ? 1 + ((flags >> 1) & 3) * 3 : 0;

    QString whole;
    QStringList marked{QString()};
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF) {
            marked.append(QString());
            continue;
        }
        whole += charOf(data[i]);
        marked.last() += charOf(data[i]);
    }

    bool longLine = false;
    QStringList expected = model(prompt, whole, &longLine);
    // Known limit: a carriage return or backspace erases only the last row of a line that
    // an earlier chunk cut: output with long lines and either of them is not compared.
    if (longLine && (whole.contains(QLatin1Char('\r')) || whole.contains(QLatin1Char('\b'))))
        return 0;

    // Rows of cut lines count against a maximum line count (and the cuts may have gone with
    // the rows dropped first), which the model does not know.
    const bool rows = maxLines > 0 && longLine;
    auto compare = [rows, maxLines](const char *what, const Result &got, const Result &expected) {
        if (rows || (maxLines > 0 && (got.cut || expected.cut)))
            return;
        if (got.text != expected.text)
            fail(what, got.text, expected.text);
        if (got.formats != expected.formats)
            fail(what, got.formats, expected.formats);
    };
    const Result one = write(prompt, maxLines, {whole});
    compare("chunks at the marks", write(prompt, maxLines, marked), one);
    if (whole.size() <= 300) {
        QStringList single;
        for (QChar c : whole)
            single.append(QString(c));
        compare("one character a chunk", write(prompt, maxLines, single), one);
    }

    if (maxLines > 0) {
        if (rows || one.cut)
            return 0;
        while (expected.size() > maxLines)
            expected.removeFirst();
    }
    if (one.text != expected.join(QLatin1Char('\n')))
        fail("the terminal rules", one.text, expected.join(QLatin1Char('\n')));
    return 0;
}
