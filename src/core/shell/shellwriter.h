#pragma once
// ShellWriter: turns the output of one stream, chunk by chunk, into text of the shell
// console's document, behaving like a simple terminal: line feeds, tabs to 8 columns,
// vertical tabs, carriage returns that overwrite the line (progress bars), backspaces and
// the escape sequences for bold, italic, underline and eight foreground colours.
//
// A chunk may end anywhere, even inside an escape sequence or between a carriage return and
// its line feed: the unfinished part is carried over to the next chunk. Lines longer than
// 1024 columns are cut into rows of 80 characters, each cut being SHORTENED_LINE_MARKER
// followed by a line break, so that the text layout stays fast; the console removes the cuts
// again when text is copied. Each chunk is one edit block of the document.
//
// The writer never erases left of its left limit, the column where this stream began on the
// cursor's line, so streams writing on one line don't erase each other's text.

#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include <optional>
#include <utility>
#include <vector>

namespace ruva
{

class ShellWriter
{
public:
    // The foreground colours of the codes 30 to 37.
    static const char *const COLORS[8];
    // Placed before a line break that cuts a long line (a zero width space).
    static constexpr ushort SHORTENED_LINE_MARKER = 0x200B;
    static constexpr int ROW_LENGTH = 80;
    // A line longer than this switches cutting on; a finished line of at most
    // SHORT_LINE columns switches it off again.
    static constexpr int LONG_LINE = 1024;
    static constexpr int SHORT_LINE = 81;

    // Writes `text` at `cursor` (a cursor of the console's document; when it keeps its
    // position on insertion it still stays in front of the new text). `leftLimitFirstRow` is
    // the column left of which this stream may not erase on the cursor's line, or none: then
    // it is the cursor's column. Returns the left limit for the next chunk of this stream.
    //
    // `reservedRows` is the number of lines that the caller will certainly write below this
    // text in the same edit block. When the document has a maximum block count, lines of this
    // chunk that would be dropped at once (they and everything below exceed the count) are
    // not inserted at all; the state of the writer still follows them.
    int writeText(const QTextCursor &cursor, std::optional<int> leftLimitFirstRow,
                  const QString &text, const QTextCharFormat &defaultFormat,
                  int reservedRows = 0);

    // The format after the escape sequence at the start of `text` and the sequence's length;
    // (null, 0) when `text` does not start with one. A null `currentFormat` stands for the
    // default format.
    static std::pair<std::optional<QTextCharFormat>, int>
    parseFormat(const QString &text, const std::optional<QTextCharFormat> &currentFormat,
                const QTextCharFormat &defaultFormat);

    // (the first `offset` characters, the following whole chunks of `chunkSize`, the rest).
    struct Split {
        QString head;
        QStringList chunks;
        QString rest;
    };
    static Split splitStringIntoChunks(const QString &s, int offset, int chunkSize);

    bool lineShorteningActive() const { return _lineShorteningActive; }

    // One piece of a line: text, or a switch to another format.
    struct Item {
        QString text;
        std::optional<QTextCharFormat> format; // set for a switch
    };
    struct Line {
        std::vector<Item> items;
        int startColumn = 0; // where the line's first item goes
        int finalColumn = 0; // the column reached at its end
        bool cutAfter = false; // a row ended by a cut rather than a line break
    };

private:
    // Cuts the lines (the finished ones and the unfinished last one) into rows while cutting
    // is on. When the first line is cut and starts beyond a row's length, the text already on
    // the cursor's line has to be cut as well: `existingCuts` receives the number of cuts to
    // insert into it, and the first line then starts at the remaining column.
    // `protectedTail` characters at the end of the last line are never cut: they are shown
    // now and rewritten by the next chunk.
    std::vector<Line> _shortenLines(std::vector<Line> &lines, int protectedTail,
                                    int *existingCuts);
    static void _cutLine(const Line &line, int protectedTail, std::vector<Line> &rows);
    // Plain text (line feeds and no other control characters) that needs no cut and loses no
    // lines to the maximum line count is inserted as it is: the result of the general way,
    // without building its lines and pieces. Returns the new left limit, or none when the
    // text needs the general way.
    std::optional<int> _writePlain(QTextCursor &cursor, int cursorColumn, int leftLimit,
                                   const QString &text, const QTextCharFormat &defaultFormat,
                                   int reservedRows);

    std::optional<QTextCharFormat> _currentFormat;
    QString _unfinishedTail;
    // The column that vertical tabs at the end of the last chunk left the next line to start
    // at; its spaces are written with the next chunk, so that a run split over chunks gives
    // the empty lines of one run.
    std::optional<int> _verticalTabColumn;
    bool _lineShorteningActive = false;
    // Characters of the cursor's line that earlier cuts moved to rows above it, so that the
    // decisions about cutting see the line's whole length when it arrives in several chunks.
    int _columnOffset = 0;
};

} // namespace ruva
