// The key rules of the editor. Each handler either consumes its key or passes it on; the last
// link of the chain is QPlainTextEdit's own handling.

#include "codeeditor/base.h"
#include "codeeditor/extensions/behaviour.h"
#include "codeeditor/highlighter.h"
#include "codeeditor/parsers/parser.h"
#include "codeeditor/parsers/python_parser.h"

#include <QDebug>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <stdexcept>

namespace codeeditor
{

namespace
{

// Drops the keypad flag so keypad keys such as Enter or the arrows compare equal to their
// main-keyboard twins in the modifier tests below.
Qt::KeyboardModifiers modifiersOf(const QKeyEvent *event)
{
    return event->modifiers() & ~Qt::KeypadModifier;
}

// Counts leading whitespace characters: "  \tfoo" gives 3, and a line of only whitespace gives its
// whole length.
int leadingWhitespace(const QString &text)
{
    int n = 0;
    while (n < text.size() && text.at(n).isSpace())
        ++n;
    return n;
}

// True from column 0 up to and including the first non-blank character, and anywhere on a blank
// line: in "    x" column 4 counts, column 5 does not.
bool inLeadingWhitespace(const QTextCursor &cursor)
{
    return leadingWhitespace(cursor.block().text()) >= cursor.positionInBlock();
}

// The character right of the cursor in its line; null at the line's end.
QChar charRight(const QTextCursor &cursor)
{
    const QString text = cursor.block().text();
    const int i = cursor.positionInBlock();
    return i < text.size() ? text.at(i) : QChar();
}

// Null at the start of a line, so callers never index before the block.
QChar charLeft(const QTextCursor &cursor)
{
    const int i = cursor.positionInBlock() - 1;
    return i >= 0 ? cursor.block().text().at(i) : QChar();
}

// selectedText() separates blocks with U+2029; turning it into '\n' lets insertText() recreate
// real block breaks and keeps lengths equal to document positions.
QString plainSelection(const QTextCursor &cursor)
{
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

// --- Tab, Backspace, Delete

void Indentation::keyPressEvent(QKeyEvent *event, const Next &next)
{
    CodeEditorBase *e = editor();
    // Text cursors edit read-only documents too, so the editing rules stand aside there.
    if (e->isReadOnly())
        return next();
    const Qt::KeyboardModifiers mods = modifiersOf(event);
    QTextCursor cursor = e->textCursor();
    // Plain Tab: a selection indents all its lines, a cursor in the indentation indents the whole
    // line, otherwise spaces pad to the next tab stop; with tab indentation the default handling
    // inserts the tab.
    if (event->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
        if (cursor.hasSelection()) {
            e->indentSelection();
        } else if (inLeadingWhitespace(cursor)) {
            e->indentBlock(cursor);
            e->setTextCursor(cursor);
        } else if (e->indentUsingSpaces()) {
            const int w = e->indentWidth();
            const int c = cursor.positionInBlock();
            // Pads to the next multiple of w: with w=4 and column 6, 4-(10%4)=2 spaces land on
            // column 8; at column 8 a full 4 are inserted.
            cursor.insertText(QString(w - ((c + w) % w), QLatin1Char(' ')));
            e->setTextCursor(cursor);
        } else {
            next();
        }
        return;
    }
    // Backspace inside the indentation removes an indentation level instead of one character; at
    // column 0 the default handling joins the line with the one above.
    if (event->key() == Qt::Key_Backspace && mods == Qt::NoModifier && !cursor.hasSelection() &&
        !cursor.atBlockStart() && inLeadingWhitespace(cursor)) {
        e->dedentBlock(cursor);
        e->setTextCursor(cursor);
        return;
    }
    // Delete at a line's end joins the next line. indentBlock(-99) is applied to that line first,
    // then deleteChar removes the break; one edit block makes this a single undo step. Modifiers
    // are not checked here.
    if (event->key() == Qt::Key_Delete && !cursor.hasSelection() && cursor.atBlockEnd() &&
        cursor.block().next().isValid()) {
        cursor.beginEditBlock();
        QTextCursor nextLine = cursor;
        nextLine.movePosition(QTextCursor::NextBlock);
        e->indentBlock(nextLine, -99);
        cursor.deleteChar();
        cursor.endEditBlock();
        e->setTextCursor(cursor);
        return;
    }
    next();
}

// --- Moving lines

void MoveLinesUpDown::keyPressEvent(QKeyEvent *event, const Next &next)
{
    const int key = event->key();
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    // Only Ctrl and Shift are tested, so extra modifiers still move lines; a read-only editor
    // passes the key on.
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || (event->modifiers() & both) != both ||
        editor()->isReadOnly())
        return next();
    CodeEditorBase *e = editor();
    QTextDocument *doc = e->document();
    const QTextCursor current = e->textCursor();
    // The moved range is always whole lines, from the start of the first selected line to the end
    // of the last one.
    const QTextBlock first = doc->findBlock(current.selectionStart());
    const QTextBlock last = doc->findBlock(current.selectionEnd());
    const int aStart = first.position();
    // length() counts the block separator, hence the -1: the range stops before the last line's
    // break.
    const int aEnd = last.position() + last.length() - 1;
    QTextCursor cursor(doc);
    const QTextBlock other = key == Qt::Key_Up ? first.previous() : last.next();
    // At the top or bottom of the document nothing moves; the whole lines are only selected.
    if (!other.isValid()) {
        cursor.setPosition(aStart);
        cursor.setPosition(aEnd, QTextCursor::KeepAnchor);
        e->setTextCursor(cursor);
        return;
    }
    cursor.setPosition(aStart);
    cursor.setPosition(aEnd, QTextCursor::KeepAnchor);
    const QString a = plainSelection(cursor);
    const QString b = other.text();
    cursor.beginEditBlock();
    int anchor;
    // Up: the range from the line above through aEnd is rewritten as a then b, so the moved lines
    // begin where the line above began. With lines "x","y" and "y" moved up, "x\ny" becomes "y\nx"
    // and anchor is 0.
    if (key == Qt::Key_Up) {
        anchor = other.position();
        cursor.setPosition(anchor);
        cursor.setPosition(aEnd, QTextCursor::KeepAnchor);
        cursor.insertText(a + QLatin1Char('\n') + b);
    } else {
        cursor.setPosition(aStart);
        cursor.setPosition(other.position() + other.length() - 1, QTextCursor::KeepAnchor);
        cursor.insertText(b + QLatin1Char('\n') + a);
        // Down: the moved text follows b and its new break; with a="x" at 0 and b="y", anchor is
        // 0+1+1=2.
        anchor = aStart + b.size() + 1;
    }
    cursor.endEditBlock();
    // Reselecting the moved lines lets repeated presses keep moving the same lines.
    cursor.setPosition(anchor);
    cursor.setPosition(anchor + a.size(), QTextCursor::KeepAnchor);
    e->setTextCursor(cursor);
}

// --- Scrolling

void ScrollWithUpDownKeys::keyPressEvent(QKeyEvent *event, const Next &next)
{
    const int key = event->key();
    // Exactly Ctrl, so Ctrl+Shift reaches the line mover; the scroll bar changes by one unit while
    // the cursor stays put.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && modifiersOf(event) == Qt::ControlModifier) {
        QScrollBar *bar = editor()->verticalScrollBar();
        bar->setValue(bar->value() + (key == Qt::Key_Up ? 1 : -1));
        return;
    }
    next();
}

// --- Home and End

void HomeKey::keyPressEvent(QKeyEvent *event, const Next &next)
{
    const Qt::KeyboardModifiers mods = modifiersOf(event);
    if (event->key() != Qt::Key_Home || (mods != Qt::NoModifier && mods != Qt::ShiftModifier))
        return next();
    QTextCursor cursor = editor()->textCursor();
    const QTextBlock block = cursor.block();
    // The first press goes to the first non-blank character; pressed there, to column 0. In "
    // x" with the cursor at column 5: column 4, then column 0. Shift extends the selection.
    int target = block.position() + leadingWhitespace(block.text());
    if (target == cursor.position())
        target = block.position();
    cursor.setPosition(target, mods == Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                         : QTextCursor::MoveAnchor);
    editor()->setTextCursor(cursor);
}

void EndKey::keyPressEvent(QKeyEvent *event, const Next &next)
{
    const Qt::KeyboardModifiers mods = modifiersOf(event);
    if (event->key() != Qt::Key_End || (mods != Qt::NoModifier && mods != Qt::ShiftModifier))
        return next();
    const QTextCursor::MoveMode mode =
        mods == Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    QTextCursor cursor = editor()->textCursor();
    const int before = cursor.position();
    // EndOfLine stops at the end of the visual row when text wraps; only when the cursor is
    // already there does it go to the end of the block.
    cursor.movePosition(QTextCursor::EndOfLine, mode);
    if (cursor.position() == before)
        cursor.movePosition(QTextCursor::EndOfBlock, mode);
    editor()->setTextCursor(cursor);
}

// --- Auto-indent

void PythonAutoIndent::keyPressEvent(QKeyEvent *event, const Next &next)
{
    const int key = event->key();
    // The default handling runs first so the line break already exists when the indent is
    // computed; the key code is read before that.
    next();
    CodeEditorBase *e = editor();
    if ((key != Qt::Key_Enter && key != Qt::Key_Return) || e->isReadOnly())
        return;
    // With no AutoIndent extension installed, indenting still happens; only an explicit off stops
    // it.
    const AutoIndent *option = e->extension<AutoIndent>();
    if (option && !option->autoIndent())
        return;
    QTextCursor cursor = e->textCursor();
    cursor.beginEditBlock();
    // Shift+Enter made a line separator; a real block break is wanted. Only that character is
    // replaced: if the key made no line break at all, nothing is removed.
    if (!cursor.atBlockStart() && !cursor.hasSelection() &&
        cursor.block().text().at(cursor.positionInBlock() - 1) == QChar::LineSeparator) {
        cursor.deletePreviousChar();
        cursor.insertBlock();
    } else if (!cursor.atBlockStart()) {
        cursor.endEditBlock();
        return;
    }
    const QTextBlock previous = cursor.block().previous();
    if (previous.isValid()) {
        const QString text = previous.text();
        // The new line starts with the previous line's own indentation.
        QString indent = text.left(leadingWhitespace(text));
        // Only lines containing ':' are parsed. The previous block's userState (-1 for the first
        // line) gives the parser the context the line starts in.
        if (text.contains(QLatin1Char(':')) && e->parser()) {
            const QTextBlock before = previous.previous();
            const TokenList tokens =
                e->parser()->parseLine(text, before.isValid() ? before.userState() : -1);
            std::vector<Token> items;
            for (const Token &t : tokens)
                if (t.isToken())
                    items.push_back(t);
            const Token *last = items.empty() ? nullptr : &items.back();
            // A trailing comment is skipped, so "if x:  # note" still counts as ending in ':'.
            if (last && last->isA(TokenKind::Comment))
                last = items.size() >= 2 ? &items[items.size() - 2] : nullptr;
            // Only a ':' as the last real token adds a level: "def f():" does, "d = {'a': 1}" ends
            // in '}' and does not.
            if (last && last->kind == TokenKind::NonIdentifier &&
                last->text(text).trimmed() == QLatin1String(":"))
                indent += e->indentUsingSpaces() ? QString(e->indentWidth(), QLatin1Char(' '))
                                                 : QStringLiteral("\t");
        }
        cursor.insertText(indent);
    }
    cursor.endEditBlock();
    e->setTextCursor(cursor);
}

// --- Auto-closing of brackets and quotes

namespace
{

// The stored token at the cursor (offset 0) or left of it (offset -1); null when there is none.
// Throws when the block was not highlighted.
const Token *tokenAt(const QTextCursor &cursor, int offset)
{
    const BlockData *data = BlockData::of(cursor.block());
    if (!data)
        throw std::runtime_error("the block has no stored tokens");
    const int pos = cursor.positionInBlock() + offset;
    for (const Token &t : data->tokens) {
        if (!t.isToken())
            continue;
        // A MultilineString token with start and end both 0 is returned for any position.
        if (t.kind == TokenKind::MultilineString && t.start == 0 && t.end == 0)
            return &t;
        // Stopping at the first token that starts past pos relies on tokens being ordered by
        // start.
        if (t.start > pos)
            break;
        // Half-open range: a cursor at a token's end is outside it, e.g. just after a closing
        // quote.
        if (t.start <= pos && pos < t.end)
            return &t;
    }
    return nullptr;
}

// The token that decides whether auto-closing applies: the token at the cursor, or, at the
// end of a line, a comment that runs up to the cursor (typing at the end of a comment is
// typing inside it).
const Token *contextToken(const QTextCursor &cursor)
{
    if (const Token *t = tokenAt(cursor, 0))
        return t;
    if (cursor.atBlockEnd()) {
        const Token *left = tokenAt(cursor, -1);
        if (left && left->isA(TokenKind::Comment))
            return left;
    }
    return nullptr;
}

bool isCommentOrString(const Token *t)
{
    return t && (t->isA(TokenKind::Comment) || t->isA(TokenKind::String));
}

QChar closingPartner(QChar c)
{
    switch (c.unicode()) {
    case '(':
        return QLatin1Char(')');
    case '[':
        return QLatin1Char(']');
    case '{':
        return QLatin1Char('}');
    }
    return QChar();
}

bool isClosingBracket(QChar c)
{
    return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}');
}

} // namespace

