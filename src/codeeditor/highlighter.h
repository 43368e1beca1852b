#pragma once
// The syntax highlighter of the editor, and the per-block data that it leaves behind.
//
// BlockData holds a block's last parse result (tokens and block states, in order), the width of
// its indentation for the indentation guides and the full-width underline format (a cell
// separator's line). Other parts of the editor read the tokens instead of parsing again.
//
// Highlighter runs the editor's parser on every block that needs highlighting, applies the
// style elements' formats, carries the parser's state to the next block and marks leading
// whitespace that mixes tabs and spaces or differs from the editor's indentation mode.
//
// Scheduling: an edit is parsed at once together with a margin of following blocks, following
// the change of state down the document as far as it goes within that range; what lies beyond
// is parsed in short chunks when the event loop is idle. Parsing stores the tokens, the state
// and the indentation in the blocks; the character formats are applied through
// QSyntaxHighlighter to the blocks in view and near the edit, and to any other block when it
// comes into view (before it is painted). So opening a huge file or typing a triple quote near
// its top never blocks the event loop for long, the visible lines are right at the next paint,
// and blocks never shown cost no text layout. Blocks from dirtyFrom() on may still hold their
// previous result; flush() finishes the work at once, formatAll() formats every block.

#include "codeeditor/parsers/tokens.h"
#include "codeeditor/style.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextBlockUserData>
#include <QTimer>

#include <array>
#include <memory>

namespace codeeditor
{

class CodeEditorBase;

// A fixed array of tokens in one allocation of exactly its size: one per block, so it is kept
// smaller than a vector.
class TokenArray
{
public:
    const Token *begin() const { return _data.get(); }
    const Token *end() const { return _data.get() + _size; }
    size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    const Token &operator[](size_t i) const { return _data[i]; }
    const Token &front() const { return _data[0]; }
    const Token &back() const { return _data[_size - 1]; }
    void assign(const TokenList &tokens);
    void clear();
    bool operator==(const TokenList &other) const;

private:
    std::unique_ptr<Token[]> _data;
    std::uint32_t _size = 0;
};

class BlockData : public QTextBlockUserData
{
public:
    // The result of the block's last parse; empty if it was not parsed.
    TokenArray tokens;
    // -1 before the first highlight; then the number of leading whitespace characters, or 0 when
    // the leading whitespace is mixed or differs from the editor's indentation mode.
    int indentation = -1;
    // Whether the character formats of the last parse are applied to the block's layout.
    bool formatsApplied = false;
    // The format of the block's first token whose underline part is "full"; null if none. It is
    // an entry of the editor's style table, which lives as long as the editor (and its
    // document).
    const StyleFormat *fullUnderlineFormat = nullptr;

    // The BlockData of a block, or null when it has none (or user data of another kind).
    static BlockData *of(const QTextBlock &block);
};

class Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    Highlighter(CodeEditorBase *editor, QTextDocument *document);

    // The editor's style table changed: formats are looked up again.
    void invalidateFormats();
    // Rehighlights the whole document: the blocks in view now, the rest when idle.
    void rehighlightDocument();
    // The first block that may not be highlighted yet; -1 when all are.
    int dirtyFrom() const { return _dirtyFrom == kClean ? -1 : _dirtyFrom; }
    // Highlights every pending block now.
    void flush();
    // Parses the pending blocks up to the last one in view (when few are pending) and applies
    // the formats of the blocks in view.
    void ensureVisibleHighlighted();
    // Applies the formats of every block (e.g. before printing the whole document).
    void formatAll();
    // Detaches from the document (for replacing the highlighter).
    void detach();

    // Blocks parsed at once after an edit, beyond those in view.
    static constexpr int kSyncBlocks = 2000;
    // Blocks formatted at once after an edit, beyond those in view.
    static constexpr int kFormatBlocks = 200;

protected:
    void highlightBlock(const QString &line) override;
    // The BlockData of the block being highlighted, created and attached when missing.
    BlockData *getCurrentBlockUserData();
    CodeEditorBase *editor() const { return _editor; }
    // Applies the indentation check and mark; returns the indentation to store.
    int _checkIndentation(const QString &line);
    // Whether blocks may be parsed without formatting them (lazy formatting). A subclass that
    // overrides highlightBlock() returns false, so that every block goes through it (then the
    // scheduling stays the same, but each block is formatted as it is highlighted).
    virtual bool _lazyFormatting() const { return true; }

private:
    static constexpr int kClean = 0x7fffffff;
    std::shared_ptr<const StyleFormat> _formatFor(TokenKind kind);
    void _onContentsChange(int from, int removed, int added);
    // Highlights blocks first..forcedLast whatever their state, then follows changes of state
    // while below stopAt. Returns the block where it stopped for the limit, or -1; `lastDone`
    // receives the last block it highlighted.
    int _pass(int first, int forcedLast, int stopAt, int *lastDone = nullptr);
    // The same through QSyntaxHighlighter, formatting as it goes.
    int _formattingPass(int first, int forcedLast, int stopAt);
    // Parses one block with the given previous state, without formatting; returns its state.
    int _parseBlock(QTextBlock block, int previousState);
    // Formats the blocks first..last that are not formatted yet.
    void _formatRange(int first, int last);
    void _formatVisible();
    int _indentationOf(const QString &line, bool *mixed, bool *differs) const;
    void _backgroundStep();
    void _markDirty(int block);
    bool _attached() const;
    int _lastVisibleBlock() const;
    int _firstVisibleBlock() const;

    int _dirtyFrom = kClean;
    int _blockCount = 1;
    bool _inPass = false;
    int _passStop = kClean;
    int _passSkipped = -1;
    int _chunk = 2000;
    QTimer _background;

    // The editor may go before the document (when the document is shared); then this stops.
    QPointer<CodeEditorBase> _editor;
    TokenList _scratch; // parse result before it is copied into the block's data
    // Per token kind: looked up yet, and the format (null when the lookup failed).
    std::array<bool, size_t(TokenKind::Count)> _looked{};
    std::array<std::shared_ptr<const StyleFormat>, size_t(TokenKind::Count)> _formats;
};

} // namespace codeeditor
