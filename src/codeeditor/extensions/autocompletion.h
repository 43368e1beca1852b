#pragma once
// The completion list of the editor: joins the key and mouse-press chains.

#include "codeeditor/extensions/extension.h"
#include "codeeditor/style.h"

namespace codeeditor
{

class AutoCompletion : public Extension
{
public:
    using Extension::Extension;
    static StyleElementDescriptions styleElements() { return {}; }
};

} // namespace codeeditor
