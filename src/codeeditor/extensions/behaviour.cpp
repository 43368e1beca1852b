/*
 * Registers each extension's switches as named options with the base Extension, giving a getter, a
 * setter and a default: auto-indent starts on, auto-closing of brackets and of quotes starts off.
 */
#include "codeeditor/extensions/behaviour.h"

namespace codeeditor
{

AutoIndent::AutoIndent(CodeEditorBase *editor) : Extension(editor)
{
    // The default given here matches the initializer of _on, so the flag reads the same before and
    // after registration.
    _addOption(QStringLiteral("autoIndent"), &AutoIndent::autoIndent, &AutoIndent::setAutoIndent,
               true);
}

AutoCloseQuotesAndBrackets::AutoCloseQuotesAndBrackets(CodeEditorBase *editor) : Extension(editor)
{
    _addOption(QStringLiteral("autoClose_Brackets"),
               &AutoCloseQuotesAndBrackets::autoClose_Brackets,
               &AutoCloseQuotesAndBrackets::setAutoClose_Brackets, false);
    _addOption(QStringLiteral("autoClose_Quotes"), &AutoCloseQuotesAndBrackets::autoClose_Quotes,
               &AutoCloseQuotesAndBrackets::setAutoClose_Quotes, false);
}

} // namespace codeeditor
