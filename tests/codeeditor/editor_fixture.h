#pragma once
// Helpers for widget tests on a real, shown CodeEditor: text with markers for the cursor ("|")
// and the selection's anchor ("^").

#include "codeeditor/codeeditor.h"
#include "codeeditor/highlighter.h"
#include "support/markedtext.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>

#include <memory>

namespace testing_editor
{

inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A shown editor with the given parser, spaces mode and indent width 4.
inline std::unique_ptr<codeeditor::CodeEditor> makeEditor(const QString &parser = "python3",
                                                          QVariantMap options = {})
{
    options.insert("indentUsingSpaces", true);
    options.insert("indentWidth", 4);
    auto editor = std::make_unique<codeeditor::CodeEditor>(nullptr, options);
    editor->setParser(parser);
    editor->resize(640, 480);
    editor->show();
    settle();
    return editor;
}

// Sets the text with markers (see support/markedtext.h), highlighted before the cursor moves.
inline void setMarkedText(codeeditor::CodeEditor &editor, const QString &text)
{
    ruva_test::setMarkedText(editor, text, [&] { editor.highlighter()->flush(); });
}

using ruva_test::markedText;

} // namespace testing_editor
