#pragma once
// The syntax highlighter of the editor, and the per-block data that it leaves behind.
//
// BlockData holds a block's last parse result (tokens and block states, in order), the width of
// its indentation for the indentation guides and the full-width underline format (a cell
// separator's line). Other parts of the editor read the tokens instead of parsing again.
//
// Highlighter runs the editor's parser on every block that Qt asks it to highlight, applies the
// style elements' formats, carries the parser's state to the next block and marks leading
// whitespace that mixes tabs and spaces or differs from the editor's indentation mode.

#include "codeeditor/parsers/tokens.h"
#include "codeeditor/style.h"

#include <QSyntaxHighlighter>
#include <QTextBlockUserData>

#include <array>
#include <memory>

namespace codeeditor {

class CodeEditorBase;

class BlockData : public QTextBlockUserData
{
public:
    // The result of the block's last parse; empty if it was not parsed.
    TokenList tokens;
    // -1 before the first highlight; then the number of leading whitespace characters, or 0 when
    // the leading whitespace is mixed or differs from the editor's indentation mode.
    int indentation = -1;
    // The format of the block's first token whose underline part is "full"; null if none.
    std::shared_ptr<const StyleFormat> fullUnderlineFormat;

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

protected:
    void highlightBlock(const QString &line) override;
    // The BlockData of the block being highlighted, created and attached when missing.
    BlockData *getCurrentBlockUserData();
    CodeEditorBase *editor() const { return _editor; }
    // Applies the indentation check and mark; returns the indentation to store.
    int _checkIndentation(const QString &line);

private:
    std::shared_ptr<const StyleFormat> _formatFor(TokenKind kind);

    CodeEditorBase *_editor;
    TokenList _scratch; // parse result before it is copied into the block's data
    // Per token kind: looked up yet, and the format (null when the lookup failed).
    std::array<bool, size_t(TokenKind::Count)> _looked{};
    std::array<std::shared_ptr<const StyleFormat>, size_t(TokenKind::Count)> _formats;
};

} // namespace codeeditor
