/*
 * A toolbar above a QStackedWidget of PythonShells, with an interpreter helper panel shown in
 * place of both. The toolbar holds the shell selector button, the shell and debug actions, and the
 * debug stack. addShell() puts shells on the stack and removeShell() takes them off on
 * shellClosed. The stack's currentChanged drives the actions' enabled state, the button's menu and
 * the debugger trace, and leads to the currentShellChanged and currentShellStateChanged signals.
 * The widget registers itself in app().shells; shellForEditors() gives file editors hooks bound to
 * the current shell.
 */
#include "core/shell/shellstackwidget.h"

#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/iconartist.h"
#include "core/editor/ruvaeditor.h"
#include "core/shell/editorlink.h"
#include "core/shell/interpreterhelper.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellcontrol.h"
#include "util/config.h"
#include "util/locale.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace ruva
{

namespace
{

// Opens a file in the editor tabs with the whole line (from 1) selected; false when it
// cannot be opened.
bool showFileLine(const QString &path, int line)
{
    // False as well when there is no editor link.
    EditorLink *link = editorLink();
    return link && link->openFile(path, line);
}

} // namespace

ShellStackWidget::ShellStackWidget(QWidget *parent) : QWidget(parent)
{
    _toolbar = new QToolBar(this);
    _toolbar->setMaximumHeight(26);
    _toolbar->setIconSize(QSize(16, 16));
    // The dock keeps its width when the buttons' texts change (the stack button's text
    // grows while debugging); what does not fit goes behind the toolbar's extension arrow.
    _toolbar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    _stack = new QStackedWidget(this);
    // The button gets the stack so that its menu can list the shells.
    _shellButton = new ShellControl(_toolbar, _stack);
    _toolbar->addWidget(_shellButton);
    _toolbar->addSeparator();

    _dbs = new DebugStack(_toolbar);
    DebugStack::Hooks hooks;
    // Each hook looks up the current shell when it is called, not when it is set up.
    hooks.hasShell = [this] { return getCurrentShell() != nullptr; };
    hooks.execute = [this](const QString &command) {
        if (PythonShell *shell = getCurrentShell())
            shell->executeCommand(command);
    };
    hooks.showLine = showFileLine;
    hooks.focusShell = [this] {
        if (PythonShell *shell = getCurrentShell())
            shell->setFocus();
    };
    // Passes each frame's file and line to the editor tabs; does nothing without editor tabs.
    hooks.setIndicators = [](const QVector<DebugFrame> &frames) {
        if (EditorTabs *editors = app().editors) {
            QList<QPair<QString, int>> pairs;
            for (const DebugFrame &f : frames)
                pairs << qMakePair(f.file, f.line);
            editors->setDebugLineIndicators(pairs);
        }
    };
    _dbs->setHooks(std::move(hooks));
    // The shell and debugger actions come in before it (addToolbarActions).
    _dbsAction = _toolbar->addWidget(_dbs);

    _interpreterhelp = new InterpreterHelper(this);
    connect(_interpreterhelp, &InterpreterHelper::hideRequested, this,
            [this] { showInterpreterHelper(false); });
    connect(_interpreterhelp, &InterpreterHelper::restartShellRequested, this,
            &ShellStackWidget::restartShell);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // Margin from the configuration, default 2 pixels on every side.
    const int margin = int(config()->getPath("view.widgetMargin", 2).intOr(2));
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(_toolbar);
    layout->addWidget(_stack, 1);
    // The helper and the stack share stretch 1; showInterpreterHelper() keeps only one of them
    // visible.
    layout->addWidget(_interpreterhelp, 1);

    connect(_stack, &QStackedWidget::currentChanged, this, &ShellStackWidget::_onCurrentChanged);
    // A shell chosen from the button's menu gets the keyboard focus.
    connect(_shellButton, &ShellControl::shellSelected, this,
            [](PythonShell *shell) { shell->setFocus(); });

    // The file editors ask the current shell for what their own text cannot answer (names,
    // call tips) and run "open" there.
    app().shells.set(this);
    // Starts with the helper panel showing and the toolbar and stack hidden.
    showInterpreterHelper(true);
}

ShellStackWidget::~ShellStackWidget()
{
    // Removes the registration made in the constructor.
    app().shells.clear(this);
}

std::optional<EditorShell> ShellStackWidget::shellForEditors() const
{
    PythonShell *current = getCurrentShell();
    if (!current)
        return std::nullopt;
    // The hooks stay bound to the shell that is current now, and they do nothing once it has been
    // deleted.
    const QPointer<PythonShell> shell(current);
    EditorShell hooks;
    hooks.executeCommand = [shell](const QString &command) {
        if (shell)
            shell->executeCommand(command);
    };
    hooks.write = [shell](const QString &text) {
        if (shell)
            shell->write(text);
    };
    hooks.processCallTip = [shell](std::shared_ptr<CallTipObject> cto) {
        if (shell)
            shell->processCallTip(std::move(cto));
    };
    hooks.processAutoComp = [shell](std::shared_ptr<AutoCompObject> aco) {
        if (shell)
            shell->processAutoComp(std::move(aco));
    };
    return hooks;
}

void ShellStackWidget::addToolbarActions(const QList<QAction *> &shellActions,
                                         const QList<QAction *> &debugActions)
{
    // The order becomes: shell actions, a separator, debug actions, all before the debug stack
    // widget.
    _toolbar->insertActions(_dbsAction, shellActions);
    _toolbar->insertSeparator(_dbsAction);
    _toolbar->insertActions(_dbsAction, debugActions);
    _shellActions += shellActions;
    _debugActions += debugActions;
    // An invalid hint makes sizeHint() work it out again with the wider toolbar.
    _hint = QSize();
    // Enabled as the current shell allows (nothing to act on before the first shell).
    PythonShell *shell = getCurrentShell();
    for (QAction *action : shellActions)
        action->setEnabled(shell != nullptr);
    // The debug actions follow the current shell's debug state, or are disabled without a shell.
    _onShellDebugStateChange(shell);
}

QSize ShellStackWidget::sizeHint() const
{
    // Worked out once: a hint that followed the stack button's text would make the main
    // window widen the dock at every debugger step.
    if (!_hint.isValid()) {
        // The toolbar decides (the helper panel's wrapped text would ask for any width).
        const QMargins m = layout()->contentsMargins();
        // Room for the debug stack's trace text at the width of "Stack (9/9):  ".
        const int trace = _dbs->fontMetrics().horizontalAdvance(QStringLiteral("Stack (9/9):  "));
        // Width is the toolbar's hint plus the trace plus the horizontal margins; height is
        // QWidget's default.
        _hint = QSize(_toolbar->sizeHint().width() + trace + m.left() + m.right(),
                      QWidget::sizeHint().height());
    }
    return _hint;
}

QList<PythonShell *> ShellStackWidget::getShells() const
{
    QList<PythonShell *> shells;
    // Pages that are not PythonShells are skipped.
    for (int i = 0; i < _stack->count(); ++i)
        if (auto *shell = qobject_cast<PythonShell *>(_stack->widget(i)))
            shells.append(shell);
    return shells;
}

int ShellStackWidget::count() const
{
    // Counts every page, including any that getShells() would skip.
    return _stack->count();
}

PythonShell *ShellStackWidget::getShellAt(int i) const
{
    return qobject_cast<PythonShell *>(_stack->widget(i));
}

PythonShell *ShellStackWidget::getCurrentShell() const
{
    return qobject_cast<PythonShell *>(_stack->currentWidget());
}

PythonShell *ShellStackWidget::addShell(kel::DictPtr shellInfo)
{
    // The stack is the shell's parent.
    auto *shell = new PythonShell(_stack, std::move(shellInfo));
    _stack->addWidget(shell);
    connect(shell, &PythonShell::stateChanged, this, &ShellStackWidget::_onShellStateChange);
    connect(shell, &PythonShell::debugStateChanged, this,
            &ShellStackWidget::_onShellDebugStateChange);
    connect(shell, &PythonShell::shellClosed, this, &ShellStackWidget::removeShell);
    _stack->setCurrentWidget(shell);
    // The first shell does not change the current page by itself: say so once more.
    _onShellStateChange(shell);
    shell->setFocus();
    return shell;
}

void ShellStackWidget::removeShell(PythonShell *shell)
{
    // Ignores null and shells not on this stack, so a repeated close does nothing.
    if (!shell || _stack->indexOf(shell) < 0)
        return;
    _stack->removeWidget(shell);
    // Deleted later because the call can come from the shell's own shellClosed signal.
    shell->deleteLater();
    // The menu loses the entry even when the current page did not change.
    _shellButton->updateShellMenu(getCurrentShell());
}

void ShellStackWidget::closeAllShells()
{
    // Every shell is closed first. Shells that closeShell() has already removed through
    // shellClosed are not in the second list, and the second loop removes the rest.
    for (PythonShell *shell : getShells())
        shell->closeShell();
    for (PythonShell *shell : getShells())
        removeShell(shell);
}

void ShellStackWidget::showInterpreterHelper(bool show)
{
    // The helper and the toolbar with the stack are shown alternately.
    _interpreterhelp->setVisible(show);
    _toolbar->setVisible(!show);
    _stack->setVisible(!show);
    if (show)
        _interpreterhelp->refresh();
}

bool ShellStackWidget::interpreterHelperShown() const
{
    // isHidden() reports the panel's own flag even while the whole widget is off screen.
    return !_interpreterhelp->isHidden();
}

void ShellStackWidget::addContextMenu(QMenu *shellButtonMenu,
                                      std::function<QMenu *(PythonShell *)> tabContextMenu)
{
    // With a menu from the menus, the shell entries move to it; otherwise the button's own menu
    // gets a "New shell" submenu.
    if (shellButtonMenu)
        _shellButton->setShellMenu(shellButtonMenu);
    else
        _fillNewShellMenu(_shellButton->menu());
    _tabContextMenu = std::move(tabContextMenu);
    // The connection is made only once. Later calls just replace the menus and _tabContextMenu,
    // which the lambda reads at each request.
    if (_shellButton->contextMenuPolicy() == Qt::CustomContextMenu)
        return; // completed before; the new menus are in place
    _shellButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_shellButton, &QWidget::customContextMenuRequested, this, [this] {
        PythonShell *shell = getCurrentShell();
        if (!shell || !_tabContextMenu)
            return;
        if (QMenu *menu = _tabContextMenu(shell))
            menu->popup(_shellButton->mapToGlobal(_shellButton->rect().bottomLeft()));
    });
}

