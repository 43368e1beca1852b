#pragma once
// DebugStack: the shell stack's button that lists the frames of the debugger's
// current trace. Its menu selects a frame in the kernel; the wheel walks the
// frames, skipping those of frozen modules; the current frame is shown in the
// editor and marked with the debug line indicators.
//
// DebugState: the debugger state that a kernel publishes on "stat-debug".

#include "tavik/value.h"

#include <QString>
#include <QToolButton>
#include <QVector>

#include <functional>

class QAction;
class QMenu;

namespace ruva
{

struct DebugFrame {
    QString file;
    int line = 0;
    QString function;
    bool operator==(const DebugFrame &o) const
    {
        return file == o.file && line == o.line && function == o.function;
    }
};

struct DebugState {
    bool present = false; // false: no debug state at all (not even mode 0)
    int debugmode = 0;    // 0 off, 1 on but running, 2 stopped
    int index = -1;       // the current frame, 1-based; -1 when none
    QVector<DebugFrame> frames;

    // From the map of "stat-debug"; anything that is not such a map gives no state, and
    // malformed frames are left out.
    static DebugState fromValue(const tavik::Value &value);
};

class DebugStack : public QToolButton
{
    Q_OBJECT
public:
    // What the button needs from the rest of the program; each may be left empty.
    struct Hooks {
        // Whether there is a current shell.
        std::function<bool()> hasShell;
        // Sends a command to the current shell.
        std::function<void(const QString &command)> execute;
        // Opens the file and selects the whole line (1-based); false when it cannot.
        std::function<bool(const QString &file, int line)> showLine;
        // Gives the keyboard focus to the current shell.
        std::function<void()> focusShell;
        // The debug line indicators: frames from the outermost to the current one, with the
        // current one active; an empty list clears them in all editors.
        std::function<void(const QVector<DebugFrame> &frames)> setIndicators;
    };

    explicit DebugStack(QWidget *parent = nullptr);

    void setHooks(Hooks hooks) { _hooks = std::move(hooks); }

    void setTrace(const DebugState &info);
    // Shows the frame of a menu entry's text in the editor (or focuses the shell).
    void debugFocus(const QString &lineFromDebugState);

    int lastIndex() const { return _lastIndex; }
    const QVector<DebugFrame> &lastFrames() const { return _lastFrames; }
    QMenu *frameMenu() const { return _menu; }

    // The menu text of frame i (1-based).
    static QString frameText(int i, const DebugFrame &frame);
    // Whether a frame's file can be opened in the editor.
    static bool isOpenableFile(const QString &file);
    // The frame that a wheel step from `current` selects (towards frame 1 when `up`),
    // skipping frozen modules; 0 when there is none.
    static int wheelTarget(const QVector<DebugFrame> &frames, int current, bool up);

public slots:
    void onTriggered(QAction *action);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    QString _baseText;
    int _lastIndex = -1;
    QVector<DebugFrame> _lastFrames;
    QMenu *_menu = nullptr;
    Hooks _hooks;
};

} // namespace ruva
