#include "core/editor/pendingtext.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace ruva
{

void PendingText::hold(QString text, bool modified)
{
    _text = std::move(text);
    _from = _text.isEmpty() ? -1 : 0;
    _lines = int(_text.count(QLatin1Char('\n'))) + 1;
    _modified = modified;
}

void PendingText::clear()
{
    _text.clear();
    _from = -1;
    _lines = 0;
    _modified = false;
}

void PendingText::fillTo(QTextDocument *document, int end)
{
    if (_from < 0)
        return;
    end = std::min(end, int(_text.size()));
    // The modified state that loading gave, or that was set meanwhile (a kept version).
    const bool modified = _modified || document->isModified();
    if (end > _from) {
        // Filling is not an edit of the user's: it stays out of the undo history.
        const bool undo = document->isUndoRedoEnabled();
        document->setUndoRedoEnabled(false);
        QTextCursor c(document);
        c.movePosition(QTextCursor::End);
        c.insertText(_text.mid(_from, end - _from));
        document->setUndoRedoEnabled(undo);
        _from = end;
    }
    if (_from >= _text.size())
        clear();
    document->setModified(modified);
}

int PendingText::endOfLines(int at, int lines) const
{
    for (int i = 0; i < lines; ++i) {
        at = _text.indexOf(QLatin1Char('\n'), at + (i ? 1 : 0));
        if (at < 0)
            return int(_text.size());
    }
    return at;
}

int PendingText::startOfLine(int at) const
{
    return at > 0 ? int(_text.lastIndexOf(QLatin1Char('\n'), at - 1)) + 1 : 0;
}

} // namespace ruva
