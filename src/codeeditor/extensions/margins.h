#pragma once
// The bars at the left of the text: LineNumbers (the line numbers, whole-line selection by
// dragging over them and a go-to-line spin box) and BreakPoints (per-editor breakpoints that
// follow their lines while the text is edited, and the debugger's current-line indicators).
// The line-number bar is the leftmost bar (handle 0), the breakpoint bar is right of it.

#include "codeeditor/extensions/appearance.h"

#include <QPointer>
#include <QSpinBox>
#include <QTextBlock>
#include <QWidget>

#include <map>
#include <set>
#include <utility>

namespace codeeditor
{

class LineNumbers;
class BreakPoints;

// The widget that draws the line numbers.
class LineNumberArea : public QWidget
{
    Q_OBJECT
public:
    LineNumberArea(CodeEditorBase *editor, LineNumbers *owner);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void _selectLines(int y);
    CodeEditorBase *_editor;
    LineNumbers *_owner;
    int _pressedY = -1;
};

// The go-to-line spin box: every change of its value moves the cursor to that line.
class LineNumberChoser : public QSpinBox
{
    Q_OBJECT
public:
    explicit LineNumberChoser(CodeEditorBase *editor);
    // Places the box beside the number bar at the cursor's line and gives it the focus.
    void open(int x);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    CodeEditorBase *_editor;
    bool _opening = false;
};

class LineNumbers : public PaintingExtension
{
public:
    explicit LineNumbers(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    unsigned handlers() const override { return Paint | Resize; }
    void install() override;
    void paintEvent(QPaintEvent *event, const Next &next) override;
    void resizeEvent(QResizeEvent *event, const Next &next) override;

    bool showLineNumbers() const { return _on; }
    void setShowLineNumbers(bool value);
    // Opens the go-to-line spin box.
    void gotoLinePopup();
    // The bar's width: 0 when hidden.
    int barWidth() const;
    LineNumberArea *area() const { return _area; }
    LineNumberChoser *choser() const { return _choser; }

    static constexpr int kMargin = 3;

private:
    void _updateWidth();
    bool _on = true;
    int _handle = -1;
    QPointer<LineNumberArea> _area;
    QPointer<LineNumberChoser> _choser;
};

// The widget that draws the breakpoints and debug-line indicators.
class BreakPointArea : public QWidget
{
    Q_OBJECT
public:
    BreakPointArea(CodeEditorBase *editor, BreakPoints *owner);
    int hoveredLine() const { return _hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int _lineAt(int y) const;
    CodeEditorBase *_editor;
    BreakPoints *_owner;
    int _hovered = 0;
};

class BreakPoints : public PaintingExtension
{
public:
    explicit BreakPoints(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    unsigned handlers() const override { return Paint | Resize; }
    void install() override;
    void paintEvent(QPaintEvent *event, const Next &next) override;
    void resizeEvent(QResizeEvent *event, const Next &next) override;

    bool showBreakPoints() const { return _on; }
    void setShowBreakPoints(bool value);

    // The sorted line numbers of the enabled breakpoints.
    QList<int> breakPoints() const;
    // The sorted (line number, enabled) of all breakpoints.
    QList<QPair<int, bool>> breakPointsTriState() const;
    // Cycles the line's breakpoint: none, enabled, (disabled,) none. 0 means the cursor's line.
    void toggleBreakpoint(int linenr = 0, bool triState = true);
    // Removes the enabled breakpoints; disabled ones stay.
    void clearBreakPoints();
    void jumpPreviousBreakpoint();
    void jumpNextBreakpoint();
    // 0 clears all indicators; otherwise marks the line as the active or an inactive debug line.
    void setDebugLineIndicator(int linenr, bool active = true);
    int activeDebugLine() const { return _activeDebugLine; }
    const std::set<int> &inactiveDebugLines() const { return _inactiveDebugLines; }
    int barWidth() const;
    BreakPointArea *area() const { return _area; }

    struct Entry {
        bool enabled = true;
        QTextBlock block, previous, next;
    };
    const std::map<int, Entry> &entries() const { return _breakPoints; }

private:
    friend class BreakPointArea;
    void _track();
    void _changed();
    int _computeWidth() const;
    bool _on = true;
    int _handle = -1;
    int _width = 0;
    std::map<int, Entry> _breakPoints;
    int _activeDebugLine = 0;
    std::set<int> _inactiveDebugLines;
    QPointer<BreakPointArea> _area;
};

} // namespace codeeditor
