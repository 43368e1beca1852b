/*
 * Converts between marked strings, with '|' for the cursor and '^' for the anchor, and a
 * QPlainTextEdit's text and selection.
 */
#include "support/markedtext.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace ruva_test
{

void setMarkedText(QPlainTextEdit &editor, QString text, const std::function<void()> &afterText)
{
    int cursor = text.indexOf('|');
    int anchor = text.indexOf('^');
    // Positions are found in the marked string, so removing the earlier marker shifts the later
    // one left by one. For example, "a^bc|d" gives anchor 1 and cursor 3 in "abcd".
    if (anchor >= 0 && cursor > anchor)
        --cursor;
    if (cursor >= 0 && anchor > cursor)
        --anchor;
    text.remove('|');
    text.remove('^');
    editor.setPlainText(text);
    if (afterText)
        afterText();
    QTextCursor c(editor.document());
    // Without '|' the cursor goes to 0; without '^' the anchor equals the cursor, so there is no
    // selection.
    c.setPosition(anchor >= 0 ? anchor : std::max(cursor, 0));
    c.setPosition(std::max(cursor, 0), QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
}

QString markedText(const QPlainTextEdit &editor)
{
    QString text = editor.toPlainText();
    const QTextCursor c = editor.textCursor();
    const int pos = c.position(), anchor = c.anchor();
    // The later marker is inserted first so that the earlier position still points to the same
    // place.
    if (anchor != pos && anchor > pos)
        text.insert(anchor, '^');
    text.insert(pos, '|');
    if (anchor != pos && anchor < pos)
        text.insert(anchor, '^');
    return text;
}

} // namespace ruva_test
