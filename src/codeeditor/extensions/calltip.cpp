/*
 * Shows a function signature as a rich-text tooltip just above the line being typed. install()
 * creates the label on the editor, restyles it on style changes and cancels the tip once the
 * cursor leaves the line of the stored anchor. calltipShow() records that anchor and places the
 * label, wrapping and shifting it to stay on screen. Escape cancels and blocks further tips until
 * '(' is typed; ')' cancels, and losing focus only hides the label.
 */
#include "codeeditor/extensions/calltip.h"

#include "codeeditor/base.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBlock>

#include <algorithm>

namespace codeeditor
{

CalltipLabel::CalltipLabel(QWidget *parent) : QLabel(parent)
{
    // A tool-tip window floats above other widgets and is not clipped to the editor's viewport.
    setWindowFlags(windowFlags() | Qt::ToolTip);
    setTextFormat(Qt::RichText);
    setIndent(2);
    hide();
}

void Calltip::install()
{
    CodeEditorBase *e = editor();
    _label = new CalltipLabel(e);
    // With _label as the context object, both connections end when the label is destroyed.
    QObject::connect(e, &CodeEditorBase::styleChanged, _label, [this] { _applyStyle(); });
    QObject::connect(e, &QPlainTextEdit::cursorPositionChanged, _label, [this] {
        if (_start && calltipActive() &&
            editor()->textCursor().blockNumber() != _start->blockNumber())
            calltipCancel();
    });
    _applyStyle();
}

void Calltip::_applyStyle()
{
    if (!_label)
        return;
    const StyleFormat &format = editor()->getStyleElementFormat(QStringLiteral("Editor.calltip"));
    const QString fore = format[QStringLiteral("fore")];
    // The border takes the text colour; its width is the style's "border" value as an integer.
    _label->setStyleSheet(
        QStringLiteral("QLabel { color:%1; background:%2; border:%3px solid %4; }")
            .arg(fore, format[QStringLiteral("back")])
            .arg(format[QStringLiteral("border")].toInt())
            .arg(fore));
}

void Calltip::calltipShow(int offset, const QString &richText, bool highlightFunctionName)
{
    if (_suppressed || !_label)
        return;
    CodeEditorBase *e = editor();
    QString text = richText;
    if (highlightFunctionName) {
        // "foo(a, b)" becomes "<b>foo</b>(a, b)"; text with no '(' or starting with one is left as
        // is.
        const int paren = text.indexOf(QLatin1Char('('));
        if (paren > 0)
            text =
                QStringLiteral("<b>") + text.left(paren) + QStringLiteral("</b>") + text.mid(paren);
    }
    QTextCursor start = e->textCursor();
    start.clearSelection();
    start.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, offset);
    // The anchor stays put when text is typed at it (a new line typed there leaves it behind).
    start.setKeepPositionOnInsert(true);
    _start = start;
    const QRect r = e->cursorRect(start);
    // The label's top-left goes 3 px left of the anchor and one line height plus 1 px above it.
    const QPoint pos = e->viewport()->mapToGlobal(r.topLeft() - QPoint(3, r.height() + 1));
    if (text.isEmpty()) {
        _label->hide();
        return;
    }
    if (_label->isVisible() && _label->text() != text)
        _label->hide();
    _label->setText(text);
    _label->setFont(e->font());
    // The fallback y for _fitOnScreen is 1 px below the anchor line.
    _label->move(_fitOnScreen(pos, e->viewport()->mapToGlobal(r.bottomLeft()).y() + 1));
    _label->show();
}

QPoint Calltip::_fitOnScreen(QPoint pos, int below)
{
    _label->setWordWrap(false);
    // The size hint, not adjustSize(): that stops a window at two thirds of the screen.
    _label->resize(_label->sizeHint());
    const QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = editor()->screen();
    if (!screen)
        return pos;
    // A long signature (library functions have hundreds of characters) wraps instead of
    // running off the screen; its last line stays just above the cursor's line.
    const QRect area = screen->availableGeometry();
    const int frame = _label->frameGeometry().width() - _label->width(); // none on most desktops
    const int oneLine = _label->height();
    // Width limit: half the screen or the room right of pos, whichever is larger. With a 1920 px
    // screen at x 0 and pos.x 1500, the room is 420, so the limit is 960 and the clamp below
    // shifts the label left.
    const int limit = std::max(area.width() / 2, area.right() + 1 - pos.x()) - frame;
    if (_label->width() > limit) {
        _label->setWordWrap(true);
        const int width = std::min(limit, area.width() - frame);
        _label->resize(width, _label->heightForWidth(width));
        // Raising the label by the added height keeps its last line where the single line would
        // have been.
        pos.ry() -= _label->height() - oneLine;
    }
    // Clamps x so the label stays between the screen's left and right edges.
    pos.setX(std::max(area.left(), std::min(pos.x(), area.right() + 1 - _label->width() - frame)));
    if (pos.y() < area.top())
        pos.setY(below); // no room above the line: under it, as the completion list goes
    return pos;
}

void Calltip::calltipCancel()
{
    _start.reset();
    if (_label)
        _label->hide();
    // The callback runs on every cancel, even when no tip was showing.
    if (_finished)
        _finished();
}

bool Calltip::calltipActive() const
{
    return _label && _label->isVisible();
}

void Calltip::keyPressEvent(QKeyEvent *event, const Next &next)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && calltipActive()) {
        calltipCancel();
        // While suppressed, calltipShow() shows nothing until '(' is typed.
        _suppressed = true;
        return;
    }
    if (event->text() == QLatin1String("("))
        _suppressed = false;
    else if (event->text() == QLatin1String(")"))
        calltipCancel();
    next();
}

// Unlike calltipCancel(), this keeps _start and does not call the finished callback.
void Calltip::focusOutEvent(QFocusEvent *, const Next &next)
{
    if (_label)
        _label->hide();
    next();
}

} // namespace codeeditor
