// RuvaEditor's display, events, line commands and introspection. The file and the text
// (loading, the text waiting outside the document, saving) are in ruvaeditor_file.cpp.

#include "core/editor/ruvaeditor.h"

#include "core/app.h"
#include "core/calllater.h"
#include "core/shell/shellstackwidget.h"
#include "core/editor/codeparser.h"
#include "core/editor/fileio.h"
#include "core/editor/ruvaeditor_p.h"
#include "core/toolcontract.h"

#include <QCompleter>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTimer>

#include <climits>


namespace ruva
{

using editordetail::configFlag;
using editordetail::configValue;

namespace
{

// The configured style for new editors; an empty setting is filled in once for this system.
QString defaultLineEndings()
{
    // The value is written back only when a config dictionary exists; without one, every call
    // picks the platform style again and stores nothing.
    const kel::DictPtr c = config();
    QString value = QString::fromStdString(configValue("settings.defaultLineEndings").stringOr(""));
    if (value.isEmpty() && c) {
#ifdef Q_OS_WIN
        value = QStringLiteral("CRLF");
#else
        value = QStringLiteral("LF");
#endif
        c->setPath("settings.defaultLineEndings", value.toStdString());
    }
    // A stored value that lineEndingSequence does not recognise gives an empty sequence and falls
    // back to a bare LF, where setLineEndings would throw instead.
    const QString sequence = lineEndingSequence(value);
    return sequence.isEmpty() ? QStringLiteral("\n") : sequence;
}

// Counts any white space, a tab or a space being one each: "\t  x" gives 3, and a line of only
// spaces gives its whole length.
int leadingWhite(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

// The editors alive, so that a closing editor's parse is dropped only when no other editor
// (a file closed and opened again before the old editor is deleted) has its identifier.
QSet<const RuvaEditor *> &liveEditors()
{
    // The set is created on first use and holds raw pointers; each editor adds itself in the
    // constructor and removes itself in the destructor.
    static QSet<const RuvaEditor *> editors;
    return editors;
}

} // namespace

RuvaEditor::RuvaEditor(QWidget *parent) : BaseTextCtrl(parent)
{
    // Registered first, so that the destructor of any editor can see every other live editor, this
    // one included.
    liveEditors().insert(this);
    setShowLineNumbers(true);
    setShowLineEndings(configFlag("view.showLineEndings"));
    setShowIndentationGuides(configFlag("view.showIndentationGuides", true));
    setWrap(configFlag("view.wrap", true));
    setHighlightCurrentLine(configFlag("view.highlightCurrentLine", true));
    setLongLineIndicatorPosition(int(configValue("view.edgeColumn").intOr(80)));
    // Set after the view flags; loadFile later replaces it with the style found in the file.
    _lineEndings = defaultLineEndings();

    // Connected through _doc() rather than document(), so that connecting does not pull a waiting
    // text into the document.
    connect(_doc(), &QTextDocument::modificationChanged, this,
            [this](bool) { emit somethingChanged(); });
    // Every change of the text asks the parser to parse again, keyed by id().
    connect(this, &QPlainTextEdit::textChanged, this, &RuvaEditor::_parseLater);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &RuvaEditor::_onContextMenuRequested);

    // Single-shot, so a later showRunCursor restarts the 200 ms wait; the timeout clears every
    // extra selection, not only the run cursor's.
    _runCursorTimer = new QTimer(this);
    _runCursorTimer->setSingleShot(true);
    _runCursorTimer->setInterval(200);
    connect(_runCursorTimer, &QTimer::timeout, this, [this] { setExtraSelections({}); });

