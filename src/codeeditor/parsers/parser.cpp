/*
 * Holds the shared Parser behaviour: the plain parser's single Text token, extension
 * normalization, style descriptions gathered from usedTokenKinds, and the to-do test, plus WordSet
 * and the name derivation.
 */
#include "codeeditor/parsers/parser.h"

namespace codeeditor
{

QString parserNameFromClassName(const QString &className)
{
    QString name = className;
    // Example: "CParser" gives "c", and "Parser" itself chops to "", the plain parser's name.
    if (name.endsWith(QLatin1String("Parser")))
        name.chop(6);
    return name.toLower();
}

WordSet::WordSet(const QStringList &words) : _words(words)
{
    // _set holds views into the strings of _words rather than copies, so _words must stay
    // unchanged while the set is in use.
    _set.reserve(_words.size());
    for (const QString &w : qAsConst(_words))
        _set.insert(QStringView(w));
}

Parser::~Parser() = default;

QString Parser::disambiguate(const QString &) const
{
    return name();
}

TokenList Parser::parseLine(const QString &line, int previousState)
{
    TokenList out;
    parseLine(line, previousState, out);
    return out;
}

void Parser::parseLine(const QString &line, int, TokenList &out)
{
    out.clear();
    out.emplace_back(TokenKind::Text, 0, line.size());
}

QStringList Parser::filenameExtensions() const
{
    QStringList out;
    for (QString ext : _filenameExtensions) {
        // Works on a copy, so the stored list is untouched; "..PY" and "py" both become ".py".
        while (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        out << QLatin1Char('.') + ext.toLower();
    }
    return out;
}

StyleElementDescriptions Parser::getStyleElementDescriptions() const
{
    StyleElementDescriptions out;
    for (TokenKind kind : usedTokenKinds())
        mergeStyleElementDescriptions(out, {tokenStyleElementDescription(kind)});
    return out;
}

bool Parser::_isTodoItem(QStringView text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    int j = i;
    while (j < text.size() && text.at(j) != QLatin1Char(' '))
        ++j;
    while (j > i && text.at(j - 1) == QLatin1Char(':'))
        --j;
    const QString word = text.mid(i, j - i).toString().toLower();
    return word == QLatin1String("todo") || word == QLatin1String("2do") ||
           word == QLatin1String("fixme");
}

} // namespace codeeditor
