/*
 * Draws and drives two bars at the left of the editor: line numbers, with line selection by
 * dragging and a go-to-line spin box, and breakpoints, with the debugger's line indicators. Each
 * extension asks the editor for a left-bar slot in install(), keeps the returned handle, and
 * places its widget with placeBar whenever the width or the editor's size changes. Both extensions
 * repaint their bar after the rest of the paint chain has drawn the text. Breakpoints are kept in
 * a map from 1-based line number to the block they stand on and its two neighbours. After every
 * document change, _track re-numbers these entries or drops them.
 */
#include "codeeditor/extensions/margins.h"

#include "codeeditor/base.h"
#include "codeeditor/highlighter.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace codeeditor
{

namespace
{

// Places a bar at the left of the viewport, after the bars before it.
void placeBar(CodeEditorBase *editor, QWidget *bar, int handle, int width)
{
    // The x offset is the summed width of the bars registered before this handle, so bars stack
    // from the left in handle order.
    const QRect cr = editor->contentsRect();
    bar->setGeometry(cr.x() + editor->_getMarginBeforeLeftBar(handle), cr.y(), width, cr.height());
}

// The block at a viewport y, or an invalid block below the text.
QTextBlock blockAtY(CodeEditorBase *editor, int y)
{
    // cursorForPosition takes viewport coordinates, so callers convert their own widget's y first.
    QTextCursor cursor = editor->cursorForPosition(QPoint(0, y));
    return cursor.block();
}

// A block that loses its user data was removed, so the blocks a breakpoint refers to always
// carry some.
QTextBlock withData(QTextBlock block)
{
    // Only valid blocks get data; the invalid neighbour past the first or last line stays invalid
    // and is compared as such by sameNeighbour.
    if (block.isValid() && !block.userData())
        block.setUserData(new BlockData);
    return block;
}

bool alive(const QTextBlock &block)
{
    return block.isValid() && block.userData();
}

// Whether the block's current neighbour is the stored one (by block number).
bool sameNeighbour(const QTextBlock &stored, const QTextBlock &current)
{
    // A stored missing neighbour (breakpoint on the first or last line) matches only if the
    // current one is also missing.
    if (!stored.isValid())
        return !current.isValid();
    // Block numbers are read live, so a stored neighbour that is still the adjacent block compares
    // equal even after lines above it were inserted.
    return alive(stored) && current.isValid() && current.blockNumber() == stored.blockNumber();
}

} // namespace

// --- Line numbers

LineNumberArea::LineNumberArea(CodeEditorBase *editor, LineNumbers *owner)
    : QWidget(editor), _editor(editor), _owner(owner)
{
    setCursor(Qt::PointingHandCursor);
}

void LineNumberArea::paintEvent(QPaintEvent *)
{
    if (!_owner->showLineNumbers())
        return;
    const StyleFormat &format =
        _editor->getStyleElementFormat(QStringLiteral("Editor.Line numbers"));
    const int w = _owner->barWidth();
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, w, _editor->height()), format.back());
    QFont normal = _editor->font();
    QFont bold = normal;
    bold.setBold(true);
    painter.setPen(format.fore());
    // Block tops are in viewport coordinates; dy shifts them into this widget's coordinates.
    const int dy = _editor->viewport()->y() - y();
    const int current = _editor->textCursor().blockNumber();
    const QPointF offset = _editor->_contentOffset();
    // Block geometry rather than cursor rectangles: this runs after every paint of the text.
    for (QTextBlock block = _editor->_firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        // The text is drawn in a box 50 pixels tall and right-aligned, leaving kMargin pixels on
        // the right.
        const int top = int(_editor->_blockBoundingGeometry(block).translated(offset).top()) + dy;
        const int number = block.blockNumber();
        painter.setFont(number == current ? bold : normal);
        painter.drawText(QRect(0, top, w - LineNumbers::kMargin, 50), Qt::AlignRight,
                         QString::number(number + 1));
        // The check comes after drawing, so the first block that starts below the bottom is still
        // drawn, possibly half visible, and then the loop stops.
        if (top > _editor->height())
            break;
    }
}

void LineNumberArea::mousePressEvent(QMouseEvent *event)
{
    // The press y is stored in viewport coordinates, the same space blockAtY and later move and
    // release events use, so dragging extends the selection from this line.
    _pressedY = event->pos().y() + y() - _editor->viewport()->y();
    _selectLines(_pressedY);
}

