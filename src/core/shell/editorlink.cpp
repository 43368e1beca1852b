/*
 * Holds the current editor link in a guarded pointer, which turns null once that link object is
 * destroyed.
 */
#include "core/shell/editorlink.h"

#include <QPointer>

namespace ruva
{

static QPointer<EditorLink> theLink;

EditorLink *editorLink()
{
    return theLink.data();
}

void setEditorLink(EditorLink *link)
{
    theLink = link;
}

void clearEditorLink(EditorLink *link)
{
    if (theLink == link)
        theLink = nullptr;
}

} // namespace ruva
