/*
 * A QPlainTextEdit that adds named options, a table of style element formats, extensions that hook
 * into events, indentation, navigation, text helpers and left margin bars. Construction runs in
 * two steps: _init registers the two indentation options and makes the highlighter, then
 * _finishConstruction fills the style table, applies option defaults, the given options and the
 * built-in style, and installs the extensions. Each event handler runs a chain: every extension
 * that asked for that event gets a Next to pass the event on, and after the last one the plain
 * QPlainTextEdit handling runs. A style change emits styleChanged through a later call, which
 * reapplies the style sheet and rehighlights.
 */
#include "codeeditor/base.h"

#include "codeeditor/highlighter.h"
#include "codeeditor/manager.h"
#include "codeeditor/misc.h"
#include "codeeditor/parsers/parser.h"
#include "codeeditor/textutils.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

namespace codeeditor
{

// --- Extension plumbing

Extension::~Extension() = default;

void Extension::_addOption(const QString &name, std::function<QVariant()> getter,
                           std::function<void(const QVariant &)> setter,
                           const QVariant &defaultValue)
{
    CodeEditorBase::Option o;
    o.name = name;
    // Example: "indentWidth" gives the setter name "setIndentWidth".
    o.setterName = QStringLiteral("set") + name.left(1).toUpper() + name.mid(1);
    o.get = std::move(getter);
    o.set = std::move(setter);
    o.defaultValue = defaultValue;
    _editor->_addOption(std::move(o));
}

void Next::operator()() const
{
    // Runs the next extension in the same chain, or the editor's own handling once none is left.
    _editor->_runChain(_chain, _index + 1, _event);
}

// --- Construction

CodeEditorBase::CodeEditorBase(QWidget *parent, const QVariantMap &options) : QPlainTextEdit(parent)
{
    _init();
    // Defaults go first, then the given options, so the given options win.
    _finishConstruction(options);
}

CodeEditorBase::CodeEditorBase(QWidget *parent, DeferInit) : QPlainTextEdit(parent)
{
    // Leaves the style table, option defaults, built-in style and extension installs for a later
    // _finishConstruction.
    _init();
}

CodeEditorBase::~CodeEditorBase()
{
    // Extensions may refer to the editor while they go; drop them while it is still whole.
    for (auto &chain : _chains)
        chain.clear();
    _extensions.clear();
}

void CodeEditorBase::_init()
{
    _zoom = 0;
    // _zoom must be set first, since setFont adds it to the default point size.
    setFont();
    _highlighter = new Highlighter(this, document());
    document()->setDefaultTextOption(QTextOption());
    connect(this, &QPlainTextEdit::cursorPositionChanged, viewport(),
            QOverload<>::of(&QWidget::update));
    // Blocks scrolled into view are highlighted before they are painted (QPlainTextEdit
    // scrolls to the cursor without going through scrollContentsBy).
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &, int dy) {
        // Only vertical scrolls (dy not zero) can bring new blocks into view.
        if (dy && _highlighter)
            _highlighter->ensureVisibleHighlighted();
    });

    Option o;
    o.name = QStringLiteral("indentWidth");
    o.setterName = QStringLiteral("setIndentWidth");
    o.get = [this] { return QVariant(indentWidth()); };
    o.set = [this](const QVariant &v) { setIndentWidth(v.toInt()); };
    o.defaultValue = 4;
    _addOption(o);
    o.name = QStringLiteral("indentUsingSpaces");
    // The same Option is reused; _addOption takes it by value, so the first registration keeps its
    // own copy.
    o.setterName = QStringLiteral("setIndentUsingSpaces");
    o.get = [this] { return QVariant(indentUsingSpaces()); };
    o.set = [this](const QVariant &v) { setIndentUsingSpaces(v.toBool()); };
    o.defaultValue = false;
    _addOption(o);
}

