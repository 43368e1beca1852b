/*
 * Registers the commands that act on the main window and on the shell stack, each as an action in
 * the command registry whose key is the menu key plus the key component of its text. Every
 * callback holds a QPointer to its target and does nothing once that target is gone. Shell and
 * debugger actions returned by the registry are handed to the stack's toolbar as the same action
 * objects. Dialogs run modally on the stack, and a restart they ask for is deferred through a
 * zero-delay timer.
 */
#include "core/window/wiring.h"

#include "core/app.h"
#include "core/dialogs/aboutdialog.h"
#include "core/dialogs/advancedsettings.h"
#include "core/dialogs/pdfexport.h"
#include "core/dialogs/shellinfodialog.h"
#include "core/dialogs/themeeditor.h"
#include "core/dialogs/viewmanagerdialog.h"
#include "core/dialogs/wizard.h"
#include "core/editor/iconartist.h"
#include "core/shell/interpreterhelper.h"
#include "core/shell/shellstackwidget.h"
#include "core/window/commandregistry.h"
#include "core/window/mainwindow.h"
#include "core/window/menuhelpers.h"
#include "core/window/shellmenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace ruva
{

namespace
{

// Registers a plain command under `menuKey`, "__" and the key component of its text.
QAction *addPlain(CommandRegistry &commands, QObject *owner, const char *menuKey,
                  const Translation &text, const QIcon &icon, std::function<void()> run)
{
    CommandInfo info;
    // Joining the menu key and the text's key component with "__" keeps commands from different
    // menus apart even when their texts share a key component.
    info.key =
        QString::fromLatin1(menuKey) + QStringLiteral("__") + menuNameComponent(MenuText(text));
    info.text = text;
    info.icon = icon;
    // Adapts the no-argument callback to the registry's trigger signature, ignoring the QVariant;
    // `run` is moved into the lambda, which then owns it.
    info.onTrigger = [run = std::move(run)](const QVariant &) { run(); };
    // The returned action lets callers such as wireShellStack also put it on a toolbar.
    return commands.add(std::move(info), owner);
}

// A restart asked for by a dialog runs once the dialog has gone.
void restartLater(const QPointer<MainWindow> &window)
{
    // With zero delay the call runs only after control is back in the event loop, so after the
    // dialog's exec() has returned and the stack-held dialog is destroyed; the application object
    // as context drops the call if it is destroyed first.
    QTimer::singleShot(0, QCoreApplication::instance(), [window] {
        // The window may have closed between the request and the timer firing.
        if (window)
            window->restart();
    });
}

void showAbout(MainWindow *window)
{
    // One dialog for the window's life, modal but shown without a nested event loop; asking
    // again (a shortcut while it is open) brings it to the front.
    auto *about = window->findChild<AboutDialog *>(QString(), Qt::FindDirectChildrenOnly);
    if (!about) {
        about = new AboutDialog(window);
        // Modality is set once, when the dialog is made; a reused dialog keeps it.
        about->setWindowModality(Qt::ApplicationModal);
    }
    about->show();
    about->raise();
    about->activateWindow();
}

} // namespace

void wireShellStack(CommandRegistry &commands, ShellStackWidget *stack)
{
    // Callbacks below capture this guard rather than the raw pointer, so a trigger after the stack
    // is destroyed is a no-op.
    QPointer<ShellStackWidget> target(stack);
    QList<QAction *> shellActions, debugActions;
    for (const ShellActionSpec &spec : shellActionSpecs()) {
        // Converted once per spec and captured by value, so each action carries its own operation
        // name.
        const QString op = QString::fromLatin1(spec.operation);
        shellActions << addPlain(commands, stack, "shell", trShellMenu(spec.text),
                                 namedIcon(spec.icon), [target, op] {
                                     if (target)
                                         target->onShellAction(op);
                                 });
    }
    for (const ShellActionSpec &spec : debugActionSpecs()) {
        const QString word = QString::fromLatin1(spec.operation);
        debugActions << addPlain(commands, stack, "shell", trShellMenu(spec.text),
                                 namedIcon(spec.icon), [target, word] {
                                     if (target)
                                         target->debugCommand(word);
                                 });
    }
    // The toolbar gets the very actions held by the registry, so enabling or disabling a command
    // affects both places.
    stack->addToolbarActions(shellActions, debugActions);
    // The editor callback ignores the stack and opens the configuration dialog over whatever
    // parent the helper passes.
    stack->interpreterHelper()->setConfigEditor(
        [](QWidget *parent) { runShellInfoDialog(parent); });
}

void wireWindow(CommandRegistry &commands, MainWindow *window)
{
    const QPointer<MainWindow> main(window);

    addPlain(commands, window, "file",
             menuTr("Export to PDF ::: Export current file to PDF (e.g. for printing)."), QIcon(),
             [main] {
                 // Nothing happens when there is no current editor or the window has gone.
                 RuvaEditor *editor = currentEditor();
                 if (!main || !editor)
                     return;
                 // The dialog lives on the stack and is destroyed when exec() returns.
                 PdfExport dialog(editor, main);
                 dialog.exec();
             });
    addPlain(commands, window, "file", menuTr("Restart Ruva ::: Restart the application."),
             menuIcon("arrow_rotate_clockwise"), [main] {
                 if (main)
                     main->restart();
             });

    addPlain(commands, window, "view",
             menuTr("Views ::: Switch between defined window and panel geometries"),
             menuIcon("application_cascade"), [] { showViewsDialog(); });

    addPlain(commands, window, "settings",
             menuTr("Edit syntax styles... ::: Change the coloring of your code."),
             menuIcon("style"), [main] {
                 EditColorDialog dialog(main);
                 // Calling restart directly from this signal would run while the dialog's exec()
                 // is still on the stack; restartLater waits until it has returned.
                 QObject::connect(&dialog, &EditColorDialog::restartRequested,
                                  [main] { restartLater(main); });
                 dialog.exec();
             });
    addPlain(commands, window, "settings",
             menuTr("Advanced settings... ::: Configure Ruva even further."), menuIcon("cog"),
             [main] {
                 AdvancedSettings dialog(main);
                 QObject::connect(&dialog, &AdvancedSettings::restartRequested,
                                  [main] { restartLater(main); });
                 dialog.exec();
             });

    addPlain(commands, window, "shell",
             trShellMenu("Edit shell configurations... ::: Add new shell configs and edit "
                         "interpreter properties."),
             namedIcon("application_wrench"), [main] { runShellInfoDialog(main); });

    // Opens the wizard at the named page rather than its first one.
    addPlain(commands, window, "run",
             menuTr("Help on running code ::: Open the ruva wizard at the page about running "
                    "code."),
             namedIcon("information"), [] { showWizard(QStringLiteral("RuncodeWizardPage1")); });

    addPlain(commands, window, "help", menuTr("Ruva wizard ::: Get started quickly."),
             menuIcon("wand"), [] { showWizard(); });
    addPlain(commands, window, "help", menuTr("About Ruva ::: More information about Ruva."),
             menuIcon("information"), [main] {
                 if (main)
                     showAbout(main);
             });
}

} // namespace ruva
