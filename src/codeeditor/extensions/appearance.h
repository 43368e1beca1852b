#pragma once
// Extensions that change what the editor shows: the current-line band, matching occurrences,
// bracket matching, full-width underlines, indentation guides, the long-line indicator,
// whitespace and line-ending markers, wrapping and the parser choice (the margins are in
// margins.h). Each records its options (setters may run before install()) and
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
    unsigned handlers() const override { return Paint; }
    void paintEvent(QPaintEvent *event, const Next &next) override;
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
    unsigned handlers() const override { return Paint; }
    void paintEvent(QPaintEvent *event, const Next &next) override;
    bool highlightMatchingOccurrences() const { return _on; }
    void setHighlightMatchingOccurrences(bool value);

private:
    bool _on = true;
};

// The result of a bracket search; positions are document positions right after a bracket.
struct BracketMatch {
    enum Status { NoMatch, Match, Mismatch };
    Status status = NoMatch;
    int corresponding = -1; // the partner found, or the wrong bracket met
    int offending = -1;     // for a mismatch: the open bracket that the wrong one failed to close
};

class HighlightMatchingBracket : public PaintingExtension
{
public:
    explicit HighlightMatchingBracket(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    unsigned handlers() const override { return Paint; }
    void paintEvent(QPaintEvent *event, const Next &next) override;
    // Searches the partner of bracket `ch` that lies just before `position`: from the stored
    // tokens when a named parser is set (false when no bracket token ends there), else from
    // the plain text.
    bool findMatch(QChar ch, int position, BracketMatch *result) const;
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
    unsigned handlers() const override { return Paint; }
    void paintEvent(QPaintEvent *event, const Next &next) override;
};

class IndentationGuides : public PaintingExtension
{
public:
    explicit IndentationGuides(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements();
    unsigned handlers() const override { return Paint; }
    void paintEvent(QPaintEvent *event, const Next &next) override;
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
    unsigned handlers() const override { return Paint; }
    void paintEvent(QPaintEvent *event, const Next &next) override;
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
