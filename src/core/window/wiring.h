#pragma once
// The one place where the program's parts are wired together. The main window calls it
// while it builds itself, before the menus: it registers every command that opens a dialog
// or acts on the window or the shells under its action key, and gives the shell stack its
// toolbar actions and its configuration editor. Menus and toolbars then add those commands
// by key, so each command has one action wherever it is shown. Tests that build a window
// go through the same calls.

namespace ruva
{

class CommandRegistry;
class MainWindow;
class ShellStackWidget;

// The shell commands (clear screen, interrupt, pause, restart, close) and the debugger's
// (next, step, return, jump, continue, stop) acting on the current shell of `stack`, under
// the Shell menu's keys; their actions go onto the stack's toolbar. The stack's interpreter
// helper opens the shell configuration dialog.
void wireShellStack(CommandRegistry &commands, ShellStackWidget *stack);

// The commands that restart the program and open its dialogs over `window`: export to PDF,
// views, syntax styles, advanced settings, shell configurations, the wizard (also at its
// page on running code) and the about box. A dialog that asks for a restart gets it once it
// has closed.
void wireWindow(CommandRegistry &commands, MainWindow *window);

} // namespace ruva
