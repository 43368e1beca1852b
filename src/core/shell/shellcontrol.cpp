/*
 * A tool button whose menu holds one checkable action per PythonShell in a stacked widget, each
 * action keeping its shell in its data. updateShellMenu brings the actions in line with the stack:
 * it drops actions whose shell is gone, adds actions for new shells, checks the current shell and
 * retitles the shell passed in. Button text and status icon follow the current shell. While the
 * menu is open, a one-second timer refreshes every title with its runtime, and the timer stops
 * itself once the menu is hidden. The mouse wheel steps through the stack.
 */
#include "core/shell/shellcontrol.h"

#include "core/shell/pythonshell.h"
#include "core/shell/shelliconmaker.h"

#include <QDateTime>
#include <QMenu>
#include <QStackedWidget>
#include <QWheelEvent>

#include <cmath>

namespace ruva
{

namespace
{

PythonShell *shellOf(QAction *action)
{
    return qobject_cast<PythonShell *>(action->data().value<QObject *>());
}

} // namespace

QString runtimeText(double startTime, double now)
{
    // Before the kernel has reported there is no runtime to count yet.
    const qint64 seconds = startTime > 0 ? qint64(std::floor(std::max(0.0, now - startTime))) : 0;
    return QStringLiteral("runtime: %1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString shellTitle(PythonShell *shell, bool moreinfo)
{
    const kel::DictPtr info = shell->info();
    const QString name =
        info ? QString::fromStdString(info->get("name").stringOr("")) : QString();
    // The short title is only the configured name, "" without one.
    if (!moreinfo)
        return name;
    const QString version = shell->version().isEmpty() ? QStringLiteral("v?")
                                                       : QStringLiteral("v") + shell->version();
    const QString gui = shell->startupText("gui");
    // No gui, or "none" in any case, reads "without gui".
    const QString toolkit = gui.isEmpty() || gui.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0
                                ? ShellControl::tr("without gui")
                                : ShellControl::tr("with %1 gui").arg(gui);
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // Example: "'py3' (v3.11 with qt gui) - <state>, runtime: 0:00:42".
    return QStringLiteral("'%1' (%2 %3) - %4, %5")
        .arg(name, version, toolkit, QLatin1String(shell->state().text()), runtimeText(shell->startTime(), now));
}

ShellControl::ShellControl(QWidget *parent, QStackedWidget *shellStack)
    : QToolButton(parent), _shellStack(shellStack)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setText(tr("Warming up ..."));
    setToolTip(tr("Click to select shell."));

    _iconMaker = new ShellIconMaker(this);
    // The button shows Busy until the first shell update sets a real status.
    _iconMaker->updateIcon(KernelStatus::Busy);
    _iconStatus = KernelStatus::Busy;

    setShellMenu(new QMenu(this));

    _elapsedTimesTimer.setInterval(1000);
    _elapsedTimesTimer.setSingleShot(false);
    connect(&_elapsedTimesTimer, &QTimer::timeout, this, &ShellControl::onElapsedTimesTimer);
}

ShellControl::~ShellControl() = default;

void ShellControl::setShellMenu(QMenu *menu)
{
    // Setting the same menu again does nothing; otherwise the shell actions move from the old menu
    // to the new one and the old menu's signals to this button are cut.
    if (_menu == menu)
        return;
    if (_menu) {
        for (QAction *a : _shellActions)
            _menu->removeAction(a);
        disconnect(_menu, nullptr, this, nullptr);
    }
    _menu = menu;
    setMenu(menu);
    if (menu) {
        for (QAction *a : _shellActions)
            menu->addAction(a);
        connect(menu, &QMenu::aboutToShow, this, &ShellControl::_onMenuAboutToShow);
    }
}

void ShellControl::_onMenuAboutToShow()
{
    _refreshTitles();
    // Started on each opening; onElapsedTimesTimer stops it once the menu is hidden.
    _elapsedTimesTimer.start();
}

void ShellControl::updateShellMenu(PythonShell *shellToUpdate)
{
    auto *current = qobject_cast<PythonShell *>(_shellStack->currentWidget());

    // The loop runs over a copy, because actions are removed from _shellActions inside it.
    for (QAction *action : QList<QAction *>(_shellActions)) {
        PythonShell *shell = shellOf(action);
        // An action whose shell has left the stack is removed from the menu and deleted once
        // control returns to the event loop.
        if (!shell || _shellStack->indexOf(shell) < 0) {
            _shellActions.removeOne(action);
            if (_menu)
                _menu->removeAction(action);
            action->deleteLater();
            continue;
        }
        action->setChecked(shell == current);
        if (shell == shellToUpdate)
            action->setText(shellTitle(shell, true));
    }

    for (int i = 0; i < _shellStack->count(); ++i) {
        auto *shell = qobject_cast<PythonShell *>(_shellStack->widget(i));
        if (!shell)
            continue;
        const bool known = std::any_of(_shellActions.begin(), _shellActions.end(),
                                       [shell](QAction *a) { return shellOf(a) == shell; });
        if (known)
            continue;
        // New actions get the short title; the long one comes with an update of that shell or when
        // the menu opens.
        auto *action = new QAction(shellTitle(shell), this);
        action->setCheckable(true);
        action->setChecked(shell == current);
        action->setData(QVariant::fromValue<QObject *>(shell));
        connect(action, &QAction::triggered, this, [this, action] {
            if (PythonShell *s = shellOf(action)) {
                // The shell may have left the stack after the action was made, so the index is
                // checked again before switching.
                if (_shellStack->indexOf(s) >= 0) {
                    _shellStack->setCurrentWidget(s);
                    emit shellSelected(s);
                }
            }
        });
        _shellActions.append(action);
        if (_menu)
            _menu->addAction(action);
    }

    // Icon and text change only when no shell is current or when the updated shell is the current
    // one.
    if (!current) {
        _iconStatus = KernelStatus::None;
        _iconMaker->updateIcon(KernelStatus::None);
        setText(tr("No shell selected"));
    } else if (shellToUpdate == current) {
        _iconStatus = current->state();
        _iconMaker->updateIcon(_iconStatus);
        setText(shellTitle(current));
    }
}

void ShellControl::onElapsedTimesTimer()
{
    if (!_menu || !_menu->isVisible()) {
        _elapsedTimesTimer.stop();
        return;
    }
    _refreshTitles();
}

void ShellControl::_refreshTitles()
{
    for (QAction *action : _shellActions)
        if (PythonShell *shell = shellOf(action))
            action->setText(shellTitle(shell, true));
}

void ShellControl::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    if (dy == 0) {
        event->ignore();
        return;
    }
    event->accept();
    // Wheel up (positive dy) selects the previous shell, wheel down the next; at either end
    // nothing changes, with no wrap-around.
    const int index = _shellStack->currentIndex() + (dy > 0 ? -1 : 1);
    if (index >= 0 && index < _shellStack->count())
        _shellStack->setCurrentIndex(index);
}

} // namespace ruva
