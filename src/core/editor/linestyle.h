#pragma once
// The line style of a text: which line endings and indentation it uses, and which white
// space at a line's end is a blank.

#include <QChar>
#include <QString>

#include <utility>

namespace ruva
{

// "\n", "\r" or "\r\n" by majority in the first 32768 characters; LF on ties.
QString determineLineEnding(const QString &text);
// (indent, lines with trailing white space) from the first 32768 characters: indent is -1
// for tabs, a number of spaces, or 0 when nothing was found.
std::pair<int, int> determineIndentationAndTrailingWS(const QString &text);
int determineIndentation(const QString &text);

// "LF", "CR", "CRLF" for a line-ending sequence (empty for anything else) and back
// (a sequence is accepted too; empty for anything else).
QString lineEndingName(const QString &sequence);
QString lineEndingSequence(const QString &nameOrSequence);

// White space that saving may strip from a line's end: Unicode white space except the
// characters that end a line or page for Python (form feed, vertical tab, U+001C..U+001E,
// U+0085, U+2028, U+2029), which are part of the text, not blanks.
bool isTrailingBlank(QChar c);

} // namespace ruva