void CodeEditorBase::_finishConstruction(const QVariantMap &options)
{
    _descriptions = _classStyleElementDescriptions();
    // Each described element starts from its default format. Lookups later reach it through
    // StyleElementDescription::keyOf.
    for (const auto &d : qAsConst(_descriptions))
        _styleTable[d.key()] = std::make_shared<StyleFormat>(d.defaultFormat());
    connect(this, &CodeEditorBase::styleChanged, this, &CodeEditorBase::_afterSetStyle);

    for (auto &entry : _options) {
        const Option &o = entry.second;
        if (!o.defaultValue.isValid())
            continue;
        // A setter that throws on its default is logged by setter name, and the remaining options
        // still get their defaults.
        try {
            o.set(o.defaultValue);
        } catch (...) {
            printLine(QStringLiteral("Error initing option ") + o.setterName);
        }
    }
    setOptions(options);
    // Only the elements this editor has: a base editor alone has just "Editor.text", and the
    // built-in style must not make every such editor print warnings.
    StyleEntries defaults;
    for (const auto &entry : builtinDefaultStyle())
        if (_findStyleElementFormat(entry.first))
            defaults.append(entry);
    setStyle(defaults);

    // Extensions are installed in the reverse of the order they were added.
    for (auto it = _extensions.rbegin(); it != _extensions.rend(); ++it)
        (*it)->install();
}

Extension *CodeEditorBase::_addExtension(std::unique_ptr<Extension> extension)
{
    Extension *e = extension.get();
    _extensions.push_back(std::move(extension));
    // Bit i of the mask puts the extension in chain i, after those added earlier. Example:
    // 0b100001 joins the key press and show chains.
    const unsigned mask = e->handlers();
    for (int i = 0; i < Extension::ChainCount; ++i)
        if (mask & (1u << i))
            _chains[i].push_back(e);
    return e;
}

// --- Options

QString CodeEditorBase::optionKey(const QString &key)
{
    // Example: "setIndentWidth" and "IndentWidth" both give "indentwidth". Any key that starts
    // with "set", in any case, loses those three letters.
    QString k = key.toLower();
    if (k.startsWith(QLatin1String("set")))
        k.remove(0, 3);
    return k;
}

void CodeEditorBase::_addOption(Option option)
{
    // Stored under the same normalised key that optionKey gives, so lookup works by option name or
    // setter name. A second option with the same key replaces the first.
    QString rest = option.name;
    if (rest.startsWith(QLatin1String("set"), Qt::CaseInsensitive))
        rest.remove(0, 3);
    _options[rest.toLower()] = std::move(option);
}

bool CodeEditorBase::hasOption(const QString &key) const
{
    return _options.count(optionKey(key)) > 0;
}

QVariant CodeEditorBase::option(const QString &key) const
{
    auto it = _options.find(optionKey(key));
    // An unknown key gives an invalid QVariant.
    return it == _options.end() ? QVariant() : it->second.get();
}

bool CodeEditorBase::setOption(const QString &key, const QVariant &value)
{
    auto it = _options.find(optionKey(key));
    if (it == _options.end())
        return false;
    // Exceptions from the setter, such as setIndentWidth's Error, reach the caller.
    it->second.set(value);
    return true;
}

QStringList CodeEditorBase::optionNames() const
{
    QStringList out;
    for (const auto &entry : _options)
        out << entry.second.name;
    return out;
}

void CodeEditorBase::setOptions(const QVariantMap &options, const QVariantMap &more)
{
    // Later keys override earlier ones when they name the same option.
    std::vector<std::pair<QString, QVariant>> entries;
    // Keys of more replace equal keys of options. Keys that differ only in case or a "set" prefix
    // both stay, and the map's sorted key order decides which is applied last.
    QVariantMap merged = options;
    for (auto it = more.begin(); it != more.end(); ++it)
        merged.insert(it.key(), it.value());
    QStringList invalid;
    for (auto it = merged.begin(); it != merged.end(); ++it) {
        if (!setOption(it.key(), it.value()))
            invalid << it.key();
    }
    // Unknown keys are only reported, together in one line, never raised.
    if (!invalid.isEmpty())
        printLine(QStringLiteral("Warning, invalid options given: ") +
                  invalid.join(QStringLiteral(", ")));
}

// --- Font and zoom

QFont CodeEditorBase::setFont()
{
    return setFont(Manager::defaultFont());
}

QFont CodeEditorBase::setFont(const QString &family)
{
    return setFont(QFont(family));
}