void ShellStackWidget::_fillNewShellMenu(QMenu *menu)
{
    // Until the menus bring the shell button menu: one entry per configuration, made anew
    // each time, so that the list follows the configurations.
    if (!menu)
        return;
    QMenu *sub = new QMenu(tr("New shell ..."), menu);
    sub->setIcon(namedIcon(QStringLiteral("application_add")));
    sub->setToolTip(tr("Create new shell to run code in."));
    // value(0) is null in an empty menu, so the submenu is appended then; the separator goes right
    // after it.
    menu->insertMenu(menu->actions().value(0), sub);
    menu->insertSeparator(menu->actions().value(1));
    connect(sub, &QMenu::aboutToShow, this, [this, sub] {
        // Rebuilt each time the submenu opens.
        sub->clear();
        const kel::Value configs = config()->getPath("shellConfigs2");
        if (!configs.isList())
            return;
        int i = 0;
        for (const kel::Value &c : *configs.toList()) {
            // Counts every list item, non-dictionaries too, so the numbers match configuration
            // positions from 1.
            ++i;
            if (!c.isDict())
                continue;
            const kel::DictPtr info = c.toDict();
            QAction *a = sub->addAction(
                namedIcon(QStringLiteral("application_add")),
                tr("Create shell %1: (%2)")
                    .arg(QString::number(i),
                         QString::fromStdString(info->get("name").stringOr(""))));
            // The captured configuration is the one the new shell uses.
            connect(a, &QAction::triggered, this, [this, info] { addShell(info); });
        }
    });
}