void LineNumberArea::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without a button held, or before any press, select nothing.
    if (event->buttons() != Qt::NoButton && _pressedY >= 0)
        _selectLines(event->pos().y() + y() - _editor->viewport()->y());
}

void LineNumberArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (_pressedY >= 0)
        _selectLines(event->pos().y() + y() - _editor->viewport()->y());
}

void LineNumberArea::mouseDoubleClickEvent(QMouseEvent *)
{
    _owner->gotoLinePopup();
}

void LineNumberArea::_selectLines(int y)
{
    // Taking min and max lets a drag upwards select the same lines as a drag downwards.
    const QTextBlock first = blockAtY(_editor, std::min(_pressedY, y));
    const QTextBlock last = blockAtY(_editor, std::max(_pressedY, y));
    QTextCursor cursor = _editor->textCursor();
    cursor.setPosition(first.position());
    // A block's length counts its separator, so the end is one less: a block at position 10 with
    // text "hello" has length 6 and the selection ends at 15, before the line break.
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    _editor->setTextCursor(cursor);
}

LineNumberChoser::LineNumberChoser(CodeEditorBase *editor) : QSpinBox(editor), _editor(editor)
{
    setStyleSheet(
        QStringLiteral("QSpinBox { border: 2px solid #789; border-radius: 3px; padding: 4px; }"));
    setPrefix(QStringLiteral("Go to line: "));
    setAccelerated(true);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // The cursor follows the value live while the user types or steps; Enter then only closes the
    // box.
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int line) {
        if (!_opening)
            _editor->gotoLine(line);
    });
    hide();
}

void LineNumberChoser::open(int x)
{
    // _opening blocks the valueChanged handler while the range and the initial value are set, so
    // opening does not move the cursor.
    _opening = true;
    const QRect r = _editor->cursorRect();
    setRange(1, _editor->blockCount());
    setValue(_editor->textCursor().blockNumber() + 1);
    _opening = false;
    adjustSize();
    // x is the right edge of the number bar; the box is placed 4 pixels right of it, level with
    // the cursor's line.
    move(x + 4, _editor->viewport()->y() + r.top());
    selectAll();
    show();
    raise();
    setFocus();
}

