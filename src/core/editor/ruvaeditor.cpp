#include "core/editor/ruvaeditor.h"

#include "codeeditor/manager.h"
#include "core/app.h"
#include "core/calllater.h"
#include "core/messagebox.h"
#include "core/shell/shellstackwidget.h"
#include "core/editor/codeparser.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileio.h"
#include "core/toolcontract.h"
#include "util/config.h"
#include "util/locale.h"

#include <QCompleter>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTimer>

#include <climits>
#include <iostream>


namespace ruva
{

namespace
{

int newFileCounter = 0;
qint64 largeFileBytes = qint64(50) * 1024 * 1024;

kel::Value configValue(const char *path)
{
    const kel::DictPtr c = config();
    return c ? c->getPath(path) : kel::Value();
}

bool configFlag(const char *path, bool fallback = false)
{
    const kel::Value v = configValue(path);
    return v.isNull() ? fallback : v.truthy();
}

QString trEditor(const char *text) { return translate("editor", QString::fromUtf8(text)); }

void log(const QString &line) { std::cout << line.toStdString() << std::endl; }

// The configured style for new editors; an empty setting is filled in once for this system.
QString defaultLineEndings()
{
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
    const QString sequence = lineEndingSequence(value);
    return sequence.isEmpty() ? QStringLiteral("\n") : sequence;
}

int leadingWhite(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

} // namespace

RuvaEditor::RuvaEditor(QWidget *parent) : BaseTextCtrl(parent)
{
    setShowLineNumbers(true);
    setShowLineEndings(configFlag("view.showLineEndings"));
    setShowIndentationGuides(configFlag("view.showIndentationGuides", true));
    setWrap(configFlag("view.wrap", true));
    setHighlightCurrentLine(configFlag("view.highlightCurrentLine", true));
    setLongLineIndicatorPosition(int(configValue("view.edgeColumn").intOr(80)));
    _lineEndings = defaultLineEndings();

    connect(document(), &QTextDocument::modificationChanged, this,
            [this](bool) { emit somethingChanged(); });
    connect(this, &QPlainTextEdit::textChanged, this, &RuvaEditor::_parseLater);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &RuvaEditor::_onContextMenuRequested);

    _runCursorTimer = new QTimer(this);
    _runCursorTimer->setSingleShot(true);
    _runCursorTimer->setInterval(200);
    connect(_runCursorTimer, &QTimer::timeout, this, [this] { setExtraSelections({}); });

