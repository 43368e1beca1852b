/*
 * Turns each chunk of one stream's output into edits of the console document. writeText first
 * offers the chunk to _writePlain, which inserts text holding only line feeds as it is when no cut
 * and no line loss is needed. Otherwise it prepends any carried-over tail, splits the text with
 * splitPieces, and replays the pieces into Lines of text and format-switch Items. It then lets
 * _shortenLines and _cutLine break long lines into rows, skips rows the maximum block count would
 * drop, and inserts the rest in one edit block. _currentFormat, _unfinishedTail,
 * _verticalTabColumn, _lineShorteningActive and _columnOffset carry state between calls, so a
 * stream's chunks must reach the same writer in order.
 */
#include "core/shell/shellwriter.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <climits>

namespace ruva
{

// Indexed by the code minus 30 in applyParams, so codes 30 to 37 pick entries 0 to 7.
const char *const ShellWriter::COLORS[8] = {"#657b83", "#dc322f", "#859900", "#b58900",
                                            "#268bd2", "#d33682", "#2aa198", "#eee8d5"};

namespace
{

const QChar ESC(0x1b);

// Each of these becomes a LineBreak piece, but only '\n' sets Piece::lf, which CR LF pairing and a
// held-back carriage return look at; _writePlain accepts only '\n'.
bool isLineBreak(ushort u)
{
    return u == '\n' || u == 0x2028 || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

// ASCII digits only, because the value in parseParams is built as unicode() - '0', which is wrong
// for digits of other scripts.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

enum class Kind { Text, LineBreak, Tab, Esc, VTab, CR, BS };

struct Piece {
    Kind kind;
    QString text;    // Text only
    // For example "\r\r\r" gives one CR piece with count 3; every other kind has count 1.
    int count = 1;   // runs of vertical tabs, carriage returns and backspaces
    bool lf = false; // a line break that is "\n"
};

// Line breaks, tabs and escapes each on their own; runs of vertical tabs, carriage returns
// and backspaces each as one piece; everything between is text.
std::vector<Piece> splitPieces(const QString &s)
{
    std::vector<Piece> pieces;
    const int n = s.size();
    int textStart = 0;
    // Emits the text since textStart, and nothing when it is empty, so adjacent control characters
    // produce no empty Text pieces.
    auto flushText = [&](int end) {
        if (end > textStart)
            pieces.push_back({Kind::Text, s.mid(textStart, end - textStart)});
    };
    int i = 0;
    while (i < n) {
        const ushort u = s.at(i).unicode();
        Kind kind;
        if (isLineBreak(u))
            kind = Kind::LineBreak;
        else if (u == '\t')
            kind = Kind::Tab;
        else if (u == 0x1b)
            kind = Kind::Esc;
        else if (u == 0x0b)
            kind = Kind::VTab;
        else if (u == '\r')
            kind = Kind::CR;
        else if (u == '\b')
            kind = Kind::BS;
        else {
            ++i;
            continue;
        }
        flushText(i);
        int j = i + 1;
        // Only these three kinds merge into runs; consecutive line breaks, tabs or escapes stay
        // one piece each, e.g. "a\r\rb" gives Text, CR(2), Text.
        if (kind == Kind::VTab || kind == Kind::CR || kind == Kind::BS) {
            while (j < n && s.at(j).unicode() == u)
                ++j;
        }
        Piece p{kind, QString(), j - i};
        p.lf = u == '\n';
        pieces.push_back(std::move(p));
        i = textStart = j;
    }
    flushText(n);
    return pieces;
}

// Length of the sequence "[" params "m" at `from` (just after an escape), 0 when there is none.
int parseParams(const QString &t, int from, std::vector<int> *params)
{
    // Example: "[1;31m" read from 0 pushes 1 and 31 and returns 6.
    const int n = t.size();
    int i = from;
    if (i >= n || t.at(i) != QLatin1Char('['))
        return 0;
    ++i;
    for (;;) {
        // Every group needs at least one digit, so "[m", "[;1m" and "[1;;2m" all give 0 rather
        // than reading an empty parameter as 0.
        if (i >= n || !isDigit(t.at(i)))
            return 0;
        int value = 0;
        while (i < n && isDigit(t.at(i))) {
            // Capped so a long digit run cannot overflow int; a capped value matches no code in
            // applyParams.
            value = std::min(value * 10 + (t.at(i).unicode() - '0'), 1000000);
            ++i;
        }
        if (params)
            params->push_back(value);
        // Running out before "m" gives 0 here; whether that is the start of a sequence split over
        // chunks is isSequencePrefix's decision.
        if (i >= n)
            return 0;
        if (t.at(i) == QLatin1Char(';')) {
            ++i;
            continue;
        }
        if (t.at(i) == QLatin1Char('m'))
            return i + 1 - from;
        return 0;
    }
}

// Whether escape + `t` becomes a complete sequence by adding "m", "0m" or "[0m": `t` is "["
// followed by groups of digits separated by ";", possibly ending in ";".
bool isSequencePrefix(const QString &t)
{
    // Examples: "[", "[1;3" and "[1;" pass; "[;" and "[1x" fail.
    if (t.isEmpty() || t.at(0) != QLatin1Char('['))
        return false;
    bool digitBefore = false;
    for (int i = 1; i < t.size(); ++i) {
        if (isDigit(t.at(i)))
            digitBefore = true;
        else if (t.at(i) == QLatin1Char(';') && digitBefore)
            digitBefore = false;
        else
            return false;
    }
    return true;
}

// Applies the codes left to right to a copy of the current format, or of the default one when it
// is null; 0 resets mid-list, so "0;1" gives a bold default format. Unlisted codes are ignored.
// The length is always 0 here; parseFormat fills it in.
std::pair<std::optional<QTextCharFormat>, int>
applyParams(const std::vector<int> &params, const std::optional<QTextCharFormat> &currentFormat,
            const QTextCharFormat &defaultFormat)
{
    QTextCharFormat f = currentFormat ? *currentFormat : defaultFormat;
    for (int p : params) {
        if (p == 0)
            f = defaultFormat;
        else if (p == 1)
            f.setFontWeight(QFont::Bold);
        else if (p == 2)
            f.setFontWeight(QFont::Light);
        else if (p == 3)
            f.setFontItalic(true);
        else if (p == 4)
            f.setFontUnderline(true);
        else if (p == 22)
            f.setFontWeight(QFont::Normal);
        else if (p == 23)
            f.setFontItalic(false);
        else if (p == 24)
            f.setFontUnderline(false);
        else if (p >= 30 && p <= 37)
            f.setForeground(QColor(QLatin1String(ShellWriter::COLORS[p - 30])));
        else if (p == 39) {
            // Code 39 restores the default format's own foreground if it has one, otherwise clears
            // it so no explicit colour remains.
            if (defaultFormat.hasProperty(QTextFormat::ForegroundBrush))
                f.setForeground(defaultFormat.foreground());
            else
                f.clearForeground();
        }
    }
    return {f, 0};
}

} // namespace

std::pair<std::optional<QTextCharFormat>, int>
ShellWriter::parseFormat(const QString &text, const std::optional<QTextCharFormat> &currentFormat,
                         const QTextCharFormat &defaultFormat)
{
    // The escape is not part of what parseParams reads, hence the offset 1 and the length + 1: ESC
    // "[1m" gives 3 from parseParams and 4 here.
    if (text.isEmpty() || text.at(0) != ESC)
        return {std::nullopt, 0};
    std::vector<int> params;
    const int length = parseParams(text, 1, &params);
    if (!length)
        return {std::nullopt, 0};
    auto result = applyParams(params, currentFormat, defaultFormat);
    result.second = length + 1;
    return result;
}

// The offset is clamped into the string, and a chunkSize of 0 or less yields no chunks. Example:
// length 10, offset 2, size 3 gives a 2-character head, two chunks and a rest of 2.
ShellWriter::Split ShellWriter::splitStringIntoChunks(const QString &s, int offset, int chunkSize)
{
    Split split;
    offset = std::clamp(offset, 0, int(s.size()));
    split.head = s.left(offset);
    int i = offset;
    while (chunkSize > 0 && s.size() - i >= chunkSize) {
        split.chunks << s.mid(i, chunkSize);
        i += chunkSize;
    }
    split.rest = s.mid(i);
    return split;
}

// Only text counts toward the length; format switches go into whichever row is open so they keep
// their place. Once `seen` reaches cutLimit, room becomes unlimited, so the protected tail stays
// on the current row even past ROW_LENGTH.
void ShellWriter::_cutLine(const Line &line, int protectedTail, std::vector<Line> &rows)
{
    int total = 0;
    for (const Item &item : line.items)
        total += item.format ? 0 : item.text.size();
    const int cutLimit = total - protectedTail;

    Line row;
    row.startColumn = line.startColumn;
    int col = line.startColumn;
    int seen = 0;
    for (const Item &item : line.items) {
        if (item.format) {
            row.items.push_back(item);
            continue;
        }
        const QString &t = item.text;
        int i = 0;
        while (i < t.size()) {
            // A cut is made only before another character, so a line of exactly ROW_LENGTH ends
            // without one. Example: 200 characters from column 0 give rows of 80, 80 and 40, the
            // first two with cutAfter.
            if (col >= ROW_LENGTH && seen < cutLimit) {
                row.finalColumn = col;
                row.cutAfter = true;
                rows.push_back(std::move(row));
                row = Line();
                col = 0;
            }
            const int room = seen < cutLimit ? ROW_LENGTH - col : INT_MAX;
            const int n = std::min(int(t.size()) - i, room);
            row.items.push_back({n == t.size() ? t : t.mid(i, n), std::nullopt});
            i += n;
            seen += n;
            col += n;
        }
    }
    row.finalColumn = col;
    rows.push_back(std::move(row));
}

std::vector<ShellWriter::Line> ShellWriter::_shortenLines(std::vector<Line> &lines,
                                                          int protectedTail, int *existingCuts)
{
    *existingCuts = 0;
    std::vector<Line> rows;
    rows.reserve(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        Line &line = lines[k];
        const bool last = k + 1 == lines.size();
        // The first line continues the cursor's line, so the columns earlier cuts moved above it
        // count toward its length.
        const int logicalFinal = line.finalColumn + (k == 0 ? _columnOffset : 0);
        // Hysteresis: any line over LONG_LINE turns cutting on, and only a finished line of at
        // most SHORT_LINE turns it off. The last line is unfinished and never turns it off. A
        // 50-column line after a 2000-column one turns it off before being handled, and so is kept
        // whole.
        if (logicalFinal > LONG_LINE)
            _lineShorteningActive = true;
        else if (logicalFinal <= SHORT_LINE && !last)
            _lineShorteningActive = false;
        if (!_lineShorteningActive) {
            rows.push_back(std::move(line));
            continue;
        }
        // Example: startColumn 200 gives (199) / 80 = 2 cuts in the existing text, and the line
        // then starts at 40.
        if (k == 0 && line.startColumn > ROW_LENGTH) {
            *existingCuts = (line.startColumn - 1) / ROW_LENGTH;
            line.startColumn -= *existingCuts * ROW_LENGTH;
        }
        // Only the last line can hold a tail that the next chunk rewrites.
        _cutLine(line, last ? protectedTail : 0, rows);
    }
    return rows;
}

std::optional<int> ShellWriter::_writePlain(QTextCursor &cursor, int cursorColumn, int leftLimit,
                                            const QString &text,
                                            const QTextCharFormat &defaultFormat, int reservedRows)
{
    if (text.isEmpty())
        return std::nullopt;
    // The decisions of _shortenLines(), line by line; a line that would be cut leaves.
    bool shortening = _lineShorteningActive;
    int finished = 0;
    int column = cursorColumn + _columnOffset; // the logical column, as there
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\n') {
            if (column > LONG_LINE)
                return std::nullopt;
            if (column <= SHORT_LINE)
                shortening = false;
            if (shortening)
                return std::nullopt;
            ++finished;
            column = 0;
        } else if (u < 0x20 ? (u == '\t' || u == 0x1b || u == 0x0b || u == '\r' || u == '\b')
                            : (isLineBreak(u))) {
            return std::nullopt;
        } else {
            ++column;
        }
    }
    if (shortening || column > LONG_LINE)
        return std::nullopt;
    // Same room computation as in writeText. Example: maximum 100, cursor on the last block, no
    // reserved rows: keep is 100, so text with 100 line feeds (101 lines) goes the general way.
    if (QTextDocument *doc = cursor.document(); doc && doc->maximumBlockCount() > 0) {
        const int after = doc->blockCount() - 1 - cursor.blockNumber();
        const int keep = std::max(1, doc->maximumBlockCount() - after - reservedRows);
        if (finished + 1 > keep)
            return std::nullopt;
    }
    cursor.beginEditBlock();
    cursor.insertText(text, _currentFormat ? *_currentFormat : defaultFormat);
    cursor.endEditBlock();
    // Reaching here means no line was long enough to keep cutting on.
    _lineShorteningActive = false;
    // After a line feed, the new line belongs wholly to this stream, so the limit becomes 0 and no
    // earlier cuts remain on it.
    if (finished == 0)
        return leftLimit; // the line goes on: the left limit and the cut columns stay
    _columnOffset = 0;
    return 0;
}

