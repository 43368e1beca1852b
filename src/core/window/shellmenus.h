#pragma once
// The shell's part of the menu bar: the Shell, Run and Tools menus (in that order, between
// Settings and Help), and the context menus of the shells and the shell stack.

class QMenuBar;

namespace ruva
{

class ShellStackWidget;

// Adds the menus under the short names "shell", "run" and "tools", and installs the shell
// context menus and the shell button menu in `stack` (null: the program's shell stack, when
// there is one).
void buildShellMenus(QMenuBar *menuBar, ShellStackWidget *stack = nullptr);

} // namespace ruva
