#pragma once
// ShellControl: the shell stack's selector button. Its text and animated icon
// tell the current shell's name and status; its menu lists every shell (with
// the long title, runtimes counting while the menu is open) and selects one;
// the wheel steps through the shells.

#include "core/kernel/kernelprotocol.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QToolButton>

class QAction;
class QMenu;
class QStackedWidget;

namespace ruva
{

class PythonShell;
class ShellIconMaker;

// The short title (the configuration's name) or the long one with version, GUI toolkit,
// status and runtime.
QString shellTitle(PythonShell *shell, bool moreinfo = false);
// The runtime part of the long title for a start time in seconds since the epoch (0: the
// kernel has not reported yet) at the time `now`.
QString runtimeText(double startTime, double now);

class ShellControl : public QToolButton
{
    Q_OBJECT
public:
    ShellControl(QWidget *parent, QStackedWidget *shellStack);
    ~ShellControl() override;

    // Brings the menu's shell entries in line with the stack; `shellToUpdate` gets its long
    // title (and, when current, sets the button's icon and text).
    void updateShellMenu(PythonShell *shellToUpdate = nullptr);
    // Uses `menu` (the shell button menu of the menus) instead of the button's own; the shell
    // entries move over to it.
    void setShellMenu(QMenu *menu);

    const QList<QAction *> &shellActions() const { return _shellActions; }
    // The status word that the icon shows ("" without a shell).
    KernelStatus iconStatus() const { return _iconStatus; }
    bool elapsedTimesRunning() const { return _elapsedTimesTimer.isActive(); }

public slots:
    void onElapsedTimesTimer();

signals:
    void shellSelected(ruva::PythonShell *shell);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void _onMenuAboutToShow();
    void _refreshTitles();

    QStackedWidget *_shellStack;
    QPointer<QMenu> _menu;
    QList<QAction *> _shellActions;
    ShellIconMaker *_iconMaker = nullptr;
    QTimer _elapsedTimesTimer;
    KernelStatus _iconStatus;
};

} // namespace ruva
