#pragma once
// What the run commands send: the cell around a line (separators from the tokens the
// highlighter stored), and the assignment target of a line for "print the result".
// Widget-free apart from the document, so the rules can be tested as tables.

#include "codeeditor/parsers/tokens.h"

#include <QString>
#include <QVector>

#include <optional>

class QTextBlock;
class QTextDocument;

namespace ruva
{

// One token of a line with its text.
struct TokenText {
    codeeditor::TokenKind kind = codeeditor::TokenKind::Token;
    QString text;
};
using TokenTexts = QVector<TokenText>;

// The stored tokens of a line (block states left out); empty when the line was not parsed.
TokenTexts tokenTextsOf(const QTextBlock &block);

// The index of the bracket closing the one at `indOpening`, or nothing for a mismatch or
// an unclosed bracket.
std::optional<int> skipNestedTokens(const TokenTexts &tokens, int indOpening);
// The target of an assignment (augmented ones too) at the start of the line, or nothing.
std::optional<QString> findLeftResultInTokens(const TokenTexts &tokens);

// Whether the line separates cells: for a python parser by its cell comment token (so text
// inside a multi-line string never is), otherwise by its text.
bool isCellSeparator(const QTextBlock &block, bool usesTokens);

struct CellRange {
    int firstLine = 0; // counted from 0
    int start = 0;     // document positions of the cell's text
    int end = 0;
    QString name; // cut to 20 characters; empty without a separator above
};

// The cell holding `line`; nothing when `line` is a separator on the document's last line.
std::optional<CellRange> findCell(const QTextDocument *doc, int line, bool usesTokens);

// The cell name of a separator line's text.
QString cellNameOf(const QString &separatorText);

} // namespace ruva