QFont CodeEditorBase::setFont(const QFont &given)
{
    QFont probe = given;
    probe.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    const QFontInfo info(probe);
    const QFont defaultFont = Manager::defaultFont();
    // A font whose resolved match is not fixed pitch is swapped for the default family. The size
    // always comes from the default font plus the zoom, so the given font's size is ignored.
    const QString family = info.fixedPitch() ? info.family() : defaultFont.family();
    QFont font(family);
    font.setPointSize(defaultFont.pointSize() + _zoom);
    QPlainTextEdit::setFont(font);
    emit fontChanged();
    return font;
}

int CodeEditorBase::setZoom(int zoom)
{
    const int size = Manager::defaultFont().pointSize();
    // Clamped so the point size stays at least 1. Example: with a default of 10, a zoom of -20
    // becomes -9.
    _zoom = std::max(1 - size, zoom);
    setFont(font().family());
    return _zoom;
}

// --- Style

StyleElementDescriptions CodeEditorBase::getStyleElementDescriptions()
{
    // A base editor has just the one element, "Editor.text".
    return {EditorElements::text()};
}

StyleElementDescriptions CodeEditorBase::_classStyleElementDescriptions() const
{
    return getStyleElementDescriptions();
}

std::shared_ptr<StyleFormat> CodeEditorBase::_findStyleElementFormat(const QString &name) const
{
    auto it = _styleTable.find(StyleElementDescription::keyOf(name));
    return it == _styleTable.end() ? nullptr : it->second;
}

StyleFormat &CodeEditorBase::getStyleElementFormat(const QString &name) const
{
    auto format = _findStyleElementFormat(name);
    // Unknown names throw here, while setStyle only warns about them.
    if (!format)
        throw Error(QStringLiteral("Not a known style element name: \"%1\".").arg(name));
    return *format;
}

void CodeEditorBase::setStyle(const StyleEntries &style, const StyleEntries &more)
{
    StyleEntries all = style;
    for (const auto &entry : more) {
        QString key = entry.first;
        // Keys in more use underscores for dots, so "Editor_text" becomes "Editor.text".
        all.append(qMakePair(key.replace(QLatin1Char('_'), QLatin1Char('.')), entry.second));
    }
    QStringList invalid;
    for (const auto &entry : qAsConst(all)) {
        // Entries are applied in order, so a later entry for the same element updates over an
        // earlier one.
        if (auto format = _findStyleElementFormat(entry.first))
            format->update(entry.second);
        else
            invalid << entry.first;
    }
    if (!invalid.isEmpty())
        printLine(QStringLiteral("Warning, invalid style names given: ") +
                  invalid.join(QLatin1Char(',')));
    // Visible: styleChanged is emitted through a later call. Hidden: only the style sheet is set
    // now, and the signal waits for showEvent, which checks _styleChangePending.
    if (isVisible()) {
        _styleChangePending = false;
        _emitStyleChangedLater();
    } else {
        _styleChangePending = true;
        // While hidden (and usually still empty) the style sheet is cheap to set; doing it now
        // spares the first show a re-polish of a document that may be large by then.
        _applyStyleSheet();
    }
}

void CodeEditorBase::_emitStyleChangedLater()
{
    // The QPointer drops the call if the editor is deleted before it runs.
    QPointer<CodeEditorBase> self(this);
    callLaterNamed(QStringLiteral("CodeEditorBase.styleChanged"), [self] {
        if (self)
            emit self->styleChanged();
    });
}

void CodeEditorBase::_applyStyleSheet()
{
    auto text = _findStyleElementFormat(QStringLiteral("Editor.text"));
    if (!text)
        return;
    // A missing fore or back leaves that value empty in the sheet.
    const QString fore =
        text->has(QStringLiteral("fore")) ? (*text)[QStringLiteral("fore")] : QString();
    const QString back =
        text->has(QStringLiteral("back")) ? (*text)[QStringLiteral("back")] : QString();
    const QString sheet =
        QStringLiteral("QPlainTextEdit{ color:%1; background-color:%2; }").arg(fore, back);
    // Setting a style sheet re-polishes the widget, which is costly with a large document.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

void CodeEditorBase::_afterSetStyle()
{
    _applyStyleSheet();
    viewport()->update();
    QPointer<CodeEditorBase> self(this);
    callLaterNamed(QStringLiteral("CodeEditorBase.rehighlight"), [self] {
        // Formats are reset and the whole document is highlighted again in a later call.
        if (self && self->_highlighter) {
            self->_highlighter->invalidateFormats();
            self->_highlighter->rehighlightDocument();
        }
    });
}

// --- Indentation

void CodeEditorBase::setIndentWidth(int value)
{
    if (value <= 0)
        throw Error(QStringLiteral("indentWidth must be >0"));
    _indentWidth = value;
    // The tab stop distance is the width of that many 'i' characters in the current font.
    setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QString(value, QLatin1Char('i'))));
}

