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

protected:
    // For subclasses that add extensions or options of their own before finishing
    // construction with _finishConstruction().
    CodeEditor(QWidget *parent, DeferInit);
    StyleElementDescriptions _classStyleElementDescriptions() const override;

private:
    void _addExtensions();
};

} // namespace codeeditor
