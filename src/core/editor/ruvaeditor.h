#pragma once
// RuvaEditor: the editor of one document, a file on disk or a new unsaved text. It adds to
// the introspecting text control what ties a text to a file: decoding the bytes, the
// line-ending and indentation style found in them, writing the text back the same way,
// noticing changes made by other programs, the document's name and dirty state, and a
// few line-oriented commands. The editor tabs own every RuvaEditor.

#include "core/editor/basetextctrl.h"
#include "core/editor/fileio.h"
#include "core/editor/pendingtext.h"

#include <QByteArray>
#include <QMenu>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>
#include <stdexcept>


class QTimer;

namespace ruva
{

// The user declined to open a file (a very large one); not an error worth a message box.
class OpenCancelled : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the file editor asks of the current shell: by default the shell stack's current shell
// (app().shells); without a stack or a shell there is none.
struct EditorShell {
    std::function<void(const QString &)> executeCommand;
    std::function<void(const QString &)> write;
    std::function<void(std::shared_ptr<CallTipObject>)> processCallTip;
    std::function<void(std::shared_ptr<AutoCompObject>)> processAutoComp;
};
using EditorShellProvider = std::function<std::optional<EditorShell>()>;

class RuvaEditor : public BaseTextCtrl
{
    Q_OBJECT
public:
    explicit RuvaEditor(QWidget *parent = nullptr);
    ~RuvaEditor() override;

    QString name() const { return _name; }
    QString filename() const { return _filename; }
    // The document's identity everywhere else: the file name, or the name of a new one.
    QString id() const { return _filename.isEmpty() ? _name : _filename; }

    // "\n", "\r" or "\r\n". The setter also takes "LF", "CR", "CRLF"; anything else raises
    // std::invalid_argument.
    QString lineEndings() const { return _lineEndings; }
    void setLineEndings(const QString &value);
    QString lineEndingsHumanReadable() const;

    bool useBom() const { return _useBom; }
    void setUseBom(bool value) { _useBom = value; }
    bool removeTrailingWS() const { return _removeTrailingWS; }
    void setRemoveTrailingWS(bool value) { _removeTrailingWS = value; }
    // The encoding of the last load or save ("ascii" after an escaped fallback); informative.
    QString encoding() const { return _encoding; }
    double modifyTime() const { return _modifyTime; }
    const std::optional<QByteArray> &binaryDataFromFile() const { return _binaryDataFromFile; }

    // Reads `filename` into the editor by the loading rules; returns the text. Raises
    // FileIOError when it cannot be read. With `deferText` everything is decided from the
    // file now, but the text waits outside the document until the editor is first shown.
    QString loadFile(const QString &filename, bool deferText = false);

    // A restored tab keeps its decoded text out of the document until it is first shown:
    // building a large text document costs far more than reading the file. Showing puts in
    // the lines that the restored position needs at once and the rest right after the first
    // paint. Every read of the text through the editor (document(), toPlainText(),
    // fileText(), saving, reloading, the check for changes on disk) and all user input put
    // the rest in first, so a reader never sees part of the text; only the drawing done by
    // the base classes sees the document as it stands. isLoaded() tells whether the text is
    // all in; the session entry, the line count, the modified state and emptiness are
    // answered without putting it in.
    bool isLoaded() const { return !_pending.isPending(); }
    // The document, with the whole text in it. Logically const: the text does not change,
    // only where it is kept.
    QTextDocument *document() const;
    QString toPlainText() const;
    bool isModified() const;
    void setModified(bool modified);
    // Moves the cursor to a line of the whole text (see codeeditor::CodeEditorBase).
    void gotoLine(int lineNumber, bool keepHorizontalPos = false);
    // Highlights the whole text now, for readers of its tokens.
    void flushHighlighting();
    // True when the text is empty, waiting lines included.
    bool isTextEmpty() const;
    // The number of blocks, counting the lines still waiting to come in.
    int lineCount() const;
    // The cursor (character offset) and vertical scroll value to show; kept until the text
    // they point into is in the document.
    void restorePosition(int cursor, int scroll);
    // What saving the session needs to know of this document.
    struct SessionEntry {
        QString filename;
        int cursor = 0; // character offset
        int scroll = 0; // vertical scroll value
        bool modified = false;
        QString encoding;
        QString lineEndings;
        QList<int> breakPoints;
    };
    // Without putting a waiting text in: the restored position while it waits.
    SessionEntry sessionEntry() const;
    // Used by createEditor: the file and the display name.
    void setFile(const QString &filename);
    void setName(const QString &name) { _name = name; }

    // Saves to `filename`, or to the editor's file when empty. Raises std::invalid_argument
    // without any name, EncodeError or FileIOError when writing fails (the file on disk and
    // the editor's name, file, dirty state and time then stay as they were). Returns false
    // when the user chose not to overwrite a file changed by another program.
    bool save(const QString &filename = QString());
    // Writes the text to another file without making it the editor's file.
    void saveCopy(const QString &filepath);
    // Reads the file again (nothing for a new document). Raises FileIOError when the file is
    // gone or unreadable; the document then stays as it was.
    void reload();