void CodeEditorBase::setIndentUsingSpaces(bool value)
{
    _indentUsingSpaces = value;
    // The whole document is highlighted again after the change.
    if (_highlighter)
        _highlighter->rehighlightDocument();
}

void CodeEditorBase::indentBlock(QTextCursor &cursor, int amount)
{
    const int w = _indentWidth;
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    int len = 0, n = 0;
    while (len < text.size() && text.at(len).isSpace()) {
        // Leading whitespace is counted in columns, with a tab moving to the next multiple of w.
        // Example, w 4: space, tab, space gives 1, 4, 5 columns over len 3.
        n = text.at(len) == QLatin1Char('\t') ? (n / w + 1) * w : n + 1;
        ++len;
    }
    cursor.setPosition(block.position());
    // Selects exactly the leading whitespace, which the insert below replaces.
    cursor.setPosition(block.position() + len, QTextCursor::KeepAnchor);
    if (_indentUsingSpaces) {
        int c = n % w;
        // Spaces snap to the indent grid. Example, w 4, n 5: indenting gives c 1 and 8 columns;
        // dedenting gives c -3 and 4 columns. Dedenting from 0 stops at 0.
        if (c != 0 && amount < 0)
            c = -(w - c);
        n = n + w * amount - c;
        cursor.insertText(QString(std::max(n, 0), QLatin1Char(' ')));
    } else {
        // Tabs count whole indent steps only. Example, w 4, n 5 indented: 1 + 1 = 2 tabs, and the
        // extra column is lost.
        const int t = n / w + amount;
        cursor.insertText(QString(std::max(t, 0), QLatin1Char('\t')));
    }
}

void CodeEditorBase::dedentBlock(QTextCursor &cursor)
{
    indentBlock(cursor, -1);
}

void CodeEditorBase::indentSelection()
{
    doForSelectedBlocks([this](QTextCursor &c) { indentBlock(c); });
}

void CodeEditorBase::dedentSelection()
{
    doForSelectedBlocks([this](QTextCursor &c) { dedentBlock(c); });
}

// --- Navigation and iteration

void CodeEditorBase::gotoLine(int lineNumber, bool keepHorizontalPos)
{
    // Line numbers start at 1 and block numbers at 0.
    gotoBlock(lineNumber - 1, keepHorizontalPos);
}

void CodeEditorBase::gotoBlock(int blockNumber, bool keepHorizontalPos)
{
    QTextCursor cursor = textCursor();
    const int x = cursor.verticalMovementX();
    cursor.movePosition(QTextCursor::Start);
    if (blockNumber > 0)
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, blockNumber);
    if (keepHorizontalPos) {
        // A move away and back with the remembered x puts the cursor on the target line near its
        // old column. On the first line it moves down first; with a single line it stays at the
        // block start.
        if (cursor.movePosition(QTextCursor::Up)) {
            cursor.setVerticalMovementX(x);
            cursor.movePosition(QTextCursor::Down);
        } else if (cursor.movePosition(QTextCursor::Down)) {
            cursor.setVerticalMovementX(x);
            cursor.movePosition(QTextCursor::Up);
        }
    }
    setTextCursor(cursor);
    const int margin = int(height() * 0.2);
    const QRect rect = cursorRect();
    // Centres only when the cursor is within a fifth of the height from the top or bottom edge, or
    // outside the view.
    if (rect.top() < margin || rect.bottom() + margin > height())
        centerCursor();
}

