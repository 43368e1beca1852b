/*
 * Builds the Edit menu from a static table of labels, icon names and operation names. Each item
 * calls callEditOperation on whichever widget holds the focus when it is triggered. After the
 * table come find items that go to the editor tabs' find bar, and one that hands a selection to
 * the file browser tool. The find and file browser items look up their targets only when run, so a
 * missing tab set, find bar or tool makes them do nothing. fileBrowserSearchText supplies that
 * selection from the first focused widget among the current editor, shell, logger and help
 * browser.
 */
#include "core/window/editmenu.h"

#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/findreplacewidget.h"
#include "core/editor/ruvaeditor.h"
#include "core/shell/baseshell.h"
#include "core/toolcontract.h"
#include "core/window/menuhelpers.h"

#include <QApplication>
#include <QTextEdit>

namespace ruva
{

namespace
{

// Takes a member function pointer so every find item shares the same lookup. A missing tab set or
// find bar makes it do nothing.
void onFindBar(void (FindReplaceWidget::*op)())
{
    if (EditorTabs *tabs = app().editors.get())
        if (FindReplaceWidget *bar = tabs->findReplace())
            (bar->*op)();
}

} // namespace

QString fileBrowserSearchText()
{
    QList<QWidget *> candidates;
    // Entries may be null, such as a tool that is not loaded, and the loop skips them. Only one
    // widget holds the focus at a time, so the order rarely decides.
    candidates << currentEditor() << currentShell() << loggerWidget();
    if (auto *help = toolAs<InteractiveHelpTool>(toolids::interactiveHelp))
        candidates << help->browser();
    for (QWidget *w : candidates) {
        if (!w || !w->hasFocus())
            continue;
        QString text;
        // A focused widget of neither text edit kind still ends the search, returning an empty
        // string instead of trying the next candidate.
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            text = plain->textCursor().selectedText();
        else if (auto *rich = qobject_cast<QTextEdit *>(w))
            text = rich->textCursor().selectedText();
        // Qt's selectedText marks line breaks as U+2029, and they become plain newlines here. Two
        // selected lines "a" and "b" give "a\nb".
        return text.replace(QChar(0x2029), QLatin1Char('\n'));
    }
    return QString();
}

void EditMenu::build()
{
    // op names the edit operation that callEditOperation runs on the focus widget.
    struct Entry {
        const char *text;
        const char *icon;
        const char *op;
    };
    // A null text is a separator.
    static const Entry entries[] = {
        {QT_TRANSLATE_NOOP("menu", "Undo ::: Undo the latest editing action."), "arrow_undo",
         "undo"},
        {QT_TRANSLATE_NOOP("menu", "Redo ::: Redo the last undone editing action."), "arrow_redo",
         "redo"},
        {nullptr, nullptr, nullptr},
        {QT_TRANSLATE_NOOP("menu", "Cut ::: Cut the selected text."), "cut", "cut"},
        {QT_TRANSLATE_NOOP("menu", "Copy ::: Copy the selected text to the clipboard."),
         "page_white_copy", "copy"},
        {QT_TRANSLATE_NOOP("menu", "Paste ::: Paste the text that is now on the clipboard."),
         "paste_plain", "paste"},
        {QT_TRANSLATE_NOOP("menu", "Paste and select ::: Paste the text that is now on the "
                                   "clipboard and keep it selected "
                                   "in order to change its indentation."),
         "paste_plain", "pasteAndSelect"},
        {QT_TRANSLATE_NOOP("menu", "Select all ::: Select all text."), "sum", "selectAll"},
        {nullptr, nullptr, nullptr},
        {QT_TRANSLATE_NOOP("menu", "Indent ::: Indent the selected line."), "text_indent",
         "indentSelection"},
        {QT_TRANSLATE_NOOP("menu", "Dedent ::: Unindent the selected line."), "text_indent_remove",
         "dedentSelection"},
        {QT_TRANSLATE_NOOP("menu", "Comment ::: Comment the selected line."), "comment_add",
         "commentCode"},
        {QT_TRANSLATE_NOOP("menu", "Uncomment ::: Uncomment the selected line."), "comment_delete",
         "uncommentCode"},
        {QT_TRANSLATE_NOOP("menu", "Toggle Comment ::: Toggle comment for the selected line."), "",
         "toggleCommentCode"},
        {QT_TRANSLATE_NOOP("menu", "Justify comment/docstring ::: Reshape the selected text so it "
                                   "is aligned to around 70 "
                                   "characters."),
         "text_align_justify", "justifyText"},
        {QT_TRANSLATE_NOOP("menu", "Go to line ::: Go to a specific line number."), "",
         "gotoLinePopup"},
        {QT_TRANSLATE_NOOP("menu", "Duplicate line ::: Duplicate the selected line(s)."), "",
         "duplicateLines"},
        {QT_TRANSLATE_NOOP("menu", "Delete line ::: Delete the selected line(s)."), "",
         "deleteLines"},
        {nullptr, nullptr, nullptr},
        {QT_TRANSLATE_NOOP("menu", "Toggle breakpoint ::: Toggle breakpoint on the current line."),
         "", "toggleBreakpoint"},
        {QT_TRANSLATE_NOOP("menu", "Jump to previous breakpoint ::: Jump to the closest breakpoint "
                                   "above the current line."),
         "", "jumpPreviousBreakpoint"},
        {QT_TRANSLATE_NOOP(
             "menu",
             "Jump to next breakpoint ::: Jump to the closest breakpoint below the current line."),
         "", "jumpNextBreakpoint"},
        {nullptr, nullptr, nullptr},
        {QT_TRANSLATE_NOOP("menu", "Toggle Case ::: Change selected text to lower or upper case"),
         "", "toggleCase"},
        {nullptr, nullptr, nullptr},
    };
    // A null text marks a separator. An empty icon string is detected by its first character and
    // gives no icon.
    for (const Entry &e : entries) {
        if (!e.text) {
            addSeparator();
            continue;
        }
        // The focus widget is read only when the item is triggered, not when the menu is built.
        const QString op = QString::fromLatin1(e.op);
        addItem(menuTr(e.text), *e.icon ? menuIcon(e.icon) : QIcon(),
                [op] { callEditOperation(QApplication::focusWidget(), op); });
    }

    // These act on the find bar of the editor tabs, not on the focus widget as the table items do.
    addItem(menuTr("Find or replace ::: Show find/replace widget. Initialize with selected text."),
            menuIcon("find"), [] { onFindBar(&FindReplaceWidget::startFind); });
    addItem(menuTr("Find selection ::: Find the next occurrence of the selected text."), QIcon(),
            [] { onFindBar(&FindReplaceWidget::findSelection); });
    addItem(menuTr("Find selection backward ::: Find the previous occurrence of the selected "
                   "text."),
            QIcon(), [] { onFindBar(&FindReplaceWidget::findSelectionBw); });
    addItem(menuTr("Find next ::: Find the next occurrence of the search string."), QIcon(),
            [] { onFindBar(&FindReplaceWidget::findNext); });
    addItem(menuTr("Find previous ::: Find the previous occurrence of the search string."), QIcon(),
            [] { onFindBar(&FindReplaceWidget::findPrevious); });
    addItem(menuTr("Find via File Browser ::: Find using the File Browser tool. Initialize with "
                   "selected text."),
            menuIcon("find"), [] {
                // With no file browser loaded, or one that lacks FileBrowserTool, toolAs gives
                // null and nothing happens. The true also gives the browser the focus.
                if (auto *browser = toolAs<FileBrowserTool>(toolids::fileBrowser))
                    browser->setSearchText(fileBrowserSearchText(), true);
            });
}

} // namespace ruva
