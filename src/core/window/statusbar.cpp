/*
 * Keeps a permanent label at the right of the status bar in step with the current editor's text
 * cursor. followEditors watches a tab widget's current-tab signal. Each change drops the two
 * connections to the previous editor and connects the cursor and selection signals of the new one,
 * so at most one editor drives the label.
 */
#include "core/window/statusbar.h"

#include "core/editor/editortabs.h"
#include "core/editor/ruvaeditor.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace ruva
{

StatusBar::StatusBar(QWidget *parent) : QStatusBar(parent)
{
    _cursorLabel = new QLabel(this);
    _cursorLabel->setObjectName(QStringLiteral("cursorInfo"));
    addPermanentWidget(_cursorLabel);
    // Starts with zeros so the label has text before any editor is followed.
    updateCursorInfo(nullptr);
}

void StatusBar::updateCursorInfo(QPlainTextEdit *editor)
{
    int line = 0, column = 0, selection = 0;
    if (editor) {
        const QTextCursor cursor = editor->textCursor();
        line = cursor.blockNumber() + 1;
        column = cursor.positionInBlock() + 1;
        // QTextCursor keeps selectionStart at or below selectionEnd, so this is the length
        // whichever way the user selected. It is 0 without a selection.
        selection = cursor.selectionEnd() - cursor.selectionStart();
    }
    _cursorLabel->setText(
        tr("Line: %1, Column: %2, Sel.: %3 ").arg(line).arg(column).arg(selection));
}

QString StatusBar::cursorInfo() const
{
    return _cursorLabel->text();
}

void StatusBar::followEditors(EditorTabs *tabs)
{
    // Drops every connection from the old tabs to this bar, so following the same tab widget twice
    // never doubles the slot.
    if (_tabs)
        disconnect(_tabs, nullptr, this, nullptr);
    _tabs = tabs;
    if (tabs)
        connect(tabs, &EditorTabs::currentChanged, this, &StatusBar::_onCurrentChanged);
    _onCurrentChanged();
}

void StatusBar::_onCurrentChanged()
{
    // Both are dropped even when the editor stays the same, so switching tabs never leaves an old
    // editor updating the label.
    disconnect(_moved);
    disconnect(_selected);
    _editor = _tabs ? _tabs->getCurrentEditor() : nullptr;
    if (_editor) {
        QPlainTextEdit *editor = _editor;
        auto update = [this, editor] { updateCursorInfo(editor); };
        _moved = connect(editor, &QPlainTextEdit::cursorPositionChanged, this, update);
        _selected = connect(editor, &QPlainTextEdit::selectionChanged, this, update);
    }
    updateCursorInfo(_editor);
}

} // namespace ruva