void CodeEditorBase::doForSelectedBlocks(const std::function<void(QTextCursor &)> &function)
{
    // This copy tracks the edits, so the selection's ends follow what the function changes.
    const QTextCursor selection = textCursor();
    QTextCursor cursor = selection;
    // All changes form one undo step.
    cursor.beginEditBlock();
    cursor.setPosition(selection.selectionStart());
    cursor.movePosition(QTextCursor::StartOfBlock);
    // The second condition runs the first block even for an empty selection. A selection ending
    // exactly at a block's start leaves that block out. The last-block check stops at the end of
    // the document.
    while (cursor.position() < selection.selectionEnd() ||
           cursor.position() <= selection.selectionStart()) {
        QTextCursor copy = cursor;
        function(copy);
        if (!cursor.block().next().isValid())
            break;
        cursor.movePosition(QTextCursor::NextBlock);
    }
    cursor.endEditBlock();
}

void CodeEditorBase::doForVisibleBlocks(const std::function<void(QTextCursor &)> &function)
{
    if (!isVisible())
        return;
    // Starts at the block at the top left of the viewport and stops after the first block reaching
    // past the bottom, or after the last block.
    QTextCursor cursor = cursorForPosition(QPoint(0, 0));
    cursor.movePosition(QTextCursor::StartOfBlock);
    for (;;) {
        QTextCursor copy = cursor;
        function(copy);
        if (cursorRect(cursor).bottom() > height() || !cursor.block().next().isValid())
            break;
        cursor.movePosition(QTextCursor::NextBlock);
    }
}

// --- Text

QString CodeEditorBase::toPlainText() const
{
    QString text = document()->toRawText();
    for (QChar &c : text) {
        const ushort u = c.unicode();
        // toRawText keeps paragraph and line separators and Qt's frame markers; all four become
        // '\n'.
        if (u == 0x2029 || u == 0x2028 || u == 0xFDD0 || u == 0xFDD1)
            c = QLatin1Char('\n');
    }
    return text;
}

void CodeEditorBase::justifyText(int linewidth)
{
    QTextCursor cursor = textCursor();
    // The selection is widened to whole blocks, and that text is replaced by what TextReshaper
    // makes of it at linewidth.
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    cursor.setPosition(start);
    cursor.movePosition(QTextCursor::StartOfBlock);
    const int blockStart = cursor.position();
    cursor.setPosition(end);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.setPosition(blockStart, QTextCursor::KeepAnchor);
    const QString text = cursor.selectedText();
    TextReshaper reshaper(linewidth);
    reshaper.pushText(text);
    cursor.insertText(reshaper.popText());
}

