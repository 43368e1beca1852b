/*
 * Provides the per-shell context menus and wires them to the shells of a stack.
 * installShellContextMenus runs once per stack: it adds the shell button menu, a tab-menu factory
 * and a ShellMenuInstaller. The installer connects each shell's contextMenuRequested signal to
 * popupShellContextMenu whenever the current shell changes. popupShellContextMenu looks up or
 * creates the shell's ShellContextMenu. That menu's items act through a QPointer, so they do
 * nothing once the shell is gone.
 */
#include "core/window/shellcontextmenu.h"

#include "core/app.h"
#include "core/messagebox.h"
#include "core/editor/editortabs.h"
#include "core/editor/iconartist.h"
#include "core/editor/ruvaeditor.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "core/toolcontract.h"
#include "core/window/shellbuttonmenu.h"
#include "core/window/shellmenu.h"
#include "core/window/shelltabcontextmenu.h"

#include <QFileInfo>

namespace ruva
{

namespace
{

// Messages go to the main window when one exists, because the popup menu that started the action
// may already be closed.
void cannotChangeDir(QWidget *parent, const QString &reason)
{
    ask::warning(dialogParent(parent), trShellMenu("Could not change dir"),
                 trShellMenu("Could not change dir") + QStringLiteral(":\n\n") + reason);
}

// Per shell, made on first use and owned by the shell.
template <class M> M *menuOf(PythonShell *shell)
{
    // Only direct children are searched, and the first match is used, so a shell has a single menu
    // of each type.
    for (M *m : shell->findChildren<M *>(QString(), Qt::FindDirectChildrenOnly))
        return m;
    return makeMenu<M>(shell, shell);
}

// Connects the shells of the stack to their context menus; shells added later become
// current, so every change of the current shell looks again.
class ShellMenuInstaller : public QObject
{
public:
    explicit ShellMenuInstaller(ShellStackWidget *stack) : QObject(stack), _stack(stack)
    {
        // currentShellChanged stands in for "shell added". Any shell that never became current
        // would not be connected until the next change.
        connect(stack, &ShellStackWidget::currentShellChanged, this,
                &ShellMenuInstaller::connectShells);
        connectShells();
    }

