/*
 * Builds the menu bar's Shell menu and provides helpers that the other shell menus share. These
 * are translation, "{}" filling, the tables of shell and debugger operations and their command
 * keys, and the list of "Create shell" items. ShellMenu registers the toolbar's commands when it
 * is built. Before each showing it refreshes the breakpoint count text, the postmortem item's
 * state and the "Create shell" items. Its shell actions are enabled or disabled on every
 * current-shell change and also at each opening.
 */
#include "core/window/shellmenu.h"

#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/iconartist.h"
#include "core/editor/ruvaeditor.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "core/window/mainwindow.h"
#include "core/window/menuhelpers.h"
#include "util/config.h"

namespace ruva
{

Translation trShellMenu(const char *text)
{
    // Translation uses the "menu" context, the same context the QT_TRANSLATE_NOOP texts in this
    // file are marked with.
    return translate("menu", QString::fromUtf8(text));
}

QString fillPlaceholders(const QString &pattern, const QStringList &values)
{
    // One pass, so that a value holding "{}" is not filled again.
    QString out;
    // `last` is the start of the pattern text not yet copied, and `n` is the index of the next
    // value. A missing value inserts an empty string, because QStringList::value returns a default
    // QString when the index is out of range.
    int last = 0, n = 0;
    for (int at = pattern.indexOf(QLatin1String("{}")); at >= 0;
         at = pattern.indexOf(QLatin1String("{}"), last)) {
        out += pattern.midRef(last, at - last);
        out += values.value(n++);
        // Example: "Create shell {}: ({})" with values {"2", "py3"} gives "Create shell 2: (py3)".
        // The search restarts after the copied "{}", so a "{}" inside an inserted value is not
        // filled again.
        last = at + 2;
    }
    return out + pattern.midRef(last);
}

const QList<ShellActionSpec> &shellActionSpecs()
{
    // A function-local static, built once on first call and shared by every menu that lists these
    // operations.
    static const QList<ShellActionSpec> specs = {
        {"clearScreen", QT_TRANSLATE_NOOP("menu", "Clear screen ::: Clear the screen."),
         "application_eraser"},
        {"interrupt",
         QT_TRANSLATE_NOOP("menu", "Interrupt ::: Interrupt the current running code (does not "
                                   "work for extension code)."),
         "application_lightning"},
        {"pause", QT_TRANSLATE_NOOP("menu", "Pause ::: Pause the current running code."),
         "application_pause"},
        {"restart", QT_TRANSLATE_NOOP("menu", "Restart ::: Terminate and restart the interpreter."),
         "application_refresh"},
        {"closeShell",
         QT_TRANSLATE_NOOP("menu", "Close ::: Terminate the interpreter and close the shell."),
         "cancel"},
    };
    return specs;
}

const QList<ShellActionSpec> &debugActionSpecs()
{
    static const QList<ShellActionSpec> specs = {
        {"NEXT", QT_TRANSLATE_NOOP("menu", "Debug next: proceed until next line"), "debug_next"},
        {"STEP", QT_TRANSLATE_NOOP("menu", "Debug step into: proceed one step"), "debug_step"},
        {"RETURN", QT_TRANSLATE_NOOP("menu", "Debug return: proceed until returns"),
         "debug_return"},
        {"JUMP",
         QT_TRANSLATE_NOOP("menu", "Debug jump: set the next line to be executed ::: Sets the "
                                   "next line to be executed to the current selected line in "
                                   "the editor."),
         "arrow_in"},
        {"CONTINUE", QT_TRANSLATE_NOOP("menu", "Debug continue: proceed to next breakpoint"),
         "debug_continue"},
        {"STOP", QT_TRANSLATE_NOOP("menu", "Stop debugging"), "debug_quit"},
    };
    return specs;
}

QString shellCommandKey(const ShellActionSpec &spec)
{
    // The key comes from the translated text, so it depends on how menuNameComponent turns that
    // text into a name.
    return QStringLiteral("shell__") + menuNameComponent(MenuText(trShellMenu(spec.text)));
}

QWidget *dialogParent(QWidget *fallback)
{
    if (QWidget *main = app().main.get())
        return main;
    return fallback;
}

QStringList fillCreateShellItems(Menu *menu, const QStringList &previousKeys)
{
    // Only commands of the previous fill are dropped; other commands of the menu are kept.
    for (const QString &key : previousKeys)
        if (menu->commands().contains(key))
            menu->commands().remove(key);
    QStringList keys;
    const kel::Value configs = config()->getPath("shellConfigs2");
    // When shellConfigs2 is missing or not a list, the old commands are already gone and no new
    // ones are added.
    if (!configs.isList())
        return keys;
    int i = 0;
    for (const kel::Value &c : *configs.toList()) {
        // The counter goes up before the dict check, so the shown number is the entry's 1-based
        // position in shellConfigs2. Non-dict entries leave a gap, for example the items "1" and
        // "3".
        ++i;
        if (!c.isDict())
            continue;
        kel::DictPtr info = c.toDict();
        const QString name = QString::fromStdString(info->get("name").stringOr(""));
        // Assembled at run time: a plain text, so its key comes from the text as shown.
        const QString text =
            fillPlaceholders(trShellMenu("Create shell {}: ({})"), {QString::number(i), name});
        const QString key = menu->itemKey(text);
        // Two entries whose texts come out equal share a key; only the first gets an item.
        if (menu->commands().contains(key))
            continue;
        // The config dict is captured as it was read at fill time, and the shell is created from
        // that dict when the item is triggered.
        menu->addItem(text, namedIcon("application_add"), [info] {
            if (ShellStackWidget *stack = app().shells)
                stack->addShell(info);
        });
        keys << key;
    }
    return keys;
}

int enabledBreakpointCount()
{
    int n = 0;
    if (EditorTabs *tabs = app().editors)
        for (RuvaEditor *editor : tabs->editors())
            n += editor->breakPoints().size();
    // The sum adds breakPoints().size() of each editor and is 0 without editor tabs.
    return n;
}

ShellMenu::ShellMenu(QWidget *parent, const MenuText &name) : Menu(parent, name)
{
    connect(this, &QMenu::aboutToShow, this, &ShellMenu::_onAboutToShow);
}

ShellStackWidget *ShellMenu::_stack() const
{
    return app().shells;
}

void ShellMenu::build()
{
    // The shell and debugger commands are the shell toolbar's own actions.
    for (const ShellActionSpec &spec : shellActionSpecs())
        if (QAction *a = addCommand(shellCommandKey(spec)))
            _shellActions << a;
    addSeparator();
    // Its text is set before every showing; created empty, so its key is "shell__".
    _breakpointItem = addItem(QString(), namedIcon("bug_delete"), [] {
        if (EditorTabs *tabs = app().editors)
            for (RuvaEditor *editor : tabs->editors())
                editor->clearBreakPoints();
    });
    _postmortemItem = addItem(trShellMenu("Postmortem: debug from last traceback"),
                              namedIcon("bug_delete"), [this] {
                                  if (ShellStackWidget *stack = _stack())
                                      stack->debugCommand(QStringLiteral("START"));
                              });
    for (const ShellActionSpec &spec : debugActionSpecs())
        addCommand(shellCommandKey(spec));
    addSeparator();
    _configItem = addCommand(QStringLiteral("shell__edit_shell_configurations"));
    addSeparator();
    // The first fill has no previous keys; later fills in _onAboutToShow pass the keys returned
    // here.
    _createKeys = fillCreateShellItems(this, {});
    onCurrentShellChanged();
}

void ShellMenu::onCurrentShellChanged()
{
    // This is false both without a shell stack and without a current shell.
    const bool any = _stack() && _stack()->getCurrentShell();
    for (QAction *a : _shellActions)
        a->setEnabled(any);
}

void ShellMenu::_onAboutToShow()
{
    if (_breakpointItem)
        _breakpointItem->setText(fillPlaceholders(trShellMenu("Clear all {} breakpoints"),
                                                  {QString::number(enabledBreakpointCount())}));
    if (_postmortemItem)
        _postmortemItem->setEnabled(!_stack() || _stack()->debugMode() == 0);
    _createKeys = fillCreateShellItems(this, _createKeys);
    // The enabled state is recomputed at each opening as well, so it stays correct even if a
    // current-shell change was not delivered to this menu.
    onCurrentShellChanged();
}

} // namespace ruva