    // The text exactly as it goes into the file, with one LF per line: every character of the
    // document's own (a U+2028, a form feed or a no-break space stays one), including those
    // that the document holds through a stand-in. Puts a pending text in first.
    QString fileText();
    // Replaces the whole text with `text` (one LF per line) in one undoable edit step; the
    // characters that a document would turn into line breaks are kept as characters.
    void setFileText(const QString &text);

    void setTitleInMainWindow();
    // Highlights the text about to be executed for a moment.
    void showRunCursor(const QTextCursor &cursor);
    void justifyText();

    void commentCode();
    void uncommentCode();
    void toggleCommentCode();
    void deleteLines();
    void duplicateLines();
    void gotoDef();

    void processCallTip(std::shared_ptr<CallTipObject> cto) override;
    void processAutoComp(std::shared_ptr<AutoCompObject> aco) override;

    // True when the file on disk changed since it was last seen (records the new time).
    bool checkFileModified();
    // Asks what to do about a change on disk (the focus-in handler posts this).
    void checkAndHandleExternalFileModifications();
    // True when the editor's file was deleted (or replaced by something that is not a file):
    // the document is then marked modified, as its text is nowhere else any more.
    bool checkFileGone();

    // The context menu, provided by the menus; shown on a context-menu request.
    void setContextMenu(QMenu *menu);
    QMenu *contextMenu() const { return _menu; }

    // The current shell for go to definition, call tips and completion. A provider set here
    // answers instead of the shell stack (an editor embedded elsewhere, tests).
    void setShellProvider(EditorShellProvider provider) { _shellProvider = std::move(provider); }
    virtual std::optional<EditorShell> currentShell() const;

    // Files larger than this (about 50 MB) ask before they are opened.
    static qint64 largeFileThreshold();
    static void setLargeFileThreshold(qint64 bytes);

signals:
    // The document's modified flag changed.
    void somethingChanged();
    // URLs were dropped on the editor (the editor tabs open them).
    void urlsDropped(const QList<QUrl> &urls);
    // The file was read again; the tabs refresh the status bar and menus.
    void reloaded();
    // The file was written (save, not saveCopy).
    void saved();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend RuvaEditor *createEditor(QWidget *parent, const QString &filename, bool deferText);
    // The document as it stands, waiting text or not: for the editor's own bookkeeping.
    QTextDocument *_doc() const { return QPlainTextEdit::document(); }
    // The one way the waiting text goes in. _fillAll() puts in all of it, the first time
    // at the restored position; it is what every read goes through. _fillNext() puts in
    // the lines up to `end` (see PendingText::fillTo).
    void _fillAll() const;
    void _fillNext(int end);
    void _fillForShow();
    void _applyRestoredPosition();
    void _onContextMenuRequested(const QPoint &pos);
    void _onAutocompleteFinished(bool completed);
    void _onCompletionHighlighted(const QString &name);
    // Strips trailing white space in one undo step; false when `text` (the document's) has none.
    bool _removeTrailingWhitespace(const QString &text);
    void _commentCode();
    void _toggleCommentCode();
    void _keepLineStartSelected(const std::function<void()> &edit);
    QByteArray _writeText(const QString &path, const QString &text);
    QByteArray _writeEncoded(const QString &path, const EncodedText &encoded);
    // The text with one LF per line break, every other character as the file has it.
    QString _documentText() const;
    void _parseLater();
    // The whole-line selection used by delete and duplicate; sets `endsWithBreak`.
    QTextCursor _wholeLineSelection(bool *endsWithBreak) const;

    QString _filename;
    QString _name = QStringLiteral("<TMP>");
    QString _lineEndings;
    bool _useBom = false;
    bool _removeTrailingWS = false;
    QString _encoding;
    double _modifyTime = 0;
    std::optional<QByteArray> _binaryDataFromFile;
    StandIns _standIns; // characters of the text that the document holds through stand-ins
    QTimer *_runCursorTimer = nullptr;
    QPointer<QMenu> _menu;
    EditorShellProvider _shellProvider;

    PendingText _pending;
    bool _fillAfterPaint = false;
    int _restoreCursor = 0;
    int _restoreScroll = -1;
};

// A new editor: an empty new document when `filename` is empty, else the file loaded.
// Raises FileIOError "File does not exist '{}'." when the path is not an existing regular
// file, FileIOError when it cannot be read, and OpenCancelled when the user declined to open
// a very large file. With `deferText` the document fills when first shown (see isLoaded()).
RuvaEditor *createEditor(QWidget *parent, const QString &filename = QString(),
                         bool deferText = false);

} // namespace ruva
