/*
 * Builds the Run menu's items and runs code from the editors in the current Python shell. Each
 * action first asks _getShellAndEditor for the shell and the current or main editor; that method
 * warns when either is missing, and the caller then stops. The range is then marked with showRange
 * and passed to the shell: executeCommand for one statement, which also goes into the history, or
 * executeCode for a block, with the editor's id and its first line. Selection and cell runs can
 * move the cursor past what ran. File runs either send the whole text or, as a script, save the
 * file and run it in the shell.
 */
#include "core/window/runmenu.h"

#include "codeeditor/base.h"
#include "codeeditor/highlighter.h"
#include "core/app.h"
#include "core/messagebox.h"
#include "core/editor/editortabs.h"
#include "core/editor/iconartist.h"
#include "core/editor/ruvaeditor.h"
#include "core/shell/history.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "core/window/runcommands.h"
#include "core/window/shellmenu.h"
#include "util/config.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>

namespace ruva
{

namespace
{

// The same "menu" context as menuTr in the menu helpers.
Translation trRun(const char *text)
{
    return translate("menu", QString::fromUtf8(text));
}

QString withLineFeeds(QString text)
{
    // QTextCursor::selectedText marks line ends with U+2029, and the shell is given '\n' instead.
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    return text;
}

void showRange(RuvaEditor *editor, int start, int end)
{
    // The anchor is set at start and the cursor moved to end, so showRunCursor receives that span
    // as a selection.
    QTextCursor cursor(editor->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    editor->showRunCursor(cursor);
}

// Puts the cursor at the start of the line after `line`; nothing on the last line.
void advanceAfter(RuvaEditor *editor, int line)
{
    const QTextBlock next = editor->document()->findBlockByNumber(line + 1);
    if (!next.isValid())
        return;
    // setPosition without KeepAnchor also drops any selection the cursor had.
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(next.position());
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
}

// Tokens are read from the lines, so every line must be parsed first.
void flushHighlighting(RuvaEditor *editor)
{
    editor->flushHighlighting();
}

} // namespace

bool usesPythonTokens(const RuvaEditor *editor)
{
    // Parser names beginning with "python" turn on token-based cell and result detection; a null
    // editor gives false.
    return editor && editor->parserName().startsWith(QLatin1String("python"));
}

RunMenu::RunMenu(QWidget *parent, const MenuText &name) : Menu(parent, name)
{
}

void RunMenu::build()
{
    addItem(trRun("Run file as script ::: Save and run the current file as a script in a "
                  "restarted shell."),
            namedIcon("run_file_script"), [this] {
                _runFile({true, false});
            });
    addItem(trRun("Run main file as script ::: Save and run the main file as a script in a "
                  "restarted shell."),
            namedIcon("run_mainfile_script"), [this] {
                _runFile({true, true});
            });
    addSeparator();
    addItem(trRun("Execute selection ::: Execute the current editor's selected lines, selected "
                  "words on the current line, or current line if there is no selection."),
            namedIcon("run_lines"), [this] { _runSelected(); });
    addItem(trRun("Execute line and print result ::: Execute the whole line at the cursor "
                  "position in the editor, and print the result."),
            namedIcon("run_line"), [this] { _runCurrentLineAndPrintResult(); });
    addItem(trRun("Execute cell ::: Execute the current editors's cell in the current shell."),
            namedIcon("run_cell"), [this] { _runCell(); });
    addItem(trRun("Execute file ::: Execute the current file in the current shell."),
            namedIcon("run_file"), [this] {
                _runFile({false, false});
            });
    addItem(trRun("Execute main file ::: Execute the main file in the current shell."),
            namedIcon("run_mainfile"), [this] {
                _runFile({false, true});
            });
    addSeparator();
    addItem(trRun("Execute selection and advance"), namedIcon("run_lines"),
            [this] { _runSelectedAdvance(); });
    addItem(trRun("Execute cell and advance ::: Execute the current editors's cell and advance "
                  "to the next cell."),
            namedIcon("run_cell"), [this] { _runCellAdvance(); });
    addSeparator();
    // Stored as 1 or 0 under settings.changeDirOnFileExec; the check state is read once, when the
    // menu is built, and _runFile reads the same key on each run.
    addCheckItem(
        trRun("Change directory when executing file ::: like Run File As Script does"), QIcon(),
        [](bool checked) { config()->setPath("settings.changeDirOnFileExec", checked ? 1 : 0); },
        config()->getPath("settings.changeDirOnFileExec", 0).truthy());
    // Adds a command registered under this key elsewhere; addCommand yields null when no command
    // has that key.
    addCommand(QStringLiteral("run__help_on_running_code"));
}

QPair<PythonShell *, RuvaEditor *> RunMenu::_getShellAndEditor(const QString &what, bool mainEditor)
{
    PythonShell *shell = app().shells ? app().shells->getCurrentShell() : nullptr;
    RuvaEditor *editor = nullptr;
    if (EditorTabs *tabs = app().editors)
        editor = mainEditor ? tabs->getMainEditor() : tabs->getCurrentEditor();
    QString msg;
    // The problems are collected into one message, so a missing shell and a missing editor give a
    // single warning: "Could not run selection:" followed by both sentences.
    if (!shell)
        msg += trRun("No shell to run code in.") + QLatin1Char(' ');
    if (!editor)
        msg += mainEditor ? trRun("There is no main file selected.") : trRun("No editor selected.");
    if (!msg.isEmpty())
        ask::warning(dialogParent(this), trRun("Could not run"),
                     trRun("Could not run") + QLatin1Char(' ') + what + QStringLiteral(":\n\n") +
                         msg);
    // The pair is returned even after a warning, so every caller checks both pointers.
    return {shell, editor};
}

void RunMenu::_runSelected(bool advance, bool runCurrentLineAndPrintResult)
{
    auto [shell, editor] = _getShellAndEditor(trRun("selection"), false);
    if (!shell || !editor)
        return;
    QTextDocument *doc = editor->document();
    const QTextCursor selection = editor->textCursor();
    // Without a selection, both selection ends are the cursor position, so first is the cursor's
    // line.
    const QTextBlock first = doc->findBlock(selection.selectionStart());
    const int line1 = first.blockNumber();
    int end = selection.selectionEnd();
    const QTextBlock endBlock = doc->findBlock(end);
    // Without a selection, or when the selection ends inside a line, end moves to that line's last
    // character before its terminator, so whole lines run; an end exactly at a line start is kept.
    if (!selection.hasSelection() || end != endBlock.position())
        end = endBlock.position() + endBlock.length() - 1;
    const int line2 = doc->findBlock(end).blockNumber();
    // A selection ending at the start of a line does not run that line.
    const int lastRunLine =
        (end == doc->findBlock(end).position() && end > first.position()) ? line2 - 1 : line2;

    // Only a selection inside one line is sent as a statement; a multi-line selection, or no
    // selection, goes to executeCode as whole lines.
    const bool statement = line1 == line2 && selection.hasSelection();
    if (statement || runCurrentLineAndPrintResult) {
        QString text = selection.selectedText();
        if (runCurrentLineAndPrintResult) {
            // Print-result mode handles only a single line; a multi-line selection sends nothing
            // and does not advance.
            if (line1 != line2)
                return;
            // The whole line is taken, from its start to end, not just the selected part.
            QTextCursor range(doc);
            range.setPosition(first.position());
            range.setPosition(end, QTextCursor::KeepAnchor);
            text = range.selectedText();
            // With Python tokens, the text is rebuilt from the stored tokens once highlighting has
            // caught up, without a trailing comment; when findLeftResultInTokens finds a target
            // such as x, "; x" is appended so the shell shows its value.
            if (usesPythonTokens(editor)) {
                flushHighlighting(editor);
                TokenTexts tokens = tokenTextsOf(first);
                // An unparsed line has no tokens, and the raw line text is kept.
                if (!tokens.isEmpty()) {
                    if (codeeditor::isA(tokens.last().kind, codeeditor::TokenKind::Comment))
                        tokens.removeLast();
                    const std::optional<QString> left = findLeftResultInTokens(tokens);
                    text.clear();
                    for (const TokenText &t : tokens)
                        text += t.text;
                    text = text.trimmed();
                    if (left)
                        text += QStringLiteral("; ") + *left;
                }
            }
        }
        text = withLineFeeds(text).trimmed();
        // Statements go into the command history before they run; blocks sent through executeCode
        // do not.
        if (CommandHistory *history = app().command_history)
            history->append(text);
        shell->executeCommand(text + QLatin1Char('\n'));
    } else {
        showRange(editor, first.position(), end);
        QTextCursor range(doc);
        range.setPosition(first.position());
        range.setPosition(end, QTextCursor::KeepAnchor);
        shell->executeCode(withLineFeeds(range.selectedText()), editor->id(), line1);
    }
    // Advancing uses lastRunLine, so the cursor lands on the first line that was not run.
    if (advance)
        advanceAfter(editor, lastRunLine);
}

void RunMenu::_runCell(bool advance)
{
    auto [shell, editor] = _getShellAndEditor(trRun("cell"), false);
    if (!shell || !editor)
        return;
    // Separators are taken from tokens only for Python parsers, and highlighting is flushed first
    // because those tokens are read from the blocks.
    const bool tokens = usesPythonTokens(editor);
    if (tokens)
        flushHighlighting(editor);
    const std::optional<CellRange> cell =
        findCell(editor->document(), editor->textCursor().blockNumber(), tokens);
    // Nothing runs when the cursor is on a separator that is the document's last line.
    if (!cell)
        return;
    QTextCursor range(editor->document());
    range.setPosition(cell->start);
    range.setPosition(cell->end, QTextCursor::KeepAnchor);
    showRange(editor, cell->start, cell->end);
    // A cell without a name is passed " " rather than an empty name.
    shell->executeCode(withLineFeeds(range.selectedText()), editor->id(), cell->firstLine,
                       cell->name.isEmpty() ? QStringLiteral(" ") : cell->name);
    if (advance)
        advanceAfter(editor, editor->document()->findBlock(cell->end).blockNumber());
}

void RunMenu::_runFile(RunMode runMode, RuvaEditor *givenEditor)
{
    QString what = runMode.mainFile ? trRun("main file") : trRun("file");
    if (runMode.asScript)
        what += trRun(" (as script)");
    auto [shell, editor] = _getShellAndEditor(what, runMode.mainFile);
    // An explicitly given editor replaces the one looked up, but the lookup has already run and
    // may have warned about a missing editor.
    if (givenEditor)
        editor = givenEditor;
    if (!shell || !editor)
        return;
    if (runMode.asScript) {
        _runScript(editor, shell);
        return;
    }
    const QString text = editor->toPlainText();
    // characterCount includes the final paragraph separator, so subtracting 1 marks the whole
    // text.
    showRange(editor, 0, editor->document()->characterCount() - 1);
    // Whole-file runs pass no line or cell name, and they read the directory setting anew on each
    // run.
    shell->executeCode(text, editor->id(), std::nullopt, std::nullopt,
                       config()->getPath("settings.changeDirOnFileExec", 0).truthy());
}

void RunMenu::_runScript(RuvaEditor *editor, PythonShell *shell)
{
    EditorTabs *tabs = app().editors;
    // The script runs only when saving succeeds and leaves an unmodified document that has a file
    // name; otherwise the warning is shown.
    const bool saved = tabs && tabs->saveFile(editor);
    if (!saved || editor->document()->isModified() || editor->filename().isEmpty()) {
        ask::warning(dialogParent(this), trRun("Could not run script."),
                     trRun("Could not save the file."));
        return;
    }
    showRange(editor, 0, editor->document()->characterCount() - 1);
    const QString fname = editor->filename();
    // When the shell's "ipython" startup value is "yes", it changes to the file's folder and runs
    // the file with %run -i, in the shell's namespace; any other shell is restarted with the file.
    if (shell->startupText("ipython") == QLatin1String("yes")) {
        QString dir = QDir::cleanPath(QFileInfo(fname).absolutePath());
#ifdef Q_OS_WIN
        // On Windows the folder is written with backslashes and in lower case for %cd.
        dir = QDir::toNativeSeparators(dir).toLower();
#endif
        shell->executeCommand(QStringLiteral("%cd \"%1\"\n").arg(dir));
        shell->executeCommand(QStringLiteral("%run -i \"%1\"\n").arg(fname));
    } else {
        shell->restart(fname);
    }
}

} // namespace ruva
