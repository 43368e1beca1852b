#pragma once
// What the application menus share: their translation context, icons, the editors and
// shells that view options reach, calling an edit operation by name on a widget, and
// triggering a registered command by its key.

#include "util/locale.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace codeeditor
{
class CodeEditor;
}

namespace ruva
{

class BaseShell;
class RuvaEditor;

// A menu text ("label ::: tooltip") in the menus' translation context.
Translation menuTr(const char *text);
QIcon menuIcon(const char *name);

QList<RuvaEditor *> allEditors();
RuvaEditor *currentEditor();
// The shells of the main window (in the shell stack once there is one).
QList<BaseShell *> allShells();
// The logger tool's text widget when the tool is loaded, else null.
codeeditor::CodeEditor *loggerWidget();

// Calls the operation named `op` (undo, copy, commentCode, ...) on `widget` when the
// widget offers it; returns whether it did.
bool callEditOperation(QWidget *widget, const QString &op);

// The shell stack's current shell; without a stack, the window's first shell.
BaseShell *currentShell();

// Triggers a registered command by its action key; false when there is none.
bool triggerCommand(const QString &key);

} // namespace ruva
