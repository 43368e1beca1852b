/*
 * Re-wraps text to a line width, keeping each paragraph's indentation, "# " comment marker and "*
 * " bullet layout. pushText splits the text into lines and pushLine queues each one with its
 * trailing blanks removed. popLines then feeds every queued line to _processLine, which settles
 * the prefix and hands words to _addWord. _addWord calls _flush whenever a line is full, and
 * _flush emits the prefix plus the buffered words. The buffer, its width and the two prefixes
 * persist across lines, so lines sharing a prefix join into one paragraph.
 */
#include "codeeditor/textutils.h"

#include <QRegularExpression>

namespace codeeditor
{

TextReshaper::TextReshaper(int lw, int margin) : _lw(lw), _margin(margin)
{
}

// Uses the default margin of 3.
QString TextReshaper::reshapeText(const QString &text, int lw)
{
    TextReshaper reshaper(lw);
    reshaper.pushText(text);
    return reshaper.popText();
}

static QString rstripped(const QString &s)
{
    int e = s.size();
    // A line of only blanks becomes empty.
    while (e > 0 && s.at(e - 1).isSpace())
        --e;
    return s.left(e);
}

void TextReshaper::pushLine(const QString &line)
{
    _inputLines << rstripped(line);
}

void TextReshaper::pushText(const QString &text)
{
    // "\r\n" is tried first so that it counts as one break rather than two with an empty line
    // between.
    static const QRegularExpression breaks(
        QStringLiteral("\r\n|[\n\r\v\f\x1c\x1d\x1e\u0085\u2028\u2029]"));
    for (const QString &line : text.split(breaks))
        pushLine(line);
}

QStringList TextReshaper::popLines()
{
    // Input is copied and cleared first, and the output is cleared after, so each call starts
    // fresh.
    const QStringList input = _inputLines;
    _inputLines.clear();
    for (const QString &line : input)
        _processLine(line);
    // Emits the last partial line of the final paragraph.
    _flush();
    const QStringList out = _outputLines;
    _outputLines.clear();
    return out;
}

void TextReshaper::_processLine(const QString &line)
{
    if (line.trimmed().isEmpty()) {
        _flush();
        // A blank line is kept as spaces as wide as the ending prefix, e.g. prefix "  # " gives
        // four spaces. Clearing the prefix makes the next line start a new paragraph.
        _outputLines << QString(_hasCurrentPrefix ? _currentPrefix.size() : 0, QLatin1Char(' '));
        _currentPrefix.clear();
        _hasCurrentPrefix = false;
        return;
    }
    int i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    const QString indent = line.left(i);
    const QStringRef rest = line.midRef(i);
    // For indent "  ", the bullet's first line gets "  * " and its continuation lines get "    ".
    if (rest.startsWith(QLatin1String("* "))) {
        _flush();
        _pendingPrefix = indent + QStringLiteral("* ");
        _hasPendingPrefix = true;
        _currentPrefix = indent + QStringLiteral("  ");
        _hasCurrentPrefix = true;
    } else {
        const QString prefix =
            indent + (rest.startsWith(QLatin1Char('#')) ? QStringLiteral("# ") : QString());
        // A change of prefix ends the paragraph, so comment and plain lines never merge.
        if (!_hasCurrentPrefix || prefix != _currentPrefix) {
            _flush();
            _currentPrefix = prefix;
            _hasCurrentPrefix = true;
        }
    }
    // Skips every leading space, tab, '#' and '*', not just the prefix characters.
    int j = 0;
    while (j < line.size() && (line.at(j) == QLatin1Char(' ') || line.at(j) == QLatin1Char('\t') ||
                               line.at(j) == QLatin1Char('#') || line.at(j) == QLatin1Char('*')))
        ++j;
    for (const QString &word : line.mid(j).split(QLatin1Char(' ')))
        _addWord(word);
}

void TextReshaper::_addWord(const QString &word)
{
    _words << word;
    // Starting at -1 makes the total the characters plus single separating spaces: "ab" then "cde"
    // gives -1+3+4 = 6, the width of "ab cde".
    _wordsWidth += word.size() + 1;
    const int prefixLen = _hasCurrentPrefix ? _currentPrefix.size() : 0;
    const int width = _wordsWidth + prefixLen;
    if (width < _lw)
        return;
    if (_words.size() > 1) {
        // With width 10: "abcdef" plus "abc" reaches 10, over 0 < under 3, so the word stays.
        // "abcdefgh" plus "ab" gives over 1, under 1, so the word moves to the next line.
        const int over = width - _lw;
        const int under = _lw - (width - word.size());
        if (over < under && over < _margin) {
            _flush();
        } else {
            _words.removeLast();
            _wordsWidth -= word.size() + 1;
            _flush();
            _words << word;
            // Equals -1 + size + 1, the same count as a fresh start.
            _wordsWidth = word.size();
        }
    } else {
        // A lone word reaching the width gets its own line.
        _flush();
    }
}

void TextReshaper::_flush()
{
    // Repeated flushes emit nothing extra.
    if (_words.isEmpty())
        return;
    QString prefix;
    // The bullet marker is used only once, on its first line.
    if (_hasPendingPrefix) {
        prefix = _pendingPrefix;
        _pendingPrefix.clear();
        _hasPendingPrefix = false;
    } else if (_hasCurrentPrefix) {
        prefix = _currentPrefix;
    }
    _outputLines << prefix + _words.join(QLatin1Char(' '));
    _words.clear();
    _wordsWidth = -1;
}

} // namespace codeeditor
