/*
 * Runs a console on a plain text editor whose document is split by two cursors: output before
 * _cursor1, the prompt between _cursor1 and _cursor2, and the edit line from _cursor2 to the end.
 * _writeBatch and _writeOne place output, prompts or prompt replacements at those cursors through
 * per-stream writers. The widget turns read-only whenever the text cursor or its anchor lies
 * before the edit line. Key, clipboard, drag and mouse handlers keep typing and deleting inside
 * the edit line. Enter hands the line to processLine and executeCommand, Up and Down search the
 * command history, and a double-click follows file links found by findFileLink.
 */
#include "core/shell/baseshell.h"

#include "core/app.h"
#include "core/shell/history.h"
#include "core/shell/shellhighlighter.h"
#include "util/config.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace ruva
{

namespace
{

// Console defaults are wrapping on, no line numbers, break points or current-line highlight, and
// the Python parser; any key in options overrides its default.
QVariantMap consoleOptions(const QVariantMap &options)
{
    QVariantMap all{{QStringLiteral("wrap"), true},
                    {QStringLiteral("showLineNumbers"), false},
                    {QStringLiteral("showBreakPoints"), false},
                    {QStringLiteral("highlightCurrentLine"), false},
                    {QStringLiteral("parser"), QStringLiteral("python")}};
    for (auto it = options.begin(); it != options.end(); ++it)
        all[it.key()] = it.value();
    return all;
}

QString stripTrailingLineBreaks(QString s)
{
    // Removes every trailing \n or \r, so "a\r\n\n" becomes "a".
    while (!s.isEmpty() && (s.back() == QLatin1Char('\n') || s.back() == QLatin1Char('\r')))
        s.chop(1);
    return s;
}

// The text of a selection with paragraph separators as "\n".
QString plain(const QString &selected)
{
    QString s = selected;
    // Qt's selectedText() marks block ends with U+2029 and line separators with U+2028; both
    // become line feeds.
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    s.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return s;
}

// Where the text that a deleting key removes may begin, or none for a key that deletes
// nothing. Where the editor's own rules may remove more than the key itself (Backspace in
// leading whitespace dedents the line), the lowest position they can reach.
// Backspace as the text control takes it: one character (or the selection).
bool isPlainBackspace(QKeyEvent *event)
{
    // Keypad and Shift are ignored, so Shift+Backspace counts as plain; any other modifier, such
    // as Ctrl, makes it not plain.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return event->key() == Qt::Key_Backspace && !(mods & ~Qt::ShiftModifier);
}

// The result is compared with the edit line's start to tell whether the key would reach into the
// prompt.
std::optional<int> deletionStart(QKeyEvent *event, const QTextCursor &c)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plainBackspace = isPlainBackspace(event);
    const bool plainDelete = event->key() == Qt::Key_Delete && !(mods & ~Qt::ShiftModifier);
    const QTextBlock block = c.block();
    if (event == QKeySequence::DeleteCompleteLine)
        return std::max(0, block.position() - 1); // the line with the break before it
    const bool forward = plainDelete || event == QKeySequence::Delete ||
                         event == QKeySequence::DeleteEndOfWord ||
                         event == QKeySequence::DeleteEndOfLine;
    const bool backward = plainBackspace || event == QKeySequence::Backspace ||
                          event == QKeySequence::DeleteStartOfWord;
    if (!forward && !backward)
        return std::nullopt;
    // With a selection, or when deleting forward, the deletion begins at the selection's start,
    // which is the cursor itself when nothing is selected.
    if (c.hasSelection() || forward)
        return c.selectionStart();
    if (event == QKeySequence::DeleteStartOfWord) {
        QTextCursor word(c);
        word.movePosition(QTextCursor::PreviousWord);
        return word.position();
    }
    const QString left = block.text().left(c.positionInBlock());
    // A cursor inside leading whitespace may dedent back to the block start: in "    x" with the
    // cursor at column 4, the result is block.position().
    if (!left.isEmpty() && left.trimmed().isEmpty())
        return block.position();
    // Otherwise Backspace reaches one character before the cursor.
    return c.position() - 1;
}

// Counts the characters that are taken as line breaks here: line feed, vertical tab, U+2028,
// U+2029, U+FDD0 and U+FDD1.
int lineBreakCount(const QString &text)
{
    int n = 0;
    for (QChar c : text) {
        const ushort u = c.unicode();
        n += u == '\n' || u == 0x0b || u == 0x2028 || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
    }
    return n;
}

} // namespace

