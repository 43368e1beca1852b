/*
 * Each appearance option is set up here with its getter, its setter and a default, and each
 * extension supplies the style elements its drawing uses. The highlight, guide and long-line
 * extensions keep their option in a member and only schedule a viewport repaint when it changes;
 * the paint handlers then read the member. Whitespace markers, line-ending markers and wrapping
 * keep no member. They read and write the document's default text option, so the document itself
 * holds their state. The parser option looks up a parser by name, hands it to the editor and then
 * restyles.
 */
#include "codeeditor/extensions/appearance.h"

#include "codeeditor/base.h"
#include "codeeditor/manager.h"
#include "codeeditor/parsers/parser.h"

#include <QTextDocument>
#include <QTextOption>

namespace codeeditor
{

// Schedules a repaint instead of painting at once; on the next paint event each paint handler
// reads the member that was just changed.
void PaintingExtension::_repaint()
{
    editor()->viewport()->update();
}

HighlightCurrentLine::HighlightCurrentLine(CodeEditorBase *editor) : PaintingExtension(editor)
{
    // The key, the getter, the setter and the default true go together; the default agrees with
    // the member's initializer `_on = true`.
    _addOption(QStringLiteral("highlightCurrentLine"), &HighlightCurrentLine::highlightCurrentLine,
               &HighlightCurrentLine::setHighlightCurrentLine, true);
}
StyleElementDescriptions HighlightCurrentLine::styleElements()
{
    return {EditorElements::highlightCurrentLine()};
}
void HighlightCurrentLine::setHighlightCurrentLine(bool value)
{
    // Nothing compares with the old value, so setting the same value again still repaints.
    _on = value;
    _repaint();
}

HighlightMatchingOccurrences::HighlightMatchingOccurrences(CodeEditorBase *editor)
    : PaintingExtension(editor)
{
    _addOption(QStringLiteral("highlightMatchingOccurrences"),
               &HighlightMatchingOccurrences::highlightMatchingOccurrences,
               &HighlightMatchingOccurrences::setHighlightMatchingOccurrences, true);
}
StyleElementDescriptions HighlightMatchingOccurrences::styleElements()
{
    return {EditorElements::highlightMatchingOccurrences()};
}
void HighlightMatchingOccurrences::setHighlightMatchingOccurrences(bool value)
{
    _on = value;
    _repaint();
}

HighlightMatchingBracket::HighlightMatchingBracket(CodeEditorBase *editor)
    : PaintingExtension(editor)
{
    // Two options share this extension: the first gates all bracket boxes, because the paint
    // handler checks `_matching` before anything else; the second gates only the mismatch boxes
    // inside that.
    _addOption(QStringLiteral("highlightMatchingBracket"),
               &HighlightMatchingBracket::highlightMatchingBracket,
               &HighlightMatchingBracket::setHighlightMatchingBracket, true);
    _addOption(QStringLiteral("highlightMisMatchingBracket"),
               &HighlightMatchingBracket::highlightMisMatchingBracket,
               &HighlightMatchingBracket::setHighlightMisMatchingBracket, true);
}
StyleElementDescriptions HighlightMatchingBracket::styleElements()
{
    // Three elements, one for each box colour the paint handler can draw: matched, unmatched and
    // mismatched.
    return {EditorElements::highlightMatchingBracket(), EditorElements::highlightUnmatchedBracket(),
            EditorElements::highlightMismatchingBracket()};
}
void HighlightMatchingBracket::setHighlightMatchingBracket(bool value)
{
    _matching = value;
    _repaint();
}
void HighlightMatchingBracket::setHighlightMisMatchingBracket(bool value)
{
    _misMatching = value;
    _repaint();
}

IndentationGuides::IndentationGuides(CodeEditorBase *editor) : PaintingExtension(editor)
{
    _addOption(QStringLiteral("showIndentationGuides"), &IndentationGuides::showIndentationGuides,
               &IndentationGuides::setShowIndentationGuides, true);
}
StyleElementDescriptions IndentationGuides::styleElements()
{
    return {EditorElements::indentationGuides()};
}
void IndentationGuides::setShowIndentationGuides(bool value)
{
    _on = value;
    _repaint();
}

LongLineIndicator::LongLineIndicator(CodeEditorBase *editor) : PaintingExtension(editor)
{
    // The default column 80 equals the member's initializer; the paint handler draws nothing for 0
    // or a negative value.
    _addOption(QStringLiteral("longLineIndicatorPosition"),
               &LongLineIndicator::longLineIndicatorPosition,
               &LongLineIndicator::setLongLineIndicatorPosition, 80);
}
StyleElementDescriptions LongLineIndicator::styleElements()
{
    return {EditorElements::longLineIndicator()};
}
void LongLineIndicator::setLongLineIndicatorPosition(int value)
{
    _position = value;
    _repaint();
}

// The text option flags live in the document's default text option.
static void setOptionFlag(CodeEditorBase *editor, QTextOption::Flag flag, bool on)
{
    // The document gives out its default option by value, so the option is copied, one flag is
    // changed and the whole option is written back; the other flags and the wrap mode carry over
    // unchanged.
    QTextOption option = editor->document()->defaultTextOption();
    QTextOption::Flags flags = option.flags();
    flags.setFlag(flag, on);
    option.setFlags(flags);
    editor->document()->setDefaultTextOption(option);
}

ShowWhitespace::ShowWhitespace(CodeEditorBase *editor) : Extension(editor)
{
    // The getter reads the flag straight from the document, so a flag set there by other code
    // shows up in this option too.
    _addOption(QStringLiteral("showWhitespace"), &ShowWhitespace::showWhitespace,
               &ShowWhitespace::setShowWhitespace, false);
}
bool ShowWhitespace::showWhitespace() const
{
    // The masked flags convert to bool: the result is true only while ShowTabsAndSpaces is set.
    return editor()->document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces;
}
void ShowWhitespace::setShowWhitespace(bool value)
{
    setOptionFlag(editor(), QTextOption::ShowTabsAndSpaces, value);
}

ShowLineEndings::ShowLineEndings(CodeEditorBase *editor) : Extension(editor)
{
    _addOption(QStringLiteral("showLineEndings"), &ShowLineEndings::showLineEndings,
               &ShowLineEndings::setShowLineEndings, false);
}
bool ShowLineEndings::showLineEndings() const
{
    return editor()->document()->defaultTextOption().flags() &
           QTextOption::ShowLineAndParagraphSeparators;
}
void ShowLineEndings::setShowLineEndings(bool value)
{
    setOptionFlag(editor(), QTextOption::ShowLineAndParagraphSeparators, value);
}

Wrap::Wrap(CodeEditorBase *editor) : Extension(editor)
{
    _addOption(QStringLiteral("wrap"), &Wrap::wrap, &Wrap::setWrap, true);
}
bool Wrap::wrap() const
{
    // Any mode other than NoWrap reads as wrapping, so a mode set elsewhere, such as WrapAnywhere,
    // also reads as true.
    return editor()->document()->defaultTextOption().wrapMode() != QTextOption::NoWrap;
}
void Wrap::setWrap(bool value)
{
    QTextOption option = editor()->document()->defaultTextOption();
    // Turning wrapping on always chooses WrapAtWordBoundaryOrAnywhere: lines break at a word
    // boundary where there is one, and anywhere otherwise.
    option.setWrapMode(value ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    editor()->document()->setDefaultTextOption(option);
}

SyntaxHighlighting::SyntaxHighlighting(CodeEditorBase *editor) : Extension(editor)
{
    // The default is the empty name, which parserName also reports when there is no parser or the
    // parser's name is empty.
    _addOption(QStringLiteral("parser"), &SyntaxHighlighting::parserName,
               &SyntaxHighlighting::setParser, QString());
}
StyleElementDescriptions SyntaxHighlighting::styleElements()
{
    // The elements of all parsers are returned, not only those of the current parser.
    return Manager::getStyleElementDescriptionsForAllParsers();
}
QString SyntaxHighlighting::parserName() const
{
    // A null parser reads as the empty name, the same as an unnamed parser.
    return editor()->parser() ? editor()->parser()->name() : QString();
}
void SyntaxHighlighting::setParser(const QString &name)
{
    // The new parser goes in before setStyle runs, so the restyle works with the new parser and
    // not the old one.
    editor()->_setParserInstance(Manager::getParserByName(name));
    editor()->setStyle();
}

} // namespace codeeditor
