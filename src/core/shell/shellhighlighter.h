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

protected:
    void highlightBlock(const QString &line) override;
    bool _lazyFormatting() const override { return false; }

private:
    const QTextCharFormat *_formatFor(codeeditor::TokenKind kind);
    void _markIndentation(const QString &line, int from, codeeditor::BlockData *data);

    QPointer<BaseShell> _shell;
    codeeditor::TokenList _tokens;
    std::array<bool, size_t(codeeditor::TokenKind::Count)> _looked{};
    std::array<std::shared_ptr<const codeeditor::StyleFormat>, size_t(codeeditor::TokenKind::Count)>
        _formats;
};

} // namespace ruva