int BaseShell::configuredMaxLines()
{
    const kel::Value v = config()->getPath("advanced.shellMaxLines");
    // A missing or non-integer setting gives 10000; a negative value clamps to 0, which for
    // setMaximumBlockCount means no limit.
    return int(std::max<int64_t>(0, v.intOr(10000)));
}

BaseShell::BaseShell(QWidget *parent, const QVariantMap &options, CommandHistory *history)
    : BaseTextCtrl(parent, consoleOptions(options)), _history(history)
{
    // With undo off, neither written output nor typed text can be undone.
    setUndoRedoEnabled(false);
    setMinimumWidth(200);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setMaximumBlockCount(configuredMaxLines());
    setFocusPolicy(Qt::TabFocus);

    _cursor1 = QTextCursor(document());
    _cursor2 = QTextCursor(document());
    _lastCommandCursor = QTextCursor(document());
    // The cursors keep their positions when text is inserted exactly at them, so typing at the end
    // of the edit line leaves _cursor2 in place; _writeOne switches this off only while it writes.
    for (QTextCursor *c : {&_cursor1, &_cursor2, &_lastCommandCursor})
        c->setKeepPositionOnInsert(true);
    _setHighlighter<ShellHighlighter>();

    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &BaseShell::_updateReadOnly);
    // Select all with the cursor at the end moves only the anchor: no position change.
    connect(this, &QPlainTextEdit::selectionChanged, this, &BaseShell::_updateReadOnly);
    _updateReadOnly();
}

BaseShell::~BaseShell() = default;

void BaseShell::setCommandHistory(CommandHistory *history)
{
    _history = history;
}

CommandHistory *BaseShell::commandHistory() const
{
    // A history set on this shell is used first; without one, the application's command history
    // serves.
    return _history ? _history.data() : app().command_history.get();
}

void BaseShell::_updateReadOnly()
{
    const QTextCursor c = textCursor();
    const int start = editLineStart();
    // Read-only whenever either end of the selection lies before the edit line, so neither typing
    // nor deleting can change the output or the prompt.
    const bool readOnly = c.position() < start || c.anchor() < start;
    if (readOnly != isReadOnly())
        setReadOnly(readOnly);
}

void BaseShell::ensureCursorAtEditLine()
{
    QTextCursor c = textCursor();
    const int start = editLineStart();
    // Moves to the end only when the cursor or its anchor is outside the edit line; a cursor
    // already inside stays where it is.
    if (c.position() < start || c.anchor() < start) {
        c.movePosition(QTextCursor::End);
        setTextCursor(c);
    }
    _updateReadOnly();
}

QString BaseShell::outputText() const
{
    QTextCursor c(document());
    // The new cursor's anchor is at 0, so this selects everything from the document start to
    // _cursor1.
    c.setPosition(_cursor1.position(), QTextCursor::KeepAnchor);
    return plain(c.selectedText());
}

QString BaseShell::promptText() const
{
    QTextCursor c(document());
    c.setPosition(_cursor1.position());
    c.setPosition(_cursor2.position(), QTextCursor::KeepAnchor);
    return plain(c.selectedText());
}

QString BaseShell::editLineText() const
{
    QTextCursor c(document());
    c.setPosition(_cursor2.position());
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    return plain(c.selectedText());
}

void BaseShell::setEditLineText(const QString &text)
{
    QTextCursor c(document());
    c.setPosition(_cursor2.position());
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // Replaces the whole edit line; _cursor2 keeps its position on insert, so the new text lands
    // after it.
    c.insertText(text);
    // The edit line's text always goes in after the prompt, even when it was empty.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    _updateReadOnly();
}

