#pragma once
// PendingText: the part of a document's text that is not in its QTextDocument yet. Building
// a large text document costs far more than reading the file, so an editor may take its
// decoded text in now and move it into the document in pieces: all at once, or line by line
// from the end of what is already in. Widget-free; the editor decides when.

#include <QString>

class QTextDocument;

namespace ruva
{

class PendingText
{
public:
    // Takes `text` (one LF per line break) as the whole text of a document that is still
    // empty. `modified` is the modified state the document has once the text is all in.
    void hold(QString text, bool modified);
    // Forgets the rest; the document keeps what it has.
    void clear();

    // True while some of the text is not in the document.
    bool isPending() const { return _from >= 0; }
    // True while none of it is in yet.
    bool isUntouched() const { return _from == 0; }
    // The number of lines of the whole text, those already in included.
    int lineCount() const { return _lines; }
    // The size of the whole text.
    int size() const { return int(_text.size()); }

    // Moves the text up to `end` (a line break's index, or the text's size) into `document`,
    // at its end and outside its undo history. The document's modified state stays what
    // hold() gave, or true when it was set meanwhile. Nothing when `end` is already in.
    void fillTo(QTextDocument *document, int end);
    void fillAll(QTextDocument *document) { fillTo(document, int(_text.size())); }
    // Index of the line break that ends the line `lines - 1` below the one holding `at`
    // (the text's size when the text ends first); `at` itself for no lines.
    int endOfLines(int at, int lines) const;
    // Index of the first character of the line holding `at`.
    int startOfLine(int at) const;

private:
    QString _text;
    int _from = -1; // index of the first character not in the document; -1 when all are in
    int _lines = 0;
    bool _modified = false;
};

} // namespace ruva
