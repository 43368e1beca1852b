/*
 * Colours the input of a shell console and leaves its output alone. Each block is placed against
 * the shell's prompt cursor (_cursor1) and last-command cursor: block 0 and output blocks get no
 * formats, while input blocks go through the editor's parser starting from the previous block
 * state, and tokens before the prompt's end are skipped. Formats for each token kind are looked up
 * on first use and cached until the editor's style changes. setWritingOutput() and
 * rehighlightInput() work as a pair: during a write, highlightBlock() records which input lines it
 * already reached, so that rehighlightInput() can skip them.
 */
#include "core/shell/shellhighlighter.h"

#include "codeeditor/parsers/parser.h"
#include "core/shell/baseshell.h"
#include "util/locale.h"

#include <QTextBlock>

#include <utility>

namespace ruva
{

using namespace codeeditor;

ShellHighlighter::ShellHighlighter(CodeEditorBase *editor, QTextDocument *document)
    : Highlighter(editor, document), _shell(qobject_cast<BaseShell *>(editor))
{
    // The style table may change; look the formats up again then.
    connect(editor, &CodeEditorBase::styleChanged, this, [this] {
        // Clearing the flags makes _formatFor() ask the editor again the next time each kind is
        // used.
        _looked.fill(false);
        for (auto &f : _formats)
            f.reset();
    });
}

// Looks each kind up once; a kind whose lookup found nothing stays null without a new lookup until
// styleChanged. Without an editor the flag stays unset, so the lookup is tried again later.
const QTextCharFormat *ShellHighlighter::_formatFor(TokenKind kind)
{
    // Token kinds index both arrays, which are sized by TokenKind::Count.
    const size_t i = size_t(kind);
    if (!_looked[i] && editor()) {
        _looked[i] = true;
        _formats[i] = editor()->_findStyleElementFormat(tokenElementName(kind));
    }
    // A style element without a character format gives null, and the caller then applies nothing.
    return _formats[i] ? _formats[i]->textCharFormatOrNull() : nullptr;
}

void ShellHighlighter::highlightBlock(const QString &line)
{
    BaseShell *shell = _shell;
    if (!shell || !editor())
        return;
    const QTextBlock block = currentBlock();
    const int number = block.blockNumber();
    const QTextBlock promptBlock = shell->_cursor1.block();
    const QTextBlock lastCommandBlock = shell->_lastCommandCursor.block();
    // The last command's line counts as such only above the prompt's block; when it is the
    // prompt's block, it is handled as the prompt line.
    const bool isLastCommand = number == lastCommandBlock.blockNumber() && number < promptBlock.blockNumber();
    const bool fromPrompt = number >= promptBlock.blockNumber();
    // Only when no write is in progress does an output line get state 0; during a write it keeps
    // its old state, so the run through changed lines stops there.
    if (number == 0 || (!isLastCommand && !fromPrompt)) {
        // Output: no tokens, no formats, no state carried to the input below.
        if (!_writingOutput)
            setCurrentBlockState(0);
        return;
    }
    // These numbers let rehighlightInput() skip lines that this write has already highlighted.
    if (_writingOutput) {
        if (number == promptBlock.blockNumber())
            _promptDone = number;
        else if (isLastCommand)
            _lastCommandDone = number;
    }

    // On the prompt line the prompt runs from _cursor1 to _cursor2, or to the line's end when
    // _cursor2 is in another block. On the last command's line it ends at that cursor. Other input
    // lines have no prompt, so tokens are coloured from column 0.
    int promptStart = 0, promptEnd = 0;
    if (number == promptBlock.blockNumber()) {
        promptStart = shell->_cursor1.positionInBlock();
        promptEnd = shell->_cursor2.block() == block ? shell->_cursor2.positionInBlock()
                                                     : line.size();
    } else if (isLastCommand) {
        promptEnd = shell->_lastCommandCursor.positionInBlock();
    }

    BlockData *data = getCurrentBlockUserData();
    setCurrentBlockState(0);
    Parser *parser = editor()->parser();
    // A last command's line whose text after the prompt starts with "(executing " is not parsed,
    // and its stored tokens are cleared.
    const bool executing =
        isLastCommand && line.mid(promptEnd).startsWith(QLatin1String("(executing "));
    if (parser && !executing) {
        // previousBlockState() is -1 for the first block or an unset state; the parser gets 0
        // then.
        const int previous = std::max(0, previousBlockState());
        parser->parseLine(line, previous, _tokens);
        for (const Token &tok : _tokens) {
            // Non-token entries carry the parser's state; the last one becomes this block's state
            // and is passed on to the next line.
            if (!tok.isToken()) {
                setCurrentBlockState(tok.state());
                continue;
            }
            // Skips tokens that start inside the prompt, and empty or reversed ranges.
            if (tok.start < promptEnd || tok.end <= tok.start)
                continue;
            if (const QTextCharFormat *format = _formatFor(tok.kind))
                setFormat(tok.start, tok.end - tok.start, *format);
        }
        // The block data keeps every parsed token, including those skipped inside the prompt.
        data->tokens.assign(_tokens);
    } else {
        data->tokens.clear();
    }
    // Applied after the tokens, over the prompt's own range only.
    if (number == promptBlock.blockNumber() && promptEnd > promptStart) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        setFormat(promptStart, promptEnd - promptStart, bold);
    }
    // Indentation is measured from the prompt's end, so the prompt's text is not counted.
    _markIndentation(line, promptEnd, data);
    data->formatsApplied = true;
}