    // Snippets take part in completion before the base's help handling.
    if (codeeditor::AutoCompletion *ac = autoCompletion()) {
        ac->setAutocompleteFinishedCallback(
            [this](bool completed) { _onAutocompleteFinished(completed); });
        if (QCompleter *c = ac->completer()) {
            disconnect(c, QOverload<const QString &>::of(&QCompleter::highlighted), this,
                       &BaseTextCtrl::updateHelpFromAutocomplete);
            connect(c, QOverload<const QString &>::of(&QCompleter::highlighted), this,
                    &RuvaEditor::_onCompletionHighlighted);
        }
    }
}

RuvaEditor::~RuvaEditor() = default;

void RuvaEditor::setLineEndings(const QString &value)
{
    const QString sequence = lineEndingSequence(value);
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

int RuvaEditor::nextNewFileNumber() { return newFileCounter + 1; }

qint64 RuvaEditor::largeFileThreshold() { return largeFileBytes; }

void RuvaEditor::setLargeFileThreshold(qint64 bytes) { largeFileBytes = bytes; }

std::optional<EditorShell> RuvaEditor::currentShell() const
{
    if (_shellProvider)
        return _shellProvider();
    if (ShellStackWidget *stack = app().shells.get())
        return stack->shellForEditors();
    return std::nullopt;
}

void RuvaEditor::setContextMenu(QMenu *menu) { _menu = menu; }

// --- Loading and saving

QString RuvaEditor::_loadFile(const QString &filename, bool deferText)
{
    const QByteArray bytes = readFileBytes(filename);
    const DecodedText decoded = decodeFileBytes(bytes);
    if (decoded.fallback) {
        const QString message = decodeFallbackMessage(filename, decoded.tried);
        log(message);
        ask::warning(this, trEditor("Error while loading text"), message);
    }
    _useBom = decoded.useBom;
    _encoding = decoded.fallback ? QStringLiteral("ascii") : decoded.encoding;
    _lineEndings = determineLineEnding(decoded.text);
    const auto [indent, trailing] = determineIndentationAndTrailingWS(decoded.text);
    _removeTrailingWS = trailing < 10;
    if (indent == -1) {
        setIndentUsingSpaces(false);
        setIndentWidth(int(configValue("settings.defaultIndentWidth").intOr(4)));
    } else if (indent > 0) {
        setIndentUsingSpaces(true);
        setIndentWidth(indent);
    }
    // The document has one paragraph separator per line break, whatever the file used; the
    // file's own paragraph separators are characters of its text, not line breaks.
    QString text = decoded.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    _standIns = chooseStandIns(text);
    text = withStandIns(std::move(text), _standIns);
    _pendingText.clear();
    _pendingFrom = -1;
    _fillAfterPaint = false;
    if (deferText && !text.isEmpty()) {
        document()->clear();
        _pendingText = std::move(text);
        _pendingFrom = 0;
        _pendingModified = decoded.fallback;
        _pendingLines = int(_pendingText.count(QLatin1Char('\n'))) + 1;
    } else {
        setPlainText(text);
    }
    document()->setModified(decoded.fallback);
    _binaryDataFromFile = bytes;
    return decoded.text;
}

void RuvaEditor::_insertPending(int end)
{
    if (_pendingFrom < 0)
        return;
    end = std::min(end, int(_pendingText.size()));
    // The modified state that loading gave, or that was set meanwhile (a kept version).
    const bool modified = _pendingModified || document()->isModified();
    if (end > _pendingFrom) {
        QTextDocument *doc = document();
        // Filling is not an edit of the user's: it stays out of the undo history.
        const bool undo = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        QTextCursor c(doc);
        c.movePosition(QTextCursor::End);
        c.insertText(_pendingText.mid(_pendingFrom, end - _pendingFrom));
        doc->setUndoRedoEnabled(undo);
        _pendingFrom = end;
    }
    if (_pendingFrom >= _pendingText.size()) {
        _pendingText.clear();
        _pendingFrom = -1;
        _fillAfterPaint = false;
    }
    document()->setModified(modified);
}

void RuvaEditor::ensureLoaded()
{
    if (_pendingFrom < 0)
        return;
    const bool first = _pendingFrom == 0;
    _insertPending(int(_pendingText.size()));
    if (first)
        _applyRestoredPosition();
}

void RuvaEditor::_fillForShow()
{
    if (_pendingFrom < 0)
        return;
    // The lines up to the restored cursor and one screen below the restored scroll value
    // (a scroll value counts lines, so it never lies past its block number).
    const int screen =
        std::max(100, viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 50);
    auto endOfLine = [this](int from, int lines) {
        int at = from;
        for (int i = 0; i < lines; ++i) {
            at = _pendingText.indexOf(QLatin1Char('\n'), at + (i ? 1 : 0));
            if (at < 0)
                return int(_pendingText.size());
        }
        return at;
    };
    int end = endOfLine(0, std::max(0, _restoreScroll) + screen);
    if (_restoreCursor > 0 && _restoreCursor < _pendingText.size()) {
        const int lineStart = _pendingText.lastIndexOf(QLatin1Char('\n'), _restoreCursor - 1) + 1;
        end = std::max(end, endOfLine(lineStart, screen));
    }
    _insertPending(end);
    _applyRestoredPosition();
    _fillAfterPaint = _pendingFrom >= 0;
}

void RuvaEditor::restorePosition(int cursor, int scroll)
{
    _restoreCursor = std::max(0, cursor);
    _restoreScroll = scroll;
    if (_pendingFrom < 0)
        _applyRestoredPosition();
    else if (_pendingFrom > 0)
        _fillForShow(); // already showing: bring in the lines of the new position
}

void RuvaEditor::_applyRestoredPosition()
{
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, _restoreCursor, document()->characterCount() - 1));
    setTextCursor(c);
    const int scroll = _restoreScroll;
    if (scroll < 0)
        return;
    verticalScrollBar()->setValue(scroll);
    // The scroll range is only known once the editor has laid out its text.
    QPointer<RuvaEditor> guarded(this);
    QTimer::singleShot(0, this, [guarded, scroll] {
        if (guarded && guarded->verticalScrollBar()->value() != scroll)
            guarded->verticalScrollBar()->setValue(scroll);
    });
}

