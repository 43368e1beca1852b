/*
 * Implements the View menu, its font, zoom, long-line and widget-style submenus, and the free
 * functions they call. Each option writes its value under the config section `view`. It then
 * pushes the value to every open editor, and for some options to the shells and the logger as
 * well. The option submenus are built from value lists, and showCheckedOption is passed the
 * configured value to mark the current item. Cell and object navigation read the parser's last
 * result for the editor and move the text cursor to the line of a top-level child.
 */
#include "core/window/viewmenu.h"

#include "codeeditor/manager.h"
#include "core/app.h"
#include "core/editor/codeparser.h"
#include "core/editor/ruvaeditor.h"
#include "core/shell/baseshell.h"
#include "core/toolcontract.h"
#include "core/window/mainwindow.h"
#include "core/window/menuhelpers.h"
#include "util/config.h"

#include <QApplication>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>

#include <algorithm>

namespace ruva
{

namespace
{

// A missing flag defaults to 1, so every boolean view option starts checked until it is stored as
// off.
bool viewFlag(const char *name)
{
    return config()->getPath(std::string("view.") + name, 1).truthy();
}

} // namespace

void applyViewOption(const QString &name, bool state, bool shellsToo)
{
    // The config is written even when no editor is open. Only the shellsToo branch reaches the
    // shells and the logger.
    config()->setPath("view." + name.toStdString(), state);
    for (RuvaEditor *editor : allEditors())
        editor->setOption(name, state);
    if (!shellsToo)
        return;
    for (BaseShell *shell : allShells())
        shell->setOption(name, state);
    // The logger widget is optional and is skipped when null.
    if (codeeditor::CodeEditor *logger = loggerWidget())
        logger->setOption(name, state);
}

namespace
{

bool moveToLine(RuvaEditor *editor, int linenr)
{
    const QTextBlock block = editor->document()->findBlockByNumber(linenr - 1);
    if (!block.isValid())
        return false;
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(block.position());
    editor->setTextCursor(cursor);
    return true;
}

} // namespace

bool gotoPreviousObject(RuvaEditor *editor, const QString &kind)
{
    if (!editor || !app().parser.get())
        return false;
    // With no parser result yet, or no root item, nothing moves.
    const CodeParser::ResultPtr result = app().parser->getResult(editor->id());
    if (!result || !result->rootItem())
        return false;
    // 1-based, to compare with linenr.
    const int line = editor->textCursor().blockNumber() + 1;
    const auto &objects = result->rootItem()->children;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (!kind.isEmpty() && (*it)->type != kind)
            continue;
        if ((*it)->linenr < line)
            return moveToLine(editor, (*it)->linenr);
    }
    return false;
}

bool gotoNextObject(RuvaEditor *editor, const QString &kind)
{
    if (!editor || !app().parser.get())
        return false;
    const CodeParser::ResultPtr result = app().parser->getResult(editor->id());
    if (!result || !result->rootItem())
        return false;
    const int line = editor->textCursor().blockNumber() + 1;
    // Takes the first child of the wanted kind, in the parser's order, that starts below the
    // cursor line.
    for (const FictiveObject *object : result->rootItem()->children) {
        if (!kind.isEmpty() && object->type != kind)
            continue;
        if (object->linenr <= line)
            continue;
        // An object whose start line is past the end of the document ends the search with false;
        // later objects are not tried.
        if (!editor->document()->findBlockByNumber(object->linenr - 1).isValid())
            return false;
        // First the end, so that the whole object scrolls into view.
        const int last = editor->document()->blockCount();
        // linenr2 is capped at the block count, so an end line beyond the document lands on the
        // last line.
        moveToLine(editor, std::min(object->linenr2, last));
        editor->ensureCursorVisible();
        // The final move lands on the object's first line, and its result is returned.
        return moveToLine(editor, object->linenr);
    }
    return false;
}

