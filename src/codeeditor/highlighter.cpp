#include "codeeditor/highlighter.h"

#include "codeeditor/base.h"
#include "codeeditor/parsers/parser.h"

namespace codeeditor {

BlockData *BlockData::of(const QTextBlock &block)
{
    return dynamic_cast<BlockData *>(block.userData());
}

Highlighter::Highlighter(CodeEditorBase *editor, QTextDocument *document)
    : QSyntaxHighlighter(document), _editor(editor)
{
}

void Highlighter::invalidateFormats()
{
    _looked.fill(false);
    for (auto &f : _formats)
        f.reset();
}

std::shared_ptr<const StyleFormat> Highlighter::_formatFor(TokenKind kind)
{
    const size_t i = size_t(kind);
    if (!_looked[i]) {
        _looked[i] = true;
        _formats[i] = _editor->_findStyleElementFormat(tokenElementName(kind));
    }
    return _formats[i];
}

BlockData *Highlighter::getCurrentBlockUserData()
{
    auto *data = dynamic_cast<BlockData *>(currentBlockUserData());
    if (!data) {
        data = new BlockData;
        setCurrentBlockUserData(data);
    }
    return data;
}

void Highlighter::highlightBlock(const QString &line)
{
    const int previousState = previousBlockState();
    BlockData *data = getCurrentBlockUserData();
    std::shared_ptr<const StyleFormat> fullUnderline;
    if (Parser *parser = _editor->parser()) {
        setCurrentBlockState(0);
        parser->parseLine(line, previousState, _scratch);
        for (const Token &tok : _scratch) {
            if (!tok.isToken()) {
                setCurrentBlockState(tok.state());
                continue;
            }
            const std::shared_ptr<const StyleFormat> format = _formatFor(tok.kind);
            if (!format)
                continue;
            const QTextCharFormat *charFormat = format->textCharFormatOrNull();
            if (!charFormat)
                continue;
            if (tok.end > tok.start)
                setFormat(tok.start, tok.end - tok.start, *charFormat);
            if (!fullUnderline && format->isFullUnderline())
                fullUnderline = format;
        }
        // assign() reuses the block's storage, or allocates exactly what the tokens need.
        data->tokens.assign(_scratch.begin(), _scratch.end());
    } else {
        data->tokens.clear();
    }
    data->fullUnderlineFormat = std::move(fullUnderline);
    data->indentation = _checkIndentation(line);
}

int Highlighter::_checkIndentation(const QString &line)
{
    int n = 0;
    bool tab = false, space = false;
    while (n < line.size() && line.at(n).isSpace()) {
        tab |= line.at(n) == QLatin1Char('\t');
        space |= line.at(n) == QLatin1Char(' ');
        ++n;
    }
    QColor colour;
    QString tip;
    if (tab && space) {
        colour = Qt::red;
        tip = QStringLiteral("Mixed tabs and spaces");
    } else if ((tab && _editor->indentUsingSpaces()) || (space && !_editor->indentUsingSpaces())) {
        colour = Qt::blue;
        tip = QStringLiteral("Whitespace differs from document setting");
    } else {
        return n;
    }
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(colour);
    mark.setToolTip(tip);
    setFormat(0, n, mark);
    return 0;
}

} // namespace codeeditor
