// RuvaEditor's file and text: loading and decoding, the text waiting outside the document,
// saving, reloading and changes made on disk by other programs. The display and the commands
// are in ruvaeditor.cpp.

#include "core/editor/ruvaeditor.h"

#include "codeeditor/highlighter.h"
#include "codeeditor/manager.h"
#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileio.h"
#include "core/editor/ruvaeditor_p.h"
#include "core/messagebox.h"
#include "util/logging.h"

#include <QFileInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace ruva
{

using editordetail::configFlag;
using editordetail::configValue;
using editordetail::trEditor;

namespace
{

int newFileCounter = 0;
qint64 largeFileBytes = qint64(50) * 1024 * 1024;

} // namespace

qint64 RuvaEditor::largeFileThreshold() { return largeFileBytes; }

void RuvaEditor::setLargeFileThreshold(qint64 bytes) { largeFileBytes = bytes; }

// --- Loading and saving

QString RuvaEditor::loadFile(const QString &filename, bool deferText)
{
    const QByteArray bytes = readFileBytes(filename);
    const DecodedText decoded = decodeFileBytes(bytes);
    if (decoded.fallback) {
        const QString message = decodeFallbackMessage(filename, decoded.tried);
        logLine(message);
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
    _pending.clear();
    _fillAfterPaint = false;
    if (deferText && !text.isEmpty()) {
        _doc()->clear();
        _pending.hold(std::move(text), decoded.fallback);
    } else {
        setPlainText(text);
    }
    _doc()->setModified(decoded.fallback);
    _binaryDataFromFile = bytes;
    return decoded.text;
}

// --- The text waiting outside the document

void RuvaEditor::_fillNext(int end)
{
    _pending.fillTo(_doc(), end);
    if (!_pending.isPending())
        _fillAfterPaint = false;
}

void RuvaEditor::_fillAll() const
{
    if (!_pending.isPending())
        return;
    auto *self = const_cast<RuvaEditor *>(this);
    const bool first = _pending.isUntouched();
    self->_fillNext(_pending.size());
    if (first)
        self->_applyRestoredPosition();
}

void RuvaEditor::_fillForShow()
{
    if (!_pending.isPending())
        return;
    // The lines up to the restored cursor and one screen below the restored scroll value
    // (a scroll value counts lines, so it never lies past its block number).
    const int screen =
        std::max(100, viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 50);
    int end = _pending.endOfLines(0, std::max(0, _restoreScroll) + screen);
    if (_restoreCursor > 0 && _restoreCursor < _pending.size())
        end = std::max(end, _pending.endOfLines(_pending.startOfLine(_restoreCursor), screen));
    _fillNext(end);
    _applyRestoredPosition();
    _fillAfterPaint = _pending.isPending();
}

QTextDocument *RuvaEditor::document() const
{
    _fillAll();
    return _doc();
}

QString RuvaEditor::toPlainText() const
{
    _fillAll();
    return QPlainTextEdit::toPlainText();
}

void RuvaEditor::gotoLine(int lineNumber, bool keepHorizontalPos)
{
    _fillAll();
    BaseTextCtrl::gotoLine(lineNumber, keepHorizontalPos);
}

void RuvaEditor::flushHighlighting()
{
    _fillAll();
    if (codeeditor::Highlighter *h = highlighter())
        h->flush();
}

bool RuvaEditor::isModified() const { return _doc()->isModified(); }

void RuvaEditor::setModified(bool modified) { _doc()->setModified(modified); }

bool RuvaEditor::isTextEmpty() const { return !_pending.isPending() && _doc()->isEmpty(); }

int RuvaEditor::lineCount() const
{
    return _pending.isPending() ? _pending.lineCount() : _doc()->blockCount();
}

RuvaEditor::SessionEntry RuvaEditor::sessionEntry() const
{
    SessionEntry entry;
    entry.filename = _filename;
    const bool waiting = _pending.isPending();
    entry.cursor = waiting ? _restoreCursor : textCursor().position();
    entry.scroll = waiting ? std::max(0, _restoreScroll) : verticalScrollBar()->value();
    entry.modified = isModified();
    entry.encoding = _encoding;
    entry.lineEndings = _lineEndings;
    entry.breakPoints = breakPoints();
    return entry;
}

void RuvaEditor::restorePosition(int cursor, int scroll)
{
    _restoreCursor = std::max(0, cursor);
    _restoreScroll = scroll;
    if (!_pending.isPending())
        _applyRestoredPosition();
    else if (!_pending.isUntouched())
        _fillForShow(); // already showing: bring in the lines of the new position
}

void RuvaEditor::_applyRestoredPosition()
{
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, _restoreCursor, _doc()->characterCount() - 1));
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

void RuvaEditor::setFile(const QString &filename)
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
    logLine(QStringLiteral("saved file: %1 (%2, %3)")
                .arg(path, encoded.encoding, lineEndingsHumanReadable()));
    return encoded.bytes;
}

