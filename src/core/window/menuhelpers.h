#pragma once
// What the application menus share: their translation context, icons, the editors and
// shells that view options reach, calling an edit operation by name on a widget, and
// the hooks for windows that other parts of the program provide.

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

// Entry points that other parts of the program install; until they do, the items that
// open them tell the user so (notAvailableYet).
struct MenuHooks {
    std::function<void()> restart;
    std::function<void(RuvaEditor *)> exportPdf;
    std::function<void()> showViews;
    std::function<void()> editSyntaxStyles;
    std::function<void()> advancedSettings;
    std::function<void()> showWizard;
    std::function<void()> showAbout;
    std::function<void(const QString &)> setQtStyle;
    // Where the update check fetches the release list; empty for the product's own service.
    QString releasesUrl;
    // Opens a web address (tests replace it).
    std::function<void(const QString &)> openUrl;
};
MenuHooks &menuHooks();
// The shell stack's current shell; without a stack, the window's first shell.
BaseShell *currentShell();

// Calls `hook` when it was installed; otherwise tells the user, in an information box titled
// `title` (an item's text), that the dialog it opens is not available yet.
void runHookOrExplain(const std::function<void()> &hook, const QString &title);
// The information box of runHookOrExplain, for items that call their hook with arguments.
void explainNotAvailable(const QString &title);

// Triggers a registered command by its action key; false when there is none.
bool triggerCommand(const QString &key);

} // namespace ruva
