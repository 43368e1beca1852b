#pragma once
// Extensions that give the keys their behaviour (indentation, moving lines, scrolling, Home and
// End, auto-indent, auto-closing of brackets and quotes) and the smart copy and paste. They
// join the key chain in the order of CodeEditor's table.

#include "codeeditor/extensions/extension.h"
#include "codeeditor/style.h"

namespace codeeditor
{

class Indentation : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
    unsigned handlers() const override { return KeyPress; }
    void keyPressEvent(QKeyEvent *event, const Next &next) override;
};

class MoveLinesUpDown : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
    unsigned handlers() const override { return KeyPress; }
    void keyPressEvent(QKeyEvent *event, const Next &next) override;
};

class ScrollWithUpDownKeys : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
    unsigned handlers() const override { return KeyPress; }
    void keyPressEvent(QKeyEvent *event, const Next &next) override;
};

class HomeKey : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
    unsigned handlers() const override { return KeyPress; }
    void keyPressEvent(QKeyEvent *event, const Next &next) override;
};

class EndKey : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
    unsigned handlers() const override { return KeyPress; }
    void keyPressEvent(QKeyEvent *event, const Next &next) override;
};

class AutoIndent : public Extension
{
public:
    explicit AutoIndent(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements() { return {}; }
    bool autoIndent() const { return _on; }
    void setAutoIndent(bool value) { _on = value; }

private:
    bool _on = true;
};

class PythonAutoIndent : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
    unsigned handlers() const override { return KeyPress; }
    void keyPressEvent(QKeyEvent *event, const Next &next) override;
};

class AutoCloseQuotesAndBrackets : public Extension
{
public:
    explicit AutoCloseQuotesAndBrackets(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements() { return {}; }
    unsigned handlers() const override { return KeyPress; }
    void keyPressEvent(QKeyEvent *event, const Next &next) override;
    bool autoClose_Brackets() const { return _brackets; }
    void setAutoClose_Brackets(bool value) { _brackets = value; }
    bool autoClose_Quotes() const { return _quotes; }
    void setAutoClose_Quotes(bool value) { _quotes = value; }

private:
    void _handle(QKeyEvent *event, const Next &next);
    bool _brackets = false;
    bool _quotes = false;
};

// Copy, cut and paste that keep the relative indentation of whole lines: a selection of several
// lines that starts in the indentation of its first line is copied from that line's start, and
// text pasted into the indentation of a line replaces that indentation.
class SmartCopyAndPaste : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
    void copy();
    void cut();
    void paste();
    void pasteAndSelect();

private:
    void _smartCopy();
    void _smartPaste(bool select);
};

} // namespace codeeditor
