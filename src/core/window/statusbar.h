#pragma once
// The main window's status bar: messages on the left and, at the right end, the
// cursor position and selection length of the current editor.

#include <QMetaObject>
#include <QPointer>
#include <QStatusBar>

class QLabel;
class QPlainTextEdit;

namespace ruva
{

class EditorTabs;

class StatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);

    // "Line: {}, Column: {}, Sel.: {} " for the editor's text cursor; zeros without one.
    void updateCursorInfo(QPlainTextEdit *editor);
    QString cursorInfo() const;

    // Follows the current editor of `tabs`: its cursor moves and selection changes.
    void followEditors(EditorTabs *tabs);

private:
    void _onCurrentChanged();

    QLabel *_cursorLabel = nullptr;
    QPointer<EditorTabs> _tabs;
    QPointer<QPlainTextEdit> _editor;
    QMetaObject::Connection _moved, _selected;
};

} // namespace ruva
