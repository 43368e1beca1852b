/*
 * Builds CodeEditor by attaching one object per entry of a fixed extension table to a
 * CodeEditorBase that was constructed with deferred initialisation, then finishing construction.
 * Table order decides the order of every handler chain and of the style elements. Most public
 * methods forward to the extension that owns the feature, found by extension<E>(). Copy, cut and
 * paste, whether from the keyboard or the context menu, are routed to this class's virtual slots
 * so that subclass overrides take effect. Subclasses use the DeferInit constructor and must call
 * _finishConstruction themselves.
 */
#include "codeeditor/codeeditor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace codeeditor
{

namespace
{

// Builds one table entry for extension type E from its name, its static styleElements function and
// a captureless lambda. The lambda converts to the plain function pointer that
// ExtensionType::create holds.
template <typename E> CodeEditor::ExtensionType entry(const char *name)
{
    return {name, &E::styleElements, [](CodeEditorBase *editor) -> std::unique_ptr<Extension> {
                return std::make_unique<E>(editor);
            }};
}

} // namespace

// The composition: this order is the order of every handler chain and of the style elements.
const std::vector<CodeEditor::ExtensionType> &CodeEditor::extensionTypes()
{
    // A function-local static, so the table is built once, on the first call. An extension listed
    // earlier runs earlier in each chain.
    static const std::vector<ExtensionType> types = {
        entry<HighlightCurrentLine>("HighlightCurrentLine"),
        entry<HighlightMatchingOccurrences>("HighlightMatchingOccurrences"),
        entry<HighlightMatchingBracket>("HighlightMatchingBracket"),
        entry<FullUnderlines>("FullUnderlines"),
        entry<IndentationGuides>("IndentationGuides"),
        entry<LongLineIndicator>("LongLineIndicator"),
        entry<ShowWhitespace>("ShowWhitespace"),
        entry<ShowLineEndings>("ShowLineEndings"),
        entry<Wrap>("Wrap"),
        entry<BreakPoints>("BreakPoints"),
        entry<LineNumbers>("LineNumbers"),
        entry<AutoCompletion>("AutoCompletion"),
        entry<Calltip>("Calltip"),
        entry<Indentation>("Indentation"),
        entry<MoveLinesUpDown>("MoveLinesUpDown"),
        entry<ScrollWithUpDownKeys>("ScrollWithUpDownKeys"),
        entry<HomeKey>("HomeKey"),
        entry<EndKey>("EndKey"),
        entry<AutoIndent>("AutoIndent"),
        entry<PythonAutoIndent>("PythonAutoIndent"),
        entry<AutoCloseQuotesAndBrackets>("AutoCloseQuotesAndBrackets"),
        entry<SyntaxHighlighting>("SyntaxHighlighting"),
        entry<SmartCopyAndPaste>("SmartCopyAndPaste"),
    };
    return types;
}

CodeEditor::CodeEditor(QWidget *parent, const QVariantMap &options)
    : CodeEditorBase(parent, DeferInit())
{
    // The extensions must exist before _finishConstruction, which builds the style table and runs
    // their construction steps from last to first.
    _addExtensions();
    _finishConstruction(options);
}

// Adds the standard extensions but leaves _finishConstruction to the subclass. A subclass can then
// add its own extensions after these, at the end of the chains, or register options first.
CodeEditor::CodeEditor(QWidget *parent, DeferInit) : CodeEditorBase(parent, DeferInit())
{
    _addExtensions();
}

void CodeEditor::_addExtensions()
{
    for (const ExtensionType &type : extensionTypes())
        _addExtension(type.create(this));
}

StyleElementDescriptions CodeEditor::getStyleElementDescriptions()
{
    StyleElementDescriptions out;
    // Gathers each extension's elements in table order, then the base "Editor.text" last, matching
    // the order the header documents.
    for (const ExtensionType &type : extensionTypes())
        mergeStyleElementDescriptions(out, type.styleElements());
    mergeStyleElementDescriptions(out, CodeEditorBase::getStyleElementDescriptions());
    return out;
}

StyleElementDescriptions CodeEditor::_classStyleElementDescriptions() const
{
    // The base's _finishConstruction calls this virtual, so the style table it builds includes
    // every extension's elements and not just "Editor.text".
    return getStyleElementDescriptions();
}

// Defines a getter and a setter that forward to extension Ext. For example, wrap() expands to
// extension<Wrap>()->wrap(). Each call repeats extension<Ext>()'s linear dynamic_cast search over
// the extensions.
#define CE_FORWARD(Ext, Type, getter, setter)                                                      \
    Type CodeEditor::getter() const                                                                \
    {                                                                                              \
        return extension<Ext>()->getter();                                                         \
    }                                                                                              \
    void CodeEditor::setter(Type value)                                                            \
    {                                                                                              \
        extension<Ext>()->setter(value);                                                           \
    }

CE_FORWARD(HighlightCurrentLine, bool, highlightCurrentLine, setHighlightCurrentLine)
CE_FORWARD(HighlightMatchingOccurrences, bool, highlightMatchingOccurrences,
           setHighlightMatchingOccurrences)
CE_FORWARD(HighlightMatchingBracket, bool, highlightMatchingBracket, setHighlightMatchingBracket)
CE_FORWARD(HighlightMatchingBracket, bool, highlightMisMatchingBracket,
           setHighlightMisMatchingBracket)
CE_FORWARD(IndentationGuides, bool, showIndentationGuides, setShowIndentationGuides)
CE_FORWARD(LongLineIndicator, int, longLineIndicatorPosition, setLongLineIndicatorPosition)
CE_FORWARD(ShowWhitespace, bool, showWhitespace, setShowWhitespace)
CE_FORWARD(ShowLineEndings, bool, showLineEndings, setShowLineEndings)
CE_FORWARD(Wrap, bool, wrap, setWrap)
CE_FORWARD(BreakPoints, bool, showBreakPoints, setShowBreakPoints)
CE_FORWARD(LineNumbers, bool, showLineNumbers, setShowLineNumbers)
CE_FORWARD(AutoIndent, bool, autoIndent, setAutoIndent)
CE_FORWARD(AutoCloseQuotesAndBrackets, bool, autoClose_Brackets, setAutoClose_Brackets)
CE_FORWARD(AutoCloseQuotesAndBrackets, bool, autoClose_Quotes, setAutoClose_Quotes)
#undef CE_FORWARD

void CodeEditor::gotoLinePopup()
{
    extension<LineNumbers>()->gotoLinePopup();
}
QList<int> CodeEditor::breakPoints() const
{
    return extension<BreakPoints>()->breakPoints();
}
QList<QPair<int, bool>> CodeEditor::breakPointsTriState() const
{
    return extension<BreakPoints>()->breakPointsTriState();
}
void CodeEditor::toggleBreakpoint(int linenr, bool triState)
{
    extension<BreakPoints>()->toggleBreakpoint(linenr, triState);
}
void CodeEditor::clearBreakPoints()
{
    extension<BreakPoints>()->clearBreakPoints();
}
void CodeEditor::jumpPreviousBreakpoint()
{
    extension<BreakPoints>()->jumpPreviousBreakpoint();
}
void CodeEditor::jumpNextBreakpoint()
{
    extension<BreakPoints>()->jumpNextBreakpoint();
}
void CodeEditor::setDebugLineIndicator(int linenr, bool active)
{
    extension<BreakPoints>()->setDebugLineIndicator(linenr, active);
}

void CodeEditor::autocompleteShow(int offset, const std::optional<QStringList> &names,
                                  bool fromObject)
{
    // autoCompletion() is the header's shorthand for extension<AutoCompletion>().
    autoCompletion()->autocompleteShow(offset, names, fromObject);
}
void CodeEditor::autocompleteAccept()
{
    autoCompletion()->autocompleteAccept();
}
void CodeEditor::autocompleteCancel()
{
    autoCompletion()->autocompleteCancel();
}
bool CodeEditor::autocompleteActive() const
{
    return autoCompletion()->autocompleteActive();
}
bool CodeEditor::autocompleteVisible() const
{
    return autoCompletion()->autocompleteVisible();
}
void CodeEditor::calltipShow(int offset, const QString &richText, bool highlightFunctionName)
{
    extension<Calltip>()->calltipShow(offset, richText, highlightFunctionName);
}
void CodeEditor::calltipCancel()
{
    extension<Calltip>()->calltipCancel();
}
bool CodeEditor::calltipActive() const
{
    return extension<Calltip>()->calltipActive();
}

void CodeEditor::copy()
{
    extension<SmartCopyAndPaste>()->copy();
}
void CodeEditor::cut()
{
    extension<SmartCopyAndPaste>()->cut();
}
void CodeEditor::paste()
{
    extension<SmartCopyAndPaste>()->paste();
}
void CodeEditor::pasteAndSelect()
{
    extension<SmartCopyAndPaste>()->pasteAndSelect();
}

void CodeEditor::keyPressEvent(QKeyEvent *event)
{
    // QPlainTextEdit would run its own, non-virtual copy, cut and paste for these.
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (event == QKeySequence::Paste) {
        paste();
    } else {
        // Every other key goes down the base's chain of extensions. The early return skips the
        // accept below, leaving the event's state to that chain.
        CodeEditorBase::keyPressEvent(event);
        return;
    }
    // Only the three intercepted shortcuts reach here; they are consumed and never reach the
    // extension chain.
    event->accept();
}

QMenu *CodeEditor::createSmartContextMenu(const QPoint &position)
{
    QMenu *menu = createStandardContextMenu(position);
    const QList<QPair<const char *, void (CodeEditor::*)()>> smart = {
        {"edit-cut", &CodeEditor::cut},
        {"edit-copy", &CodeEditor::copy},
        {"edit-paste", &CodeEditor::paste},
    };
    for (QAction *action : menu->actions()) {
        for (const auto &entry : smart) {
            if (action->objectName() != QLatin1String(entry.first))
                continue;
            // Drops every connection of triggered, including Qt's link to its own non-virtual
            // slot. Without this, both the Qt operation and the smart one would run.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            const auto operation = entry.second;
            // The call goes through a pointer to a virtual member, so a subclass override of copy,
            // cut or paste is the one that runs.
            connect(action, &QAction::triggered, this, [this, operation] { (this->*operation)(); });
        }
    }
    return menu;
}

void CodeEditor::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createSmartContextMenu(event->pos());
    // popup() returns at once, so the menu has no owner waiting on it and deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CodeEditor::setParser(const QString &name)
{
    // Parser selection belongs to the SyntaxHighlighting extension; parserName() below reads it
    // back from the same extension.
    extension<SyntaxHighlighting>()->setParser(name);
}
QString CodeEditor::parserName() const
{
    return extension<SyntaxHighlighting>()->parserName();
}

} // namespace codeeditor
