#pragma once
// ShellMenu: the menu bar's Shell menu. It works on the current shell: clear screen,
// interrupt, pause, restart, close; the debugger's commands; the shell configurations and
// one "Create shell" item per configuration, renewed each time the menu opens.

#include "core/window/menu.h"

#include <QPointer>

#include <functional>

namespace ruva
{

class ShellStackWidget;

// The five shell operations the menus offer, by operation name (clearScreen, interrupt,
// pause, restart, closeShell) with their translatable texts and icons.
struct ShellActionSpec {
    const char *operation;
    const char *text;
    const char *icon;
};
const QList<ShellActionSpec> &shellActionSpecs();
// The debugger's commands of the Shell menu and the shell toolbar, by debugger word (NEXT,
// STEP, RETURN, JUMP, CONTINUE, STOP).
const QList<ShellActionSpec> &debugActionSpecs();
// The command key of a shell or debugger command ("shell__clear_screen").
QString shellCommandKey(const ShellActionSpec &spec);
Translation trShellMenu(const char *text);
// The pattern with each "{}" replaced by the next value.
QString fillPlaceholders(const QString &pattern, const QStringList &values);

// The main window when there is one (a box parented to a closed popup menu would float
// loose), else `fallback`.
QWidget *dialogParent(QWidget *fallback);

// Replaces the "Create shell" items after the last separator of `menu` with one per entry of
// shellConfigs2; returns the keys of the new items.
QStringList fillCreateShellItems(Menu *menu, const QStringList &previousKeys);

class ShellMenu : public Menu
{
    Q_OBJECT
public:
    explicit ShellMenu(QWidget *parent, const MenuText &name = QStringLiteral("Shell"));

public slots:
    // Enables the shell actions exactly when there is a current shell.
    void onCurrentShellChanged();

protected:
    void build() override;

private:
    void _onAboutToShow();
    ShellStackWidget *_stack() const;

    QList<QAction *> _shellActions;
    QPointer<QAction> _breakpointItem;
    QPointer<QAction> _postmortemItem;
    QPointer<QAction> _configItem;
    QStringList _createKeys;
};

// The number of enabled breakpoints over all open editors.
int enabledBreakpointCount();

} // namespace ruva
