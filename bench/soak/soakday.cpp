/*
 * Drives a working day of the main window through its own commands and widgets. SoakDay begins at
 * a shell prompt, and each cycle clears the screen, prints its share of the bytes, runs mixed
 * commands, edits files, shows the tools and the workspace, and restarts the kernel, sometimes
 * after killing it or replacing the shell. Every step pumps events until its condition holds or
 * its time runs out. A failing step returns false, and only the first reason is kept in _failure,
 * while _counts records what was done. start() comes first, then runCycle() for each index, and
 * finish() last.
 */
#include "soakday.h"

#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/ruvaeditor.h"
#include "core/kernel/kernelprotocol.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "core/toolcontract.h"
#include "core/window/commandregistry.h"
#include "core/window/keymapper.h"
#include "core/window/mainwindow.h"
#include "core/window/menutext.h"
#include "core/window/shellmenu.h"
#include "tools/ruvaworkspace/ruvaworkspace.h"
#include "util/folders.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>

#include <csignal>
#include <cstdio>

using namespace ruva;

namespace ruva_soak
{

namespace
{

// Generous: the run shares a small machine with other work, and a wait only ends early.
const int CommandTimeoutMs = 120000;
// How long a new or restarted kernel may take to reach its prompt.
const int StartTimeoutMs = 120000;
// How long the status may lag behind a prompt that has already appeared before it counts as stuck.
const int StatusTimeoutMs = 30000;

// sendEvent delivers the press and then the release synchronously, so the widget has handled both
// when this returns.
void sendKey(QWidget *target, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// The console's last line of output: the line above the prompt.
QString lastOutputLine(PythonShell *shell)
{
    // The block holding cursor1's position is taken as the prompt line. The block before it is the
    // last output, and it is empty when the prompt is the first block.
    const QTextBlock prompt = shell->document()->findBlock(shell->cursor1().position());
    const QTextBlock above = prompt.previous();
    return above.isValid() ? above.text() : QString();
}

bool atPrompt(PythonShell *shell)
{
    return shell->state() == KernelStatus::Ready && shell->promptText().startsWith(">>>");
}

QString shellKey(const char *operation)
{
    // Returns an empty key when no shell action has that operation; _trigger then fails with "no
    // command".
    for (const ShellActionSpec &spec : shellActionSpecs())
        if (qstrcmp(spec.operation, operation) == 0)
            return shellCommandKey(spec);
    return QString();
}

CommandRegistry *commands()
{
    KeyMapper *mapper = app().keyMapper.get();
    // Null when there is no key mapper; both callers then report a failure instead of crashing.
    return mapper ? &mapper->commands() : nullptr;
}

} // namespace

// Rounds the running totals rather than each share, so the shares always add up to long(total).
// For a total of 10 over 3 cycles, the shares are 3 (3-0), 3 (6-3) and 4 (10-6).
long shareOf(double total, int index, int cycles)
{
    return long(total * (index + 1) / cycles) - long(total * index / cycles);
}

SoakDay::SoakDay(MainWindow *window, const SoakSizes &sizes, QObject *parent)
    : QObject(parent), _window(window), _sizes(sizes)
{
    // Files edited during the day go here, below the data folder, not below the temporary folder
    // whose contents the run checks.
    _filesDir = QDir(folders().appDataDir).filePath(QStringLiteral("soakfiles"));
    QDir().mkpath(_filesDir);
}

PythonShell *SoakDay::_shell() const
{
    ShellStackWidget *stack = app().shells.get();
    // Null while the stack holds no shell, as between closing one shell and adding the next.
    return stack ? stack->getCurrentShell() : nullptr;
}

bool SoakDay::_fail(const QString &what)
{
    // Only the first reason is kept, so the report names the step that broke rather than one that
    // failed because of it.
    if (_failure.isEmpty())
        _failure = what;
    return false;
}

bool SoakDay::_waitFor(const std::function<bool()> &done, int timeoutMs, const QString &what)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before any wait, so one that already holds returns at once without
    // processing events.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return _fail(QStringLiteral("timed out waiting for ") + what);
        // Sleeps until something happens: a spinning loop would take a core from the kernel.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        // The day runs from main(), not from inside the program's event loop, and events
        // processed this way never carry out deleteLater(). Here no code of the program is on
        // the stack, as when its loop turns, so the deletions it asked for happen now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool SoakDay::_trigger(const QString &key)
{
    CommandRegistry *registry = commands();
    QAction *action = registry ? registry->action(key) : nullptr;
    if (!action)
        return _fail(QStringLiteral("no command ") + key);
    // A disabled action would ignore trigger(), and the wait after it would only time out; failing
    // here names the cause.
    if (!action->isEnabled())
        return _fail(QStringLiteral("command not enabled: ") + key);
    action->trigger();
    return true;
}

long SoakDay::_kernelPid() const
{
    PythonShell *shell = _shell();
    // 0 stands for "no kernel known": there is no shell, the start-up information is not a map, or
    // it lacks an integer pid.
    if (!shell || !shell->startupInfo().is_map())
        return 0;
    const tavik::Value *pid = shell->startupInfo().find(tavik::Value("pid"));
    return pid && pid->is_int() ? long(pid->as_int()) : 0;
}

bool SoakDay::start()
{
    // The import gives later commands the os module, which the completion of "os.pa" needs.
    return _waitReady(0) && _execute(QStringLiteral("import os, sys"));
}

bool SoakDay::_waitReady(long oldPid)
{
    return _waitFor(
        [&] {
            PythonShell *shell = _shell();
            const long pid = _kernelPid();
            // Requiring a pid other than oldPid keeps the old kernel's prompt from counting after
            // a restart; with oldPid 0, any known pid passes.
            return shell && pid != 0 && pid != oldPid && atPrompt(shell);
        },
        StartTimeoutMs, QStringLiteral("a kernel at its prompt"));
}

bool SoakDay::_execute(const QString &command, const QString &lastLine)
{
    PythonShell *shell = _shell();
    if (!shell)
        return _fail(QStringLiteral("no shell"));
    // Counting the prompts shown after Enter tells a fresh prompt from the one already on screen.
    // The connection is made before Enter so that a prompt shown synchronously is not missed.
    int prompts = 0;
    const QMetaObject::Connection counting =
        connect(shell, &PythonShell::promptShown, this, [&prompts] { ++prompts; });
    shell->setEditLineText(command);
    sendKey(shell, Qt::Key_Return, QStringLiteral("\r"));
    bool done = _waitFor(
        [&] {
            // With no expected line, the new prompt alone ends the wait. Otherwise the line above
            // the prompt must match exactly.
            return prompts > 0 && shell->promptText().startsWith(">>>") &&
                   (lastLine.isEmpty() || lastOutputLine(shell) == lastLine);
        },
        CommandTimeoutMs, QStringLiteral("the end of: ") + command.left(80));
    // The shell's state at the timeout is added to the kept failure text.
    if (!done)
        _failure += QStringLiteral(" (prompts: %1, status: %2, prompt: \"%3\", last output line: "
                                   "\"%4\")")
                        .arg(prompts)
                        .arg(QString::fromLatin1(shell->state().text()))
                        .arg(shell->promptText(), lastOutputLine(shell).left(120));
    // The prompt and the output are there; a status that does not follow is a fault of its
    // own, counted and reported, and the day goes on (the next command sets a new status).
    QElapsedTimer clock;
    clock.start();
    while (done && shell->state() != KernelStatus::Ready) {
        if (clock.elapsed() > StatusTimeoutMs) {
            ++_counts.stuckStatus;
            std::printf("status stuck at \"%s\" after: %s\n", shell->state().text(),
                        command.left(80).toLocal8Bit().constData());
            std::fflush(stdout);
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The lambda writes to the local prompts, so it must be disconnected before this function
    // returns.
    disconnect(counting);
    // A command counts even when it failed, because the day stops on the false result anyway.
    ++_counts.commands;
    return done;
}

bool SoakDay::_mixedCommand(long n)
{
    switch (n % 10) {
    case 0:
    case 1:
    case 2:
        return _execute(QStringLiteral("%1 * 3 + 1").arg(n), QString::number(n * 3 + 1));
    case 3:
    case 4:
    case 5:
        return _execute(QStringLiteral("print('line %1', 'x' * 40)").arg(n),
                        QStringLiteral("line %1 ").arg(n) + QString(40, QLatin1Char('x')));
    case 6:
        return _execute(QStringLiteral("raise ValueError('error %1')").arg(n),
                        QStringLiteral("ValueError: error %1").arg(n));
    case 7:
        return _execute(QStringLiteral("squares = [i * i for i in range(%1 % 500)]").arg(n));
    case 8:
        return _execute(QStringLiteral("add = lambda a, b=%1: a + b").arg(n));
    default:
        return _complete();
    }
}

bool SoakDay::_complete()
{
    PythonShell *shell = _shell();
    if (!shell)
        return _fail(QStringLiteral("no shell"));
    // "pa" is typed as key events, not set as text, so the completion goes through the shell's own
    // typing path.
    shell->setEditLineText(QStringLiteral("os."));
    for (const QChar c : QStringLiteral("pa"))
        sendKey(shell, c.unicode(), QString(c));
    const bool shown = _waitFor([&] { return shell->autocompleteActive(); }, CommandTimeoutMs,
                                QStringLiteral("the completion list of os.pa"));
    sendKey(shell, Qt::Key_Escape);
    shell->setEditLineText(QString());
    // The completion counts as a command before the list is known to have closed.
    ++_counts.commands;
    ++_counts.completions;
    return shown && _waitFor([&] { return !shell->autocompleteActive(); }, CommandTimeoutMs,
                             QStringLiteral("the completion list to close"));
}

bool SoakDay::_print(long bytes, int cycle)
{
    // Lines of 100 bytes, newline included, numbered so that the last one is known.
    const long lines = std::max(1L, bytes / 100);
    // The cycle number modulo 100, padded to two digits: cycle 7 gives "07" and cycle 123 gives
    // "23".
    const QString tag = QStringLiteral("%1").arg(cycle % 100, 2, 10, QLatin1Char('0'));
    const QString command = QStringLiteral("for _k in range(") + QString::number(lines) +
                            QStringLiteral("): print('") + tag +
                            QStringLiteral(" %08d ' % _k + 'y' * 87)");
    const QString last = tag + QLatin1Char(' ') +
                         QStringLiteral("%1").arg(lines - 1, 8, 10, QLatin1Char('0')) +
                         QLatin1Char(' ') + QString(87, QLatin1Char('y'));
    // A block statement: the empty line after it runs it.
    PythonShell *shell = _shell();
    if (!shell)
        return _fail(QStringLiteral("no shell"));
    shell->setEditLineText(command);
    sendKey(shell, Qt::Key_Return, QStringLiteral("\r"));
    // Enter on a for header only opens a block, shown by the "..." prompt. The empty command sent
    // next ends the block and runs it.
    if (!_waitFor([&] { return shell->promptText().startsWith("..."); }, CommandTimeoutMs,
                  QStringLiteral("the continuation prompt")))
        return false;
    if (!_execute(QString(), last))
        return false;
    // The count rests on the line count, so a byte share that is not a multiple of 100 is rounded
    // down.
    _counts.megabytes += double(lines * 100) / 1e6;
    return true;
}

bool SoakDay::_files(int count, int cycle)
{
    EditorTabs *tabs = _window ? _window->editorTabs() : nullptr;
    if (!tabs)
        return _fail(QStringLiteral("no editor tabs"));
    for (int i = 0; i < count; ++i) {
        // The serial runs across the whole day, so every file has a new name; the files stay in
        // _filesDir.
        const long serial = ++_fileSerial;
        const QString path = QDir(_filesDir).filePath(QStringLiteral("module%1.py").arg(serial));
        QByteArray original;
        for (int line = 0; line < 300; ++line)
            original += QStringLiteral("value_%1 = %2  # cycle %3\n").arg(line).arg(serial).arg(cycle)
                            .toUtf8();
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(original) != original.size())
                return _fail(QStringLiteral("cannot write ") + path);
        }
        if (!tabs->loadFile(path))
            return _fail(QStringLiteral("cannot open ") + path);
        RuvaEditor *editor = tabs->getCurrentEditor();
        if (!editor)
            return _fail(QStringLiteral("no editor for ") + path);
        QTextCursor cursor(editor->document());
        cursor.movePosition(QTextCursor::End);
        const QString added = QStringLiteral("edited = %1\n").arg(serial);
        cursor.insertText(added);
        if (!tabs->saveFile(editor))
            return _fail(QStringLiteral("cannot save ") + path);
        QFile saved(path);
        // The comparison is byte for byte, so the save must write the loaded text unchanged plus
        // the one added line.
        if (!saved.open(QIODevice::ReadOnly) || saved.readAll() != original + added.toUtf8())
            return _fail(QStringLiteral("saved text differs: ") + path);
        tabs->closeFile(editor);
        // The editor may leave the tabs only after events are processed, so the wait is on its
        // removal, not on closeFile's return.
        if (!_waitFor([&] { return !tabs->editors().contains(editor); }, CommandTimeoutMs,
                      QStringLiteral("the editor of ") + path + QStringLiteral(" to close")))
            return false;
        ++_counts.files;
    }
    return true;
}

bool SoakDay::_setToolsShown(bool shown)
{
    ToolHost *host = app().toolHost.get();
    CommandRegistry *registry = commands();
    if (!host || !registry)
        return _fail(QStringLiteral("no tool host"));
    for (const ToolEntry &entry : host->toolEntries()) {
        // Only tools whose loaded state differs from the one wanted are toggled; the others are
        // left as they are.
        if (host->getLoadedTools().contains(entry.id) == shown)
            continue;
        // The Tools menu's item for the tool, keyed by its id.
        const QString suffix = QStringLiteral("__") + menuNameComponent(entry.id);
        QString key;
        for (const QString &k : registry->keys()) {
            const Command *command = registry->command(k);
            // Among the keys that end in the tool's suffix, the last one of kind Check wins.
            if (k.endsWith(suffix) && command && command->info.kind == CommandKind::Check)
                key = k;
        }
        if (key.isEmpty() || !_trigger(key))
            return _fail(QStringLiteral("no Tools menu item for ") + entry.id);
        const QString id = entry.id;
        if (!_waitFor([&] { return host->getLoadedTools().contains(id) == shown; },
                      CommandTimeoutMs, QStringLiteral("the tool ") + id))
            return false;
        ++_counts.toolToggles;
        // The menu rebuilds its items after a change; the next look-up sees the new ones.
        QCoreApplication::processEvents();
    }
    return true;
}

bool SoakDay::_toolsAndWorkspace()
{
    if (!_setToolsShown(true))
        return false;
    // The tool is looked up only after all the tools have been shown, since before that it need
    // not be loaded.
    auto *workspace = qobject_cast<tools::RuvaWorkspace *>(
        app().toolHost->getTool(QStringLiteral("ruvaworkspace")));
    if (!workspace)
        return _fail(QStringLiteral("no workspace tool"));
    // A dict of workspaceItems entries, 20,000 lists of 20 and a 5,000,000-character string give
    // the workspace large values to show.
    if (!_execute(QStringLiteral("big = {i: 'value %d' % i for i in range(%1)}; "
                                 "matrix = [[j] * 20 for j in range(20000)]; "
                                 "text = 'z' * 5000000")
                      .arg(_sizes.workspaceItems)))
        return false;
    bool refreshed = false;
    // The connection is made before refresh() so that an emission made during the call is not
    // missed.
    const QMetaObject::Connection watch = connect(workspace, &tools::RuvaWorkspace::refreshed,
                                                  this, [&refreshed] { refreshed = true; });
    workspace->refresh();
    const bool shown = _waitFor(
        [&] {
            // findItems without MatchRecursive looks only at top-level items, and only at column
            // 0.
            if (!refreshed || workspace->isRefreshing())
                return false;
            const auto items =
                workspace->tree()->findItems(QStringLiteral("big"), Qt::MatchExactly);
            return !items.isEmpty();
        },
        CommandTimeoutMs, QStringLiteral("the workspace to show the big dict"));
    disconnect(watch);
    if (!shown)
        return false;
    QTreeWidgetItem *big =
        workspace->tree()->findItems(QStringLiteral("big"), Qt::MatchExactly).value(0);
    bool opened = false;
    const QMetaObject::Connection expand =
        connect(workspace, &tools::RuvaWorkspace::childrenShown, this,
                [&opened](QTreeWidgetItem *) { opened = true; });
    workspace->fetchChildren(big);
    const bool children = _waitFor([&] { return opened; }, CommandTimeoutMs,
                                   QStringLiteral("the big dict's entries"));
    disconnect(expand);
    ++_counts.workspaceRefreshes;
    // The del frees the large values before the next cycle. It and the assignment above are the
    // workspace's two fixed commands in runCycle.
    return children && _execute(QStringLiteral("del big, matrix, text")) && _setToolsShown(false);
}

bool SoakDay::_restart(int killSignal)
{
    // The pid is read before any kill, so that _waitReady can wait for a different one. With no
    // kernel known it is 0, and any new kernel passes.
    const long pid = _kernelPid();
    if (killSignal) {
        PythonShell *shell = _shell();
        if (pid <= 0 || ::kill(pid_t(pid), killSignal) != 0)
            return _fail(QStringLiteral("cannot signal the kernel %1").arg(pid));
        if (!_waitFor([&] { return shell->state() == KernelStatus::Dead; }, CommandTimeoutMs,
                      QStringLiteral("the shell to see its kernel die")))
            return false;
        ++_counts.kills;
    }
    if (!_trigger(shellKey("restart")) || !_waitReady(pid))
        return false;
    ++_counts.restarts;
    return _execute(QStringLiteral("import os, sys"));
}

bool SoakDay::_newShell()
{
    ShellStackWidget *stack = app().shells.get();
    if (!stack || !_trigger(shellKey("closeShell")))
        return _fail(QStringLiteral("cannot close the shell"));
    if (!_waitFor([&] { return stack->count() == 0; }, CommandTimeoutMs,
                  QStringLiteral("the shell to close")))
        return false;
    // What the shell button's "new shell" item does with the first configuration.
    stack->addShell();
    ++_counts.newShells;
    return _waitReady(0) && _execute(QStringLiteral("import os, sys"));
}

bool SoakDay::runCycle(int index)
{
    const int cycles = _sizes.cycles;
    // Fixed parts of a cycle that count as commands: the print, the workspace's two, the
    // clear screen and the last marker.
    long mixed = shareOf(double(_sizes.commands), index, cycles) - 5;
    if (!_trigger(shellKey("clearScreen")))
        return false;
    if (!_print(shareOf(_sizes.megabytes * 1e6, index, cycles), index))
        return false;
    // The mix is keyed on the running count, so the kinds of command rotate over the whole day
    // rather than starting over in each cycle.
    const long base = _counts.commands;
    for (long i = 0; i < mixed; ++i)
        if (!_mixedCommand(base + i))
            return false;
    if (!_files(int(shareOf(_sizes.files, index, cycles)), index) || !_toolsAndWorkspace())
        return false;
    if (!_execute(QStringLiteral("print('cycle %1 done')").arg(index),
                  QStringLiteral("cycle %1 done").arg(index)))
        return false;
    // _trigger does not count anything, so the clear screen is counted here.
    ++_counts.commands; // the clear screen
    // Shares of kills never exceed one per cycle, because main keeps kills at or below cycles. For
    // 2 kills over 10 cycles, the kills fall on indices 4 and 9.
    if (shareOf(_sizes.kills, index, cycles) > 0) {
        // The signal rotates with the kills so far: the first kill is SIGKILL, then SIGTERM, then
        // SIGSEGV, and the fourth is SIGKILL again.
        static const int killSignals[] = {SIGKILL, SIGTERM, SIGSEGV};
        if (!_restart(killSignals[_counts.kills % 3]))
            return false;
    }
    // The shell is replaced on the last cycle of each group; with 5 cycles to a group, that is
    // indices 4, 9 and so on.
    if (_sizes.newShellEvery > 0 && index % _sizes.newShellEvery == _sizes.newShellEvery - 1 &&
        !_newShell())
        return false;
    // Every cycle ends with a plain restart, so each new cycle starts on a fresh kernel.
    return _restart(0);
}

bool SoakDay::finish()
{
    // A marker line whose arrival shows that all output reached the shell before the window
    // closes.
    return _execute(QStringLiteral("print('the last line of the day')"),
                    QStringLiteral("the last line of the day"));
}

} // namespace ruva_soak
