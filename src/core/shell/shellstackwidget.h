#pragma once
// ShellStackWidget: the widget of the "Shells" dock. It holds every shell of the
// program (one is current), a toolbar with the shell selector, the shell actions
// and the debugger controls, and, while no shell configuration names an
// interpreter, the interpreter helper. The rest of the program reaches the shells
// through it (`app().shells`).

#include "core/shell/debugstack.h"
#include "util/kel.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QStackedWidget;
class QToolBar;

namespace ruva
{

class InterpreterHelper;
class PythonShell;
struct EditorShell;
class ShellControl;

class ShellStackWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShellStackWidget(QWidget *parent = nullptr);
    ~ShellStackWidget() override;

    // The shells in stack (creation) order.
    QList<PythonShell *> getShells() const;
    int count() const;
    PythonShell *getShellAt(int i) const;
    // The current shell, or null.
    PythonShell *getCurrentShell() const;

    // A new shell with that configuration (null: the first of shellConfigs2), made current
    // and focused.
    PythonShell *addShell(kel::DictPtr shellInfo = nullptr);
    // Takes the shell out of the stack (it is deleted later).
    void removeShell(PythonShell *shell);
    // Closes every shell (their kernels are told to end).
    void closeAllShells();

    // Shows the helper panel instead of toolbar and shells (detecting interpreters), or
    // the reverse.
    void showInterpreterHelper(bool show = true);
    bool interpreterHelperShown() const;

    // Completes the toolbar once the menus exist: `shellButtonMenu` replaces the selector's
    // own menu; `tabContextMenu` makes the selector's right-click menu for a shell.
    void addContextMenu(QMenu *shellButtonMenu = nullptr,
                        std::function<QMenu *(PythonShell *)> tabContextMenu = {});

    // Calls the shell operation of that name on the current shell: clearScreen, interrupt,
    // pause, restart, closeShell. False when there is no current shell or no such operation.
    // Restarting a shell that lost its broker opens a new shell with the same configuration.
    bool onShellAction(const QString &name);

    // The current shell's debug mode: 0 off, 1 on, 2 stopped.
    int debugMode() const { return _debugmode; }

    // Puts the shell actions (clear screen, interrupt, pause, restart, close) and the
    // debugger's (next, step, return, jump, continue, stop) on the toolbar, in that order.
    // They are the program's commands, shared with the menus; the stack enables them as
    // the current shell allows.
    void addToolbarActions(const QList<QAction *> &shellActions,
                           const QList<QAction *> &debugActions);
    const QList<QAction *> &shellActions() const { return _shellActions; }
    const QList<QAction *> &debugActions() const { return _debugActions; }

    // What the file editors reach of the current shell, or nothing without one.
    std::optional<EditorShell> shellForEditors() const;

    // Wide enough for the whole toolbar, also while the stack button shows a trace.
    QSize sizeHint() const override;

    ShellControl *shellButton() const { return _shellButton; }
    DebugStack *debugStack() const { return _dbs; }
    InterpreterHelper *interpreterHelper() const { return _interpreterhelp; }
    QToolBar *toolbar() const { return _toolbar; }

public slots:
    // "DB {word}\n" to the current shell's debugger (NEXT, STEP, RETURN, CONTINUE, STOP,
    // START); JUMP takes the current editor's cursor line.
    void debugCommand(const QString &word);
    // Closes the current shell and starts one with the first configuration.
    void restartShell();

signals:
    void currentShellChanged();
    void currentShellStateChanged();

private:
    void _onCurrentChanged(int index);
    void _onShellStateChange(PythonShell *shell);
    void _onShellDebugStateChange(PythonShell *shell);
    void _fillNewShellMenu(QMenu *menu);

    QToolBar *_toolbar = nullptr;
    QStackedWidget *_stack = nullptr;
    ShellControl *_shellButton = nullptr;
    DebugStack *_dbs = nullptr;
    QAction *_dbsAction = nullptr; // the debug stack's place on the toolbar
    InterpreterHelper *_interpreterhelp = nullptr;
    int _debugmode = 0;
    QList<QAction *> _shellActions;
    QList<QAction *> _debugActions;
    std::function<QMenu *(PythonShell *)> _tabContextMenu;
    mutable QSize _hint;
};

} // namespace ruva
