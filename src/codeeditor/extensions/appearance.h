#pragma once
// Extensions that change what the editor shows: the current-line band, matching occurrences,
// bracket matching, full-width underlines, indentation guides, the long-line indicator,
// whitespace and line-ending markers, wrapping, the parser choice, and the line-number and
// breakpoint margins. Each records its options (setters may run before install()) and
// contributes its style elements to CodeEditor's table.

#include "codeeditor/extensions/extension.h"
#include "codeeditor/style.h"

#include <QString>

namespace codeeditor
{

class Parser;

// A drawing extension whose options only need the viewport repainted when they change.
class PaintingExtension : public Extension
{
public:
    using Extension::Extension;

protected:
    void _repaint();
};

class HighlightCurrentLine : public PaintingExtension
{
public:
    explicit HighlightCurrentLine(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    bool highlightCurrentLine() const { return _on; }
    void setHighlightCurrentLine(bool value);

private:
    bool _on = true;
};

class HighlightMatchingOccurrences : public PaintingExtension
{
public:
    explicit HighlightMatchingOccurrences(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    bool highlightMatchingOccurrences() const { return _on; }
    void setHighlightMatchingOccurrences(bool value);

private:
    bool _on = true;
};

class HighlightMatchingBracket : public PaintingExtension
{
public:
    explicit HighlightMatchingBracket(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    bool highlightMatchingBracket() const { return _matching; }
    void setHighlightMatchingBracket(bool value);
    bool highlightMisMatchingBracket() const { return _misMatching; }
    void setHighlightMisMatchingBracket(bool value);

private:
    bool _matching = true;
    bool _misMatching = true;
};

class FullUnderlines : public PaintingExtension
{
public:
    using PaintingExtension::PaintingExtension;
    static StyleElementDescriptions styleElements() { return {}; }
};

class IndentationGuides : public PaintingExtension
{
public:
    explicit IndentationGuides(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    bool showIndentationGuides() const { return _on; }
    void setShowIndentationGuides(bool value);

private:
    bool _on = true;
};

class LongLineIndicator : public PaintingExtension
{
public:
    explicit LongLineIndicator(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    int longLineIndicatorPosition() const { return _position; }
    void setLongLineIndicatorPosition(int value);

private:
    int _position = 80;
};

class ShowWhitespace : public Extension
{
public:
    explicit ShowWhitespace(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements() { return {}; }
    bool showWhitespace() const;
    void setShowWhitespace(bool value);
};

class ShowLineEndings : public Extension
{
public:
    explicit ShowLineEndings(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements() { return {}; }
    bool showLineEndings() const;
    void setShowLineEndings(bool value);
};

class Wrap : public Extension
{
public:
    explicit Wrap(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements() { return {}; }
    bool wrap() const;
    void setWrap(bool value);
};

class BreakPoints : public PaintingExtension
{
public:
    explicit BreakPoints(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    bool showBreakPoints() const { return _on; }
    void setShowBreakPoints(bool value);

private:
    bool _on = true;
};

class LineNumbers : public PaintingExtension
{
public:
    explicit LineNumbers(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    bool showLineNumbers() const { return _on; }
    void setShowLineNumbers(bool value);

private:
    bool _on = true;
};

// The parser option: which parser the highlighter runs; owns all syntax style elements.
class SyntaxHighlighting : public Extension
{
public:
    explicit SyntaxHighlighting(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    // The current parser's name ("" for the plain parser).
    QString parserName() const;
    // Installs the parser registered under `name` (empty or unknown: the plain parser), then
    // restyles, which rehighlights the whole document.
    void setParser(const QString &name);
};

} // namespace codeeditor