// --- Writing

void BaseShell::write(const QByteArray &bytes, int prompt, const QString &color,
                      const QString &streamIdentifier, int reservedRows)
{
    write(QString::fromUtf8(bytes), prompt, color, streamIdentifier, reservedRows);
}

void BaseShell::write(const QString &text, int prompt, const QString &color,
                      const QString &streamIdentifier, int reservedRows)
{
    // Empty text writes nothing, not even a prompt change.
    if (text.isEmpty())
        return;
    _writeBatch({ShellOutput{text, prompt, color, streamIdentifier}}, reservedRows);
}

void BaseShell::writeBatch(const std::vector<ShellOutput> &outputs)
{
    _writeBatch(outputs, 0);
}

void BaseShell::_writeBatch(const std::vector<ShellOutput> &outputs, int reservedRows)
{
    // Lines that later pieces certainly add below each piece (a lower bound: cuts and
    // vertical tabs only add more), so that lines pushed out at once are never inserted.
    std::vector<int> later(outputs.size(), 0);
    int below = std::max(0, reservedRows);
    // Walks backwards: three outputs with 2, 1 and 0 line breaks and reservedRows 0 give later =
    // {1, 0, 0}; prompt pieces add nothing because they do not extend the output.
    for (size_t i = outputs.size(); i-- > 0;) {
        later[i] = below;
        if (outputs[i].prompt == 0)
            below += lineBreakCount(outputs[i].text);
    }

    // Read before writing: a console the user is typing in scrolls to the cursor afterwards, while
    // one being read keeps its view.
    const bool editable = !isReadOnly();
    const QTextBlock top = firstVisibleBlock();
    QTextCursor topTracker(document());
    topTracker.setPosition(top.position());
    // Keeps how many wrapped lines of the top block are scrolled out of view, so the view can be
    // restored to the same line.
    const int topLineOffset = verticalScrollBar()->value() - top.firstLineNumber();

    auto *highlighter = qobject_cast<ShellHighlighter *>(this->highlighter());
    // The highlighter stays in output mode for the whole batch and rehighlights the input once
    // afterwards.
    if (highlighter)
        highlighter->setWritingOutput(true);
    QTextCursor block(document());
    // One edit block groups the whole batch into a single document change.
    block.beginEditBlock();
    for (size_t i = 0; i < outputs.size(); ++i) {
        const ShellOutput &o = outputs[i];
        if (!o.text.isEmpty())
            _writeOne(o.text, o.prompt, o.color, o.stream, later[i]);
    }
    block.endEditBlock();
    if (highlighter) {
        highlighter->rehighlightInput();
        highlighter->setWritingOutput(false);
    }

    if (editable) {
        ensureCursorVisible();
    } else if (top.isValid()) {
        // Keep the lines the user looks at in place while old lines drop off the top.
        verticalScrollBar()->setValue(topTracker.block().firstLineNumber() + topLineOffset);
    }
    _updateReadOnly();
}