void AutoCloseQuotesAndBrackets::keyPressEvent(QKeyEvent *event, const Next &next)
{
    if (editor()->isReadOnly())
        return next();
    // Errors from tokenAt, such as a block without stored tokens, are logged and the key gets its
    // default handling, so it is never lost.
    try {
        _handle(event, next);
    } catch (const std::exception &error) {
        qWarning().noquote() << error.what();
        next();
    }
}

void AutoCloseQuotesAndBrackets::_handle(QKeyEvent *event, const Next &next)
{
    CodeEditorBase *e = editor();
    const QString typed = event->text();
    QTextCursor cursor = e->textCursor();
    const QChar c = typed.size() == 1 ? typed.at(0) : QChar();

    // Between a pair like "f(|)", Backspace deletes the ')' here and the default handling removes
    // the '(', giving "f|". Inside comments and strings it is a plain Backspace.
    if (event->key() == Qt::Key_Backspace && _brackets) {
        if (!isCommentOrString(contextToken(cursor)) && !cursor.hasSelection()) {
            const QChar left = charLeft(cursor), right = charRight(cursor);
            if (!left.isNull() && closingPartner(left) == right && !right.isNull())
                cursor.deleteChar();
        }
        return next();
    }

    if (_brackets && (!closingPartner(c).isNull() || isClosingBracket(c))) {
        if (isCommentOrString(contextToken(cursor)))
            return next();
        if (!closingPartner(c).isNull()) {
            // A selection is wrapped: "abc" with '(' becomes "(abc)", all of it selected, with the
            // cursor at its start.
            if (cursor.hasSelection()) {
                const int start = cursor.selectionStart();
                const QString text = c + plainSelection(cursor) + closingPartner(c);
                cursor.insertText(text);
                cursor.setPosition(start + text.size());
                cursor.setPosition(start, QTextCursor::KeepAnchor);
                e->setTextCursor(cursor);
                return;
            }
            const QChar right = charRight(cursor);
            // The pair is inserted only before the line's end, whitespace or a closing bracket;
            // before "x" a single '(' is typed.
            if (!right.isNull() && !right.isSpace() && !isClosingBracket(right))
                return next();
            cursor.insertText(QString(c) + closingPartner(c));
            cursor.movePosition(QTextCursor::Left);
            e->setTextCursor(cursor);
            return;
        }
        // A closing bracket equal to the next character steps over it: "f(|)" with ')' gives
        // "f()|". Only the character is compared, not the pairing.
        if (!cursor.hasSelection() && charRight(cursor) == c) {
            cursor.movePosition(QTextCursor::Right);
            e->setTextCursor(cursor);
            return;
        }
        return next();
    }

    if (_quotes && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
        const Token *here = contextToken(cursor);
        // In comments and multi-line strings a quote is typed plainly.
        if (here && (here->isA(TokenKind::Comment) || here->kind == TokenKind::MultilineString))
            return next();
        // Inside a one-line string the only special case is stepping over a matching quote to the
        // right.
        if (here && here->isA(TokenKind::String) && charRight(cursor) != c)
            return next();
        if (cursor.hasSelection()) {
            const QString selected = plainSelection(cursor);
            // A selection that is just a quote character collapses to the position after it.
            if (selected == QLatin1String("\"") || selected == QLatin1String("'")) {
                cursor.setPosition(cursor.selectionEnd());
                e->setTextCursor(cursor);
                return;
            }
            const bool python = e->parser() && e->parser()->name().contains(QLatin1String("python"),
                                                                            Qt::CaseInsensitive);
            // A multi-line selection under a parser whose name contains "python" gets triple
            // quotes; anything else gets a single pair.
            const QString quote =
                selected.contains(QLatin1Char('\n')) && python ? QString(3, c) : QString(c);
            const int start = cursor.selectionStart();
            const QString text = quote + selected + quote;
            cursor.insertText(text);
            cursor.setPosition(start + text.size());
            cursor.setPosition(start, QTextCursor::KeepAnchor);
            e->setTextCursor(cursor);
            return;
        }
        if (charRight(cursor) == c) {
            cursor.movePosition(QTextCursor::Right);
            e->setTextCursor(cursor);
            return;
        }
        const Token *right = tokenAt(cursor, 0);
        const Token *left = tokenAt(cursor, -1);
        // No pair is inserted right before an identifier or right after a string; after an
        // identifier, only when it is one of PythonParser::stringPrefixes(), compared
        // case-insensitively.
        if (right && right->isA(TokenKind::Identifier))
            return next();
        if (left && left->isA(TokenKind::String))
            return next();
        if (left && left->isA(TokenKind::Identifier)) {
            const QString word = left->text(cursor.block().text()).toLower();
            if (!PythonParser::stringPrefixes().contains(word, Qt::CaseInsensitive))
                return next();
        }
        // Both quotes are inserted and the cursor steps back between them.
        cursor.insertText(QString(2, c));
        cursor.movePosition(QTextCursor::Left);
        e->setTextCursor(cursor);
        return;
    }
    next();
}

} // namespace codeeditor
