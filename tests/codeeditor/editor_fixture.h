#pragma once
// Helpers for widget tests on a real, shown CodeEditor: text with markers for the cursor ("|")
// and the selection's anchor ("^").

#include "codeeditor/codeeditor.h"
#include "codeeditor/highlighter.h"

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

// Sets the text; "|" marks the cursor and "^" the anchor (optional).
inline void setMarkedText(codeeditor::CodeEditor &editor, QString text)
{
    int cursor = text.indexOf('|');
    int anchor = text.indexOf('^');
    if (anchor >= 0 && cursor > anchor)
        --cursor;
    if (cursor >= 0 && anchor > cursor)
        --anchor;
    text.remove('|');
    text.remove('^');
    editor.setPlainText(text);
    editor.highlighter()->flush();
    QTextCursor c(editor.document());
    c.setPosition(anchor >= 0 ? anchor : std::max(cursor, 0));
    c.setPosition(std::max(cursor, 0), QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
}

// The text with "|" at the cursor and "^" at the anchor when there is a selection.
inline QString markedText(const codeeditor::CodeEditor &editor)
{
    QString text = editor.toPlainText();
    const QTextCursor c = editor.textCursor();
    const int pos = c.position(), anchor = c.anchor();
    if (anchor != pos && anchor > pos)
        text.insert(anchor, '^');
    text.insert(pos, '|');
    if (anchor != pos && anchor < pos)
        text.insert(anchor, '^');
    return text;
}

} // namespace testing_editor