    // Snippets take part in completion before the base's help handling.
    if (codeeditor::AutoCompletion *ac = autoCompletion()) {
        ac->setAutocompleteFinishedCallback(
            [this](bool completed) { _onAutocompleteFinished(completed); });
        if (QCompleter *c = ac->completer()) {
            // The base's direct connection is replaced, so that _onCompletionHighlighted can show
            // snippet help and otherwise fall back to updateHelpFromAutocomplete.
            disconnect(c, QOverload<const QString &>::of(&QCompleter::highlighted), this,
                       &BaseTextCtrl::updateHelpFromAutocomplete);
            connect(c, QOverload<const QString &>::of(&QCompleter::highlighted), this,
                    &RuvaEditor::_onCompletionHighlighted);
        }
    }
}

RuvaEditor::~RuvaEditor()
{
    // The text's teardown must not queue a parse of an editor that is going away.
    disconnect(this, &QPlainTextEdit::textChanged, this, &RuvaEditor::_parseLater);
    liveEditors().remove(this);
    // Without a parser there is nothing to forget.
    CodeParser *parser = app().parser.get();
    if (!parser)
        return;
    const QString editorId = id();
    // This editor is already out of the set here, so only other editors are compared; one with the
    // same id keeps the parse.
    for (const RuvaEditor *other : liveEditors())
        if (other->id() == editorId)
            return;
    parser->forget(editorId);
}

void RuvaEditor::setLineEndings(const QString &value)
{
    const QString sequence = lineEndingSequence(value);
    // An unrecognised style gives an empty sequence; the message escapes CR and LF, so a value of
    // "\r\r" is shown as '\r\r'.
    if (sequence.isEmpty()) {
        QString shown = value;
        shown.replace(QLatin1Char('\r'), QLatin1String("\\r"));
        shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        throw std::invalid_argument(
            QStringLiteral("Invalid line endings style '%1'").arg(shown).toStdString());
    }
    _lineEndings = sequence;
}

QString RuvaEditor::lineEndingsHumanReadable() const { return lineEndingName(_lineEndings); }


std::optional<EditorShell> RuvaEditor::currentShell() const
{
    // A provider's answer is final, even std::nullopt: the shell stack is then not asked.
    if (_shellProvider)
        return _shellProvider();
    if (ShellStackWidget *stack = app().shells.get())
        return stack->shellForEditors();
    return std::nullopt;
}

// _menu is a QPointer, so a menu deleted elsewhere reads as null and the popup is skipped.
void RuvaEditor::setContextMenu(QMenu *menu) { _menu = menu; }

// --- Showing

void RuvaEditor::setTitleInMainWindow()
{
    // The same choice as id(): the full path when there is a file, else the display name such as
    // "<tmp 1>".
    app().setMainTitle(_filename.isEmpty() ? _name : _filename);
}

void RuvaEditor::showRunCursor(const QTextCursor &cursor)
{
    QTextEdit::ExtraSelection selection;
    selection.cursor = cursor;
    selection.format.setBackground(QColor(Qt::gray));
    setExtraSelections({selection});
    // Clearing the gray highlight is left to the timer.
    _runCursorTimer->start();
}

void RuvaEditor::justifyText()
{
    codeeditor::CodeEditorBase::justifyText(
        int(configValue("settings.justificationWidth").intOr(70)));
}

// Without a parser, text changes are not parsed.
void RuvaEditor::_parseLater()
{
    if (CodeParser *parser = app().parser.get())
        parser->parseThis(this, id());
}

// --- Line commands

void RuvaEditor::_keepLineStartSelected(const std::function<void()> &edit)
{
    // Text inserted at the start of a selection would push the selection's start past it.
    const QTextCursor before = textCursor();
    const bool keep = before.hasSelection()
                      && document()->findBlock(before.selectionStart()).position()
                             == before.selectionStart();
    // A block number, not a position: commenting changes lengths inside lines but not which line
    // is the first.
    const int startBlock = document()->findBlock(before.selectionStart()).blockNumber();
    // Records the selection's direction, so that the cursor ends at the same end as before.
    const bool forward = before.anchor() < before.position();
    edit();
    if (!keep)
        return;
    QTextCursor after = textCursor();
    const int lineStart = document()->findBlockByNumber(startBlock).position();
    const int end = after.selectionEnd();
    // The selection is rebuilt from the line start to the edited end, with anchor and position in
    // their old order.
    after.setPosition(forward ? lineStart : end);
    after.setPosition(forward ? end : lineStart, QTextCursor::KeepAnchor);
    setTextCursor(after);
}

void RuvaEditor::commentCode()
{
    _keepLineStartSelected([this] { _commentCode(); });
}

void RuvaEditor::_commentCode()
{
    const QString indentChar = indentUsingSpaces() ? QStringLiteral(" ") : QStringLiteral("\t");
    // INT_MAX means no line with text was seen; blank lines do not lower the minimum, and an
    // all-blank selection comments at column 0.
    int minIndent = INT_MAX;
    doForSelectedBlocks([&minIndent](QTextCursor &c) {
        const QString text = c.block().text();
        if (!text.trimmed().isEmpty())
            minIndent = std::min(minIndent, leadingWhite(text));
    });
    if (minIndent == INT_MAX)
        minIndent = 0;
    // Example with spaces: lines "    a", "  b" and "" give minIndent 2; "# " goes in at column 2,
    // and the empty line first gets two spaces.
    doForSelectedBlocks([&](QTextCursor &c) {
        const QTextBlock block = c.block();
        const QString text = block.text();
        int have = 0;
        // Only leading copies of the indent character are counted here, unlike leadingWhite.
        while (have < text.size() && text.mid(have, 1) == indentChar)
            ++have;
        // Short or blank lines are padded, so every marker lands in the same column.
        if (have < minIndent) {
            c.setPosition(block.position());
            c.insertText(indentChar.repeated(minIndent - have));
        }
        c.setPosition(block.position() + minIndent);
        c.insertText(QStringLiteral("# "));
    });
}

void RuvaEditor::uncommentCode()
{
    doForSelectedBlocks([](QTextCursor &c) {
        const QTextBlock block = c.block();
        const QString text = block.text();
        // Only lines whose first non-white character is '#' are changed: "  # x" becomes "  x", "
        // #x" becomes "  x", and "a # b" is left alone.
        const int hash = text.indexOf(QLatin1Char('#'));
        if (hash < 0 || !text.left(hash).trimmed().isEmpty())
            return;
        // One space after the '#' is removed with it, matching the "# " that the commenting
        // commands insert.
        const int length = text.mid(hash + 1, 1) == QLatin1String(" ") ? 2 : 1;
        c.setPosition(block.position() + hash);
        c.setPosition(block.position() + hash + length, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    });
}

void RuvaEditor::toggleCommentCode()
{
    _keepLineStartSelected([this] { _toggleCommentCode(); });
}

void RuvaEditor::_toggleCommentCode()
{
    bool allCommented = true;
    doForSelectedBlocks([&allCommented](QTextCursor &c) {
        // Only "# " at column 0 counts, so an indented comment makes the lines count as not all
        // commented.
        if (!c.block().text().startsWith(QLatin1String("# ")))
            allCommented = false;
    });
    doForSelectedBlocks([allCommented](QTextCursor &c) {
        c.movePosition(QTextCursor::StartOfBlock);
        // When all lines are commented, two characters go from each; otherwise "# " goes at column
        // 0 of every line, already commented ones included.
        if (allCommented) {
            c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 2);
            c.removeSelectedText();
        } else {
            c.insertText(QStringLiteral("# "));
        }
    });
}

QTextCursor RuvaEditor::_wholeLineSelection(bool *endsWithBreak) const
{
    const QTextCursor current = textCursor();
    QTextCursor start(document());
    start.setPosition(current.selectionStart());
    start.movePosition(QTextCursor::StartOfBlock);
    QTextCursor end(document());
    end.setPosition(current.selectionEnd());
    *endsWithBreak = true;
    if (!current.hasSelection() || !end.atBlockStart()) {
        const QTextBlock next = end.block().next();
        if (next.isValid()) {
            end.setPosition(next.position());
        } else {
            // The last line has no break after it, so the selection ends at the document's end and
            // the caller is told.
            end.movePosition(QTextCursor::End);
            *endsWithBreak = false;
        }
    }
    QTextCursor selection(document());
    selection.setPosition(start.position());
    selection.setPosition(end.position(), QTextCursor::KeepAnchor);
    return selection;
}

void RuvaEditor::deleteLines()
{
    bool endsWithBreak = true;
    QTextCursor selection = _wholeLineSelection(&endsWithBreak);
    // On the last line the break before it stays, so deleting the last line leaves an empty line
    // there.
    selection.removeSelectedText();
    setTextCursor(selection);
}

void RuvaEditor::duplicateLines()
{
    bool endsWithBreak = true;
    const QTextCursor selection = _wholeLineSelection(&endsWithBreak);
    QString text = selection.selectedText();
    // selectedText gives U+2029 for line breaks; they become LF so that insertText makes real
    // lines.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // A copy of the last line needs a break, so that it ends before the original starts.
    if (!endsWithBreak)
        text += QLatin1Char('\n');
    // The copy goes above; the user's cursor moves with the lines it was on.
    QTextCursor user = textCursor();
    const int anchor = user.anchor(), position = user.position();
    QTextCursor insert(document());
    insert.setPosition(selection.selectionStart());
    insert.insertText(text);
    // The copy goes in at or before the cursor, so both ends shift by its length: a cursor at 12
    // with a 10-character copy moves to 22.
    user.setPosition(anchor + text.size());
    user.setPosition(position + text.size(), QTextCursor::KeepAnchor);
    setTextCursor(user);
}

void RuvaEditor::gotoDef()
{
    QTextCursor c = textCursor();
    QString word = c.selectedText();
    if (word.isEmpty()) {
        // Without a selection, the word under the cursor is used.
        c.select(QTextCursor::WordUnderCursor);
        word = c.selectedText();
    }
    const std::optional<EditorShell> shell = currentShell();
    if (!shell)
        return;
    // A valid name runs "open <name>" in the shell; anything else is reported through write. A
    // missing callback does nothing.
    if (CodeParser::IsValidName(word)) {
        if (shell->executeCommand)
            shell->executeCommand(QStringLiteral("open ") + word + QLatin1Char('\n'));
    } else if (shell->write) {
        shell->write(QStringLiteral("Invalid identifier '") + word + QStringLiteral("'\n"));
    }
}

// --- Introspection: the file's own structure first, then the current shell

void RuvaEditor::processCallTip(std::shared_ptr<CallTipObject> cto)
{
    if (cto->tryUsingBuffer())
        return;
    if (CodeParser *parser = app().parser.get()) {
        const QString signature = parser->getFictiveSignature(cto->name, id(), textCursor(), true);
        // Checked with isNull, not isEmpty: an empty signature still counts as found and ends the
        // search.
        if (!signature.isNull()) {
            cto->finish(signature);
            return;
        }
    }
    const std::optional<EditorShell> shell = currentShell();
    if (shell && shell->processCallTip)
        shell->processCallTip(cto);
}

void RuvaEditor::processAutoComp(std::shared_ptr<AutoCompObject> aco)
{
    if (aco->tryUsingBuffer())
        return;
    CodeParser *parser = app().parser.get();
    const QTextCursor cursor = textCursor();
    // Computed once and used both for the empty-name case and to limit the walk through bases.
    const QStringList fictiveNS = parser ? parser->getFictiveNameSpace(id(), cursor) : QStringList();
    SnippetsTool *snippets = toolAs<SnippetsTool>(toolids::snippets);
    if (aco->name.isEmpty()) {
        aco->addNames(fictiveNS);
        if (parser)
            aco->addNames(parser->getFictiveImports(id()).first);
        if (snippets)
            aco->addNames({QStringLiteral("SNIP")});
    } else {
        if (snippets) {
            // Snippet names, when there are any for this name, are the whole answer; the shell is
            // not asked.
            const std::optional<QStringList> names = snippets->getAutocompleteNames(aco->name);
            if (names) {
                aco->addNames(*names);
                aco->finish();
                return;
            }
        }
        // Members of the class and of its bases, as far as this file defines them. Each class
        // is visited once: bases may name each other (class A(B) beside class B(A)).
        QStringList work{aco->name};
        QSet<QString> visited;
        // True only for the first entry; each base after it must be named in the file's namespace.
        bool handleSelf = true;
        while (parser && !work.isEmpty()) {
            const QString entry = work.takeFirst();
            if (entry.isEmpty())
                continue;
            // break, not continue: one base not found in this file ends the walk for every base
            // still queued.
            if (!handleSelf && !fictiveNS.contains(entry))
                break;
            if (visited.contains(entry))
                continue;
            visited.insert(entry);
            const CodeParser::ItemPtr cls = parser->getFictiveClass(entry, id(), cursor, handleSelf);
            handleSelf = false;
            if (cls) {
                aco->addNames(cls->members);
                work += cls->supers;
            }
        }
    }
    // With a shell, the shell finishes the completion after adding its own names; otherwise it is
    // finished here.
    const std::optional<EditorShell> shell = currentShell();
    if (shell && shell->processAutoComp)
        shell->processAutoComp(aco);
    else
        aco->finish();
}

void RuvaEditor::_onAutocompleteFinished(bool completed)
{
    if (completed) {
        // A completion that was accepted may be a snippet, which the snippets tool expands at the
        // cursor.
        if (SnippetsTool *snippets = toolAs<SnippetsTool>(toolids::snippets)) {
            QTextCursor c = textCursor();
            snippets->applyAutoCompletion(c);
        }
    }
    // The help is restored whether or not the completion was accepted.
    restoreHelp(QStringLiteral("autocomplete"));
}

void RuvaEditor::_onCompletionHighlighted(const QString &name)
{
    if (SnippetsTool *snippets = toolAs<SnippetsTool>(toolids::snippets)) {
        // A name with no full form, or not a snippet, falls through to the base's help.
        const std::optional<QString> full = fullAutocompleteName(name);
        if (full && snippets->isSnipName(*full)) {
            snippets->showHelpForSnip(*full);
            return;
        }
    }
    updateHelpFromAutocomplete(name);
}

// --- Events

void RuvaEditor::focusInEvent(QFocusEvent *event)
{
    // After the focus change is done, so that no box opens inside a focus event.
    QPointer<RuvaEditor> self(this);
    // The QPointer lets the queued call skip an editor that was deleted before it runs.
    callLater(
        [self] {
            if (self)
                self->checkAndHandleExternalFileModifications();
        },
        QStringLiteral("checkExternalFileModifications"));
    BaseTextCtrl::focusInEvent(event);
}

void RuvaEditor::showEvent(QShowEvent *event)
{
    // Filled before the base shows the widget, so that the first paint has the lines of the
    // restored position; the parse follows.
    _fillForShow();
    BaseTextCtrl::showEvent(event);
    _parseLater();
}

void RuvaEditor::paintEvent(QPaintEvent *event)
{
    BaseTextCtrl::paintEvent(event);
    if (!_fillAfterPaint)
        return;
    // The first screen is on; the rest of the text follows in the next event-loop turn.
    _fillAfterPaint = false;
    QPointer<RuvaEditor> guarded(this);
    QTimer::singleShot(0, this, [guarded] {
        if (guarded)
            guarded->_fillAll();
    });
}

bool RuvaEditor::event(QEvent *event)
{
    // Whatever the user does to the text acts on all of it.
    switch (event->type()) {
    // Filled before the base handles the event; ShortcutOverride comes before a shortcut fires, so
    // shortcut commands also act on the whole text.
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        _fillAll();
        break;
    default:
        break;
    }
    return BaseTextCtrl::event(event);
}

bool RuvaEditor::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    // Clicks, wheel, drops and the context menu likewise need the whole text; painting is not
    // listed, so drawing still sees the document as it stands.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        _fillAll();
        break;
    default:
        break;
    }
    return BaseTextCtrl::viewportEvent(event);
}

