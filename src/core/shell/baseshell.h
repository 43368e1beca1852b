#pragma once
// BaseShell: the console widget of a shell. One document in which output scrolls by,
// followed by a prompt, followed by the line the user types (the edit line). Two cursors
// divide it: _cursor1 at the start of the prompt (the end of the output part) and _cursor2 at
// the end of the prompt (the start of the edit line). Everything before the edit line is
// read-only. Output enters only through write() (or writeBatch()), one stream writer per
// output stream; echoes and prompts use fresh writers. The console knows nothing of kernels:
// PythonShell derives from it; the base alone answers commands with "you executed: ".
//
// It also gives the edit line its keys (history browsing with Up and Down, Home to the start
// of the edit line, Backspace and Left that never reach into the prompt), makes file names in
// tracebacks and warnings clickable (fileLinkActivated), copies long lines without the cuts
// that the stream writer made, and keeps at most a maximum number of lines.

#include "core/editor/basetextctrl.h"
#include "core/shell/shellwriter.h"

#include <QPointer>
#include <QTextCursor>

#include <map>
#include <optional>
#include <vector>

class QMimeData;

namespace ruva
{

class CommandHistory;
class ShellHighlighter;

// One piece of output for BaseShell::writeBatch.
struct ShellOutput {
    QString text;
    int prompt = 0;  // 0 output, 1 echo of a command, 2 prompt
    QString color;   // foreground as "#rrggbb" (or any colour name); empty: default
    QString stream;  // the stream identifier, such as "strm-out"
};

class BaseShell : public BaseTextCtrl
{
    Q_OBJECT
public:
    // The character placed before a line break that cuts a long line.
    static constexpr ushort SHORTENED_LINE_MARKER = ShellWriter::SHORTENED_LINE_MARKER;

    // `history`: the command history to add to and browse; null means the program's
    // (app().command_history, looked up when needed).
    explicit BaseShell(QWidget *parent = nullptr, const QVariantMap &options = {},
                       CommandHistory *history = nullptr);
    ~BaseShell() override;

    // The only way output enters the document. `prompt`: 0 output of a stream (written before
    // the prompt, continuing where that stream stopped), 1 echo of a command (the prompt and
    // the echo become output), 2 a new prompt ("\b" alone removes the prompt). `reservedRows`
    // counts lines that the caller will certainly write below this text in the same edit
    // block (so that lines dropped at once by the maximum line count are never inserted).
    void write(const QString &text, int prompt = 0, const QString &color = QString(),
               const QString &streamIdentifier = QString(), int reservedRows = 0);
    // Bytes are decoded as UTF-8.
    void write(const char *text, int prompt = 0, const QString &color = QString(),
               const QString &streamIdentifier = QString(), int reservedRows = 0)
    {
        write(QString::fromUtf8(text), prompt, color, streamIdentifier, reservedRows);
    }
    void write(const QByteArray &bytes, int prompt = 0, const QString &color = QString(),
               const QString &streamIdentifier = QString(), int reservedRows = 0);
    // Writes the pieces in order as one edit block. Lines of earlier pieces that the later
    // ones push beyond the maximum line count are not inserted at all.
    void writeBatch(const std::vector<ShellOutput> &outputs);

    // Takes the edit line (or `line`) as a command: it enters the command history (typed
    // commands only) and, with `execute`, goes to executeCommand followed by "\n".
    void processLine(const std::optional<QString> &line = std::nullopt, bool execute = true);
    // Runs a command; the base shows "you executed: " and the command, and a prompt ">>> ".
    virtual void executeCommand(const QString &command);

    // Deletes all output before the prompt.
    void clearScreen();
    // Deletes the text of the edit line.
    void clearCommand();
    void deleteLines() { clearCommand(); }
    // Forgets the stream writers and the last stream (a restarted kernel).
    void resetShellWriters();
    // Moves the cursor to the end of the document when it is before the edit line.
    void ensureCursorAtEditLine();

public slots:
    // Cut only copies when the selection reaches into the read-only part; paste goes to the
    // edit line.
    void cut() override;
    void paste() override;
    void pasteAndSelect() override;

public:
    void indentSelection() override {}
    void dedentSelection() override {}

    // The text between the markers and their line breaks joined again: long lines as they
    // were written.
    static QString joinShortenedLines(QString text);

    // The parts of the document.
    QString outputText() const;
    QString promptText() const;
    QString editLineText() const;
    // Replaces the text of the edit line.
    void setEditLineText(const QString &text);
    // Copies of the dividing cursors, without selection.
    QTextCursor cursor1() const { return _at(_cursor1); }
    QTextCursor cursor2() const { return _at(_cursor2); }
    QTextCursor lastCommandCursor() const { return _at(_lastCommandCursor); }
    // Whether browsing the history (Up or Down pressed since the last other key).
    bool browsingHistory() const { return _historyNeedle.has_value(); }

    void setCommandHistory(CommandHistory *history);
    CommandHistory *commandHistory() const;

    // The maximum number of lines of a new console, from `advanced.shellMaxLines`; 0 means
    // unbounded.
    static int configuredMaxLines();

signals:
    // A file name in the output was activated (double click): open it in the editor tabs;
    // `lineNumber` counts from 1, 0 when the line is unknown.
    void fileLinkActivated(const QString &path, int lineNumber);

protected:
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    // Makes the whole document output: prompt and edit line stay as they are, and what is
    // written next goes below them.
    void moveCursorsToEnd();
    // The document position of the start of the edit line.
    int editLineStart() const { return _cursor2.position(); }
    // Looks for a file name at `column` of `line`: (path, line number or 0, start and length
    // of the name in the line); no path when the click is not on one.
    struct FileLink {
        QString path;
        int lineNumber = 0;
        int start = 0;
        int length = 0;
    };
    static std::optional<FileLink> findFileLink(const QString &line, int column);

private:
    friend class ShellHighlighter;

    static QTextCursor _at(const QTextCursor &c)
    {
        QTextCursor copy(c);
        copy.setPosition(c.position());
        return copy;
    }
    void _updateReadOnly();
    void _writeBatch(const std::vector<ShellOutput> &outputs, int reservedRows);
    void _writeOne(const QString &text, int prompt, const QString &color,
                   const QString &streamIdentifier, int reservedRows);
    // A key that deletes text and would reach into the prompt deletes only the edit line's
    // part of it; true when it was handled so.
    bool _deleteWithinEditLine(QKeyEvent *event);
    void _historyStepBy(int delta);
    void _endHistoryBrowsing() { _historyNeedle.reset(); }
    bool _activateFileLinkAt(const QTextCursor &clicked);

    QTextCursor _cursor1;
    QTextCursor _cursor2;
    QTextCursor _lastCommandCursor;
    std::map<QString, ShellWriter> _shellWriters;
    // (stream, left limit) of the stream that wrote last before the prompt.
    std::optional<std::pair<QString, int>> _cursor1_lastStreamStart;
    std::optional<QString> _historyNeedle;
    int _historyStep = 0;
    QPointer<CommandHistory> _history;
};

} // namespace ruva
