// Runs the python3 parser over files sent on standard input, line by line with the carried
// state, and prints the items that stdlib_crosscheck.py compares with Python's tokenize:
//   F <path>                      a file starts
//   C <row> <start> <end>         a comment
//   K <row> <start> <end>         a keyword
//   S <row> <start> <end>         a string that opens and closes on its line
//   M <row> <start> <row> <end>   a string that spans lines
//   U <row> <start>               a string left unterminated
// Rows are 1-based; columns count code points, as tokenize does.
// Input: for each file a line "<path>\t<number of lines>" followed by that many lines.

#include "codeeditor/parsers/python_parser.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace codeeditor;

namespace
{

// Code-point column of a UTF-16 index.
int column(const QString &line, int index)
{
    int col = index;
    for (int i = 0; i < index && i < line.size(); ++i)
        if (line.at(i).isLowSurrogate())
            --col;
    return col;
}

bool isCarriedState(int s)
{
    return s == 1 || s == 2 || s == 5 || s == 6;
}

} // namespace

int main()
{
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    const QString all = QString::fromUtf8(in.readAll());
    const QVector<QStringRef> lines = all.splitRef(QLatin1Char('\n'));
    Python3Parser parser;
    TokenList tokens;
    QString out;
    out.reserve(all.size());
    QTextStream os(&out);
    int i = 0;
    while (i < lines.size()) {
        const QStringRef header = lines[i++];
        if (header.isEmpty())
            continue;
        const int tab = header.lastIndexOf(QLatin1Char('\t'));
        const int count = header.mid(tab + 1).toInt();
        os << "F " << header.left(tab) << '\n';
        int state = -1;
        int openRow = 0, openCol = 0;
        for (int r = 1; r <= count && i < lines.size(); ++r, ++i) {
            const QString line = lines[i].toString();
            parser.parseLine(line, state, tokens);
            const int newState = resultState(tokens);
            size_t lastToken = tokens.size();
            for (size_t k = 0; k < tokens.size(); ++k)
                if (tokens[k].isToken())
                    lastToken = k;
            for (size_t k = 0; k < tokens.size(); ++k) {
                const Token &t = tokens[k];
                if (!t.isToken())
                    continue;
                const int s = column(line, t.start), e = column(line, t.end);
                if (t.isA(TokenKind::Comment)) {
                    os << "C " << r << ' ' << s << ' ' << e << '\n';
                } else if (t.kind == TokenKind::Keyword) {
                    os << "K " << r << ' ' << s << ' ' << e << '\n';
                } else if (t.isA(TokenKind::String)) {
                    const bool carried = k == 0 && isCarriedState(state);
                    const bool leftOpen = k == lastToken && isCarriedState(newState);
                    if (t.kind == TokenKind::UnterminatedString && !carried) {
                        os << "U " << r << ' ' << s << '\n';
                    } else if (carried && !leftOpen) {
                        if (t.kind == TokenKind::UnterminatedString)
                            os << "U " << openRow << ' ' << openCol << '\n';
                        else
                            os << "M " << openRow << ' ' << openCol << ' ' << r << ' ' << e << '\n';
                    } else if (!carried && leftOpen) {
                        openRow = r;
                        openCol = s;
                    } else if (!carried && !leftOpen) {
                        os << "S " << r << ' ' << s << ' ' << e << '\n';
                    }
                }
            }
            state = newState;
        }
    }
    os.flush();
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}