QString RuvaEditor::_documentText() const
{
    return withoutStandIns(rawToPlainText(_doc()->toRawText()), _standIns);
}

QString RuvaEditor::fileText()
{
    _fillAll();
    return _documentText();
}

void RuvaEditor::setFileText(const QString &text)
{
    _fillAll();
    // The stand-ins in use stay, so that undo brings back a text that still reads right.
    _standIns = chooseStandIns(text, _standIns);
    QTextCursor c(_doc());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.insertText(withStandIns(text, _standIns));
    c.endEditBlock();
}

bool RuvaEditor::save(const QString &filenameArg)
{
    _fillAll();
    const QString filename = filenameArg.isEmpty() ? _filename : filenameArg;
    if (filename.isEmpty())
        throw std::invalid_argument("No filename specified, and no filename known.");

    if (checkFileModified()) {
        const int answer = ask::choice(
            this, QMessageBox::Warning, trEditor("File was changed"),
            trEditor("File has also been modified outside of the Ruva editor:\n") + _filename,
            {trEditor("Overwrite file"), trEditor("Cancel saving")}, 1, 1);
        if (answer != 0) {
            _doc()->setModified(true);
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
    bool fast = direct && encodeRawDocumentUtf8(_doc()->toRawText(), _lineEndings, _useBom,
                                                &encoded, &maybeTrailing);
    if (strip && maybeTrailing && _removeTrailingWhitespace(_documentText()))
        fast = direct && encodeRawDocumentUtf8(_doc()->toRawText(), _lineEndings, _useBom,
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
    _doc()->setModified(false);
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
    _fillAll();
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
    QTextCursor c(_doc());
    c.beginEditBlock();
    for (int number : qAsConst(lines)) {
        const QTextBlock b = _doc()->findBlockByNumber(number);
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
    _fillAll();
    const int line = textCursor().blockNumber() + 1;
    loadFile(_filename);
    _modifyTime = fileModifyTime(_filename);
    gotoLine(line);
    emit reloaded();
}

// --- Changes made by other programs

bool RuvaEditor::checkFileModified()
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
        logLine(QStringLiteral("modification time of file %1 changed, but content is the same")
                    .arg(_filename));
        return false;
    }
    return true;
}

bool RuvaEditor::checkFileGone()
{
    if (_filename.isEmpty() || QFileInfo(_filename).isFile())
        return false;
    if (!_doc()->isModified()) {
        logLine(
            QStringLiteral("file %1 no longer exists; its text is kept as unsaved").arg(_filename));
        _doc()->setModified(true);
    }
    return true;
}

void RuvaEditor::checkAndHandleExternalFileModifications()
{
    if (checkFileGone())
        return;
    if (!checkFileModified())
        return;
    _fillAll();
    const QString ask_ = trEditor("Do you want to reload?");
    bool keep = true;
    if (_doc()->isModified()) {
        const int answer = ask::choice(
            this, QMessageBox::Warning, trEditor("File was changed"),
            trEditor("File has also been modified outside of the editor:\n") + _filename,
            {trEditor("Reload"), trEditor("Keep this version")}, 0, 1, QString(), ask_);
        keep = answer != 0;
    } else if (configFlag("advanced.autoReloadFilesInEditor")) {
        keep = false;
        logLine(QStringLiteral("auto-reloading file ") + _filename);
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
        _doc()->setModified(true);
        return;
    }
    try {
        reload();
    } catch (const std::exception &e) {
        const QString reason = QString::fromUtf8(e.what());
        logLine(QStringLiteral("Error loading file: ") + reason);
        checkFileGone();
        ask::warning(this, trEditor("Error loading file"), reason);
    }
}

// --- Factory

RuvaEditor *createEditor(QWidget *parent, const QString &filename, bool deferText)
{
    if (filename.isEmpty()) {
        const int number = ++newFileCounter;
        auto *editor = new RuvaEditor(parent);
        editor->_doc()->setModified(true);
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
    const QString text = editor->loadFile(filename, deferText);
    editor->setFile(filename);
    const QString suffix = info.suffix();
    editor->setParser(codeeditor::Manager::suggestParser(
        suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix, text));
    return editor.release();
}

} // namespace ruva
