/*
 * Answers tab queries about one editor through a guarded pointer, so once the editor is gone the
 * name queries give empty strings and dirty gives false.
 */
#include "core/editor/fileitem.h"

#include <QMenu>

#include "core/editor/ruvaeditor.h"

namespace ruva
{

FileItem::FileItem(RuvaEditor *editor) : QObject(editor), _editor(editor) {}

RuvaEditor *FileItem::editor() const
{
    return _editor.data();
}

QString FileItem::filename() const
{
    return _editor ? _editor->filename() : QString();
}

QString FileItem::name() const
{
    return _editor ? _editor->name() : QString();
}

QString FileItem::id() const
{
    const QString f = filename();
    // New documents have no file name.
    return f.isEmpty() ? name() : f;
}

bool FileItem::dirty() const
{
    return _editor && _editor->isModified();
}

} // namespace ruva
