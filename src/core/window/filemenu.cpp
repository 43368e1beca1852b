/*
 * Builds the File menu and its Indentation submenu, and keeps the per-file items in step with the
 * editor that is current in the editor tabs. build() collects every item that needs an editor in
 * _editorItems. It also connects the tabs' currentChanged signal to onEditorsCurrentChanged. That
 * slot enables or disables those items and checks the current editor's indentation, parser and
 * line endings in the submenus. While it checks them it raises an updating flag, so the submenus'
 * handlers return early instead of writing the checked value back to the editor.
 */
#include "core/window/filemenu.h"

#include "codeeditor/manager.h"
#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/ruvaeditor.h"
#include "core/window/mainwindow.h"
#include "core/window/menuhelpers.h"

#include <QAction>

#include <iostream>

namespace ruva
{

namespace
{

EditorTabs *tabs()
{
    return app().editors.get();
}

// Reads the flag through a dynamic property, since the indentation submenu reaches its parent only
// as a Menu. A parent that is not a FileMenu counts as not updating.
bool updating(Menu *menu)
{
    auto *file = qobject_cast<FileMenu *>(menu);
    return file && file->property("_updating").toBool();
}

} // namespace

void IndentationMenu::build()
{
    // The parent is the File menu: changes it shows while following the current editor
    // are not applied back.
    auto apply = [this](const std::function<void(RuvaEditor *)> &f) {
        // Returns while the File menu is showing an editor's state; otherwise the change goes to
        // the current editor, if there is one.
        if (updating(qobject_cast<Menu *>(parent())))
            return;
        if (RuvaEditor *editor = currentEditor())
            f(editor);
    };
    // "Use tabs" carries the value false, so it calls setIndentUsingSpaces(false). "Use spaces"
    // carries true, and both are in the "style" group.
    addGroupItem(
        menuTr("Use tabs"), QIcon(),
        [apply](const QVariant &v) {
            apply([&](RuvaEditor *e) { e->setIndentUsingSpaces(v.toBool()); });
        },
        false, QStringLiteral("style"));
    addGroupItem(
        menuTr("Use spaces"), QIcon(),
        [apply](const QVariant &v) {
            apply([&](RuvaEditor *e) { e->setIndentUsingSpaces(v.toBool()); });
        },
        true, QStringLiteral("style"));
    addSeparator();
    const Translation spaces = menuTr("spaces");
    // Adds seven widths, 2 to 8, each carrying its width as the value in the "width" group.
    for (int width = 2; width <= 8; ++width) {
        // The key comes from the untranslated words, the label from the translated ones.
        MenuText text(QStringLiteral("%1 %2").arg(width).arg(spaces));
        text.translated = true;
        text.key = QStringLiteral("%1 %2").arg(width).arg(spaces.key);
        addGroupItem(
            text, QIcon(),
            [apply](const QVariant &v) {
                apply([&](RuvaEditor *e) { e->setIndentWidth(v.toInt()); });
            },
            width, QStringLiteral("width"));
    }
}

void FileMenu::build()
{
    // Wraps each action so it does nothing when there are no editor tabs.
    auto onTabs = [](std::function<void(EditorTabs *)> f) {
        return [f] {
            if (EditorTabs *t = tabs())
                f(t);
        };
    };
    addItem(menuTr("New ::: Create a new (or temporary) file."), menuIcon("page_add"),
            onTabs([](EditorTabs *t) { t->newFile(); }));
    addItem(menuTr("Open... ::: Open an existing file from disk."), menuIcon("folder_page"),
            onTabs([](EditorTabs *t) { t->openFile(); }));
    // Items added to _editorItems are enabled only while an editor is current.
    _editorItems << addItem(menuTr("Reload from disk ::: Reload the current file from disk."),
                            menuIcon("reload_file_from_disk"),
                            onTabs([](EditorTabs *t) { t->reloadFile(); }));
    _editorItems << addItem(menuTr("Save ::: Save the current file to disk."), menuIcon("disk"),
                            onTabs([](EditorTabs *t) { t->saveFile(); }));
    _editorItems << addItem(menuTr("Save as... ::: Save the current file under another name."),
                            menuIcon("disk_as"), onTabs([](EditorTabs *t) { t->saveFileAs(); }));
    _editorItems << addItem(
        menuTr("Save a copy as... ::: Create a backup of the current editor's contents."),
        menuIcon("save_copy_as"), onTabs([](EditorTabs *t) { t->saveFileAs(nullptr, true); }));
    _editorItems << addItem(menuTr("Save all ::: Save all open files."), menuIcon("disk_multiple"),
                            onTabs([](EditorTabs *t) { t->saveAllFiles(); }));
    _editorItems << addItem(menuTr("Close ::: Close the current file."), menuIcon("page_delete"),
                            onTabs([](EditorTabs *t) { t->closeFile(); }));
    _editorItems << addItem(menuTr("Close all ::: Close all files."), menuIcon("page_delete_all"),
                            onTabs([](EditorTabs *t) { t->closeAllFiles(); }));
    // addCommand can give null, and then nothing is added to the list.
    if (QAction *exportPdf = addCommand(QStringLiteral("file__export_to_pdf")))
        _editorItems << exportPdf;
    addSeparator();

    _indentation = makeMenu<IndentationMenu>(
        this, MenuText(menuTr("Indentation ::: The indentation used of the current file.")));
    _editorItems << addMenu(_indentation, menuIcon("page_white_gear"))->menuAction();

    // "Plain" comes first, then each parser name the code editor manager reports.
    QList<MenuText> parsers{QStringLiteral("Plain")};
    for (const QString &name : codeeditor::Manager::getParserNames())
        parsers << MenuText(name);
    _parser = makeMenu<GeneralOptionsMenu>(
        this, MenuText(menuTr("Syntax parser ::: The syntax parser of the current file.")),
        [this](const QVariant &value) {
            // Ignores checks made by onEditorsCurrentChanged.
            if (_updating)
                return;
            RuvaEditor *editor = currentEditor();
            if (!editor)
                return;
            const QString name = value.toString();
            // "Plain", in any letter case, clears the parser by passing an empty name.
            editor->setParser(
                name.compare(QLatin1String("plain"), Qt::CaseInsensitive) == 0 ? QString() : name);
        },
        parsers);
    _editorItems << addMenu(_parser, menuIcon("page_white_gear"))->menuAction();

    // The chosen option is passed to the editor as the string "LF", "CR" or "CRLF".
    _lineEndings = makeMenu<GeneralOptionsMenu>(
        this, MenuText(menuTr("Line endings ::: The line ending character of the current file.")),
        [this](const QVariant &value) {
            if (_updating)
                return;
            if (RuvaEditor *editor = currentEditor())
                editor->setLineEndings(value.toString());
        },
        QList<MenuText>{QStringLiteral("LF"), QStringLiteral("CR"), QStringLiteral("CRLF")});
    _editorItems << addMenu(_lineEndings, menuIcon("page_white_gear"))->menuAction();
    addSeparator();

    addCommand(QStringLiteral("file__restart_ruva"));
    addItem(menuTr("Quit Ruva ::: Close the application."), menuIcon("cancel"), [] {
        if (MainWindow *main = app().main.get())
            main->close();
    });

    // Connects only when the tabs exist. The call below sets the initial state either way.
    if (EditorTabs *t = tabs())
        connect(t, &EditorTabs::currentChanged, this, &FileMenu::onEditorsCurrentChanged);
    onEditorsCurrentChanged();
}

void FileMenu::onEditorsCurrentChanged()
{
    RuvaEditor *editor = currentEditor();
    // Null entries are skipped.
    for (QAction *action : _editorItems)
        if (action)
            action->setEnabled(editor != nullptr);
    // Without an editor the submenus keep their last checks, and their entries were just disabled.
    if (!editor)
        return;
    // Both flags are set. The member serves this menu's own handlers, and the property serves
    // IndentationMenu through updating(). They are cleared in reverse order after all four checks.
    _updating = true;
    setProperty("_updating", true);
    _indentation->setCheckedOption(QStringLiteral("style"), editor->indentUsingSpaces());
    _indentation->setCheckedOption(QStringLiteral("width"), editor->indentWidth());
    const QString parser = editor->parserName();
    // An editor with no parser name shows as "Plain", matching the first option.
    _parser->setCheckedOption(QString(), parser.isEmpty() ? QStringLiteral("Plain") : parser);
    _lineEndings->setCheckedOption(QString(), editor->lineEndingsHumanReadable());
    setProperty("_updating", false);
    _updating = false;
}

} // namespace ruva
