#pragma once
// Parser: the base of the line-based syntax parsers, and itself the plain parser (whose name is
// empty and which returns one TextToken over the whole line).
//
// A parser turns one line plus the state left by the previous line into tokens and block
// states (parseLine). Its name is the class name without "Parser", lower-cased. Parsers are
// shared by every editor that uses them; the scratch state of a parse lives only for one call.

#include "codeeditor/parsers/tokens.h"
#include "codeeditor/style.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QStringView>

namespace codeeditor
{

// "PythonParser" -> "python"; names that do not end with "Parser" are only lower-cased.
QString parserNameFromClassName(const QString &className);

// A set of words looked up without building a QString per lookup.
class WordSet
{
public:
    WordSet() = default;
    WordSet(const QStringList &words);
    bool contains(QStringView word) const { return _set.contains(word); }
    const QStringList &words() const { return _words; }

private:
    QStringList _words;
    QSet<QStringView> _set;
};

class Parser
{
public:
    virtual ~Parser();

    // The parser's name ("" for the plain parser).
    virtual QString name() const { return QString(); }
    // The parser name to use for a file with this text; by default the parser's own name.
    virtual QString disambiguate(const QString &text) const;

    // The tokens and block states of one line; previousState is -1 for the first block.
    TokenList parseLine(const QString &line, int previousState = 0);
    // The same, writing into `out` (cleared first) so that a caller can reuse its storage.
    virtual void parseLine(const QString &line, int previousState, TokenList &out);

    QStringList keywords() const { return _keywords.words(); }
    // Declared extensions with leading dots removed, lower-cased, one dot in front.
    QStringList filenameExtensions() const;
    QStringList shebangKeywords() const { return _shebangKeywords; }

    // The token kinds whose style elements the parser registers.
    virtual std::vector<TokenKind> usedTokenKinds() const { return {}; }
    StyleElementDescriptions getStyleElementDescriptions() const;

    // Whether a comment's text (after the "#") is a to-do item: its first word, without
    // trailing colons and in lower case, is "todo", "2do" or "fixme".
    static bool _isTodoItem(QStringView text);

protected:
    QStringList _filenameExtensions;
    QStringList _shebangKeywords;
    WordSet _keywords;
};

} // namespace codeeditor
