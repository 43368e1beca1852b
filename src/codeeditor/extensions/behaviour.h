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
};

class MoveLinesUpDown : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
};

class ScrollWithUpDownKeys : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
};

class HomeKey : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
};

class EndKey : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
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
};

class AutoCloseQuotesAndBrackets : public Extension
{
public:
    explicit AutoCloseQuotesAndBrackets(CodeEditorBase *editor);
    static StyleElementDescriptions styleElements() { return {}; }
    bool autoClose_Brackets() const { return _brackets; }
    void setAutoClose_Brackets(bool value) { _brackets = value; }
    bool autoClose_Quotes() const { return _quotes; }
    void setAutoClose_Quotes(bool value) { _quotes = value; }

private:
    bool _brackets = false;
    bool _quotes = false;
};

class SmartCopyAndPaste : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
};

} // namespace codeeditor
