#pragma once
// The call tip of the editor: a label styled by "Editor.calltip"; joins the key and focus-out
// chains.

#include "codeeditor/extensions/extension.h"
#include "codeeditor/style.h"

namespace codeeditor
{

class Calltip : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {EditorElements::calltip()}; }
};

} // namespace codeeditor
