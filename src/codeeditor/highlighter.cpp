#include "codeeditor/highlighter.h"

#include "codeeditor/base.h"
#include "codeeditor/parsers/parser.h"

#include <QTextLayout>

#include <algorithm>

namespace codeeditor
{

void TokenArray::assign(const TokenList &tokens)
{
    if (tokens.size() != _size) {
        _data.reset(tokens.empty() ? nullptr : new Token[tokens.size()]);
        _size = std::uint32_t(tokens.size());
    }
    std::copy(tokens.begin(), tokens.end(), _data.get());
}

void TokenArray::clear()
{
    _data.reset();
    _size = 0;
}

bool TokenArray::operator==(const TokenList &other) const
{
    return other.size() == _size && std::equal(other.begin(), other.end(), begin());
}

BlockData *BlockData::of(const QTextBlock &block)
{
    return dynamic_cast<BlockData *>(block.userData());
}

namespace
{
// A state no parser produces: blocks set to it are highlighted whatever their old state.
constexpr int kForce = -0x7fffffff;
} // namespace

Highlighter::Highlighter(CodeEditorBase *editor, QTextDocument *document)
    : QSyntaxHighlighter(document), _editor(editor)
{
    // Take over the scheduling from QSyntaxHighlighter, which would re-highlight a whole cascade
    // (or a whole pasted document) synchronously. Should the disconnection fail, Qt's own
    // synchronous handling stays in place, which is slower but equally right.
    if (disconnect(document, SIGNAL(contentsChange(int, int, int)), this,
                   SLOT(_q_reformatBlocks(int, int, int))))
        connect(document, &QTextDocument::contentsChange, this, &Highlighter::_onContentsChange);
    _background.setSingleShot(true);
    _background.setInterval(0);
    connect(&_background, &QTimer::timeout, this, &Highlighter::_backgroundStep);
    _blockCount = document->blockCount();
    // QSyntaxHighlighter has scheduled a full synchronous pass. On an empty document it is done
    // now, while it is cheap, so that it cannot run later over a large text loaded meanwhile.
    // Existing text is left to that pass, which goes through the most derived highlightBlock().
    if (document->isEmpty())
        rehighlight();
}

void Highlighter::detach()
{
    _background.stop();
    if (document())
        disconnect(document(), &QTextDocument::contentsChange, this,
                   &Highlighter::_onContentsChange);
    setDocument(nullptr);
}

bool Highlighter::_attached() const
{
    return _editor && document() && _editor->document() == document();
}

int Highlighter::_lastVisibleBlock() const
{
    if (!_attached() || !_editor->isVisible())
        return -1;
    // Walk the block geometry down from the first visible block: hit-testing with a text
    // cursor is not safe while the document reports a change.
    QTextBlock block = _editor->_firstVisibleBlock();
    if (!block.isValid())
        return -1;
    const qreal bottom = _editor->viewport()->height();
    const QPointF offset = _editor->_contentOffset();
    int last = block.blockNumber();
    for (; block.isValid(); block = block.next()) {
        if (_editor->_blockBoundingGeometry(block).translated(offset).top() > bottom)
            break;
        last = block.blockNumber();
    }
    return last;
}

int Highlighter::_firstVisibleBlock() const
{
    if (!_attached())
        return 0;
    return std::max(0, _editor->_firstVisibleBlock().blockNumber());
}

void Highlighter::_markDirty(int block)
{
    if (block < _dirtyFrom)
        _dirtyFrom = block;
    if (_dirtyFrom < document()->blockCount()) {
        if (!_background.isActive())
            _background.start();
    } else {
        _dirtyFrom = kClean;
    }
}

int Highlighter::_indentationOf(const QString &line, bool *mixed, bool *differs) const
{
    int n = 0;
    bool tab = false, space = false;
    while (n < line.size() && line.at(n).isSpace()) {
        tab |= line.at(n) == QLatin1Char('\t');
        space |= line.at(n) == QLatin1Char(' ');
        ++n;
    }
    const bool spaces = _editor->indentUsingSpaces();
    *mixed = tab && space;
    *differs = !*mixed && ((tab && spaces) || (space && !spaces));
    return n;
}

int Highlighter::_parseBlock(QTextBlock block, int previousState)
{
    auto *data = dynamic_cast<BlockData *>(block.userData());
    if (!data) {
        data = new BlockData;
        block.setUserData(data);
    }
    int state = block.userState();
    const StyleFormat *fullUnderline = nullptr;
    const QString line = block.text();
    if (Parser *parser = _editor->parser()) {
        parser->parseLine(line, previousState, _scratch);
        state = resultState(_scratch);
        for (const Token &tok : _scratch) {
            if (fullUnderline || !tok.isToken())
                continue;
            const std::shared_ptr<const StyleFormat> format = _formatFor(tok.kind);
            if (format && format->textCharFormatOrNull() && format->isFullUnderline())
                fullUnderline = format.get();
        }
        data->tokens.assign(_scratch);
    } else {
        data->tokens.clear();
    }
    data->fullUnderlineFormat = fullUnderline;
    bool mixed, differs;
    const int n = _indentationOf(line, &mixed, &differs);
    data->indentation = (mixed || differs) ? 0 : n;
    data->formatsApplied = false;
    block.setUserState(state);
    return state;
}

int Highlighter::_pass(int first, int forcedLast, int stopAt, int *lastDone)
{
    if (lastDone)
        *lastDone = first - 1;
    if (!_lazyFormatting()) {
        const int skipped = _formattingPass(first, forcedLast, stopAt);
        if (lastDone)
            *lastDone = skipped >= 0 ? skipped - 1 : forcedLast;
        return skipped;
    }
    QTextBlock block = document()->findBlockByNumber(first);
    int previous = block.previous().isValid() ? block.previous().userState() : -1;
    for (int n = first; block.isValid(); ++n, block = block.next()) {
        if (n >= stopAt)
            return n;
        const int old = block.userState();
        const bool parsedBefore = BlockData::of(block) != nullptr;
        previous = _parseBlock(block, previous);
        if (lastDone)
            *lastDone = n;
        // Like QSyntaxHighlighter: past the forced range, go on only while states change.
        if (n >= forcedLast && parsedBefore && previous == old)
            break;
    }
    return -1;
}

int Highlighter::_formattingPass(int first, int forcedLast, int stopAt)
{
    QTextBlock block = document()->findBlockByNumber(first);
    if (!block.isValid())
        return -1;
    QTextBlock b = block;
    for (int n = first; b.isValid() && n <= forcedLast; ++n, b = b.next())
        b.setUserState(kForce);
    _inPass = true;
    _passStop = stopAt;
    _passSkipped = -1;
    rehighlightBlock(block);
    _inPass = false;
    return _passSkipped;
}

void Highlighter::_formatRange(int first, int last)
{
    // Skip the formatted blocks at both ends; the rest goes through QSyntaxHighlighter at once.
    QTextBlock b = document()->findBlockByNumber(first);
    while (b.isValid() && first <= last && BlockData::of(b) && BlockData::of(b)->formatsApplied) {
        b = b.next();
        ++first;
    }
    if (!b.isValid() || first > last)
        return;
    QTextBlock e = document()->findBlockByNumber(last);
    while (last > first && BlockData::of(e) && BlockData::of(e)->formatsApplied) {
        e = e.previous();
        --last;
    }
    // The previous states are those of the parse just done, so the result is the same; the
    // limit keeps a block whose state was stale from cascading further.
    _formattingPass(first, last, last + 1);
}

void Highlighter::_formatVisible()
{
    const int last = _lastVisibleBlock();
    if (last >= 0)
        _formatRange(_firstVisibleBlock(), last);
}

void Highlighter::_onContentsChange(int from, int removed, int added)
{
    // A change that our own formatting reports is not an edit.
    if (!_editor || _inPass)
        return;
    QTextDocument *doc = document();
    const int count = doc->blockCount();
    const int delta = count - _blockCount;
    _blockCount = count;
    const QTextBlock firstBlock = doc->findBlock(from);
    if (!firstBlock.isValid())
        return;
    QTextBlock lastBlock = doc->findBlock(from + added + (removed > 0 ? 1 : 0));
    if (!lastBlock.isValid())
        lastBlock = doc->lastBlock();
    const int first = firstBlock.blockNumber();
    const int last = lastBlock.blockNumber();

    // Keep the stale region where it is in the text.
    if (_dirtyFrom != kClean && first < _dirtyFrom) {
        _dirtyFrom += delta;
        if (_dirtyFrom <= last)
            _dirtyFrom = last + 1;
    }
    const int lastVisible = _lastVisibleBlock();
    const int limit = std::max(lastVisible, first + kSyncBlocks);
    const int stopAt = first < _dirtyFrom ? std::min(limit + 1, _dirtyFrom) : limit + 1;
    const int forcedLast = std::min(last, stopAt - 1);
    int lastDone = first;
    const int skipped = _pass(first, forcedLast, stopAt, &lastDone);
    if (forcedLast < last)
        _markDirty(forcedLast + 1);
    if (skipped >= 0)
        _markDirty(skipped);
    if (_dirtyFrom != kClean && _dirtyFrom >= count)
        _dirtyFrom = kClean;
    if (_lazyFormatting()) {
        // In view, the blocks in view are formatted; a hidden editor formats a margin instead.
        if (lastVisible < 0)
            _formatRange(first, std::min(lastDone, first + kFormatBlocks - 1));
        else
            _formatVisible();
    }
}

void Highlighter::rehighlightDocument()
{
    if (!document() || !_editor)
        return;
    _blockCount = document()->blockCount();
    _dirtyFrom = kClean;
    const int last = std::min(_blockCount - 1, std::max(_lastVisibleBlock(), kSyncBlocks));
    _pass(0, last, last + 1);
    if (last + 1 < _blockCount)
        _markDirty(last + 1);
    if (_lazyFormatting()) {
        if (_lastVisibleBlock() < 0)
            _formatRange(0, std::min(last, kFormatBlocks - 1));
        else
            _formatVisible();
    }
}

void Highlighter::_backgroundStep()
{
    if (_dirtyFrom == kClean || !document() || !_editor)
        return;
    const int count = document()->blockCount();
    if (_dirtyFrom >= count) {
        _dirtyFrom = kClean;
        return;
    }
    // Chunks of about 3 ms, so that input and painting stay smooth even on a busy machine.
    QElapsedTimer timer;
    timer.start();
    const int first = _dirtyFrom;
    const int last = std::min(count - 1, first + _chunk - 1);
    _dirtyFrom = kClean;
    _pass(first, last, last + 1);
    const qint64 ns = std::max<qint64>(timer.nsecsElapsed(), 1);
    const int done = last - first + 1;
    _chunk = int(std::clamp<qint64>(qint64(done) * 3000000 / ns, 100, 200000));
    if (last + 1 < count)
        _markDirty(last + 1);
    if (_lazyFormatting()) {
        const int lastVisible = _lastVisibleBlock();
        if (lastVisible >= first)
            _formatVisible();
    }
}

void Highlighter::flush()
{
    while (_dirtyFrom != kClean)
        _backgroundStep();
    _background.stop();
}

void Highlighter::ensureVisibleHighlighted()
{
    const int lastVisible = _lastVisibleBlock();
    if (lastVisible < 0)
        return;
    if (_dirtyFrom != kClean && lastVisible >= _dirtyFrom &&
        lastVisible - _dirtyFrom <= kSyncBlocks) {
        const int first = _dirtyFrom;
        _dirtyFrom = kClean;
        _pass(first, lastVisible, lastVisible + 1);
        _markDirty(lastVisible + 1);
    }
    if (_lazyFormatting())
        _formatVisible();
}

void Highlighter::formatAll()
{
    flush();
    if (_lazyFormatting() && document())
        _formatRange(0, document()->blockCount() - 1);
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
    if (!_looked[i] && _editor) {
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
    if (_inPass && currentBlock().blockNumber() >= _passStop) {
        // Beyond the limit of this pass: keep the block as it is (formats and state), which
        // also ends QSyntaxHighlighter's cascade here; the block stays pending.
        _passSkipped = currentBlock().blockNumber();
        for (const QTextLayout::FormatRange &r : currentBlock().layout()->formats())
            setFormat(r.start, r.length, r.format);
        return;
    }
    if (!_editor)
        return;
    const int previousState = previousBlockState();
    BlockData *data = getCurrentBlockUserData();
    const StyleFormat *fullUnderline = nullptr;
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
                fullUnderline = format.get();
        }
        // assign() reuses the block's storage, or allocates exactly what the tokens need.
        data->tokens.assign(_scratch);
    } else {
        data->tokens.clear();
    }
    data->fullUnderlineFormat = fullUnderline;
    data->indentation = _checkIndentation(line);
    data->formatsApplied = true;
}

int Highlighter::_checkIndentation(const QString &line)
{
    bool mixed, differs;
    const int n = _indentationOf(line, &mixed, &differs);
    QColor colour;
    QString tip;
    if (mixed) {
        colour = Qt::red;
        tip = QStringLiteral("Mixed tabs and spaces");
    } else if (differs) {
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