bool ShellStackWidget::onShellAction(const QString &name)
{
    PythonShell *shell = getCurrentShell();
    if (!shell)
        return false;
    // False for an unknown name, as it is without a current shell.
    if (name == QLatin1String("clearScreen"))
        shell->clearScreen();
    else if (name == QLatin1String("interrupt"))
        shell->interrupt();
    else if (name == QLatin1String("pause"))
        shell->pause();
    // A shell whose broker is gone cannot start a kernel again; a new shell with its
    // configuration takes over, and the old one stays readable until the user closes it.
    else if (name == QLatin1String("restart") && shell->isConnectionLost())
        addShell(shell->info());
    else if (name == QLatin1String("restart"))
        shell->restart();
    else if (name == QLatin1String("closeShell"))
        shell->closeShell();
    else
        return false;
    return true;
}

void ShellStackWidget::debugCommand(const QString &word)
{
    PythonShell *shell = getCurrentShell();
    if (!shell)
        return;
    if (word == QLatin1String("JUMP")) {
        QPlainTextEdit *editor = nullptr;
        if (EditorLink *link = editorLink())
            editor = qobject_cast<QPlainTextEdit *>(link->currentEditor());
        // JUMP sends the current editor's cursor line, counted from 1, or -1 when there is no
        // plain-text editor.
        const int line = editor ? editor->textCursor().blockNumber() + 1 : -1;
        shell->debugCommand(word, QString::number(line));
    } else {
        shell->debugCommand(word);
    }
}