void CodeEditorBase::toggleCase()
{
    QTextCursor cursor = textCursor();
    const QString text = cursor.selectedText();
    // Upper-cases only when there are cased letters and all of them are lower. Example: "abc"
    // becomes "ABC", "aBc" becomes "abc", and "12" stays as it is.
    bool anyCased = false, allLower = true;
    for (QChar c : text) {
        if (c.toLower() != c.toUpper()) {
            anyCased = true;
            if (c != c.toLower())
                allLower = false;
        }
    }
    const QString changed = (anyCased && allLower) ? text.toUpper() : text.toLower();
    const int start = cursor.selectionStart();
    cursor.insertText(changed);
    cursor.setPosition(start);
    // Selects by the changed text's length, which case changes can make differ from the
    // original's.
    cursor.setPosition(start + changed.size(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

// --- Margin bars

int CodeEditorBase::_setLeftBarMargin(int handle, int width)
{
    // A handle outside the list, such as -1, adds a new bar and returns its index; a valid handle
    // changes that bar's width. The left viewport margin is the sum of all widths.
    if (handle < 0 || size_t(handle) >= _leftBars.size()) {
        _leftBars.push_back(width);
        handle = int(_leftBars.size()) - 1;
    } else {
        _leftBars[size_t(handle)] = width;
    }
    int total = 0;
    for (int w : _leftBars)
        total += w;
    setViewportMargins(total, 0, 0, 0);
    return handle;
}

int CodeEditorBase::_getMarginBeforeLeftBar(int handle) const
{
    int total = 0;
    // A handle past the end gives the total of all bars.
    for (int i = 0; i < handle && size_t(i) < _leftBars.size(); ++i)
        total += _leftBars[size_t(i)];
    return total;
}

int CodeEditorBase::_leftBarWidth(int handle) const
{
    // An unknown handle has width 0.
    return handle >= 0 && size_t(handle) < _leftBars.size() ? _leftBars[size_t(handle)] : 0;
}

// --- Highlighter and parser

void CodeEditorBase::_setHighlighter(
    const std::function<Highlighter *(CodeEditorBase *, QTextDocument *)> &make)
{
    if (_highlighter) {
        // The old highlighter is detached from the document and deleted later by the event loop.
        _highlighter->detach();
        _highlighter->deleteLater();
    }
    _highlighter = make(this, document());
}

void CodeEditorBase::_setParserInstance(std::shared_ptr<Parser> parser)
{
    _parser = std::move(parser);
}

// --- Event chains

void CodeEditorBase::_runChain(int chain, size_t index, QEvent *event)
{
    const auto &links = _chains[chain];
    if (index < links.size()) {
        Extension *e = links[index];
        // The extension gets a Next and decides whether to call it. Chains 0 to 4 are key press,
        // paint, resize, mouse press and focus out; any other index is show.
        const Next next(this, chain, index, event);
        switch (chain) {
        case 0:
            return e->keyPressEvent(static_cast<QKeyEvent *>(event), next);
        case 1:
            return e->paintEvent(static_cast<QPaintEvent *>(event), next);
        case 2:
            return e->resizeEvent(static_cast<QResizeEvent *>(event), next);
        case 3:
            return e->mousePressEvent(static_cast<QMouseEvent *>(event), next);
        case 4:
            return e->focusOutEvent(static_cast<QFocusEvent *>(event), next);
        default:
            return e->showEvent(static_cast<QShowEvent *>(event), next);
        }
    }
    // Past the last extension, QPlainTextEdit's own handling runs.
    switch (chain) {
    case 0: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Lines are blocks here: Shift+Return makes one as Return does, not the soft line
        // separator of rich text, which would stay in the text as a character of its own.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
            // With Shift removed, QPlainTextEdit inserts a block break, and the copy's accepted
            // state goes back onto the original event.
            QKeyEvent plain(key->type(), key->key(), key->modifiers() & ~Qt::ShiftModifier,
                            key->text(), key->isAutoRepeat(), key->count());
            QPlainTextEdit::keyPressEvent(&plain);
            key->setAccepted(plain.isAccepted());
            return;
        }
        return QPlainTextEdit::keyPressEvent(key);
    }
    case 1:
        return QPlainTextEdit::paintEvent(static_cast<QPaintEvent *>(event));
    case 2:
        QPlainTextEdit::resizeEvent(static_cast<QResizeEvent *>(event));
        // A resize can bring new blocks into view, so they are highlighted too.
        if (_highlighter)
            _highlighter->ensureVisibleHighlighted();
        return;
    case 3:
        return QPlainTextEdit::mousePressEvent(static_cast<QMouseEvent *>(event));
    case 4:
        return QPlainTextEdit::focusOutEvent(static_cast<QFocusEvent *>(event));
    default:
        QPlainTextEdit::showEvent(static_cast<QShowEvent *>(event));
        if (_highlighter)
            _highlighter->ensureVisibleHighlighted();
        // A style change made while hidden is emitted on this show.
        if (_styleChangePending) {
            _styleChangePending = false;
            _emitStyleChangedLater();
        }
    }
}

// Ties mask bit i to chain index i, as used by _addExtension and _runChain.
static_assert(Extension::KeyPress == 1u << 0 && Extension::Show == 1u << 5, "chain indices");

void CodeEditorBase::keyPressEvent(QKeyEvent *e)
{
    // Every handler starts its chain at the first extension.
    _runChain(0, 0, e);
}
void CodeEditorBase::paintEvent(QPaintEvent *e)
{
    // Blocks that came into view without a scroll (lines removed above them) get their formats
    // before they are drawn.
    if (_highlighter)
        _highlighter->ensureVisibleHighlighted();
    _runChain(1, 0, e);
}
void CodeEditorBase::resizeEvent(QResizeEvent *e)
{
    _runChain(2, 0, e);
}
void CodeEditorBase::mousePressEvent(QMouseEvent *e)
{
    _runChain(3, 0, e);
}
void CodeEditorBase::focusOutEvent(QFocusEvent *e)
{
    _runChain(4, 0, e);
}
void CodeEditorBase::showEvent(QShowEvent *e)
{
    _runChain(5, 0, e);
}

} // namespace codeeditor