void BaseShell::_writeOne(const QString &text, int prompt, const QString &color,
                          const QString &streamIdentifier, int reservedRows)
{
    QTextCharFormat format;
    if (!color.isEmpty())
        format.setForeground(QColor(color));
    // Setting a cursor to its own position drops any anchor, so each write starts from a bare
    // cursor.
    _cursor1.setPosition(_cursor1.position());
    _cursor2.setPosition(_cursor2.position());

    // Prompt kind 0 is output. Kind 1 appends the text after the prompt and turns prompt and text
    // into output. Any other kind replaces the prompt, and "\b" only removes it.
    if (prompt == 0) {
        // Both cursors move with the inserted output, so the prompt and edit line stay after it.
        _cursor1.setKeepPositionOnInsert(false);
        _cursor2.setKeepPositionOnInsert(false);
        std::optional<int> leftLimit;
        // Consecutive writes of the same stream pass that stream's previous limit to its writer; a
        // write from any other stream replaces the stored pair.
        if (_cursor1_lastStreamStart && _cursor1_lastStreamStart->first == streamIdentifier)
            leftLimit = _cursor1_lastStreamStart->second;
        // Each stream identifier gets its own ShellWriter, created on first use by operator[].
        const int newLimit = _shellWriters[streamIdentifier].writeText(_cursor1, leftLimit, text,
                                                                      format, reservedRows);
        _cursor1_lastStreamStart = std::make_pair(streamIdentifier, newLimit);
    } else if (prompt == 1) {
        _lastCommandCursor.setPosition(_cursor2.position());
        _cursor2.setKeepPositionOnInsert(false);
        ShellWriter().writeText(_cursor2, std::nullopt, text, format);
        _cursor1.setPosition(_cursor2.position());
        // The output now ends after the command, so no stream's limit carries across it.
        _cursor1_lastStreamStart.reset();
    } else {
        // Removes the current prompt text between _cursor1 and _cursor2.
        QTextCursor old(document());
        old.setPosition(_cursor1.position());
        old.setPosition(_cursor2.position(), QTextCursor::KeepAnchor);
        old.removeSelectedText();
        _cursor2.setPosition(_cursor1.position());
        if (text != QLatin1String("\b")) {
            // _cursor1 stays before the new prompt while _cursor2 moves past it.
            _cursor1.setKeepPositionOnInsert(true);
            _cursor2.setKeepPositionOnInsert(false);
            ShellWriter().writeText(_cursor1, std::nullopt, text, format);
        }
    }
    // An insertion moves a cursor's anchor even when the cursor keeps its position.
    for (QTextCursor *c : {&_cursor1, &_cursor2, &_lastCommandCursor}) {
        c->setPosition(c->position());
        c->setKeepPositionOnInsert(true);
    }
}

void BaseShell::moveCursorsToEnd()
{
    // Everything now counts as output, and the prompt and edit line start empty at the end.
    for (QTextCursor *c : {&_cursor1, &_cursor2})
        c->movePosition(QTextCursor::End);
    _cursor1_lastStreamStart.reset();
    _updateReadOnly();
}

void BaseShell::clearScreen()
{
    QTextCursor c(document());
    // Deletes from the document start to _cursor1, which removes all output and keeps the prompt
    // and edit line.
    c.setPosition(_cursor1.position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    ensureCursorAtEditLine();
    ensureCursorVisible();
    _cursor1_lastStreamStart.reset();
}

void BaseShell::clearCommand()
{
    QTextCursor c(document());
    c.setPosition(_cursor2.position());
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    ensureCursorVisible();
    _updateReadOnly();
}

void BaseShell::resetShellWriters()
{
    // Cleared together, so every stream's next write starts with a fresh writer and no left limit.
    _shellWriters.clear();
    _cursor1_lastStreamStart.reset();
}

// --- Commands

void BaseShell::processLine(const std::optional<QString> &line, bool execute)
{
    QString command;
    if (line) {
        command = stripTrailingLineBreaks(*line);
    } else {
        // The edit line is read only when the cursor is in it; in the read-only state Enter does
        // nothing.
        if (isReadOnly())
            return;
        command = stripTrailingLineBreaks(editLineText());
        int lead = 0;
        while (lead < command.size() && command.at(lead).isSpace())
            ++lead;
        const QString stripped = command.trimmed();
        int indent = 0;
        // The next line keeps the command's indent, plus 4 after a trailing ':': "  if x:" gives 2
        // + 4 = 6 spaces, and an empty or blank command gives none.
        if (!stripped.isEmpty())
            indent = lead + (stripped.endsWith(QLatin1Char(':')) ? 4 : 0);
        setEditLineText(QString(indent, QLatin1Char(' ')));
        // Empty commands stay out of the history, but whitespace-only ones go in.
        if (!command.isEmpty()) {
            if (CommandHistory *history = commandHistory())
                history->append(command);
        }
    }
    if (execute) {
        // Windows line ends become \n, and one final \n is added because trailing breaks were
        // stripped.
        command.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        executeCommand(command + QLatin1Char('\n'));
    }
}

void BaseShell::executeCommand(const QString &command)
{
    // The base implementation echoes the command and writes a kind-2 prompt, which replaces the
    // old one.
    write(QStringLiteral("you executed: ") + command);
    write(QStringLiteral(">>> "), 2);
}

// --- Clipboard and drag-and-drop

QString BaseShell::joinShortenedLines(QString text)
{
    // A line cut short in display ends with the marker and a break; removing the pair rejoins it,
    // so "ab<marker>\ncd" copies as "abcd", and a marker at the very end is dropped.
    const QChar marker(SHORTENED_LINE_MARKER);
    text.remove(QString(marker) + QLatin1Char('\n'));
    if (text.endsWith(marker))
        text.chop(1);
    return text;
}

QMimeData *BaseShell::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(joinShortenedLines(plain(textCursor().selectedText())));
    return data;
}

