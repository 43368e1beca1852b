#pragma once
// CodeEditor: the editor widget with all its extensions, composed over CodeEditorBase.
//
// The extensions are small objects in the fixed order of extensionTypes(); the first listed
// runs first in every chain (key, paint, resize, mouse press, focus out, show), and the last
// link is QPlainTextEdit's own handler. Subclasses put their own handlers in front of all
// extensions by overriding the event handler and calling CodeEditor's.
//
// Options are reached by key (setOptions, option) or through the typed getters and setters
// below, which forward to the extension that owns the option.

#include "codeeditor/base.h"
#include "codeeditor/extensions/appearance.h"
#include "codeeditor/extensions/autocompletion.h"
#include "codeeditor/extensions/behaviour.h"
#include "codeeditor/extensions/calltip.h"
#include "codeeditor/extensions/margins.h"

#include <memory>
#include <vector>

namespace codeeditor
{

class CodeEditor : public CodeEditorBase
{
    Q_OBJECT
public:
    explicit CodeEditor(QWidget *parent = nullptr, const QVariantMap &options = {});

    // One entry per extension, in chain order.
    struct ExtensionType {
        const char *name;
        StyleElementDescriptions (*styleElements)();
        std::unique_ptr<Extension> (*create)(CodeEditorBase *editor);
    };
    static const std::vector<ExtensionType> &extensionTypes();

    // The elements of the composed editor: the extensions' in table order, then "Editor.text".
    static StyleElementDescriptions getStyleElementDescriptions();

    // Typed access to the extensions' options.
    bool highlightCurrentLine() const;
    void setHighlightCurrentLine(bool value);
    bool highlightMatchingOccurrences() const;
    void setHighlightMatchingOccurrences(bool value);
    bool highlightMatchingBracket() const;
    void setHighlightMatchingBracket(bool value);
    bool highlightMisMatchingBracket() const;
    void setHighlightMisMatchingBracket(bool value);
    bool showIndentationGuides() const;
    void setShowIndentationGuides(bool value);
    int longLineIndicatorPosition() const;
    void setLongLineIndicatorPosition(int value);
    bool showWhitespace() const;
    void setShowWhitespace(bool value);
    bool showLineEndings() const;
    void setShowLineEndings(bool value);
    bool wrap() const;
    void setWrap(bool value);
    void setParser(const QString &name);
    QString parserName() const;
    bool showBreakPoints() const;
    void setShowBreakPoints(bool value);
    bool showLineNumbers() const;
    void setShowLineNumbers(bool value);
    bool autoIndent() const;
    void setAutoIndent(bool value);
    bool autoClose_Brackets() const;
    void setAutoClose_Brackets(bool value);
    bool autoClose_Quotes() const;
    void setAutoClose_Quotes(bool value);

    // Line numbers and breakpoints.
    void gotoLinePopup();
    QList<int> breakPoints() const;
    QList<QPair<int, bool>> breakPointsTriState() const;
    void toggleBreakpoint(int linenr = 0, bool triState = true);
    void clearBreakPoints();
    void jumpPreviousBreakpoint();
    void jumpNextBreakpoint();
    void setDebugLineIndicator(int linenr, bool active = true);

    // The completion list and the call tip.
    AutoCompletion *autoCompletion() const { return extension<AutoCompletion>(); }
    void autocompleteShow(int offset = 0, const std::optional<QStringList> &names = {},
                          bool fromObject = false);
    void autocompleteAccept();
    void autocompleteCancel();
    bool autocompleteActive() const;
    bool autocompleteVisible() const;
    void calltipShow(int offset = 0, const QString &richText = QString(),
                     bool highlightFunctionName = false);
    void calltipCancel();
    bool calltipActive() const;

    // Qt's standard context menu with its Cut, Copy and Paste entries calling the smart
    // operations below; the caller owns the menu.
    QMenu *createSmartContextMenu(const QPoint &position);

public slots:
    // Copy, cut and paste keeping the relative indentation of whole lines. Virtual so that a
    // console can keep its read-only part out of reach whoever calls them. They are slots of
    // this class so that a call by name through the meta-object (the Edit menu) reaches the
    // override, not QPlainTextEdit's plain slots of the same name. The standard keys (Ctrl+C,
    // Shift+Insert, ...) and the context menu come here too; only a call through a plain
    // QPlainTextEdit pointer still reaches Qt's versions, which C++ cannot redirect.
    virtual void copy();
    virtual void cut();
    virtual void paste();
    virtual void pasteAndSelect();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    // For subclasses that add extensions or options of their own before finishing
    // construction with _finishConstruction().
    CodeEditor(QWidget *parent, DeferInit);
    StyleElementDescriptions _classStyleElementDescriptions() const override;

private:
    void _addExtensions();
};

} // namespace codeeditor