void ZoomMenu::zoom(int delta, bool reset)
{
    // A reset ignores delta and starts from 0; otherwise the stored zoom plus delta is used. Each
    // editor and shell gets the value the previous one returned, and the last return is stored.
    // Example: stored 3, delta +1, and an editor returning 3 leave 3 in the config.
    int zoom = reset ? 0 : int(config()->getPath("view.zoom", 0).intOr(0)) + delta;
    for (RuvaEditor *editor : allEditors())
        zoom = editor->setZoom(zoom);
    for (BaseShell *shell : allShells())
        zoom = shell->setZoom(zoom);
    config()->setPath("view.zoom", zoom);
    // Runs only when the logger tool exists.
    if (auto *logger = toolAs<LoggerTool>(toolids::logger))
        logger->updateZoom();
}

void ZoomMenu::build()
{
    addItem(menuTr("Zoom in"), QIcon(), [] { zoom(+1, false); });
    addItem(menuTr("Zoom out"), QIcon(), [] { zoom(-1, false); });
    addItem(menuTr("Zoom reset"), QIcon(), [] { zoom(0, true); });
}

FontMenu::FontMenu(QWidget *parent, const MenuText &name) : Menu(parent, name)
{
    _hide_in_key_map_dialog = true;
    // The items are rebuilt on every show, so the list comes from fontNames() and the checked item
    // from view.fontname at that moment.
    connect(this, &QMenu::aboutToShow, this, &FontMenu::_rebuild);
}

void FontMenu::setFontFamily(const QString &family)
{
    // The same key _rebuild reads to choose the checked item.
    config()->setPath("view.fontname", family.toStdString());
    for (RuvaEditor *editor : allEditors())
        editor->setFont(family);
    for (BaseShell *shell : allShells())
        shell->setFont(family);
    if (auto *logger = toolAs<LoggerTool>(toolids::logger))
        logger->updateFont();
}

void FontMenu::build()
{
    _rebuild();
}

void FontMenu::_rebuild()
{
    // Clears first, so repeated showing never duplicates items.
    clear();
    QStringList names = codeeditor::Manager::fontNames();
    names.sort();
    const QString current =
        QString::fromStdString(config()->getPath("view.fontname", "").stringOr(""));
    for (const QString &name : names) {
        QString shown = name;
        // Only the label gets "(default)". The value passed to setFontFamily stays the bare family
        // name.
        if (name == QLatin1String("DejaVu Sans Mono"))
            shown += QStringLiteral(" (%1)").arg(menuTr("default"));
        addGroupItem(
            MenuText(shown), QIcon(),
            [](const QVariant &value) { setFontFamily(value.toString()); }, name);
    }
    // Checking the configured one must not apply it again.
    showCheckedOption(QString(), current);
}

