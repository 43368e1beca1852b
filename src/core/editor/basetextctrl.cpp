/*
 * An editor control on codeeditor::CodeEditor that applies the user's configuration (theme, font,
 * indentation, completion) and drives call tips, autocompletion and help from the text before the
 * cursor. Key presses call introspect(), which tokenizes the line up to the cursor, stores one
 * Pending request and restarts a single-shot timer. introspectNow() then builds call-tip and
 * completion objects and hands them to processCallTip/processAutoComp, which do nothing here.
 * Completion highlights and help-on-text feed the interactive help tool, and Ctrl/Alt+letter keys
 * are left to the window's shortcuts.
 */
#include "core/editor/basetextctrl.h"

#include "codeeditor/parsers/parser.h"
#include "core/app.h"
#include "core/ruvalogging.h"
#include "core/shell/shellstackwidget.h"
#include "core/toolcontract.h"
#include "util/config.h"
#include "util/themes.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QTextBlock>

#include <stdexcept>

namespace ruva
{

namespace
{

kel::Value configValue(const char *path)
{
    return config()->getPath(path);
}

// A missing (null) value gives the fallback; any other value counts by its truthiness.
bool configFlag(const char *path, bool fallback = false)
{
    const kel::Value v = configValue(path);
    return v.isNull() ? fallback : v.truthy();
}

QString toQString(const std::string &s)
{
    return QString::fromStdString(s);
}

// A letter or underscore, then letters, digits or underscores: "_a1" passes, "1a" and "" fail.
bool isValidIdentifier(const QString &s)
{
    if (s.isEmpty() || !(s.at(0).isLetter() || s.at(0) == QLatin1Char('_')))
        return false;
    for (const QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

// The dot counts, so a dotted name such as "os.path" is one run of name characters.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_');
}

} // namespace

// A relative path becomes absolute against the current folder, ".." parts are folded and
// separators turned native; an empty path stays empty instead of becoming the current folder.
QString normalizePath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QString absolute = QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath();
    return QDir::toNativeSeparators(QDir::cleanPath(absolute));
}

// A non-string gives "Tab". Commas and spaces separate keys; a single character counts as its code
// point, for example "(" gives 40. Longer names are capitalised into Qt::Key names, so "tab" finds
// Key_Tab and "ENTER" Key_Enter. Unknown names are dropped.
std::set<int> acceptKeysFromValue(const QVariant &keys)
{
    QString text = QStringLiteral("Tab");
    if (keys.userType() == QMetaType::QString)
        text = keys.toString();
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    const QMetaEnum keyEnum = QMetaEnum::fromType<Qt::Key>();
    std::set<int> result;
    for (const QString &piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (piece.size() == 1) {
            result.insert(piece.at(0).unicode());
            continue;
        }
        const QString name =
            QStringLiteral("Key_") + piece.left(1).toUpper() + piece.mid(1).toLower();
        bool ok = false;
        const int code = keyEnum.keyToValue(name.toLatin1().constData(), &ok);
        if (ok)
            result.insert(code);
    }
    // Enter alone also accepts Return, so both Enter keys work.
    if (result.count(Qt::Key_Enter) && !result.count(Qt::Key_Return))
        result.insert(Qt::Key_Return);
    return result;
}

BaseTextCtrl::BaseTextCtrl(QWidget *parent, const QVariantMap &options)
    : codeeditor::CodeEditor(parent, options)
{
    // The configuration is applied first so that the options set below override it.
    _applyConfig();
    // What the caller asked for explicitly wins over the configuration (unknown keys were
    // already reported by the base).
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        setOption(it.key(), it.value());

    // Each introspect() restarts this single-shot timer, so during fast typing only the last
    // request runs.
    _delayTimer = new QTimer(this);
    _delayTimer->setSingleShot(true);
    connect(_delayTimer, &QTimer::timeout, this, &BaseTextCtrl::introspectNow);
}

BaseTextCtrl::~BaseTextCtrl() = default;

void BaseTextCtrl::_applyConfig()
{
    // The theme.
    try {
        const QString themeName =
            toQString(configValue("settings.theme").stringOr(std::string())).toLower();
        const kel::Value theme = themes()->get(themeName.toStdString());
        if (!theme.isDict())
            throw std::runtime_error("unknown theme '" + themeName.toStdString() + "'");
        const kel::Value data = theme.toDict()->get("data");
        if (!data.isDict())
            throw std::runtime_error("theme '" + themeName.toStdString() + "' has no data");
        const kel::DictPtr dataDict = data.toDict();
        codeeditor::StyleEntries entries;
        // Each key of the theme's data becomes a style entry with its value as a string.
        for (const std::string &key : dataDict->keys())
            entries.append({toQString(key), toQString(dataDict->at(key).toString())});
        setStyle(entries);
        if (configFlag("view.autoComplete_withTheme")) {
            const QStringList parts =
                toQString(dataDict->get("editor.text").toString()).split(QLatin1Char(','));
            if (parts.size() < 2)
                throw std::runtime_error("editor.text needs a fore and a back colour");
            // Each part's text after its first colon: "fore:#000, back:#fff" gives "#000" and
            // "#fff".
            const QString fore = parts.at(0).section(QLatin1Char(':'), 1).trimmed();
            const QString back = parts.at(1).section(QLatin1Char(':'), 1).trimmed();
            if (QCompleter *c = autoCompletion()->completer())
                c->popup()->setStyleSheet(
                    QStringLiteral("color: %1; background-color:%2;").arg(fore, back));
        }
    } catch (const std::exception &e) {
        // A theme failure is printed and the remaining settings are still applied.
        ruva::print(QStringLiteral("Could not load theme: ") + QString::fromUtf8(e.what()));
    }

    // View and editing settings.
    const kel::Value fontname = configValue("view.fontname");
    if (fontname.isString() && !fontname.toString().empty())
        setFont(toQString(fontname.toString()));
    setZoom(int(configValue("view.zoom").intOr(0)));
    setShowWhitespace(configFlag("view.showWhitespace"));
    setHighlightMatchingBracket(configFlag("view.highlightMatchingBracket", true));
    setIndentUsingSpaces(configFlag("settings.defaultIndentUsingSpaces", true));
    const int indentWidth = int(configValue("settings.defaultIndentWidth").intOr(4));
    // A width of zero or less leaves the editor's own indent width.
    if (indentWidth > 0)
        setIndentWidth(indentWidth);

    codeeditor::AutoCompletion *ac = autoCompletion();
    const kel::Value popupSize = configValue("view.autoComplete_popupSize");
    if (popupSize.isList()) {
        const kel::ListPtr size = popupSize.toList();
        // The popup size is applied only for a list whose first two items are numbers.
        if (size->size() >= 2 && (*size)[0].isNumber() && (*size)[1].isNumber())
            ac->setAutocompletPopupSize(int((*size)[0].toInt()), int((*size)[1].toInt()));
    }
    ac->setAutocompleteCaseSensitive(configFlag("settings.autoComplete_caseSensitive"));
    ac->setAutocompleteMinChars(int(configValue("settings.autoComplete_minChars").intOr(2)));
    setAutoClose_Quotes(configFlag("settings.autoClose_Quotes", true));
    setAutoClose_Brackets(configFlag("settings.autoClose_Brackets", true));
    const kel::Value acceptKeys = configValue("settings.autoComplete_acceptKeys");
    // A non-string value passes an empty QVariant, which acceptKeysFromValue turns into Tab.
    setAutoCompletionAcceptKeysFromStr(
        acceptKeys.isString() ? QVariant(toQString(acceptKeys.toString())) : QVariant());

    // Help follows the completion list and the call tip.
    if (QCompleter *c = ac->completer())
        connect(c, QOverload<const QString &>::of(&QCompleter::highlighted), this,
                &BaseTextCtrl::updateHelpFromAutocomplete);
    ac->setAutocompleteFinishedCallback([](bool) { restoreHelp(QStringLiteral("autocomplete")); });
    if (auto *tip = extension<codeeditor::Calltip>())
        tip->setCalltipFinishedCallback([] { restoreHelp(QStringLiteral("calltip")); });
}

void BaseTextCtrl::setAutoCompletionAcceptKeysFromStr(const QVariant &keys)
{
    autoCompletion()->setAutoCompletionAcceptKeys(acceptKeysFromValue(keys));
}

// Parses only the line's text before the cursor, starting from the previous block's userState
// (negative, i.e. unset, taken as 0) so a construct spanning lines carries its state in; only real
// tokens are kept.
LineTokens BaseTextCtrl::getTokensUpToCursor(const QTextCursor &cursor) const
{
    LineTokens result;
    const QTextBlock block = cursor.block();
    result.line = block.text().left(cursor.positionInBlock());
    if (codeeditor::Parser *p = parser()) {
        const QTextBlock previous = block.previous();
        const int state = previous.isValid() ? std::max(previous.userState(), 0) : 0;
        codeeditor::TokenList items;
        p->parseLine(result.line, state, items);
        for (const codeeditor::Token &tok : items)
            if (tok.isToken())
                result.tokens.push_back(tok);
    }
    return result;
}

void BaseTextCtrl::introspect(bool tryAutoComp, bool delay, bool advanced)
{
    const QTextCursor cursor = textCursor();
    Pending pending;
    pending.tokens = getTokensUpToCursor(cursor);
    // With nothing before the cursor any completion popup closes and only the call tip is looked
    // at.
    if (tryAutoComp && pending.tokens.line.isEmpty()) {
        autocompleteCancel();
        tryAutoComp = false;
    }
    pending.cursor = cursor;
    // Text inserted at the stored position before the timer fires does not move it.
    pending.cursor.setKeepPositionOnInsert(true);
    pending.tryAutoComp = tryAutoComp;
    pending.advanced = advanced;
    _pending = std::move(pending);
    // A delayed request waits advanced.autoCompDelay ms (200 by default); otherwise 1 ms, so it
    // still runs after the current event; at least 1 either way.
    const int ms = delay ? int(configValue("advanced.autoCompDelay").intOr(200)) : 1;
    _delayTimer->start(std::max(ms, 1));
}

void BaseTextCtrl::introspectNow()
{
    if (!_pending)
        return;
    // The request is taken out and cleared first, so an introspect() made while processing starts
    // a fresh request.
    const Pending p = std::move(*_pending);
    _pending.reset();
    if (configFlag("settings.autoCallTip"))
        _introspectCallTip(p.tokens, p.cursor, p.advanced);
    if (p.tryAutoComp && configFlag("settings.autoComplete"))
        _introspectAutoComp(p.tokens, p.advanced);
}

void BaseTextCtrl::_introspectCallTip(const LineTokens &t, const QTextCursor &cursor, bool advanced)
{
    using namespace introspection;
    const std::optional<SignatureParts> sig = parseLine_signature(t, QStringLiteral("("));
    if (advanced)
        _callTipBuffer_time = 0;
    QString fullName;
    bool useIntermediate = false;
    if (sig) {
        fullName = t.text(sig->exprFrom, sig->exprTo);
        // A non-simple expression goes through only on an explicit request or when it equals the
        // buffered name; otherwise the tip is cancelled.
        if (!isSimpleExpression(t, sig->exprFrom, sig->exprTo)) {
            if (advanced || fullName == _callTipBuffer_name)
                useIntermediate = true;
            else
                fullName.clear();
        }
    }
    if (fullName.isEmpty()) {
        calltipCancel();
        return;
    }
    // Cursor column minus the bracket token's start plus the length of the expression's last
    // token: "foo(a" with the cursor at column 5 and "(" at 3 gives 5 - 3 + 3 = 5.
    const int offset = cursor.positionInBlock() - t.tokens[size_t(sig->bracket)].start +
                       t.text(sig->exprTo - 1).length();
    auto cto = std::make_shared<CallTipObject>(this, fullName, offset, useIntermediate);
    // Serials grow with each request, so later objects carry larger numbers than earlier ones.
    cto->_serial = ++_callTipSerial;
    processCallTip(cto);
}

void BaseTextCtrl::_introspectAutoComp(const LineTokens &t, bool advanced)
{
    using namespace introspection;
    int objectFrom = 0, objectTo = 0;
    QString needle;
    bool keyLookup = false;
    const std::optional<AutocompleteParts> parts = parseLine_autocomplete(t);
    // No object and a needle that is not an identifier, as in the quote after "cfg[".
    const bool bareNonName = parts && parts->objectFrom == parts->objectTo && parts->needle &&
                             !isValidIdentifier(t.text(*parts->needle));
    if (!parts || bareNonName) {
        // Perhaps a key look-up, as in cfg[ or cfg['k
        if (const std::optional<SignatureParts> sig = parseLine_signature(t, QStringLiteral("["))) {
            keyLookup = true;
            objectFrom = sig->exprFrom;
            objectTo = sig->exprTo;
            // The needle is everything after the bracket: "cfg['k" gives "'k".
            needle = t.text(sig->bracket + 1, t.size());
        }
    } else {
        objectFrom = parts->objectFrom;
        objectTo = parts->objectTo;
        if (parts->needle)
            needle = t.text(*parts->needle);
    }

    if (advanced)
        _autoCompBuffer_time = 0;

    QString name = t.text(objectFrom, objectTo);
    // The appended "[" marks a key look-up, which fullAutocompleteName detects.
    if (keyLookup)
        name += QLatin1Char('[');
    bool useIntermediate = false;
    if (!isSimpleExpression(t, objectFrom, objectTo)) {
        if (advanced || name == _autoCompBuffer_name) {
            useIntermediate = true;
        } else {
            name.clear();
            needle.clear();
        }
    }
    // Nothing to complete: no object and no needle.
    if (name.isEmpty() && needle.isEmpty())
        return;
    auto aco = std::make_shared<AutoCompObject>(this, name, needle, useIntermediate);
    aco->_serial = ++_autoCompSerial;
    processAutoComp(aco);
}

// Hooks that receive each request; empty here.
void BaseTextCtrl::processCallTip(std::shared_ptr<CallTipObject>)
{
}

void BaseTextCtrl::processAutoComp(std::shared_ptr<AutoCompObject>)
{
}

// --- Help

void BaseTextCtrl::processHelp(const QString &name, const QString &source, bool addToHist)
{
    InteractiveHelpTool *tool = toolAs<InteractiveHelpTool>(toolids::interactiveHelp);
    ShellStackWidget *shells = app().shells.get();
    // Help needs the help tool, a shell stack with a current shell and a non-empty name.
    if (!tool || !shells || !shells->getCurrentShell() || name.isEmpty())
        return;
    tool->helpFromExtension(name, source, addToHist);
}

void BaseTextCtrl::restoreHelp(const QString &source)
{
    // An empty name asks the tool to restore the help shown before this source took over.
    if (InteractiveHelpTool *tool = toolAs<InteractiveHelpTool>(toolids::interactiveHelp))
        tool->helpFromExtension(QString(), source, false);
}

// Prefers the intermediate result name, then the buffered name: "cfg[" with "k" gives "cfg[k]",
// "os" with "path" gives "os.path". Without either, the bare name only while the completer has a
// non-empty prefix.
std::optional<QString> BaseTextCtrl::fullAutocompleteName(const QString &name) const
{
    const bool key = _autoCompBuffer_name.endsWith(QLatin1Char('['));
    if (_autoCompBuffer_intermediateResultName) {
        const QString &s = *_autoCompBuffer_intermediateResultName;
        return key ? s + QLatin1Char('[') + name + QLatin1Char(']') : s + QLatin1Char('.') + name;
    }
    if (!_autoCompBuffer_name.isEmpty())
        return key ? _autoCompBuffer_name + name + QLatin1Char(']')
                   : _autoCompBuffer_name + QLatin1Char('.') + name;
    const QCompleter *c = autoCompletion()->completer();
    if (!c || c->completionPrefix().isEmpty())
        return std::nullopt;
    return name;
}

void BaseTextCtrl::updateHelpFromAutocomplete(const QString &name)
{
    if (const std::optional<QString> full = fullAutocompleteName(name))
        processHelp(*full, QStringLiteral("autocomplete"));
}

void BaseTextCtrl::helpOnText(const QPoint &globalPos)
{
    InteractiveHelpTool *tool = toolAs<InteractiveHelpTool>(toolids::interactiveHelp);
    if (!tool)
        return;
    // A selection wins; otherwise the name under the pointer is used.
    QString name = textCursor().selectedText().trimmed();
    if (name.isEmpty()) {
        QTextCursor c = cursorForPosition(viewport()->mapFromGlobal(globalPos));
        // Moves to the end of the name so it is parsed whole: a pointer inside "os.pa|th" extends
        // to "os.path".
        while (!c.atBlockEnd() && isNameChar(document()->characterAt(c.position())))
            c.movePosition(QTextCursor::Right);
        const LineTokens t = getTokensUpToCursor(c);
        if (const auto parts = introspection::parseLine_autocomplete(t)) {
            const QString object = t.text(parts->objectFrom, parts->objectTo);
            const QString needle = parts->needle ? t.text(*parts->needle) : QString();
            // Object and needle join as "object.needle"; with only one of them, that one alone.
            if (!object.isEmpty() && !needle.isEmpty())
                name = object + QLatin1Char('.') + needle;
            else
                name = object.isEmpty() ? needle : object;
        }
    }
    if (!name.isEmpty())
        tool->setObjectName(name, true);
}

// --- Keys

bool BaseTextCtrl::event(QEvent *event)
{
    // ShortcutOverride is checked too, since ignoring it lets the window's shortcut fire.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // A clipboard key that no window shortcut took (none bound, or no window) still copies,
        // cuts or pastes, through the smart operations.
        const bool clipboardKey =
            ke == QKeySequence::Copy || ke == QKeySequence::Cut || ke == QKeySequence::Paste;
        // Ctrl/Alt + letter belongs to the window's shortcuts.
        if ((ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && ke->key() >= Qt::Key_A &&
            ke->key() <= Qt::Key_Z && !(clipboardKey && event->type() == QEvent::KeyPress)) {
            // A Ctrl/Alt+letter copy, cut or paste KeyPress skips this and reaches the editor.
            event->ignore();
            return false;
        }
    }
    return codeeditor::CodeEditor::event(event);
}

void BaseTextCtrl::keyPressEvent(QKeyEvent *event)
{
#ifdef Q_OS_MACOS
    // On macOS Alt plays Ctrl's part; Alt+Tab is ignored so it goes on to the parent.
    const Qt::KeyboardModifier ctrlLike = Qt::AltModifier;
    if ((event->modifiers() & ctrlLike) &&
        (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        event->ignore();
        return;
    }
#else
    const Qt::KeyboardModifier ctrlLike = Qt::ControlModifier;
#endif
    const QTextCursor cursor = textCursor();
    const int column = cursor.positionInBlock();
    const QString lineText = cursor.block().text();

    // Ctrl+Space after the line start without a selection runs an immediate, advanced
    // introspection.
    if ((event->modifiers() & ctrlLike) && event->key() == Qt::Key_Space &&
        !cursor.hasSelection() && column > 0) {
        introspect(true, false, true);
        event->accept();
        return;
    }
    // A plain Tab right after a name character starts completion instead of inserting a tab,
    // unless a popup is already open.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier &&
        configFlag("settings.autoComplete") && !autocompleteActive() && !cursor.hasSelection() &&
        column > 0 && isNameChar(lineText.at(column - 1))) {
        introspect(true, false);
        event->accept();
        return;
    }

    // The base handles the key first, so introspection sees the changed text.
    codeeditor::CodeEditor::keyPressEvent(event);

    const QString text = event->text();
    if (!text.isEmpty()) {
        const ushort c = text.at(0).unicode();
        // Code 8 is backspace. Only settings.autoComplete equal to 1 completes while typing; any
        // other value still refreshes the call tip on printable characters.
        if ((c >= 32 || c == 8) && configValue("settings.autoComplete").intOr(0) == 1)
            introspect(true);
        else if (c >= 32)
            introspect(false);
    } else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // Moving left or right refreshes the call tip only.
        introspect(false);
    }
}

} // namespace ruva