int RuvaEditor::sessionCursor() const
{
    return _pendingFrom >= 0 ? _restoreCursor : textCursor().position();
}

int RuvaEditor::lineCount() const
{
    return _pendingFrom >= 0 ? _pendingLines : document()->blockCount();
}

int RuvaEditor::sessionScroll() const
{
    return _pendingFrom >= 0 ? std::max(0, _restoreScroll) : verticalScrollBar()->value();
}

void RuvaEditor::_setFile(const QString &filename)
{
    _filename = filename;
    _name = QFileInfo(filename).fileName();
    _modifyTime = fileModifyTime(filename);
}

QByteArray RuvaEditor::_writeText(const QString &path, const QString &text)
{
    // Encoding errors are raised here, before the file is touched.
    return _writeEncoded(path, encodeDocumentText(text, _lineEndings, _useBom));
}

QByteArray RuvaEditor::_writeEncoded(const QString &path, const EncodedText &encoded)
{
    writeFileAtomic(path, encoded.bytes);
    _encoding = encoded.encoding;
    log(QStringLiteral("saved file: %1 (%2, %3)")
            .arg(path, encoded.encoding, lineEndingsHumanReadable()));
    return encoded.bytes;
}

QString RuvaEditor::_documentText() const
{
    return withoutStandIns(rawToPlainText(document()->toRawText()), _standIns);
}

QString RuvaEditor::fileText()
{
    ensureLoaded();
    return _documentText();
}