void RuvaEditor::closeEvent(QCloseEvent *event)
{
    // Without the stored bytes, checkFileModified cannot compare contents and reports any new
    // modification time as a change.
    _binaryDataFromFile.reset();
    BaseTextCtrl::closeEvent(event);
}

void RuvaEditor::_onContextMenuRequested(const QPoint &pos)
{
    const QTextCursor current = textCursor();
    const int at = cursorForPosition(pos).position();
    // A right-click inside the selection, bounds included, keeps it for the menu's commands;
    // elsewhere the cursor moves to the click.
    if (!(current.hasSelection() && at >= current.selectionStart() && at <= current.selectionEnd()))
        setTextCursor(cursorForPosition(pos));
    if (_menu)
        _menu->popup(viewport()->mapToGlobal(pos) + QPoint(0, 3));
}

void RuvaEditor::dragEnterEvent(QDragEnterEvent *event)
{
    // Dragged URLs are accepted here, so that dropping a file opens it through urlsDropped instead
    // of inserting its text; other data goes to the base.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        BaseTextCtrl::dragEnterEvent(event);
}

void RuvaEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        BaseTextCtrl::dragMoveEvent(event);
}

void RuvaEditor::dropEvent(QDropEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        // The editor only reports the URLs; it opens nothing itself.
        emit urlsDropped(event->mimeData()->urls());
        event->acceptProposedAction();
    } else {
        BaseTextCtrl::dropEvent(event);
    }
}

} // namespace ruva
