#pragma once
// ShellHighlighter: colours only the input of a shell console, the line of the last command
// and everything from the current prompt on; output is left as the stream writer made it.
// The current prompt is shown bold, and leading whitespace typed after a prompt is marked
// when it mixes tabs and spaces or differs from the console's indentation.

#include "codeeditor/highlighter.h"

#include <QPointer>

#include <array>
#include <memory>

namespace ruva
{

class BaseShell;

class ShellHighlighter : public codeeditor::Highlighter
{
    Q_OBJECT
public:
    ShellHighlighter(codeeditor::CodeEditorBase *editor, QTextDocument *document);

    // While the console writes output, an output line that is highlighted keeps its block
    // state, which ends the run through the changed lines there: output is never coloured,
    // and a flood should not pay a highlighting step for each of its lines. The console then
    // highlights its input with rehighlightInput().
    void setWritingOutput(bool on);
    // Highlights the line of the last command and the prompt's line (and the input below it
    // while the block states change).
    void rehighlightInput();

protected:
    void highlightBlock(const QString &line) override;
    bool _lazyFormatting() const override { return false; }

private:
    const QTextCharFormat *_formatFor(codeeditor::TokenKind kind);
    void _markIndentation(const QString &line, int from, codeeditor::BlockData *data);

    QPointer<BaseShell> _shell;
    bool _writingOutput = false;
    // The prompt's and the last command's lines when highlighted since the write began.
    int _promptDone = -1;
    int _lastCommandDone = -1;
    codeeditor::TokenList _tokens;
    std::array<bool, size_t(codeeditor::TokenKind::Count)> _looked{};
    std::array<std::shared_ptr<const codeeditor::StyleFormat>, size_t(codeeditor::TokenKind::Count)>
        _formats;
};

} // namespace ruva