    void connectShells()
    {
        for (PythonShell *shell : _stack->getShells()) {
            // This check keeps a shell from getting a second connection, which would pop up its
            // menu twice.
            if (_connected.contains(shell))
                continue;
            _connected.append(shell);
            connect(shell, &PythonShell::contextMenuRequested, this,
                    [](PythonShell *s, const QPoint &pos) { popupShellContextMenu(s, pos); });
        }
        // QPointers of destroyed shells have turned null; removing them keeps the list from
        // growing.
        _connected.removeAll(nullptr);
    }

private:
    ShellStackWidget *_stack;
    QList<QPointer<PythonShell>> _connected;
};

} // namespace

void addShellOperations(Menu *menu, const QPointer<PythonShell> &shell)
{
    // The operation name is copied into a QByteArray because the lambda outlives this loop, and
    // the comparisons below run on that copy. A name with no matching branch gives an item that
    // does nothing.
    for (const ShellActionSpec &spec : shellActionSpecs()) {
        const QByteArray op(spec.operation);
        menu->addItem(trShellMenu(spec.text), namedIcon(spec.icon), [shell, op] {
            // The shell is held as a QPointer, so an item from a closed shell's menu becomes a
            // no-op instead of using a dangling pointer.
            if (!shell)
                return;
            if (op == "clearScreen")
                shell->clearScreen();
            else if (op == "interrupt")
                shell->interrupt();
            else if (op == "pause")
                shell->pause();
            else if (op == "restart")
                shell->restart();
            else if (op == "closeShell")
                shell->closeShell();
        });
    }
}

// Private commands: there is one such menu per shell, all with the same keys.
ShellContextMenu::ShellContextMenu(PythonShell *shell, QWidget *parent, const MenuText &name)
    : Menu(parent, name, Commands::Private), _shell(shell)
{
}

void ShellContextMenu::build()
{
    addItem(trShellMenu("Help on this expression ::: Show help for the selected expression."),
            namedIcon("help"), [this] {
                if (_shell)
                    _shell->helpOnText(lastPopupPos());
            });
    addSeparator();
    addShellOperations(this, _shell);
    addSeparator();
    addItem(trShellMenu("Cut ::: Cut the selected text."), namedIcon("cut"), [this] {
        if (_shell)
            _shell->cut();
    });
    addItem(trShellMenu("Copy ::: Copy the selected text to the clipboard."),
            namedIcon("page_white_copy"), [this] {
                if (_shell)
                    _shell->copy();
            });
    addItem(trShellMenu("Paste ::: Paste the text that is now on the clipboard."),
            namedIcon("paste_plain"), [this] {
                if (_shell)
                    _shell->paste();
            });
    addItem(trShellMenu("Select all ::: Select all text."), namedIcon("sum"), [this] {
        if (_shell)
            _shell->selectAll();
    });
    addSeparator();
    addItem(trShellMenu("Open current directory in file browser"), QIcon(),
            [this] { openCurrentDirInFileBrowser(); });
    addItem(trShellMenu("Change current directory to the file browser's path"), QIcon(),
            [this] { changeDirToFileBrowserPath(); });
    addItem(trShellMenu("Change current directory to editor file path"), QIcon(),
            [this] { changeDirToEditorPath(); });
}

void ShellContextMenu::openCurrentDirInFileBrowser()
{
    if (!_shell)
        return;
    const QString cd = _shell->get_kernel_cd();
    // "?" is the value that means the shell could not report its directory. An empty string is
    // ignored without a message.
    if (cd == QLatin1String("?")) {
        cannotChangeDir(this, trShellMenu("Could not determine the current working directory."));
        return;
    }
    if (cd.isEmpty())
        return;
    // If no file browser tool is available, the directory is still read but nothing is shown.
    if (auto *browser = toolAs<FileBrowserTool>(toolids::fileBrowser))
        browser->setPath(cd);
}

void ShellContextMenu::changeDirToFileBrowserPath()
{
    if (!_shell)
        return;
    // The file browser's path is sent as a "cd" command line to the shell, exactly as the browser
    // reports it.
    if (auto *browser = toolAs<FileBrowserTool>(toolids::fileBrowser))
        _shell->executeCommand(QStringLiteral("cd ") + browser->path() + QLatin1Char('\n'));
}

void ShellContextMenu::changeDirToEditorPath()
{
    if (!_shell)
        return;
    RuvaEditor *editor = app().editors ? app().editors->getCurrentEditor() : nullptr;
    if (!editor) {
        cannotChangeDir(this, trShellMenu("No editor selected."));
        return;
    }
    // A document never saved has no folder: "cd" with an empty path would go elsewhere.
    if (editor->filename().isEmpty()) {
        cannotChangeDir(this, trShellMenu("The file has not been saved yet."));
        return;
    }
    _shell->executeCommand(QStringLiteral("cd ") + QFileInfo(editor->filename()).absolutePath() +
                           QLatin1Char('\n'));
}

void popupShellContextMenu(PythonShell *shell, const QPoint &globalPos)
{
    if (!shell)
        return;
    menuOf<ShellContextMenu>(shell)->popup(globalPos);
}

void installShellContextMenus(ShellStackWidget *stack)
{
    // Once a ShellButtonMenu exists under the stack, a repeated call returns here, so no second
    // installer or second set of menus is added.
    if (!stack || stack->findChild<ShellButtonMenu *>())
        return;
    auto *button = makeMenu<ShellButtonMenu>(stack);
    stack->addContextMenu(button, [](PythonShell *shell) -> QMenu * {
        // Tab menus are made lazily per shell through menuOf, just like the context menus.
        return shell ? menuOf<ShellTabContextMenu>(shell) : nullptr;
    });
    // The installer is parented to the stack and is deleted with it.
    new ShellMenuInstaller(stack);
}

} // namespace ruva
