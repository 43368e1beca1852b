#pragma once
// Calltip: a small rich-text label above the cursor that shows a function's signature, styled
// by "Editor.calltip". The caller decides when to show it (calltipShow); Escape hides it and
// suppresses further call tips until "(" is typed. It is second in the key chain.

#include "codeeditor/extensions/extension.h"
#include "codeeditor/style.h"

#include <QLabel>
#include <QPointer>
#include <QTextCursor>

#include <functional>
#include <optional>

namespace codeeditor
{

// The label of the call tip: a tool-tip window with rich text.
class CalltipLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CalltipLabel(QWidget *parent);
};

class Calltip : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {EditorElements::calltip()}; }
    unsigned handlers() const override { return KeyPress | FocusOut; }
    void install() override;
    void keyPressEvent(QKeyEvent *event, const Next &next) override;
    void focusOutEvent(QFocusEvent *event, const Next &next) override;

    // Shows `richText` anchored `offset` characters left of the cursor; an empty text hides
    // the call tip. With highlightFunctionName, the text before the first "(" is bold.
    void calltipShow(int offset = 0, const QString &richText = QString(),
                     bool highlightFunctionName = false);
    void calltipCancel();
    bool calltipActive() const;
    bool calltipSuppressed() const { return _suppressed; }
    void setCalltipFinishedCallback(std::function<void()> callback)
    {
        _finished = std::move(callback);
    }
    CalltipLabel *label() const { return _label; }

private:
    void _applyStyle();
    // Where the label goes so that it stays on the screen (`below` is the top of the room
    // under the cursor's line); wraps a text too wide for the screen.
    QPoint _fitOnScreen(QPoint pos, int below);
    QPointer<CalltipLabel> _label;
    std::optional<QTextCursor> _start;
    bool _suppressed = false;
    std::function<void()> _finished;
};

} // namespace codeeditor
