// Copy and paste of whole indented lines.

#include "codeeditor/base.h"
#include "codeeditor/extensions/behaviour.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace codeeditor
{

namespace
{

// Whether only whitespace precedes `position` in its block.
bool onlyWhitespaceBefore(const QTextBlock &block, int position)
{
    // `position` is a document position, so subtracting the block's start gives an offset into the
    // line. For a block at 100 holding "    foo" and position 104, left(4) is "    ", which trims
    // to empty, so the result is true.
    return block.text().left(position - block.position()).trimmed().isEmpty();
}

} // namespace

// Widens the editor's own selection before copying. If the selection starts inside a line's
// leading whitespace and reaches into the next line, the start moves back to the block start, so
// the copied text carries the first line's full indentation.
void SmartCopyAndPaste::_smartCopy()
{
    CodeEditorBase *e = editor();
    QTextCursor cursor = e->textCursor();
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    const QTextBlock block = e->document()->findBlock(start);
    const QTextBlock after = block.next();
    // `end > after.position()` requires at least one selected character of the next block. For "
    // a\n" at 0 (next block at 4), a selection 1..6 becomes 0..6.
    if (after.isValid() && end > after.position() && onlyWhitespaceBefore(block, start)) {
        // setTextCursor may scroll to show the cursor; restoring the value keeps the view still.
        const int scroll = e->verticalScrollBar()->value();
        // The end that is at the block start changes, while the other end stays, so the selection
        // keeps its direction.
        if (cursor.anchor() < cursor.position()) {
            const int pos = cursor.position();
            cursor.setPosition(block.position());
            cursor.setPosition(pos, QTextCursor::KeepAnchor);
        } else {
            const int anchor = cursor.anchor();
            cursor.setPosition(anchor);
            cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
        }
        e->setTextCursor(cursor);
        e->verticalScrollBar()->setValue(scroll);
    }
}

void SmartCopyAndPaste::copy()
{
    _smartCopy();
    editor()->QPlainTextEdit::copy();
}

void SmartCopyAndPaste::cut()
{
    CodeEditorBase *e = editor();
    // A read-only editor or an empty selection leaves nothing to cut.
    if (e->isReadOnly() || !e->textCursor().hasSelection())
        return;
    // The cursor is saved before copy() widens the selection, so only the originally selected text
    // is removed and the leading whitespace stays.
    const QTextCursor before = e->textCursor();
    copy();
    QTextCursor cursor = before;
    cursor.removeSelectedText();
    e->setTextCursor(cursor);
}

void SmartCopyAndPaste::_smartPaste(bool select)
{
    CodeEditorBase *e = editor();
    if (e->isReadOnly())
        return;
    // Paste replaces the selection, so its start is where the pasted text begins; afterwards the
    // cursor sits at the end of the inserted text.
    const int start = e->textCursor().selectionStart();
    e->QPlainTextEdit::paste();
    int begin = start;
    int end = e->textCursor().position();
    QTextDocument *doc = e->document();
    const QTextBlock block = doc->findBlock(begin);
    const QTextBlock after = block.next();
    if (after.isValid() && end > after.position() && onlyWhitespaceBefore(block, begin) &&
        begin > block.position()) {
        QTextCursor strip(doc);
        strip.setPosition(block.position());
        strip.setPosition(begin, QTextCursor::KeepAnchor);
        const int removed = begin - block.position();
        // Joining the previous edit block makes one undo revert both the paste and this removal.
        strip.joinPreviousEditBlock();
        strip.removeSelectedText();
        strip.endEditBlock();
        // Pasting at 104 into a block at 100, with the insert ending at 130, removes 4, giving
        // begin 100 and end 126.
        begin -= removed;
        end -= removed;
    }
    QTextCursor cursor(doc);
    if (select) {
        // Anchor at the end and cursor at the start select the pasted text with the cursor at its
        // top.
        cursor.setPosition(end);
        cursor.setPosition(begin, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(end);
    }
    e->setTextCursor(cursor);
}

void SmartCopyAndPaste::paste()
{
    _smartPaste(false);
}

void SmartCopyAndPaste::pasteAndSelect()
{
    _smartPaste(true);
}

} // namespace codeeditor