int ShellWriter::writeText(const QTextCursor &cursorIn, std::optional<int> leftLimitFirstRow,
                           const QString &text, const QTextCharFormat &defaultFormat,
                           int reservedRows)
{
    // A copy that moves with the inserted text, whatever the given cursor does.
    QTextCursor cursor(cursorIn);
    // Drops any selection the given cursor had; with keepPositionOnInsert off, the copy ends after
    // what it inserts.
    cursor.setPosition(cursor.position());
    cursor.setKeepPositionOnInsert(false);

    const int cursorColumn = cursor.positionInBlock();
    int leftLimit;
    // Clamped into 0..cursorColumn. Without a limit, the chunk starts a new stream position, so
    // the state about the previous line is reset.
    if (leftLimitFirstRow) {
        leftLimit = std::clamp(*leftLimitFirstRow, 0, cursorColumn);
    } else {
        leftLimit = cursorColumn;
        _lineShorteningActive = false;
        _columnOffset = 0;
        _verticalTabColumn.reset();
    }
    // An empty chunk changes nothing: a held back carriage return or escape still waits.
    if (text.isEmpty())
        return leftLimit;

    // The indent of a vertical tab that ended the last chunk: written now, unless more
    // vertical tabs follow and take it over.
    const std::optional<int> verticalTabColumn = std::exchange(_verticalTabColumn, std::nullopt);
    QString s = text;
    // When the chunk starts with a vertical tab, the run continues, and the VTab case below uses
    // the saved column instead.
    if (verticalTabColumn && text.at(0) != QChar(0x0b))
        s.prepend(QString(*verticalTabColumn, QLatin1Char(' ')));

    if (_unfinishedTail.isEmpty()) {
        if (const std::optional<int> limit =
                _writePlain(cursor, cursorColumn, leftLimit, s, defaultFormat, reservedRows))
            return *limit;
    }

    int pos = cursorColumn;
    int lowest = pos;
    const QString tail = std::exchange(_unfinishedTail, QString());
    bool crInFront = false;
    // Example: cursor column 10, held tail ESC "[1", limit 0: pos becomes 7, and the three shown
    // characters are deleted later as cursorColumn - lowest.
    if (!tail.isEmpty() && tail.at(0) == ESC) {
        // Shown as text by the last chunk: erase it and read it again with what follows.
        // Never erase left of the limit (another stream's text).
        pos = std::max(leftLimit, pos - int(tail.size()));
        lowest = pos;
        s = tail + s;
    } else if (!tail.isEmpty()) {
        crInFront = true;
    }

    std::vector<Piece> pieces = splitPieces(s);
    // A held carriage return takes effect now, unless the chunk starts with "\n" (then it was CR
    // LF) or with another CR run, which does the same.
    if (crInFront && !pieces.empty() && !(pieces[0].kind == Kind::LineBreak && pieces[0].lf)
        && pieces[0].kind != Kind::CR)
        pieces.insert(pieces.begin(), Piece{Kind::CR, QString(), 1});

    // Kept so the formats of skipped rows can be replayed from the chunk's start.
    const std::optional<QTextCharFormat> startFormat = _currentFormat;
    std::optional<QTextCharFormat> fmt = _currentFormat;
    std::vector<Line> lines;
    Line cur;
    int lineLeft = leftLimit;
    bool lineEnded = false;
    // How many characters at the end are shown now but held in _unfinishedTail for rereading.
    int shownTail = 0;

    auto appendText = [&](const QString &t) {
        if (!cur.items.empty() && !cur.items.back().format)
            cur.items.back().text += t;
        else
            cur.items.push_back({t, std::nullopt});
        pos += t.size();
    };
    auto endLine = [&]() {
        cur.finalColumn = pos;
        lines.push_back(std::move(cur));
        cur = Line();
        pos = 0;
        lineLeft = 0;
        lineEnded = true;
    };

    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece &p = pieces[i];
        const bool last = i + 1 == pieces.size();
        switch (p.kind) {
        case Kind::Text:
            if (!p.text.isEmpty())
                appendText(p.text);
            break;
        case Kind::LineBreak:
            endLine();
            break;
        case Kind::Tab:
            // Example: pos 5 adds 3 spaces; pos 8 adds a full 8.
            appendText(QString(8 - pos % 8, QLatin1Char(' ')));
            break;
        case Kind::VTab: {
            // A run that goes on from the last chunk indents to the column it began at; the
            // column counts what earlier cuts moved to rows above.
            const int column = i == 0 && verticalTabColumn ? *verticalTabColumn
                                                           : pos + (lineEnded ? 0 : _columnOffset);
            endLine();
            // A run of n ends n lines: endLine plus n - 1 empty lines.
            for (int k = 1; k < p.count; ++k)
                lines.push_back(Line());
            if (last)
                _verticalTabColumn = column; // the run may go on in the next chunk
            else if (column > 0)
                appendText(QString(column, QLatin1Char(' ')));
            break;
        }
        case Kind::CR: {
            if (last) {
                _unfinishedTail = QStringLiteral("\r");
                break;
            }
            // Dropped here; the line feed that follows ends the line.
            if (pieces[i + 1].kind == Kind::LineBreak && pieces[i + 1].lf)
                break; // CR LF is one line break
            // A carriage return discards the line's text but keeps one switch to the latest
            // format, so the overwriting text is written in it.
            const bool hadSwitch = std::any_of(cur.items.begin(), cur.items.end(),
                                               [](const Item &item) { return bool(item.format); });
            cur.items.clear();
            if (hadSwitch)
                cur.items.push_back({QString(), fmt});
            // Back to the left limit on the cursor's line, or to 0 on later lines; on the cursor's
            // line, lowest follows so the old text is erased back to there.
            pos = lineLeft;
            if (!lineEnded)
                lowest = lineLeft;
            break;
        }
        case Kind::BS: {
            // Chops text of this chunk first, from the end and skipping switches; what is left
            // moves pos over the document's text, never left of lineLeft. Example: pos 10, items
            // ending "ab", four backspaces: pos 8, then 6.
            int n = p.count;
            for (auto it = cur.items.rbegin(); n > 0 && it != cur.items.rend(); ++it) {
                if (it->format)
                    continue;
                const int k = std::min(n, int(it->text.size()));
                it->text.chop(k);
                n -= k;
                pos -= k;
            }
            if (n > 0)
                pos = std::max(lineLeft, pos - n);
            if (!lineEnded && pos < lowest)
                lowest = pos;
            break;
        }
        case Kind::Esc: {
            // An escape at the very end is shown as text and held, to be erased and reread with
            // the next chunk.
            if (last) {
                appendText(QString(ESC));
                _unfinishedTail = QString(ESC);
                shownTail = 1;
                break;
            }
            Piece &next = pieces[i + 1];
            if (next.kind == Kind::Text) {
                std::vector<int> params;
                const int length = parseParams(next.text, 0, &params);
                if (length) {
                    // A recognised sequence becomes a format switch, and its characters are
                    // removed from the text piece that follows.
                    fmt = applyParams(params, fmt, defaultFormat).first;
                    cur.items.push_back({QString(), fmt});
                    next.text.remove(0, length);
                    break;
                }
            }
            appendText(QString(ESC));
            // A sequence cut off by the chunk's end is shown as text and held; any other escape
            // simply stays as text.
            if (i + 2 == pieces.size() && next.kind == Kind::Text && isSequencePrefix(next.text)) {
                appendText(next.text);
                _unfinishedTail = ESC + next.text;
                shownTail = _unfinishedTail.size();
                ++i;
            }
            break;
        }
        }
    }
    cur.finalColumn = pos;
    lines.push_back(std::move(cur));
    // The first line is written from lowest, replacing the document's text between lowest and the
    // cursor.
    lines.front().startColumn = lowest;
    _currentFormat = fmt;

    const int oldOffset = _columnOffset;
    // The logical end column of the last line, counting columns cut off earlier while still on the
    // cursor's line.
    const int lastLogicalFinal = lines.back().finalColumn + (lineEnded ? 0 : oldOffset);
    int existingCuts = 0;
    std::vector<Line> rows = _shortenLines(lines, shownTail, &existingCuts);

    // Rows that the document would drop at once (together with all above them) are skipped.
    size_t skip = 0;
    if (QTextDocument *doc = cursor.document(); doc && doc->maximumBlockCount() > 0) {
        const int after = doc->blockCount() - 1 - cursor.blockNumber();
        const int keep = std::max(1, doc->maximumBlockCount() - after - reservedRows);
        if (int(rows.size()) > keep)
            skip = rows.size() - keep;
    }
    // Replays the skipped rows' switches so the first inserted row starts in the format it would
    // have had.
    QTextCharFormat f = startFormat ? *startFormat : defaultFormat;
    for (size_t r = 0; r < skip; ++r) {
        for (const Item &item : rows[r].items) {
            if (item.format)
                f = *item.format;
        }
    }

    cursor.beginEditBlock();
    QString run;
    if (skip) {
        // The cursor's line is not edited; this line break ends it, and the document drops it with
        // the lines above.
        run = QStringLiteral("\n"); // the cursor's line goes with the dropped lines
    } else {
        const int toDelete = cursorColumn - lowest;
        if (toDelete > 0) {
            cursor.setPosition(cursor.position() - toDelete, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        if (existingCuts) {
            const int blockStart = cursor.block().position();
            QTextCursor cutter(cursor);
            const QString cut = QString(QChar(SHORTENED_LINE_MARKER)) + QLatin1Char('\n');
            // From the rightmost cut back, so the positions of the earlier cuts are not moved by
            // the inserted text. Example: 2 cuts go at 160, then 80.
            for (int k = existingCuts; k >= 1; --k) {
                cutter.setPosition(blockStart + k * ROW_LENGTH);
                cutter.insertText(cut);
            }
        }
    }
    auto flush = [&]() {
        if (!run.isEmpty()) {
            cursor.insertText(run, f);
            run.clear();
        }
    };
    // Consecutive text of one format is inserted as one run; rows are joined by line feeds, with
    // the marker before each cut.
    for (size_t r = skip; r < rows.size(); ++r) {
        for (const Item &item : rows[r].items) {
            if (item.format) {
                if (*item.format != f) {
                    flush();
                    f = *item.format;
                }
            } else {
                run += item.text;
            }
        }
        if (r + 1 < rows.size()) {
            if (rows[r].cutAfter)
                run += QChar(SHORTENED_LINE_MARKER);
            run += QLatin1Char('\n');
        }
    }
    flush();
    cursor.endEditBlock();

    // Columns of the last line that now lie on rows above the cursor's block. Example: logical end
    // 200, cursor at column 40 gives 160.
    _columnOffset = std::max(0, lastLogicalFinal - cursor.positionInBlock());
    if (lineEnded)
        return 0;
    // The limit moves left by as many columns as this chunk newly moved to rows above; after a
    // line end the stream owns the line from 0.
    return std::max(0, leftLimit - (_columnOffset - oldOffset));
}

} // namespace ruva