void LineNumberChoser::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Enter || key == Qt::Key_Return) {
        // Giving the editor the focus triggers focusOutEvent, which hides the box; the line was
        // already applied by valueChanged.
        _editor->setFocus();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void LineNumberChoser::focusOutEvent(QFocusEvent *event)
{
    QSpinBox::focusOutEvent(event);
    hide();
}

LineNumbers::LineNumbers(CodeEditorBase *editor) : PaintingExtension(editor)
{
    _addOption(QStringLiteral("showLineNumbers"), &LineNumbers::showLineNumbers,
               &LineNumbers::setShowLineNumbers, true);
}

StyleElementDescriptions LineNumbers::styleElements()
{
    return {EditorElements::lineNumbers()};
}

void LineNumbers::install()
{
    CodeEditorBase *e = editor();
    _area = new LineNumberArea(e, this);
    // Handle -1 asks for a new slot; the returned handle is used for every later resize of this
    // bar.
    _handle = e->_setLeftBarMargin(-1, barWidth());
    _area->setVisible(_on);
    // The area is the context object, so these connections end when the area is destroyed; the
    // digit count, and with it the width, can change with the block count or the font.
    QObject::connect(e, &QPlainTextEdit::blockCountChanged, _area, [this] { _updateWidth(); });
    QObject::connect(e, &CodeEditorBase::fontChanged, _area, [this] { _updateWidth(); });
}

int LineNumbers::barWidth() const
{
    if (!_on)
        return 0;
    const QFontMetricsF metrics(editor()->font());
    // The width fits the number of the last line plus kMargin on each side: with 1234 blocks and
    // 8-pixel digits it is 32 + 6 = 38.
    return int(std::ceil(metrics.horizontalAdvance(QString::number(editor()->blockCount())))) +
           2 * kMargin;
}

void LineNumbers::_updateWidth()
{
    // Before install() there is no area or slot yet.
    if (!_area || _handle < 0)
        return;
    const int width = barWidth();
    // The margin is reset only when the width really changed, so most edits do not move the bar.
    if (editor()->_leftBarWidth(_handle) != width) {
        editor()->_setLeftBarMargin(_handle, width);
        placeBar(editor(), _area, _handle, width);
    }
}

void LineNumbers::setShowLineNumbers(bool value)
{
    _on = value;
    // Before install() the value is only recorded; install() applies it to the new area.
    if (_area) {
        _area->setVisible(value);
        _updateWidth();
    }
}

void LineNumbers::paintEvent(QPaintEvent *, const Next &next)
{
    // next() first, so the numbers are refreshed after the text was painted, for example after
    // scrolling.
    next();
    if (_area)
        _area->update(0, 0, _area->width(), _area->height());
}

void LineNumbers::resizeEvent(QResizeEvent *, const Next &next)
{
    next();
    // The bar follows contentsRect, whose height changes with the editor's size.
    if (_area)
        placeBar(editor(), _area, _handle, barWidth());
}

void LineNumbers::gotoLinePopup()
{
    // The spin box is created on first use and reused afterwards.
    if (!_choser)
        _choser = new LineNumberChoser(editor());
    _choser->open(_area ? _area->x() + _area->width() : 0);
}

// --- Breakpoints

BreakPointArea::BreakPointArea(CodeEditorBase *editor, BreakPoints *owner)
    : QWidget(editor), _editor(editor), _owner(owner)
{
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

int BreakPointArea::_lineAt(int y) const
{
    // The widget y is turned into a viewport y for blockAtY; the result is 1-based.
    return blockAtY(_editor, y + this->y() - _editor->viewport()->y()).blockNumber() + 1;
}

void BreakPointArea::mousePressEvent(QMouseEvent *event)
{
    // A press below the last line toggles nothing (not the last line).
    const QTextBlock last = _editor->document()->lastBlock();
    // The last block's bottom is turned into viewport coordinates to compare it with the press
    // position.
    const qreal bottom =
        _editor->_blockBoundingGeometry(last).translated(_editor->_contentOffset()).bottom();
    if (event->pos().y() + y() - _editor->viewport()->y() > bottom)
        return;
    // triState true: a press cycles the line through enabled, disabled and removed.
    _owner->toggleBreakpoint(_lineAt(event->pos().y()), true);
}

void BreakPointArea::mouseMoveEvent(QMouseEvent *event)
{
    const int line = _lineAt(event->pos().y());
    if (line != _hovered) {
        _hovered = line;
        update();
    }
}

void BreakPointArea::leaveEvent(QEvent *)
{
    // 0 means no line is hovered, so no outline is drawn.
    _hovered = 0;
    update();
}

void BreakPointArea::paintEvent(QPaintEvent *)
{
    if (!_owner->showBreakPoints())
        return;
    const StyleFormat &format =
        _editor->getStyleElementFormat(QStringLiteral("Editor.BreakPoints"));
    const int w = _owner->barWidth();
    // mx is the horizontal margin, 10% of the width but at least 1, and d the bullet diameter: a
    // width of 16 gives mx 1 and d 14.
    const int mx = std::max(1, int(0.1 * w));
    const int d = w - 2 * mx;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, w, height()), format.back());
    // With nothing to draw only the background is filled.
    if (_owner->_breakPoints.empty() && !_owner->_activeDebugLine &&
        _owner->_inactiveDebugLines.empty() && !_hovered)
        return;
    const QTextBlock firstVisible = _editor->_firstVisibleBlock();
    const int s = firstVisible.blockNumber();
    const int lineHeight = _editor->cursorRect().height();
    const int my = int(0.5 * (lineHeight - d));
    // offset turns a block's content top into this widget's y, already moved down by my.
    const qreal offset = _editor->_contentOffset().y() + my + _editor->viewport()->y() - y();
    painter.setRenderHint(QPainter::Antialiasing);
    QTextDocument *doc = _editor->document();
    // The y of a line's bullet, or false when the line is not in view.
    auto lineY = [&](int line, qreal *out) {
        // Lines above the first visible block are skipped, as are lines past the end of the
        // document and lines whose bullet would start below the widget.
        if (line - 1 < s)
            return false;
        const QTextBlock block = doc->findBlockByNumber(line - 1);
        if (!block.isValid())
            return false;
        *out = _editor->_blockBoundingGeometry(block).top() + offset;
        return *out < height();
    };
    qreal y = 0;
    painter.setPen(QColor(QStringLiteral("#777")));
    painter.setBrush(format.fore());
    for (const auto &[line, entry] : _owner->_breakPoints) {
        if (!lineY(line, &y))
            continue;
        const QRectF disc(mx, y, d, d);
        // An enabled breakpoint is a full disc; a disabled one is its left half, Qt angles being
        // in sixteenths of a degree.
        if (entry.enabled)
            painter.drawEllipse(disc);
        else
            painter.drawPie(disc, 90 * 16, 180 * 16);
    }
    if (_owner->_activeDebugLine && lineY(_owner->_activeDebugLine, &y)) {
        painter.setBrush(QColor(QStringLiteral("#6F6")));
        painter.drawEllipse(QRectF(mx, y + 0.25 * d, d, 0.5 * d));
    }
    // Drawing order is breakpoints, the active debug line, inactive debug lines, then the hover
    // outline on top.
    painter.setBrush(QColor(QStringLiteral("#DDD")));
    for (int line : _owner->_inactiveDebugLines)
        if (lineY(line, &y))
            painter.drawEllipse(QRectF(mx, y + 0.25 * d, d, 0.5 * d));
    if (_hovered && lineY(_hovered, &y)) {
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(mx, y, d, d));
    }
}

