/*
 * DebugState::fromValue turns the kernel's debug value into frames, an index and a mode.
 * DebugStack is a tool button whose popup lists those frames. setTrace stores the last index and
 * frames, rebuilds the menu and reports frames to the hooks. Picking a menu entry or turning the
 * wheel over the button sends a FRAME command through _hooks.execute, using the stored index and
 * frames, so both act on the latest setTrace. Every hook is optional and is checked before use.
 */
#include "core/shell/debugstack.h"

#include "core/editor/iconartist.h"
#include "core/kernel/kernelprotocol.h"

#include <QMenu>
#include <QRegularExpression>
#include <QWheelEvent>

namespace ruva
{

namespace
{

// A missing or non-string item gives an empty name rather than stopping the parse.
QString textOf(const tavik::Value &v)
{
    return v.is_string() ? QString::fromStdString(v.as_string()) : QString();
}

// The debugger command that makes a 1-based stack frame the current one.
QString frameCommand(int index)
{
    return QString::fromStdString(debuggerCommand("FRAME", std::to_string(index)));
}

} // namespace

DebugState DebugState::fromValue(const tavik::Value &value)
{
    DebugState state;
    // A non-map or empty value leaves present false, which setTrace turns into index -1 and no
    // frames; keys of the wrong type keep their defaults.
    if (!value.is_map() || value.map_size() == 0)
        return state;
    state.present = true;
    if (const tavik::Value *mode = value.find(tavik::Value("debugmode")); mode && mode->is_int())
        state.debugmode = int(mode->as_int());
    if (const tavik::Value *index = value.find(tavik::Value("index")); index && index->is_int())
        state.index = int(index->as_int());
    if (const tavik::Value *frames = value.find(tavik::Value("frames"));
        frames && frames->is_sequence()) {
        for (const tavik::Value &f : frames->items()) {
            // Malformed frames are skipped, so the 1-based numbers used in the menu and in FRAME
            // commands count only the frames that were kept.
            if (!f.is_sequence() || f.size() < 3 || !f[1].is_int())
                continue;
            state.frames.append(DebugFrame{textOf(f[0]), int(f[1].as_int()), textOf(f[2])});
        }
    }
    return state;
}

DebugStack::DebugStack(QWidget *parent) : QToolButton(parent)
{
    _baseText = tr("Stack");
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(namedIcon(QStringLiteral("text_align_justify")));
    setText(_baseText + QLatin1Char(':'));
    setEnabled(false);
}

QString DebugStack::frameText(int i, const DebugFrame &frame)
{
    return QStringLiteral("%1: File \"%2\", line %3, in %4")
        .arg(QString::number(i), frame.file, QString::number(frame.line), frame.function);
}

bool DebugStack::isOpenableFile(const QString &file)
{
    // These pseudo file names, together with interactive inputs and frozen modules, have no file
    // on disk to show.
    static const QStringList noFile = {QStringLiteral("<console>"), QStringLiteral("<string>"),
                                       QStringLiteral("<startup>"),
                                       QStringLiteral("<startup_after_gui>")};
    if (file.isEmpty() || noFile.contains(file))
        return false;
    return !file.startsWith(QLatin1String("<ipython-input-")) &&
           !file.startsWith(QLatin1String("<frozen "));
}

// Steps away from `current` and skips frozen frames. Example: frames 1 to 4 with 2 frozen and
// current 3; going up returns 1. It returns 0 when no frame qualifies, including for current -1.
int DebugStack::wheelTarget(const QVector<DebugFrame> &frames, int current, bool up)
{
    const int step = up ? -1 : 1;
    for (int i = current + step; i >= 1 && i <= frames.size(); i += step)
        if (!frames[i - 1].file.startsWith(QLatin1String("<frozen ")))
            return i;
    return 0;
}

void DebugStack::setTrace(const DebugState &info)
{
    _lastIndex = info.present ? info.index : -1;
    _lastFrames = info.present ? info.frames : QVector<DebugFrame>();

    // The previous trace's menu goes with it.
    setMenu(nullptr);
    if (_menu) {
        _menu->deleteLater();
        _menu = nullptr;
    }

    // With no frames or debug mode 0, the button is emptied and disabled and the indicators are
    // cleared.
    if (_lastFrames.isEmpty() || info.debugmode == 0) {
        setText(QString());
        setEnabled(false);
        if (_hooks.setIndicators)
            _hooks.setIndicators({});
        return;
    }

    _menu = new QMenu(this);
    connect(_menu, &QMenu::triggered, this, &DebugStack::onTriggered);
    QAction *current = nullptr;
    for (int i = 1; i <= _lastFrames.size(); ++i) {
        QAction *action = _menu->addAction(frameText(i, _lastFrames[i - 1]));
        action->setData(i);
        if (i == _lastIndex) {
            // Only the current frame carries a mark, so it stands out in a long stack.
            action->setCheckable(true);
            action->setChecked(true);
            current = action;
        }
    }
    // Showing the current frame's line right away follows the debugger without a click.
    if (current) {
        _menu->setDefaultAction(current);
        debugFocus(current->text());
    }
    setMenu(_menu);

    if (_hooks.setIndicators) {
        // The indicators get frames 1 through the current index. An index of -1 or 0 gives none,
        // and one past the end gives all.
        const int upTo = qBound(0, _lastIndex, _lastFrames.size());
        _hooks.setIndicators(_lastFrames.mid(0, upTo));
    }
    setText(QStringLiteral("%1 (%2/%3):  ")
                .arg(_baseText, QString::number(_lastIndex), QString::number(_lastFrames.size())));
    setEnabled(true);
}

void DebugStack::onTriggered(QAction *action)
{
    if (!action || !_hooks.hasShell || !_hooks.hasShell())
        return;
    const int index = action->data().toInt();
    // Choosing the frame that is already current sends no command but still moves the focus.
    if (index != _lastIndex && _hooks.execute)
        _hooks.execute(frameCommand(index));
    debugFocus(action->text());
}

void DebugStack::debugFocus(const QString &lineFromDebugState)
{
    static const QRegularExpression frame(
        QStringLiteral("^File \"(.*)\", line (\\d+), in (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const int colon = lineFromDebugState.indexOf(QLatin1String(": "));
    const QRegularExpressionMatch m =
        colon < 0 ? QRegularExpressionMatch() : frame.match(lineFromDebugState.mid(colon + 2));
    bool shown = false;
    if (m.hasMatch() && isOpenableFile(m.captured(1)) && _hooks.showLine)
        shown = _hooks.showLine(m.captured(1), m.captured(2).toInt());
    if (!shown && _hooks.focusShell)
        _hooks.focusShell();
}

void DebugStack::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    if (!isEnabled() || dy == 0) {
        event->ignore();
        return;
    }
    event->accept();
    // Wheel up (dy > 0) moves toward lower frame numbers.
    const int target = wheelTarget(_lastFrames, _lastIndex, dy > 0);
    if (target > 0 && _hooks.hasShell && _hooks.hasShell() && _hooks.execute)
        _hooks.execute(frameCommand(target));
}

} // namespace ruva