void ShellStackWidget::restartShell()
{
    // Closes the current shell, if any, and adds a shell with addShell()'s default information.
    if (PythonShell *shell = getCurrentShell())
        shell->closeShell();
    addShell();
}

void ShellStackWidget::_onCurrentChanged(int)
{
    PythonShell *shell = getCurrentShell();
    // Shell actions are enabled exactly when a shell is current.
    for (QAction *action : _shellActions)
        action->setEnabled(shell != nullptr);
    _onShellStateChange(shell);
    _onShellDebugStateChange(shell);
    emit currentShellChanged();
}

void ShellStackWidget::_onShellStateChange(PythonShell *shell)
{
    // The menu is updated for any shell; the running icon and the signal follow only the current
    // one.
    _shellButton->updateShellMenu(shell);
    if (shell != getCurrentShell())
        return;
    // Only Busy shows the running icon, not VeryBusy.
    app().setRunningIcon(shell && shell->state() == KernelStatus::Busy);
    emit currentShellStateChanged();
}

void ShellStackWidget::_onShellDebugStateChange(PythonShell *shell)
{
    if (shell != getCurrentShell())
        return;
    const DebugState state =
        shell ? DebugState::fromValue(shell->debugState()) : DebugState();
    if (state.present) {
        _debugmode = state.debugmode;
        // Debug mode 2 enables every debug action, mode 1 only the last, and 0 none; for example,
        // with four actions and mode 1 only index 3 is enabled.
        for (int i = 0; i < _debugActions.size(); ++i) {
            const bool last = i == _debugActions.size() - 1;
            _debugActions[i]->setEnabled(last ? _debugmode > 0 : _debugmode == 2);
        }
    } else {
        _debugmode = 0;
        for (QAction *action : _debugActions)
            action->setEnabled(false);
    }
    _dbs->setTrace(state);
    // Emitted whether or not a debug state is present.
    emit currentShellStateChanged();
}

} // namespace ruva