BreakPoints::BreakPoints(CodeEditorBase *editor) : PaintingExtension(editor)
{
    _addOption(QStringLiteral("showBreakPoints"), &BreakPoints::showBreakPoints,
               &BreakPoints::setShowBreakPoints, true);
}

StyleElementDescriptions BreakPoints::styleElements()
{
    return {EditorElements::breakPoints()};
}

int BreakPoints::_computeWidth() const
{
    if (!_on)
        return 0;
    // While the document's layout is being redone the cursor rectangle can be empty.
    int height = editor()->cursorRect().height();
    if (height <= 0)
        height = QFontMetrics(editor()->font()).height();
    // The bar is 80% of a line's height, so a line of 20 pixels gives a width of 16.
    return int(std::lround(0.8 * height));
}

int BreakPoints::barWidth() const
{
    return _width;
}

void BreakPoints::install()
{
    CodeEditorBase *e = editor();
    _area = new BreakPointArea(e, this);
    // The width is cached in _width because barWidth() is called from the area's paintEvent.
    _width = _computeWidth();
    _handle = e->_setLeftBarMargin(-1, _width);
    _area->setVisible(_on);
    // Tracking runs after every change, not only when the block count changes: replacing
    // whole lines keeps the count but removes the blocks that breakpoints stand on.
    QObject::connect(e->document(), &QTextDocument::contentsChange, _area, [this] { _track(); });
    // A new font or zoom changes the line height that the bullets are sized by.
    QObject::connect(e, &CodeEditorBase::fontChanged, _area, [this] {
        _width = _computeWidth();
        editor()->_setLeftBarMargin(_handle, _width);
        placeBar(editor(), _area, _handle, _width);
    });
}

void BreakPoints::setShowBreakPoints(bool value)
{
    _on = value;
    if (!_area)
        return;
    _area->setVisible(value);
    // Hiding the bar removes the enabled breakpoints; disabled ones are kept. The width then
    // computes to 0, so the slot collapses.
    if (!value)
        clearBreakPoints();
    _width = _computeWidth();
    editor()->_setLeftBarMargin(_handle, _width);
    placeBar(editor(), _area, _handle, _width);
}

void BreakPoints::paintEvent(QPaintEvent *, const Next &next)
{
    next();
    if (_area)
        _area->update(0, 0, _area->width(), _area->height());
}

void BreakPoints::resizeEvent(QResizeEvent *, const Next &next)
{
    next();
    if (!_area)
        return;
    // The width is recomputed here too, because the cursor rectangle it depends on can differ from
    // when it was last computed.
    _width = _computeWidth();
    placeBar(editor(), _area, _handle, _width);
    if (editor()->_leftBarWidth(_handle) != _width)
        editor()->_setLeftBarMargin(_handle, _width);
}

QList<int> BreakPoints::breakPoints() const
{
    QList<int> out;
    for (const auto &[line, entry] : _breakPoints)
        if (entry.enabled)
            out.append(line);
    return out;
}

QList<QPair<int, bool>> BreakPoints::breakPointsTriState() const
{
    QList<QPair<int, bool>> out;
    for (const auto &[line, entry] : _breakPoints)
        out.append(qMakePair(line, entry.enabled));
    return out;
}

void BreakPoints::_changed()
{
    // The signal passes the editor so a receiver listening to several editors can tell which one
    // changed.
    emit editor()->breakPointsChanged(editor());
    if (_area)
        _area->update();
}