void RuvaEditor::setFileText(const QString &text)
{
    ensureLoaded();
    // The stand-ins in use stay, so that undo brings back a text that still reads right.
    _standIns = chooseStandIns(text, _standIns);
    QTextCursor c(document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.insertText(withStandIns(text, _standIns));
    c.endEditBlock();
}

bool RuvaEditor::save(const QString &filenameArg)
{
    ensureLoaded();
    const QString filename = filenameArg.isEmpty() ? _filename : filenameArg;
    if (filename.isEmpty())
        throw std::invalid_argument("No filename specified, and no filename known.");

    if (_checkFileModified()) {
        const int answer = ask::choice(
            this, QMessageBox::Warning, trEditor("File was changed"),
            trEditor("File has also been modified outside of the Ruva editor:\n") + _filename,
            {trEditor("Overwrite file"), trEditor("Cancel saving")}, 1, 1);
        if (answer != 0) {
            document()->setModified(true);
            return false;
        }
    }
    // Most files are UTF-8: their bytes come straight from the document's raw text in one
    // pass, which also tells whether the white-space rule has anything to do.
    const bool strip =
        _removeTrailingWS || configFlag("settings.removeTrailingWhitespaceWhenSaving");
    EncodedText encoded;
    bool maybeTrailing = true;
    // Stand-ins are put back by the general form only.
    const bool direct = _standIns.isEmpty();
    bool fast = direct && encodeRawDocumentUtf8(document()->toRawText(), _lineEndings, _useBom,
                                                &encoded, &maybeTrailing);
    if (strip && maybeTrailing && _removeTrailingWhitespace(_documentText()))
        fast = direct && encodeRawDocumentUtf8(document()->toRawText(), _lineEndings, _useBom,
                                               &encoded, &maybeTrailing);

    const QString encodingBefore = _encoding;
    try {
        if (fast)
            _binaryDataFromFile = _writeEncoded(filename, encoded);
        else
            _binaryDataFromFile = _writeText(filename, _documentText());
    } catch (...) {
        _encoding = encodingBefore;
        throw;
    }
    if (!_encoding.startsWith(QLatin1String("utf-8")))
        _useBom = false;
    _filename = normalizePath(filename);
    _name = QFileInfo(_filename).fileName();
    document()->setModified(false);
    _modifyTime = fileModifyTime(_filename);
    // A tab saved in the background ("Save all", the tab menu) is not what the window shows.
    if (EditorTabs *tabs = app().editors.get(); tabs && tabs->getCurrentEditor() == this)
        setTitleInMainWindow();
    emit saved();
    return true;
}

void RuvaEditor::saveCopy(const QString &filepath)
{
    // The copy is not the editor's file: its bytes, mark choice and encoding stay those of
    // the real file, so the change test keeps comparing against what is on disk there.
    ensureLoaded();
    const QString encodingBefore = _encoding;
    _writeText(filepath, _documentText());
    _encoding = encodingBefore;
}

bool RuvaEditor::_removeTrailingWhitespace(const QString &text)
{
    // Find the lines first in the plain text: visiting every block of a large document
    // costs far more than the rare edit.
    QVector<int> lines;
    int line = 0;
    const int n = text.size();
    for (int from = 0; from <= n; ++line) {
        int end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = n;
        if (end > from && isTrailingBlank(text.at(end - 1)))
            lines.append(line);
        from = end + 1;
    }
    if (lines.isEmpty())
        return false;
    const int scroll = verticalScrollBar()->value();
    // A copy of the user's cursor follows the edits, so it can be put back afterwards.
    const QTextCursor user = textCursor();
    QTextCursor c(document());
    c.beginEditBlock();
    for (int number : qAsConst(lines)) {
        const QTextBlock b = document()->findBlockByNumber(number);
        const QString t = b.text();
        int end = t.size();
        while (end > 0 && isTrailingBlank(t.at(end - 1)))
            --end;
        if (end == t.size())
            continue;
        c.setPosition(b.position() + end);
        c.setPosition(b.position() + t.size(), QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    c.endEditBlock();
    setTextCursor(user);
    verticalScrollBar()->setValue(scroll);
    return true;
}

void RuvaEditor::reload()
{
    if (_filename.isEmpty())
        return;
    if (!QFileInfo(_filename).isFile())
        throw FileIOError(QStringLiteral("File does not exist '%1'.").arg(_filename));
    ensureLoaded();
    const int line = textCursor().blockNumber() + 1;
    _loadFile(_filename);
    _modifyTime = fileModifyTime(_filename);
    gotoLine(line);
    emit reloaded();
}

// --- Changes made by other programs

bool RuvaEditor::_checkFileModified()
{
    if (_filename.isEmpty() || !QFileInfo(_filename).isFile())
        return false;
    const double time = fileModifyTime(_filename);
    if (time == _modifyTime)
        return false;
    // Recorded first, so the same change is reported once.
    _modifyTime = time;
    QByteArray bytes;
    try {
        bytes = readFileBytes(_filename);
    } catch (const FileIOError &) {
        return true;
    }
    if (_binaryDataFromFile && bytes == *_binaryDataFromFile) {
        log(QStringLiteral("modification time of file %1 changed, but content is the same")
                .arg(_filename));
        return false;
    }
    return true;
}

bool RuvaEditor::checkFileGone()
{
    if (_filename.isEmpty() || QFileInfo(_filename).isFile())
        return false;
    if (!document()->isModified()) {
        log(QStringLiteral("file %1 no longer exists; its text is kept as unsaved").arg(_filename));
        document()->setModified(true);
    }
    return true;
}

void RuvaEditor::_checkAndHandleExternalFileModifications()
{
    if (checkFileGone())
        return;
    if (!_checkFileModified())
        return;
    ensureLoaded();
    const QString ask_ = trEditor("Do you want to reload?");
    bool keep = true;
    if (document()->isModified()) {
        const int answer = ask::choice(
            this, QMessageBox::Warning, trEditor("File was changed"),
            trEditor("File has also been modified outside of the editor:\n") + _filename,
            {trEditor("Reload"), trEditor("Keep this version")}, 0, 1, QString(), ask_);
        keep = answer != 0;
    } else if (configFlag("advanced.autoReloadFilesInEditor")) {
        keep = false;
        log(QStringLiteral("auto-reloading file ") + _filename);
    } else {
        const int answer = ask::choice(
            this, QMessageBox::Warning, trEditor("File was changed"),
            trEditor("File has been modified outside of the editor:\n") + _filename,
            {trEditor("Always reload"), trEditor("Reload"), trEditor("Keep this version")}, 1, 2, QString(), ask_);
        keep = answer != 0 && answer != 1;
        if (answer == 0) {
            if (const kel::DictPtr c = config())
                c->setPath("advanced.autoReloadFilesInEditor", 1);
            ask::information(this, trEditor("Always reload"),
                             trEditor("Files that are marked as \"unchanged\" in the editor will now "
                                "always be reloaded automatically. You can change this setting "
                                "\"autoReloadFilesInEditor\" in the \"Advanced settings\" "
                                "dialog."));
        }
    }
    if (keep) {
        // The user's version differs from the file now: a later close asks to save it.
        document()->setModified(true);
        return;
    }
    try {
        reload();
    } catch (const std::exception &e) {
        const QString reason = QString::fromUtf8(e.what());
        log(QStringLiteral("Error loading file: ") + reason);
        checkFileGone();
        ask::warning(this, trEditor("Error loading file"), reason);
    }
}

// --- Showing

void RuvaEditor::setTitleInMainWindow()
{
    app().setMainTitle(_filename.isEmpty() ? _name : _filename);
}

void RuvaEditor::showRunCursor(const QTextCursor &cursor)
{
    QTextEdit::ExtraSelection selection;
    selection.cursor = cursor;
    selection.format.setBackground(QColor(Qt::gray));
    setExtraSelections({selection});
    _runCursorTimer->start();
}

void RuvaEditor::justifyText()
{
    codeeditor::CodeEditorBase::justifyText(
        int(configValue("settings.justificationWidth").intOr(70)));
}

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
    const int startBlock = document()->findBlock(before.selectionStart()).blockNumber();
    const bool forward = before.anchor() < before.position();
    edit();
    if (!keep)
        return;
    QTextCursor after = textCursor();
    const int lineStart = document()->findBlockByNumber(startBlock).position();
    const int end = after.selectionEnd();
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
    int minIndent = INT_MAX;
    doForSelectedBlocks([&minIndent](QTextCursor &c) {
        const QString text = c.block().text();
        if (!text.trimmed().isEmpty())
            minIndent = std::min(minIndent, leadingWhite(text));
    });
    if (minIndent == INT_MAX)
        minIndent = 0;
    doForSelectedBlocks([&](QTextCursor &c) {
        const QTextBlock block = c.block();
        const QString text = block.text();
        int have = 0;
        while (have < text.size() && text.mid(have, 1) == indentChar)
            ++have;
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
        const int hash = text.indexOf(QLatin1Char('#'));
        if (hash < 0 || !text.left(hash).trimmed().isEmpty())
            return;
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
        if (!c.block().text().startsWith(QLatin1String("# ")))
            allCommented = false;
    });
    doForSelectedBlocks([allCommented](QTextCursor &c) {
        c.movePosition(QTextCursor::StartOfBlock);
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
    selection.removeSelectedText();
    setTextCursor(selection);
}

void RuvaEditor::duplicateLines()
{
    bool endsWithBreak = true;
    const QTextCursor selection = _wholeLineSelection(&endsWithBreak);
    QString text = selection.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (!endsWithBreak)
        text += QLatin1Char('\n');
    // The copy goes above; the user's cursor moves with the lines it was on.
    QTextCursor user = textCursor();
    const int anchor = user.anchor(), position = user.position();
    QTextCursor insert(document());
    insert.setPosition(selection.selectionStart());
    insert.insertText(text);
    user.setPosition(anchor + text.size());
    user.setPosition(position + text.size(), QTextCursor::KeepAnchor);
    setTextCursor(user);
}

void RuvaEditor::gotoDef()
{
    QTextCursor c = textCursor();
    QString word = c.selectedText();
    if (word.isEmpty()) {
        c.select(QTextCursor::WordUnderCursor);
        word = c.selectedText();
    }
    const std::optional<EditorShell> shell = currentShell();
    if (!shell)
        return;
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
        bool handleSelf = true;
        while (parser && !work.isEmpty()) {
            const QString entry = work.takeFirst();
            if (entry.isEmpty())
                continue;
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
    const std::optional<EditorShell> shell = currentShell();
    if (shell && shell->processAutoComp)
        shell->processAutoComp(aco);
    else
        aco->finish();
}

void RuvaEditor::_onAutocompleteFinished(bool completed)
{
    if (completed) {
        if (SnippetsTool *snippets = toolAs<SnippetsTool>(toolids::snippets)) {
            QTextCursor c = textCursor();
            snippets->applyAutoCompletion(c);
        }
    }
    restoreHelp(QStringLiteral("autocomplete"));
}

void RuvaEditor::_onCompletionHighlighted(const QString &name)
{
    if (SnippetsTool *snippets = toolAs<SnippetsTool>(toolids::snippets)) {
        const std::optional<QString> full = _getFullAutocompleteName(name);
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
    callLater(
        [self] {
            if (self)
                self->_checkAndHandleExternalFileModifications();
        },
        QStringLiteral("checkExternalFileModifications"));
    BaseTextCtrl::focusInEvent(event);
}

void RuvaEditor::showEvent(QShowEvent *event)
{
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
            guarded->ensureLoaded();
    });
}

bool RuvaEditor::event(QEvent *event)
{
    // Whatever the user does to the text acts on all of it.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        ensureLoaded();
        break;
    default:
        break;
    }
    return BaseTextCtrl::event(event);
}

bool RuvaEditor::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        ensureLoaded();
        break;
    default:
        break;
    }
    return BaseTextCtrl::viewportEvent(event);
}

void RuvaEditor::closeEvent(QCloseEvent *event)
{
    _binaryDataFromFile.reset();
    BaseTextCtrl::closeEvent(event);
}

void RuvaEditor::_onContextMenuRequested(const QPoint &pos)
{
    const QTextCursor current = textCursor();
    const int at = cursorForPosition(pos).position();
    if (!(current.hasSelection() && at >= current.selectionStart() && at <= current.selectionEnd()))
        setTextCursor(cursorForPosition(pos));
    if (_menu)
        _menu->popup(viewport()->mapToGlobal(pos) + QPoint(0, 3));
}

void RuvaEditor::dragEnterEvent(QDragEnterEvent *event)
{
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
        emit urlsDropped(event->mimeData()->urls());
        event->acceptProposedAction();
    } else {
        BaseTextCtrl::dropEvent(event);
    }
}

