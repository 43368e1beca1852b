#pragma once
// TextReshaper: re-wraps prose and comments to a line width, for the editor's justify
// operation. Paragraphs end at blank lines; a line's indentation (with "# " for comments) is
// the prefix of its output lines; "* " starts a bullet whose further lines are indented under
// its text. A word may run up to `margin` characters past the width when that is closer.

#include <QString>
#include <QStringList>

namespace codeeditor
{

class TextReshaper
{
public:
    explicit TextReshaper(int lw, int margin = 3);

    static QString reshapeText(const QString &text, int lw);

    void pushLine(const QString &line);
    // Splits at every line break, including paragraph and line separators.
    void pushText(const QString &text);
    // Processes the queued input and returns the finished lines.
    QStringList popLines();
    QString popText() { return popLines().join(QLatin1Char('\n')); }

private:
    void _processLine(const QString &line);
    void _addWord(const QString &word);
    void _flush();

    int _lw;
    int _margin;
    QStringList _inputLines;
    QStringList _outputLines;
    QStringList _words;
    int _wordsWidth = -1;
    QString _pendingPrefix;
    bool _hasPendingPrefix = false;
    QString _currentPrefix;
    bool _hasCurrentPrefix = false;
};

} // namespace codeeditor
