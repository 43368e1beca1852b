/*
 * Creates the result's tree nodes in its own store, the root first.
 */
#include "core/editor/fictiveobject.h"

namespace ruva
{

ParseResult::ParseResult(const QString &editorId) : _editorId(editorId)
{
    _root = make(QStringLiteral("root"), QStringLiteral("root"), 0, -1);
}

FictiveObject *ParseResult::make(const QString &type, const QString &name, int linenr, int indent)
{
    _store.emplace_back(type, name, linenr, indent);
    // Appending to a deque never moves earlier nodes, so every returned pointer stays valid.
    return &_store.back();
}

} // namespace ruva