// --- Factory

RuvaEditor *createEditor(QWidget *parent, const QString &filename, bool deferText)
{
    if (filename.isEmpty()) {
        const int number = ++newFileCounter;
        auto *editor = new RuvaEditor(parent);
        editor->document()->setModified(true);
        editor->_removeTrailingWS = true;
        editor->_name = QStringLiteral("<tmp %1>").arg(number);
        editor->setParser(
            QString::fromStdString(configValue("settings.defaultStyle").stringOr("python")));
        return editor;
    }
    const QFileInfo info(filename);
    if (!info.exists() || !info.isFile())
        throw FileIOError(QStringLiteral("File does not exist '%1'.").arg(filename));
    if (info.size() > RuvaEditor::largeFileThreshold()) {
        // Reading and laying out such a file blocks the window for a long time.
        const int answer = ask::choice(
            parent, QMessageBox::Warning, trEditor("Large file"),
            trEditor("The file \"%1\" is %2 MB large. Opening it may take a long time and much "
               "memory.\nOpen it anyway?")
                .arg(filename)
                .arg(info.size() / (1024 * 1024)),
            {trEditor("Open"), trEditor("Cancel")}, 1, 1);
        if (answer != 0)
            throw OpenCancelled(
                QStringLiteral("Opening '%1' was cancelled.").arg(filename).toStdString());
    }
    std::unique_ptr<RuvaEditor> editor(new RuvaEditor(parent));
    const QString text = editor->_loadFile(filename, deferText);
    editor->_setFile(filename);
    const QString suffix = info.suffix();
    editor->setParser(codeeditor::Manager::suggestParser(
        suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix, text));
    return editor.release();
}

} // namespace ruva