void BreakPoints::toggleBreakpoint(int linenr, bool triState)
{
    // Any value 0 or below means the cursor's line.
    if (linenr <= 0)
        linenr = editor()->textCursor().blockNumber() + 1;
    auto it = _breakPoints.find(linenr);
    if (it != _breakPoints.end()) {
        Entry entry = it->second;
        _breakPoints.erase(it);
        // An enabled breakpoint becomes disabled in tri-state mode; a disabled one, or any one
        // without tri-state, is removed.
        if (triState && entry.enabled) {
            entry.enabled = false;
            _breakPoints[linenr] = entry;
        }
    } else {
        // Beyond the end: the last block, under the given line number.
        QTextBlock found = editor()->document()->findBlockByNumber(linenr - 1);
        if (!found.isValid())
            found = editor()->document()->lastBlock();
        const QTextBlock block = withData(found);
        // The block and both neighbours get user data so _track can tell later whether they still
        // exist. A line past the end is stored under its own number on the last block and is
        // re-numbered by the next _track.
        _breakPoints[linenr] =
            Entry{true, block, withData(block.previous()), withData(block.next())};
    }
    _changed();
}

void BreakPoints::clearBreakPoints()
{
    bool any = false;
    for (auto it = _breakPoints.begin(); it != _breakPoints.end();) {
        if (it->second.enabled) {
            // erase returns the next iterator, so removing while iterating skips nothing.
            it = _breakPoints.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    if (any)
        _changed();
}

void BreakPoints::_track()
{
    if (_breakPoints.empty())
        return;
    bool changed = false;
    std::map<int, Entry> kept;
    for (auto &[line, entry] : _breakPoints) {
        const QTextBlock &b = entry.block;
        // A block without user data was removed with the edited text, so its breakpoint goes.
        if (!alive(b)) {
            changed = true;
            continue;
        }
        const int newLine = b.blockNumber() + 1;
        const QTextBlock prev = b.previous(), nxt = b.next();
        const bool prevSame = sameNeighbour(entry.previous, prev);
        const bool nextSame = sameNeighbour(entry.next, nxt);
        if (prevSame || nextSame) {
            if (newLine == line) {
                // If exactly one neighbour changed, the text beside the line was edited in place;
                // the neighbours are stored again so the next check compares against the new ones.
                if (prevSame != nextSame) {
                    entry.previous = withData(prev);
                    entry.next = withData(nxt);
                }
                kept[line] = entry;
            } else {
                kept[newLine] = entry;
                changed = true;
            }
        } else if (newLine == line) {
            entry.previous = withData(prev);
            entry.next = withData(nxt);
            kept[line] = entry;
        } else {
            changed = true;
        }
    }
    // Entries are rebuilt under their new keys in kept, then swapped in, so the map stays sorted.
    _breakPoints.swap(kept);
    if (changed)
        _changed();
}

void BreakPoints::jumpPreviousBreakpoint()
{
    const int line = editor()->textCursor().blockNumber() + 1;
    // lower_bound gives the first breakpoint at or after the cursor's line, so the one before it
    // is the nearest earlier breakpoint; there is no wrap-around, and disabled breakpoints count
    // too.
    auto it = _breakPoints.lower_bound(line);
    if (it == _breakPoints.begin())
        return;
    --it;
    editor()->gotoLine(it->first, true);
}

void BreakPoints::jumpNextBreakpoint()
{
    const int line = editor()->textCursor().blockNumber() + 1;
    // upper_bound skips a breakpoint on the cursor's own line.
    auto it = _breakPoints.upper_bound(line);
    if (it != _breakPoints.end())
        editor()->gotoLine(it->first, true);
}

void BreakPoints::setDebugLineIndicator(int linenr, bool active)
{
    bool changed = false;
    if (linenr <= 0) {
        changed = _activeDebugLine || !_inactiveDebugLines.empty();
        _activeDebugLine = 0;
        _inactiveDebugLines.clear();
    } else if (active) {
        changed = _activeDebugLine != linenr;
        // The new active line is removed from the inactive set; the previously active line is not
        // added to it.
        _inactiveDebugLines.erase(linenr);
        _activeDebugLine = linenr;
    } else {
        // insert reports whether the line was new, so a repeated inactive line causes no repaint.
        changed = _inactiveDebugLines.insert(linenr).second;
    }
    if (changed && _area)
        _area->update();
}

} // namespace codeeditor
