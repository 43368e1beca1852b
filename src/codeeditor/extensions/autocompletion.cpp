/*
 * Shows a completion popup for the word being typed and inserts the chosen name. autocompleteShow
 * fixes a start cursor some characters left of the caret, can load a new name list, and opens the
 * popup. While a start is set, each key goes through keyPressEvent, which accepts, cancels or
 * forwards it and then recomputes the prefix between the start and the caret. onAutoComplete
 * replaces that span and records the name in a recent list that is held through a shared pointer.
 * Nothing is shown until install() has created the model and the completer.
 */
#include "codeeditor/extensions/autocompletion.h"

#include "codeeditor/base.h"
#include "codeeditor/parsers/python_parser.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>

#include <algorithm>
#include <climits>

namespace codeeditor
{

bool AutoCompletion::waylandSession()
{
    // Compares XDG_SESSION_TYPE case-insensitively; an unset variable reads as empty and so as not
    // Wayland.
    return qEnvironmentVariable("XDG_SESSION_TYPE")
               .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

// Tab is the only accept key at first, and the recent list starts out empty.
AutoCompletion::AutoCompletion(CodeEditorBase *editor)
    : Extension(editor), _recent(std::make_shared<QStringList>()), _acceptKeys{Qt::Key_Tab}
{
}

AutoCompletion::~AutoCompletion() = default;

void AutoCompletion::install()
{
    CodeEditorBase *e = editor();
    // The Python 3 keywords are the list until autocompleteShow supplies other names.
    _model = new QStringListModel(PythonParser::python3Keywords(), e);
    _completer = new QCompleter(_model, e);
    _completer->setWidget(e);
    _completer->setCompletionMode(QCompleter::PopupCompletion);
    _completer->setCaseSensitivity(_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    _wayland = waylandSession();
    // Under Wayland the popup gets the ToolTip flag, and keyPressEvent moves the current row
    // itself on Up and Down.
    if (_wayland)
        _completer->popup()->setWindowFlags(_completer->popup()->windowFlags() | Qt::ToolTip);
    // The editor is the context object, so both connections end when the editor is destroyed.
    QObject::connect(_completer, QOverload<const QString &>::of(&QCompleter::activated), e,
                     [this](const QString &text) { onAutoComplete(text); });
    QObject::connect(_completer, QOverload<const QString &>::of(&QCompleter::highlighted), e,
                     [this](const QString &text) { _highlighted = text; });
}

void AutoCompletion::setAutocompletPopupSize(int width, int height)
{
    _popupWidth = width;
    _popupHeight = height;
}

void AutoCompletion::setAutocompleteCaseSensitive(bool flag)
{
    _caseSensitive = flag;
    // If there is no completer yet, the flag is stored and applied by install().
    if (_completer)
        _completer->setCaseSensitivity(flag ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void AutoCompletion::setRecentCompletionsList(std::shared_ptr<QStringList> list)
{
    // A null list is ignored and the current one is kept.
    if (list)
        _recent = std::move(list);
}

void AutoCompletion::autocompleteShow(int offset, const std::optional<QStringList> &names,
                                      bool fromObject)
{
    if (!_completer)
        return;
    CodeEditorBase *e = editor();
    QTextCursor start = e->textCursor();
    start.clearSelection();
    // The start lies offset characters left of the caret; an offset of 0 completes from the caret.
    start.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, offset);
    _fromObject = fromObject;
    // The model is reset only when the names differ from the ones last loaded.
    if (names && *names != _names) {
        _names = *names;
        _model->setStringList(_names);
    }
    // A new start, or a hidden popup, positions and opens the popup; it is positioned again after
    // complete() so that this placement wins over complete()'s own.
    if (!_start || _start->position() != start.position() || !_visible) {
        // The start stays where it is when text is typed at it.
        start.setKeepPositionOnInsert(true);
        _start = start;
        _positionPopup();
        if (_updatePrefix()) {
            _visible = true;
            _completer->complete();
            _positionPopup();
        }
    } else {
        // Same start while the popup is shown: only the prefix and the chosen row are refreshed.
        _updatePrefix();
    }
}

void AutoCompletion::_positionPopup()
{
    if (!_start || !_completer)
        return;
    CodeEditorBase *e = editor();
    QAbstractItemView *popup = _completer->popup();
    popup->resize(_popupWidth, _popupHeight);
    const QRect r = e->cursorRect(*_start);
    const QPoint shift = e->viewport()->pos();
    const QPoint below = e->mapToGlobal(r.bottomLeft() + shift);
    const QPoint above = e->mapToGlobal(r.topLeft() + shift - QPoint(0, _popupHeight));
    // The popup goes below the start's line, or above it if it would pass the viewport's bottom.
    QPoint pos = r.bottom() + _popupHeight > e->viewport()->height() ? above : below;
    const QScreen *screen = QGuiApplication::screenAt(below);
    if (!screen)
        screen = e->screen();
    if (screen) {
        // A list opened above a line near the top of the screen would show its first rows
        // off the screen: it goes under the line then, where the screen has more room.
        const QRect area = screen->availableGeometry();
        // Example: a line at screen y 20 with a 200 px popup would put the popup's top at -180, so
        // it moves below when there is more room below than above.
        if (pos == above && above.y() < area.top() &&
            area.bottom() + 1 - below.y() > below.y() - r.height() - area.top())
            pos = below;
        // Clamps the position so the whole popup stays inside the screen's available area.
        pos.setX(std::max(area.left(), std::min(pos.x(), area.right() + 1 - _popupWidth)));
        pos.setY(std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - _popupHeight)));
    }
    popup->move(pos);
}

bool AutoCompletion::_updatePrefix()
{
    if (!_start) {
        if (_completer)
            _completer->popup()->hide();
        _visible = false;
        return false;
    }
    CodeEditorBase *e = editor();
    QTextCursor span = e->textCursor();
    span.clearSelection();
    span.setPosition(_start->position(), QTextCursor::KeepAnchor);
    const QString prefix = span.selectedText();
    // After an object any prefix length is enough; otherwise a prefix shorter than _minChars
    // cancels.
    if (!_fromObject && prefix.size() < _minChars) {
        _completer->setCompletionPrefix(QString());
        autocompleteCancel();
        return false;
    }
    _completer->setCompletionPrefix(prefix);
    QAbstractItemModel *model = _completer->completionModel();
    const int rows = model->rowCount();
    if (rows == 0) {
        autocompleteCancel();
        return false;
    }
    // Exact-case prefix first; among those, the most recently chosen; then list order.
    int best = 0;
    std::pair<int, int> bestKey{INT_MAX, INT_MAX};
    for (int row = 0; row < rows; ++row) {
        const QString name = model->data(model->index(row, 0)).toString();
        const int exact = name.startsWith(prefix, Qt::CaseSensitive) ? 0 : 1;
        const int recent = _recent->lastIndexOf(name);
        // Keys compare as pairs: an exact-case match (0) beats a case-insensitive one (1); then a
        // later index in the recent list gives a smaller -index, and a name never chosen gets 1.
        // Example with recent [print, property]: property (0,-1) beats print (0,0). On a tie the
        // earlier row stays.
        const std::pair<int, int> key{exact, recent >= 0 ? -recent : 1};
        if (key < bestKey) {
            bestKey = key;
            best = row;
        }
    }
    const QModelIndex index = model->index(best, 0);
    _completer->popup()->setCurrentIndex(index);
    _highlighted = model->data(index).toString();
    return true;
}

void AutoCompletion::_finish(bool accepted)
{
    if (_completer)
        _completer->popup()->hide();
    _start.reset();
    _visible = false;
    // The callback runs only after the popup is hidden and the start is cleared.
    if (_finished)
        _finished(accepted);
}

void AutoCompletion::autocompleteAccept()
{
    _finish(true);
}

void AutoCompletion::autocompleteCancel()
{
    _finish(false);
}

void AutoCompletion::onAutoComplete(const std::optional<QString> &text)
{
    if (!_start)
        return;
    // With no text given, the highlighted name is used, or the empty string when there is none.
    const QString name = text ? *text : _highlighted.value_or(QString());
    CodeEditorBase *e = editor();
    QTextCursor cursor = e->textCursor();
    cursor.clearSelection();
    // Selects the span from the start to the caret, so insertText replaces the typed prefix with
    // the name.
    cursor.setPosition(_start->position(), QTextCursor::KeepAnchor);
    cursor.insertText(name);
    e->setTextCursor(cursor);
    autocompleteAccept();

    // Completing a dictionary key or a string: what auto-closing put right of the cursor
    // must not be doubled.
    auto charAt = [](const QTextCursor &c, int delta) {
        const QString line = c.block().text();
        const int i = c.positionInBlock() + delta;
        return i >= 0 && i < line.size() ? line.at(i) : QChar();
    };
    cursor = e->textCursor();
    const QChar left = charAt(cursor, -1);
    QChar right = charAt(cursor, 0);
    bool keyCompletion = false;
    // A quote or ')' just before the caret marks a key completion, and an identical character
    // right of the caret is deleted.
    if (left == QLatin1Char('\'') || left == QLatin1Char('"') || left == QLatin1Char(')')) {
        keyCompletion = true;
        if (right == left) {
            cursor.deleteChar();
            right = charAt(cursor, 0);
        }
    }
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A name that is not a plain identifier also counts as a key, and a ']' right after it is
    // stepped over.
    if (!identifier.match(name).hasMatch())
        keyCompletion = true;
    if (keyCompletion && right == QLatin1Char(']'))
        cursor.movePosition(QTextCursor::Right);
    e->setTextCursor(cursor);

    // The name moves to the end of the recent list, so it ranks highest next time.
    _recent->removeAll(name);
    _recent->append(name);
}

int AutoCompletion::potentiallyAutoComplete(QKeyEvent *event)
{
    if (!_start || !_acceptKeys.count(event->key()))
        return 0;
    // Codes up to 128 are character keys: the completion is inserted and 1 is returned, and
    // keyPressEvent still passes the key on to next(). Other accept keys, such as Tab, work only
    // without modifiers and are consumed (2).
    if (event->key() <= 128) {
        onAutoComplete();
        event->ignore();
        return 1;
    }
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        onAutoComplete();
        return 2;
    }
    return 0;
}

void AutoCompletion::keyPressEvent(QKeyEvent *event, const Next &next)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Escape with an open completion cancels it and is not passed on.
    if (key == Qt::Key_Escape && mods == Qt::NoModifier && _start) {
        autocompleteCancel();
        return;
    }
    const int result = potentiallyAutoComplete(event);
    if (result == 2)
        return;
    if (result == 0 && _start) {
        if (_wayland && (key == Qt::Key_Up || key == Qt::Key_Down) && _visible) {
            QAbstractItemView *popup = _completer->popup();
            const int rows = _completer->completionModel()->rowCount();
            if (rows > 0) {
                int row = popup->currentIndex().row() + (key == Qt::Key_Up ? -1 : 1);
                // Wraps around, so Up from row 0 selects the last row.
                row = (row + rows) % rows;
                popup->setCurrentIndex(_completer->completionModel()->index(row, 0));
            }
            return;
        }
        const QString text = event->text();
        const bool word =
            text.size() == 1 && (text.at(0).isLetterOrNumber() || text.at(0) == QLatin1Char('_'));
        const bool backspaceInWord =
            key == Qt::Key_Backspace && editor()->textCursor().position() > _start->position();
        // Letters, digits, '_', Shift, and Backspace while the caret is past the start keep the
        // completion open; any other key cancels it before the key is handled.
        if (!word && key != Qt::Key_Shift && !backspaceInWord)
            autocompleteCancel();
    }
    event->accept();
    next();
    // After the key is handled the popup follows the new text; _updatePrefix cancels when the
    // prefix becomes too short or matches nothing.
    if (_start) {
        _positionPopup();
        _updatePrefix();
    }
}

void AutoCompletion::mousePressEvent(QMouseEvent *, const Next &next)
{
    // Any mouse press ends an open completion before the press is handled.
    if (_start)
        autocompleteCancel();
    next();
}

} // namespace codeeditor