void ShellHighlighter::setWritingOutput(bool on)
{
    _writingOutput = on;
    // Starting a write forgets the lines done before, so each write counts its own.
    if (on)
        _promptDone = _lastCommandDone = -1;
}

void ShellHighlighter::rehighlightInput()
{
    BaseShell *shell = _shell;
    if (!shell || !document())
        return;
    // Output lines keep their state here too, so each run stops at the end of the input.
    const bool writing = std::exchange(_writingOutput, true);
    const QTextBlock prompt = shell->_cursor1.block();
    const QTextBlock lastCommand = shell->_lastCommandCursor.block();
    // Only a last command above the prompt, not in block 0 and not already done during this write.
    if (lastCommand.isValid() && lastCommand.blockNumber() > 0 &&
        lastCommand.blockNumber() < prompt.blockNumber() &&
        lastCommand.blockNumber() != _lastCommandDone)
        rehighlightBlock(lastCommand);
    // The lines below the prompt follow as long as their states change. The first line is
    // never coloured, and a change there has gone through highlightBlock() already.
    if (prompt.blockNumber() > 0 && prompt.blockNumber() != _promptDone)
        rehighlightBlock(prompt);
    _writingOutput = writing;
}

// Example: line ">>> \tx" with from 4 and indentUsingSpaces() true has only a tab, so its one
// character gets a blue underline and indentation 0. Tabs and spaces together are red whatever the
// setting.
void ShellHighlighter::_markIndentation(const QString &line, int from, BlockData *data)
{
    int n = from;
    bool tab = false, space = false;
    while (n < line.size() && (line.at(n) == QLatin1Char(' ') || line.at(n) == QLatin1Char('\t'))) {
        tab |= line.at(n) == QLatin1Char('\t');
        space |= line.at(n) == QLatin1Char(' ');
        ++n;
    }
    const bool spaces = editor()->indentUsingSpaces();
    QColor colour;
    QString tip;
    if (tab && space) {
        colour = Qt::red;
        tip = translate("shell", QStringLiteral("Mixed tabs and spaces"));
    } else if ((tab && spaces) || (space && !spaces)) {
        colour = Qt::blue;
        tip = translate("shell", QStringLiteral("Whitespace differs from document setting"));
    } else {
        // Only consistent indentation is stored as a width; marked lines store 0.
        data->indentation = n - from;
        return;
    }
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(colour);
    mark.setToolTip(tip);
    setFormat(from, n - from, mark);
    data->indentation = 0;
}

} // namespace ruva