void BaseShell::cut()
{
    // A selection that reaches into the output or prompt is copied instead of cut, because those
    // parts are read-only.
    if (textCursor().selectionStart() < editLineStart())
        copy();
    else
        BaseTextCtrl::cut();
}

void BaseShell::paste()
{
    // The cursor goes into the edit line first, so a paste never lands in the read-only part.
    ensureCursorAtEditLine();
    BaseTextCtrl::paste();
}

void BaseShell::pasteAndSelect()
{
    ensureCursorAtEditLine();
    BaseTextCtrl::pasteAndSelect();
}

bool BaseShell::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void BaseShell::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    // Only the source's plain text is inserted, so rich formats such as HTML are dropped.
    QMimeData textOnly;
    textOnly.setText(source->text());
    BaseTextCtrl::insertFromMimeData(&textOnly);
}

// Drags are taken only when the console would insert their text (a console that lost its
// kernel for good takes none).
void BaseShell::dragEnterEvent(QDragEnterEvent *event)
{
    if (canInsertFromMimeData(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void BaseShell::dragMoveEvent(QDragMoveEvent *event)
{
    if (canInsertFromMimeData(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void BaseShell::dropEvent(QDropEvent *event)
{
    if (!canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    QString line;
    // A drop inserts only its first non-blank line, whitespace kept; all-blank text inserts an
    // empty string.
    for (const QString &candidate : plain(event->mimeData()->text()).split(QLatin1Char('\n'))) {
        if (!candidate.trimmed().isEmpty()) {
            line = candidate;
            break;
        }
    }
    QTextCursor c = cursorForPosition(event->pos());
    // Dropped on output or the prompt, the text goes to the end of the edit line.
    if (c.position() < editLineStart())
        c.movePosition(QTextCursor::End);
    c.insertText(line);
    setTextCursor(c);
    _updateReadOnly();
    setFocus(Qt::MouseFocusReason);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void BaseShell::contextMenuEvent(QContextMenuEvent *event)
{
    // Ignored, so the event goes on to the parent widget and the console shows no menu of its own.
    event->ignore();
}

// --- Keys

void BaseShell::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;

    // Copy, cut and paste go to this class's overrides, so the read-only rules and cursor moves
    // apply.
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::Cut) {
        cut();
        return;
    }
    if (event == QKeySequence::Paste) {
        paste();
        return;
    }

    // Autocompletion may take Enter to accept a completion; otherwise popups close, history
    // browsing ends and the edit line is run.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (codeeditor::AutoCompletion *ac = autoCompletion()) {
            if (ac->potentiallyAutoComplete(event))
                return;
        }
        autocompleteCancel();
        calltipCancel();
        _endHistoryBrowsing();
        processLine();
        return;
    }
    if (key == Qt::Key_Escape) {
        // With an autocompletion or calltip open, Escape only falls through to the base handler;
        // otherwise it also clears the edit line first.
        if (!autocompleteActive() && !calltipActive())
            clearCommand();
    } else if (key == Qt::Key_Home) {
        QTextCursor c = textCursor();
        // Home goes to the edit line start rather than the block start, so it stops after the
        // prompt; with Shift it extends the selection.
        c.setPosition(editLineStart(), mods & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                                : QTextCursor::MoveAnchor);
        setTextCursor(c);
        autocompleteCancel();
        return;
    } else if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
        return;
    } else if (key == Qt::Key_Left) {
        _endHistoryBrowsing();
        // Left at the edit line start is swallowed, so the cursor does not step into the prompt.
        if (textCursor().position() == editLineStart())
            return;
    } else if (_deleteWithinEditLine(event)) {
        _endHistoryBrowsing();
        return;
    } else if ((key == Qt::Key_Up || key == Qt::Key_Down) && !autocompleteActive()) {
        _historyStepBy(key == Qt::Key_Up ? 1 : -1);
        return;
    }

    _endHistoryBrowsing();
    const QString text = event->text();
    // Printable keys without Ctrl or Meta first move the cursor into the edit line, so typing
    // while reading output goes into the command.
    if (!text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::MetaModifier)))
        ensureCursorAtEditLine();
    BaseTextCtrl::keyPressEvent(event);
}

bool BaseShell::_deleteWithinEditLine(QKeyEvent *event)
{
    QTextCursor c = textCursor();
    const int start = editLineStart();
    // Outside the edit line the console is read-only and the key deletes nothing.
    if (c.position() < start || c.anchor() < start)
        return false;
    const std::optional<int> from = deletionStart(event, c);
    // Keys that stay within the edit line are left to the base handler.
    if (!from || *from >= start)
        return false;
    // The key would reach into the prompt: only the edit line's part of it goes.
    if (isPlainBackspace(event) && !c.hasSelection()) {
        // At the edit line start nothing is removed; otherwise exactly one character goes, without
        // the dedent the editor might apply.
        if (c.position() > start)
            c.deletePreviousChar();
    } else {
        int to = c.selectionEnd();
        if (event == QKeySequence::DeleteCompleteLine) {
            const QTextBlock block = document()->findBlock(c.position());
            // For a whole-line delete, the range ends at the block's end without its break.
            to = block.position() + block.length() - 1;
        }
        c.setPosition(start);
        // Deletes from the edit line start up to to; the max makes the range empty when to lies
        // before start.
        c.setPosition(std::max(start, to), QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    setTextCursor(c);
    _updateReadOnly();
    return true;
}

// Up and Down page through entries that start with the text typed before browsing began, kept in
// _historyNeedle until browsing ends.
void BaseShell::_historyStepBy(int delta)
{
    CommandHistory *history = commandHistory();
    if (!history)
        return;
    if (!_historyNeedle) {
        _historyNeedle = editLineText();
        _historyStep = 0;
    }
    // Down never goes below step 1 while browsing, so Up, Up, Down gives steps 1, 2, 1.
    _historyStep = delta > 0 ? _historyStep + 1 : std::max(1, _historyStep - 1);
    const QString found = history->find_starting_with(*_historyNeedle, _historyStep);
    // Past the last match the step resets to 0 and the typed text comes back, so the next Up
    // starts again at step 1.
    if (found.isNull()) {
        _historyStep = 0;
        setEditLineText(*_historyNeedle);
    } else {
        setEditLineText(found);
    }
}

// --- Mouse

void BaseShell::mousePressEvent(QMouseEvent *event)
{
    // A click that focuses the console does only that, keeping the cursor and selection.
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    BaseTextCtrl::mousePressEvent(event);
}

void BaseShell::mouseReleaseEvent(QMouseEvent *event)
{
#if defined(Q_OS_LINUX)
    // On Linux, a middle click over output or the prompt is swallowed; elsewhere the cursor moves
    // to the click first, and the base handler then acts there.
    if (event->button() == Qt::MiddleButton) {
        const QTextCursor c = cursorForPosition(event->pos());
        if (c.position() < editLineStart()) {
            event->accept();
            return;
        }
        setTextCursor(c);
        _updateReadOnly();
    }
#endif
    BaseTextCtrl::mouseReleaseEvent(event);
}

void BaseShell::mouseDoubleClickEvent(QMouseEvent *event)
{
    BaseTextCtrl::mouseDoubleClickEvent(event);
    // After the base handler selects the word, a file link under the click replaces that
    // selection.
    _activateFileLinkAt(cursorForPosition(event->pos()));
}

bool BaseShell::_activateFileLinkAt(const QTextCursor &clicked)
{
    const QTextBlock block = clicked.block();
    // The column within the clicked block decides which name on the line counts as clicked.
    const std::optional<FileLink> link = findFileLink(block.text(), clicked.positionInBlock());
    if (!link)
        return false;
    QTextCursor select(document());
    select.setPosition(block.position() + link->start);
    select.setPosition(block.position() + link->start + link->length, QTextCursor::KeepAnchor);
    setTextCursor(select);
    _updateReadOnly();
    emit fileLinkActivated(link->path, link->lineNumber);
    return true;
}

std::optional<BaseShell::FileLink> BaseShell::findFileLink(const QString &line, int column)
{
    // Lines over 1024 characters are skipped, which bounds the work of the regular expressions.
    if (line.size() > 1024)
        return std::nullopt;
    // "host:/path" is a file of the machine a remote kernel runs on.
#if defined(Q_OS_WIN)
    const QString file =
        QStringLiteral(R"((?:\\\\|[a-zA-Z]:[\\/]|[\w.@-]{2,}:(?=/[^/])).+?|<tmp \d+>)");
#else
    // A name is an absolute path, optionally prefixed by host:, or a "<tmp N>" name; the lazy .+?
    // stops it from swallowing the ":line" that follows.
    const QString file = QStringLiteral(R"((?:[\w.@-]+:(?=/[^/]))?/.+?|<tmp \d+>)");
#endif
    // An optional "+N" after the name is an offset added to the line number.
    const QString name = QStringLiteral("(%1)(?:\\+(\\d+))?").arg(file);
    static const QRegularExpression warning(
        QStringLiteral("^%1:(\\d+): \\w*Warning: .*$").arg(name));
    static const QRegularExpression traceback(
        QStringLiteral("^\\s*File %1:(\\d+)(?:, in .*)?$").arg(name));
    static const QRegularExpression whole(QStringLiteral("^%1$").arg(name));
    static const QRegularExpression lineWord(QStringLiteral("\\b(?:line|linenr|lineno)\\s+(\\d+)"));

    for (const QRegularExpression *re : {&warning, &traceback}) {
        const QRegularExpressionMatch m = re->match(line);
        if (!m.hasMatch())
            continue;
        const int start = m.capturedStart(1);
        const int length = m.capturedLength(1);
        if (column < start || column >= start + length)
            return std::nullopt;
        FileLink link{m.captured(1), m.captured(3).toInt() + m.captured(2).toInt(), start, length};
        return link;
    }

    QString quoted = line;
    quoted.replace(QLatin1Char('\''), QLatin1Char('"'));
    column = std::clamp(column, 0, int(quoted.size()));
    const int left = column > 0 ? quoted.lastIndexOf(QLatin1Char('"'), column - 1) : -1;
    int right = quoted.indexOf(QLatin1Char('"'), column);
    const int start = left + 1;
    if (right < 0)
        right = quoted.size();
    const QString candidate = line.mid(start, right - start);
    const QRegularExpressionMatch m = whole.match(candidate);
    if (!m.hasMatch())
        return std::nullopt;
    FileLink link{m.captured(1), 0, start, int(m.captured(1).size())};
    // The line word is searched only from the closing quote onward.
    const QRegularExpressionMatch number = lineWord.match(line, right);
    if (number.hasMatch())
        link.lineNumber = number.captured(1).toInt();
    // The "+N" offset applies only when a line word was found.
    if (link.lineNumber)
        link.lineNumber += m.captured(2).toInt();
    return link;
}

} // namespace ruva
