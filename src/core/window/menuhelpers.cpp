/*
 * Gives the menus their shared helpers: menu-context translations and named icons, lookups of the
 * editors, shells and logger widget through the application object, running an edit operation by
 * name on a widget, and triggering a command from the key mapper's registry. Each lookup returns
 * an empty list or null when its owner (editor tabs, main window, logger tool, key mapper) is
 * absent. callEditOperation tries the file editor's table, then the code editor's table, then an
 * argument-less method of the same name, in that order.
 */
#include "core/window/menuhelpers.h"

#include "core/app.h"
#include "core/messagebox.h"
#include "core/editor/editortabs.h"
#include "core/editor/iconartist.h"
#include "core/editor/ruvaeditor.h"
#include "core/shell/baseshell.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "core/toolcontract.h"
#include "core/window/keymapper.h"
#include "core/window/mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMetaObject>
#include <QUrl>

namespace ruva
{

Translation menuTr(const char *text)
{
    // The context "menu" is the same one RunMenu's trRun uses.
    return translate("menu", QString::fromUtf8(text));
}

QIcon menuIcon(const char *name)
{
    return namedIcon(QString::fromLatin1(name));
}

QList<RuvaEditor *> allEditors()
{
    if (EditorTabs *tabs = app().editors.get())
        return tabs->editors();
    return {};
}

RuvaEditor *currentEditor()
{
    if (EditorTabs *tabs = app().editors.get())
        return tabs->getCurrentEditor();
    return nullptr;
}

QList<BaseShell *> allShells()
{
    // findChildren searches recursively, so shells anywhere below the main window are found, in
    // the order Qt reports them.
    if (MainWindow *main = app().main.get())
        return main->findChildren<BaseShell *>();
    return {};
}

codeeditor::CodeEditor *loggerWidget()
{
    // Null when the logger tool is not loaded.
    if (LoggerTool *logger = toolAs<LoggerTool>(toolids::logger))
        return logger->loggerShell();
    return nullptr;
}

namespace
{

using Op = std::function<void(codeeditor::CodeEditor *)>;

const QHash<QString, Op> &editorOps()
{
    // Function-local static: the table is built on the first call and shared by every later call;
    // keys are the operation names menus pass to callEditOperation.
    static const QHash<QString, Op> ops = {
        {"undo", [](codeeditor::CodeEditor *e) { e->undo(); }},
        {"redo", [](codeeditor::CodeEditor *e) { e->redo(); }},
        {"cut", [](codeeditor::CodeEditor *e) { e->cut(); }},
        {"copy", [](codeeditor::CodeEditor *e) { e->copy(); }},
        {"paste", [](codeeditor::CodeEditor *e) { e->paste(); }},
        {"pasteAndSelect", [](codeeditor::CodeEditor *e) { e->pasteAndSelect(); }},
        {"selectAll", [](codeeditor::CodeEditor *e) { e->selectAll(); }},
        {"indentSelection", [](codeeditor::CodeEditor *e) { e->indentSelection(); }},
        {"dedentSelection", [](codeeditor::CodeEditor *e) { e->dedentSelection(); }},
        {"justifyText", [](codeeditor::CodeEditor *e) { e->justifyText(); }},
        {"gotoLinePopup", [](codeeditor::CodeEditor *e) { e->gotoLinePopup(); }},
        {"toggleBreakpoint", [](codeeditor::CodeEditor *e) { e->toggleBreakpoint(); }},
        {"jumpPreviousBreakpoint", [](codeeditor::CodeEditor *e) { e->jumpPreviousBreakpoint(); }},
        {"jumpNextBreakpoint", [](codeeditor::CodeEditor *e) { e->jumpNextBreakpoint(); }},
        {"toggleCase", [](codeeditor::CodeEditor *e) { e->toggleCase(); }},
    };
    return ops;
}

const QHash<QString, std::function<void(RuvaEditor *)>> &fileEditorOps()
{
    // Operations only the file editor offers; justifyText is listed here too, so a RuvaEditor gets
    // its own version before the code editor table is consulted.
    static const QHash<QString, std::function<void(RuvaEditor *)>> ops = {
        {"commentCode", [](RuvaEditor *e) { e->commentCode(); }},
        {"uncommentCode", [](RuvaEditor *e) { e->uncommentCode(); }},
        {"toggleCommentCode", [](RuvaEditor *e) { e->toggleCommentCode(); }},
        {"duplicateLines", [](RuvaEditor *e) { e->duplicateLines(); }},
        {"deleteLines", [](RuvaEditor *e) { e->deleteLines(); }},
        {"gotoDef", [](RuvaEditor *e) { e->gotoDef(); }},
        // The file editor's justify keeps its own undo step and line width.
        {"justifyText", [](RuvaEditor *e) { e->justifyText(); }},
    };
    return ops;
}

} // namespace

bool callEditOperation(QWidget *widget, const QString &op)
{
    if (!widget)
        return false;
    // A RuvaEditor whose operation is not in this table falls through to the checks below.
    if (auto *editor = qobject_cast<RuvaEditor *>(widget)) {
        auto it = fileEditorOps().constFind(op);
        if (it != fileEditorOps().constEnd()) {
            (*it)(editor);
            return true;
        }
    }
    if (auto *editor = qobject_cast<codeeditor::CodeEditor *>(widget)) {
        auto it = editorOps().constFind(op);
        // An unknown operation on a code editor returns false without trying a method of that
        // name.
        if (it == editorOps().constEnd())
            return false;
        (*it)(editor);
        return true;
    }
    // Other text widgets (line edits, plain and rich text edits) offer the basic
    // operations as slots.
    const QByteArray signature = op.toLatin1() + "()";
    if (widget->metaObject()->indexOfMethod(signature.constData()) < 0)
        return false;
    // Returns invokeMethod's own result, which is false if the call could not be made.
    return QMetaObject::invokeMethod(widget, op.toLatin1().constData());
}

BaseShell *currentShell()
{
    // When a shell stack exists, its answer is returned even if it is null; the fallback to the
    // first shell runs only when there is no stack.
    if (ShellStackWidget *stack = app().shells.get())
        return stack->getCurrentShell();
    const QList<BaseShell *> shells = allShells();
    return shells.isEmpty() ? nullptr : shells.first();
}

bool triggerCommand(const QString &key)
{
    KeyMapper *mapper = app().keyMapper.get();
    // Without a key mapper there is no shared registry, so nothing can be triggered.
    if (!mapper)
        return false;
    QAction *action = mapper->commands().action(key);
    if (!action)
        return false;
    // trigger() acts like a click; a disabled action does nothing, but true is still returned.
    action->trigger();
    return true;
}

} // namespace ruva