void ViewMenu::build()
{
    addItem(menuTr("Select shell ::: Focus the cursor on the current shell."),
            menuIcon("application_shell"), [] {
                if (BaseShell *shell = currentShell())
                    shell->setFocus();
            });
    addItem(menuTr("Select editor ::: Focus the cursor on the current editor."),
            menuIcon("application_edit"), [] {
                if (RuvaEditor *editor = currentEditor())
                    editor->setFocus();
            });
    addSeparator();
    addCommand(QStringLiteral("view__views"));
    addSeparator();

    // Helper for boolean options: the config key is view.<name>, the initial check comes from
    // viewFlag, and a toggle stores and applies the value through applyViewOption.
    auto option = [this](const char *text, const char *name, bool shellsToo) {
        const QString key = QString::fromLatin1(name);
        addCheckItem(
            menuTr(text), QIcon(),
            [key, shellsToo](bool on) { applyViewOption(key, on, shellsToo); }, viewFlag(name));
    };
    option("Show whitespace ::: Show spaces and tabs.", "showWhitespace", true);
    // Line endings, indentation guides, wrapping and current-line highlighting reach editors only.
    // Whitespace and bracket highlighting also reach the shells and the logger.
    option("Show line endings ::: Show the end of each line.", "showLineEndings", false);
    option("Show indentation guides ::: Show vertical lines to indicate indentation.",
           "showIndentationGuides", false);
    // Handled apart from applyViewOption because it changes the main window's status bar, not the
    // editors. Without a main window only the config changes.
    addCheckItem(
        menuTr("Show status bar ::: Show status bar."), QIcon(),
        [](bool on) {
            config()->setPath("view.showStatusbar", on);
            if (MainWindow *main = app().main.get())
                main->statusBar()->setVisible(on);
        },
        viewFlag("showStatusbar"));
    addSeparator();
    option("Wrap long lines ::: Wrap lines that do not fit on the screen (i.e. no horizontal "
           "scrolling).",
           "wrap", false);
    option("Highlight current line ::: Highlight the line where the cursor is.",
           "highlightCurrentLine", false);
    option("Highlight brackets ::: Highlight matched and unmatched brackets.",
           "highlightMatchingBracket", true);
    addSeparator();
    addItem(menuTr("Previous cell ::: Go back to the previous cell."), QIcon(),
            [] { gotoPreviousObject(currentEditor(), QStringLiteral("cell")); });
    addItem(menuTr("Next cell ::: Advance to the next cell."), QIcon(),
            [] { gotoNextObject(currentEditor(), QStringLiteral("cell")); });
    addItem(menuTr("Previous object ::: Go back to the previous top-level structure."), QIcon(),
            [] { gotoPreviousObject(currentEditor(), QString()); });
    addItem(menuTr("Next object ::: Advance to the next top-level structure."), QIcon(),
            [] { gotoNextObject(currentEditor(), QString()); });
    addSeparator();

    // Items are None (value 0), then 60 to 120 in steps of 10: seven columns and eight items in
    // all.
    QList<MenuText> edges{menuTr("None")};
    QVariantList edgeValues{0};
    for (int column = 60; column <= 120; column += 10) {
        edges << MenuText(QString::number(column));
        edgeValues << column;
    }
    // A chosen column is stored and set on every editor, including 0 from None. A missing config
    // value is shown as 80.
    auto *edge = makeMenu<GeneralOptionsMenu>(
        this,
        MenuText(menuTr("Location of long line indicator ::: The location of the "
                        "long-line-indicator.")),
        [](const QVariant &value) {
            const int column = value.toInt();
            config()->setPath("view.edgeColumn", column);
            for (RuvaEditor *editor : allEditors())
                editor->setLongLineIndicatorPosition(column);
        },
        edges, edgeValues);
    // Showing the configured value must not write it back.
    edge->showCheckedOption(QString(), int(config()->getPath("view.edgeColumn", 80).intOr(80)));
    addMenu(edge, menuIcon("text_padding_right"));
    addMenu(makeMenu<FontMenu>(this, MenuText(menuTr("Font"))), menuIcon("style"));
    addMenu(makeMenu<ZoomMenu>(this, MenuText(menuTr("Zooming"))), menuIcon("magnifier"));

    // Sorted without regard to case. The values are lowercased so they match the lowercased
    // configured name marked below.
    QStringList styles = QStyleFactory::keys();
    std::sort(styles.begin(), styles.end(),
              [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    QList<MenuText> styleTexts;
    QVariantList styleValues;
    for (const QString &style : styles) {
        QString shown = style;
        // The default style is matched without regard to case, because style keys and the stored
        // default may differ in capitals.
        if (style.compare(app().defaultQtStyleName, Qt::CaseInsensitive) == 0)
            shown += QStringLiteral(" (%1)").arg(menuTr("default"));
        styleTexts << MenuText(shown);
        styleValues << style.toLower();
    }
    auto *qtTheme = makeMenu<GeneralOptionsMenu>(
        this, MenuText(menuTr("Qt theme ::: The styling of the user interface widgets.")),
        [](const QVariant &value) {
            const QString name = value.toString();
            config()->setPath("view.qtstyle", name.toStdString());
            // With a main window the style change goes through it. Otherwise the style is created
            // by name and set on the application, and a name QStyleFactory does not know changes
            // nothing.
            if (MainWindow *main = app().main.get())
                main->setQtStyle(name);
            else if (QStyle *style = QStyleFactory::create(name))
                QApplication::setStyle(style);
        },
        styleTexts, styleValues);
    // Lowercased so that a stored name in any case matches the lowercased item values.
    qtTheme->showCheckedOption(
        QString(),
        QString::fromStdString(config()->getPath("view.qtstyle", "").stringOr("")).toLower());
    addMenu(qtTheme, menuIcon("application_view_tile"));
}

} // namespace ruva
