// The drawing of the appearance extensions. Everything is drawn on the viewport from the
// cursor, the style table and the blocks' stored tokens as they are at paint time; only the
// blocks in view are visited and nothing is parsed here.

#include "codeeditor/base.h"
#include "codeeditor/extensions/appearance.h"
#include "codeeditor/highlighter.h"
#include "codeeditor/parsers/parser.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace codeeditor
{

namespace
{

// Truncates the document margin to whole pixels; every margin-based rectangle and line in this
// file uses this value.
int documentMargin(const CodeEditorBase *editor)
{
    return int(editor->document()->documentMargin());
}

// A filled rectangle outlined with its colour a little darker.
void drawBox(QPainter &painter, const QRect &rect, const QColor &color)
{
    // darker(110) divides the brightness by 1.1, so the outline is slightly darker than the fill;
    // with both pen and brush set, drawRect draws both.
    painter.setPen(color.darker(110));
    painter.setBrush(color);
    painter.drawRect(rect);
}

QRect cursorRectAt(const CodeEditorBase *editor, int position)
{
    // A separate cursor on the document is used so the editor's own cursor does not move.
    QTextCursor cursor(editor->document());
    cursor.setPosition(position);
    return editor->cursorRect(cursor);
}

// The cursor rectangle at a position of a block in view, from the block's layout (the same as
// the editor's cursor rectangle, without building a cursor for each find).
QRect layoutCursorRect(const CodeEditorBase *editor, const QTextBlock &block,
                       const QPointF &topLeft, int inBlock)
{
    const QTextLayout *layout = block.layout();
    // A block with no layout, or a position past its lines, gives an invalid line; the slower
    // cursor-based rectangle is used then.
    const QTextLine line = layout ? layout->lineForTextPosition(inBlock) : QTextLine();
    if (!line.isValid())
        return cursorRectAt(editor, block.position() + inBlock);
    // x comes from the line's own cursorToX, shifted by the block's top-left in viewport
    // coordinates; the rectangle is 1 pixel wide, like a cursor.
    const qreal x = topLeft.x() + line.cursorToX(inBlock);
    const qreal y = topLeft.y() + line.y();
    return QRect(int(x), int(y), 1, int(line.height()));
}

// The x of the line after `columns` characters, for the guides and the long-line indicator.
int columnX(const CodeEditorBase *editor, int columns)
{
    // The width of `columns` columns is measured as that many 'i' characters, which equals columns
    // times the character width in a monospaced font. Example: 80 columns at 7.5 px give 600, then
    // the margin, the horizontal content offset and 1 are added.
    const QFontMetricsF metrics(editor->font());
    return int(metrics.horizontalAdvance(QString(columns, QLatin1Char('i')))) +
           documentMargin(editor) + int(editor->_contentOffset().x()) + 1;
}

// Calls f(block, top, bottom) for every block in view, with the viewport y range of the block's
// first visual line. Walks the block geometry directly, which is much cheaper than cursor
// rectangles: this runs on every paint.
template <typename F> void forVisibleBlocks(const CodeEditorBase *editor, F f)
{
    const QPointF offset = editor->_contentOffset();
    const int height = editor->viewport()->height();
    for (QTextBlock block = editor->_firstVisibleBlock(); block.isValid(); block = block.next()) {
        // A hidden block takes no space, so it is skipped but the walk goes on.
        if (!block.isVisible())
            continue;
        const QRectF r = editor->_blockBoundingGeometry(block).translated(offset);
        // Blocks run top to bottom, so the first block starting below the viewport ends the walk.
        if (r.top() > height)
            break;
        const QTextLayout *layout = block.layout();
        // A block with no laid-out lines has nothing to measure against.
        if (!layout || layout->lineCount() == 0)
            continue;
        const QRectF line = layout->lineAt(0).rect().translated(r.topLeft());
        // Only the first visual line is reported; bottom is one less than the line's bottom, so a
        // line drawn at bottom stays inside the line's own band.
        f(block, int(line.top()), int(line.bottom()) - 1);
    }
}

bool isOpening(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{');
}
bool isClosing(QChar c)
{
    return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}');
}
bool isBracket(QChar c)
{
    return isOpening(c) || isClosing(c);
}
QChar partnerOf(QChar c)
{
    // Returns a null QChar for any character that is not one of the six brackets.
    switch (c.unicode()) {
    case '(':
        return QLatin1Char(')');
    case ')':
        return QLatin1Char('(');
    case '[':
        return QLatin1Char(']');
    case ']':
        return QLatin1Char('[');
    case '{':
        return QLatin1Char('}');
    case '}':
        return QLatin1Char('{');
    }
    return QChar();
}

// The bracket stack of one search: feed the brackets met in search order.
class BracketStack
{
public:
    // The start bracket sets the direction (an opening bracket searches forward, a closing one
    // backward) and sits at the bottom of the stack; the search succeeds when it is popped.
    BracketStack(QChar ch, int position) : _forward(isOpening(ch))
    {
        _stack.push_back({ch, position});
    }
    // True when the search is over (result filled in).
    bool meet(QChar b, int p, BracketMatch *result)
    {
        // Brackets of the start's own kind nest deeper, and the other kind must close the top
        // entry. Example, forward from '(': '[' is pushed, ']' pops it, and ')' pops the start,
        // giving Match. If '}' is met while '[' is on top, the result is Mismatch, with the '[' as
        // offending.
        const bool pushing = _forward ? isOpening(b) : isClosing(b);
        if (pushing) {
            _stack.push_back({b, p});
            return false;
        }
        if (partnerOf(_stack.back().first) != b) {
            result->status = BracketMatch::Mismatch;
            result->corresponding = p;
            result->offending = _stack.back().second;
            return true;
        }
        _stack.pop_back();
        if (_stack.empty()) {
            result->status = BracketMatch::Match;
            result->corresponding = p;
            return true;
        }
        return false;
    }
    bool forward() const { return _forward; }

private:
    bool _forward;
    std::vector<std::pair<QChar, int>> _stack;
};

} // namespace

// --- Current line

void HighlightCurrentLine::paintEvent(QPaintEvent *, const Next &next)
{
    // The band runs from the top of the block's start to the bottom of its end, so every visual
    // line of a wrapped block is covered.
    if (_on) {
        CodeEditorBase *e = editor();
        QTextCursor cursor = e->textCursor();
        cursor.clearSelection();
        cursor.movePosition(QTextCursor::StartOfBlock);
        const int top = e->cursorRect(cursor).top();
        cursor.movePosition(QTextCursor::EndOfBlock);
        const int bottom = e->cursorRect(cursor).bottom();
        const int margin = documentMargin(e);
        QPainter painter(e->viewport());
        // The width leaves the document margin on both sides; the height adds 1 because QRect's
        // bottom is inclusive.
        painter.fillRect(
            QRect(margin, top, e->viewport()->width() - 2 * margin, bottom - top + 1),
            e->getStyleElementFormat(QStringLiteral("Editor.Highlight current line")).back());
    }
    // next() runs after the fill, so whatever it draws lands on top of the band.
    next();
}

// --- Matching occurrences

void HighlightMatchingOccurrences::paintEvent(QPaintEvent *, const Next &next)
{
    CodeEditorBase *e = editor();
    const QTextCursor own = e->textCursor();
    if (_on && own.hasSelection()) {
        const QString selected = own.selectedText();
        const bool spansBlocks =
            selected.contains(QChar::ParagraphSeparator) || selected.contains(QChar::LineSeparator);
        // A selection with whitespace at either end, or one that spans blocks, gets no
        // highlighting; front() and back() are safe because hasSelection() guarantees the text is
        // not empty.
        if (!selected.front().isSpace() && !selected.back().isSpace() && !spansBlocks) {
            // The text is escaped so characters such as '.' match literally, and the \b anchors
            // require word boundaries. Example: selecting foo matches in foo.bar but not in food.
            const QRegularExpression pattern(QStringLiteral("\\b") +
                                             QRegularExpression::escape(selected) +
                                             QStringLiteral("\\b"));
            const QColor color =
                e->getStyleElementFormat(QStringLiteral("Editor.Highlight matching occurrences"))
                    .back();
            QPainter painter(e->viewport());
            // The search starts from the word under the viewport's top-left corner, so a match cut
            // by the top edge is still found from its word start.
            QTextCursor from = e->cursorForPosition(QPoint(0, 0));
            from.movePosition(QTextCursor::StartOfWord);
            const int width = e->width(), height = e->height();
            int finds = 0;
            bool stopped = false;
            // The finds lie within one block, so the blocks in view are searched one by one;
            // this keeps the search inside the viewport even when the word is rare.
            for (QTextBlock block = from.block(); block.isValid() && !stopped;
                 block = block.next()) {
                const QPointF topLeft =
                    e->_blockBoundingGeometry(block).translated(e->_contentOffset()).topLeft();
                if (topLeft.y() > height) {
                    stopped = true;
                    break;
                }
                const QString text = block.text();
                // Only the first block starts in the middle, at that word start; every later block
                // is searched from 0.
                int offset = block == from.block() ? from.positionInBlock() : 0;
                QRegularExpressionMatchIterator it = pattern.globalMatch(text, offset);
                while (it.hasNext()) {
                    // At most 500 matches are handled per paint, and the selection itself counts
                    // as one of them.
                    if (finds >= 500)
                        break;
                    ++finds;
                    const QRegularExpressionMatch m = it.next();
                    const int start = block.position() + m.capturedStart();
                    const int end = block.position() + m.capturedEnd();
                    // The selection's own span gets no box.
                    if (start == own.selectionStart() && end == own.selectionEnd())
                        continue;
                    // E is the cursor rectangle at the end of the match and B the one at its
                    // start, both taken from the block's layout.
                    const QRect E = layoutCursorRect(e, block, topLeft, end - block.position());
                    const QRect B = layoutCursorRect(e, block, topLeft, start - block.position());
                    if (B.top() > height) {
                        stopped = true;
                        break;
                    }
                    // When both rectangles have the same top, the match sits on one visual line
                    // and gets one box. Otherwise, in a wrapped block, it gets a box from the
                    // start to the right edge, a band over any whole visual lines between, and a
                    // box from the left edge to the end.
                    if (B.top() == E.top()) {
                        drawBox(painter, QRect(B.left(), B.top(), E.left() - B.left(), B.height()),
                                color);
                    } else {
                        drawBox(painter, QRect(B.left(), B.top(), width - B.left(), B.height()),
                                color);
                        if (E.top() > B.bottom() + 1)
                            drawBox(painter,
                                    QRect(0, B.bottom() + 1, width, E.top() - B.bottom() - 1),
                                    color);
                        if (E.left() > 0)
                            drawBox(painter, QRect(0, E.top(), E.left(), E.height()), color);
                    }
                }
                if (finds >= 500)
                    break;
            }
            // The warning fires only when the 500 cap, not the viewport's bottom, ended the
            // search.
            if (finds >= 500 && !stopped)
                qWarning().noquote() << "Matching selection highlighting did not break";
        }
    }
    next();
}

// --- Matching bracket

bool HighlightMatchingBracket::findMatch(QChar ch, int position, BracketMatch *result) const
{
    *result = BracketMatch();
    CodeEditorBase *e = editor();
    BracketStack stack(ch, position);
    // The bracket ends just before position, so position - 1 lies in the bracket's own block.
    const QTextBlock start = e->document()->findBlock(position - 1);
    // With a named parser only tokens of kind Parenthesis take part; the plain parser's empty name
    // sends the search to the character scan below.
    if (e->parser() && !e->parser()->name().isEmpty()) {
        const BlockData *data = BlockData::of(start);
        if (!data)
            return false;
        const int inBlock = position - start.position();
        int index = -1;
        // Finds the bracket token ending at the in-block position; if several end there, the last
        // one is used.
        for (size_t i = 0; i < data->tokens.size(); ++i) {
            const Token &t = data->tokens[i];
            if (t.isToken() && t.isA(TokenKind::Parenthesis) && t.end == inBlock)
                index = int(i);
        }
        if (index < 0)
            return false;
        const bool forward = stack.forward();
        QTextBlock block = start;
        // The scan begins at the neighbouring token, so the start bracket is not fed to the stack
        // twice.
        int i = index + (forward ? 1 : -1);
        for (;;) {
            if (const BlockData *d = block.isValid() ? BlockData::of(block) : nullptr) {
                const int n = int(d->tokens.size());
                // INT_MAX marks a backward step into a new block and becomes that block's last
                // token index.
                if (i == INT_MAX)
                    i = n - 1;
                for (; i >= 0 && i < n; i += forward ? 1 : -1) {
                    const Token &t = d->tokens[size_t(i)];
                    if (!t.isToken() || !t.isA(TokenKind::Parenthesis))
                        continue;
                    // A token with styleChar set takes that as its bracket character; otherwise
                    // the character is read from the text at the token's start.
                    const QChar b = t.styleChar ? QChar(t.styleChar) : block.text().at(t.start);
                    // Each position fed is block position plus token end, that is, right after the
                    // bracket, as BracketMatch expects.
                    if (stack.meet(b, block.position() + t.end, result))
                        return true;
                }
            }
            // Running out of blocks returns true with the status still NoMatch, which the paint
            // handler draws as unmatched; a block without data is passed over.
            if (!block.isValid())
                return true;
            block = forward ? block.next() : block.previous();
            if (!block.isValid())
                return true;
            i = forward ? 0 : INT_MAX;
        }
    }
    // Plain text: every bracket character counts.
    const bool forward = stack.forward();
    QTextBlock block = start;
    // Forward, the scan starts at the in-block index right after the bracket; backward it starts
    // at position - 2, the character before the bracket. Example: a ')' at in-block index 4 gives
    // an in-block position of 5, so the backward scan starts at index 3.
    int i = position - start.position() + (forward ? 0 : -2);
    while (block.isValid()) {
        const QString text = block.text();
        if (i == INT_MAX)
            i = text.size() - 1;
        for (; i >= 0 && i < text.size(); i += forward ? 1 : -1) {
            const QChar c = text.at(i);
            // Index + 1 is fed, which is right after the bracket, matching the token path.
            if (isBracket(c) && stack.meet(c, block.position() + i + 1, result))
                return true;
        }
        block = forward ? block.next() : block.previous();
        i = forward ? 0 : INT_MAX;
    }
    // Reaching either end of the document leaves NoMatch.
    return true;
}

void HighlightMatchingBracket::paintEvent(QPaintEvent *, const Next &next)
{
    CodeEditorBase *e = editor();
    if (_matching) {
        QTextCursor cursor = e->textCursor();
        cursor.clearSelection();
        bool moved = false;
        // At a block start there is no character before the cursor, so the cursor steps one right
        // to look at the first character.
        if (cursor.atBlockStart()) {
            cursor.movePosition(QTextCursor::Right);
            moved = true;
        }
        const QString text = cursor.block().text();
        int i = cursor.positionInBlock() - 1;
        QChar ch;
        if (i >= 0 && i < text.size()) {
            ch = text.at(i);
            // If the character before the cursor is not a bracket, the one after it is tried, and
            // the cursor moves past it so position stays right after the bracket. Example: with
            // the cursor between 'a' and '(' in a(b), the '(' is used.
            if (!moved && !isBracket(ch) && i + 1 < text.size()) {
                cursor.movePosition(QTextCursor::Right);
                ch = text.at(i + 1);
            }
        }
        BracketMatch match;
        if (isBracket(ch) && findMatch(ch, cursor.position(), &match)) {
            // Each box is as wide as the bracket's advance in the default font and ends at the
            // left edge of the cursor rectangle, because every position lies right after its
            // bracket.
            const int width =
                int(QFontMetricsF(e->document()->defaultFont()).horizontalAdvance(ch));
            QPainter painter(e->viewport());
            auto box = [&](int position, const QString &element) {
                const QRect r = cursorRectAt(e, position);
                drawBox(painter, QRect(r.left() - width, r.top(), width, r.bottom() - r.top() + 1),
                        e->getStyleElementFormat(element).back());
            };
            const QString matching = QStringLiteral("Editor.Highlight matching bracket");
            const QString unmatched = QStringLiteral("Editor.Highlight unmatched bracket");
            const QString mismatching = QStringLiteral("Editor.Highlight mismatching bracket");
            switch (match.status) {
            case BracketMatch::NoMatch:
                box(cursor.position(), unmatched);
                break;
            case BracketMatch::Match:
                box(cursor.position(), matching);
                box(match.corresponding, matching);
                break;
            case BracketMatch::Mismatch:
                // The cursor's bracket gets the unmatched box unless it is itself the offending
                // bracket, which the mismatch boxes already cover, or mismatch highlighting is
                // off.
                if (cursor.position() != match.offending || !_misMatching)
                    box(cursor.position(), unmatched);
                if (_misMatching) {
                    box(match.corresponding, mismatching);
                    box(match.offending, mismatching);
                }
                break;
            }
        }
    }
    next();
}

// --- Full-width underlines

void FullUnderlines::paintEvent(QPaintEvent *, const Next &next)
{
    // The lines are drawn after next(), so they lie over whatever next() paints.
    next();
    CodeEditorBase *e = editor();
    QPainter painter(e->viewport());
    const int margin = documentMargin(e);
    forVisibleBlocks(e, [&](const QTextBlock &block, int, int bottom) {
        const BlockData *data = BlockData::of(block);
        if (!data || !data->fullUnderlineFormat)
            return;
        const StyleFormat &format = *data->fullUnderlineFormat;
        const int y = bottom;
        painter.setPen(QPen(format.fore(), 1, format.linestyle()));
        // The line sits at the bottom of the block's first visual line and ends at the viewport
        // width minus twice the margin.
        painter.drawLine(margin, y, e->viewport()->width() - 2 * margin, y);
    });
}

// --- Indentation guides

void IndentationGuides::paintEvent(QPaintEvent *, const Next &next)
{
    next();
    if (!_on)
        return;
    CodeEditorBase *e = editor();
    const StyleFormat &format =
        e->getStyleElementFormat(QStringLiteral("Editor.Indentation guides"));
    QPainter painter(e->viewport());
    painter.setPen(QPen(format.fore(), 1, format.linestyle()));
    const int w = e->indentWidth();
    // f scales the stored indentation into columns: by 1 when indenting with spaces, by w
    // otherwise. Example: w 4, no spaces, indentation 2 gives 8 columns, so there is one guide, at
    // column 4 (x must be below 8).
    const int f = e->indentUsingSpaces() ? 1 : w;
    // The x of each guide column, measured once per paint.
    std::vector<int> columns;
    forVisibleBlocks(e, [&](const QTextBlock &block, int top, int bottom) {
        const BlockData *data = BlockData::of(block);
        if (!data || data->indentation <= 0)
            return;
        // Guides go at every multiple of w strictly below the indentation, so none is drawn at
        // column 0 or at the text's own start.
        for (int x = w, i = 0; x < data->indentation * f; x += w, ++i) {
            // columns grows only when a deeper guide is first needed, so each x is measured once
            // per paint.
            if (size_t(i) >= columns.size())
                columns.push_back(columnX(e, x));
            const int px = columns[size_t(i)];
            if (px > 0)
                painter.drawLine(px, top, px, bottom);
        }
    });
}

// --- Long-line indicator

void LongLineIndicator::paintEvent(QPaintEvent *, const Next &next)
{
    // A position of 0 or less hides the line; otherwise a full-height line is drawn at that column
    // before next(), so later drawing covers it.
    if (_position > 0) {
        CodeEditorBase *e = editor();
        const StyleFormat &format =
            e->getStyleElementFormat(QStringLiteral("Editor.Long line indicator"));
        QPainter painter(e->viewport());
        painter.setPen(QPen(format.fore(), 1, format.linestyle()));
        const int x = columnX(e, _position);
        painter.drawLine(x, 0, x, e->viewport()->height());
    }
    next();
}

} // namespace codeeditor
