#pragma once
// Text with markers for tests of editing commands: "|" is the cursor and "^" the anchor of
// a selection (optional).

#include <QString>

#include <functional>

class QPlainTextEdit;

namespace ruva_test
{

// Sets the text without the markers and places the cursor and anchor; `afterText` runs
// between setting the text and placing the cursor (e.g. to finish highlighting).
void setMarkedText(QPlainTextEdit &editor, QString text,
                   const std::function<void()> &afterText = {});

// The editor's text with "|" at the cursor and "^" at the anchor when there is a selection.
QString markedText(const QPlainTextEdit &editor);

} // namespace ruva_test
