/*
 * Answers the shells' requests by forwarding each one to the EditorTabs it was given. While it
 * lives, it is the application's registered editor link. The tabs are held through a QPointer, so
 * once they are destroyed each call returns null, an empty id or false, or does nothing.
 */
#include "core/window/editortabslink.h"

#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/ruvaeditor.h"

#include <QTextBlock>

namespace ruva
{

EditorTabsLink::EditorTabsLink(EditorTabs *tabs, QObject *parent) : EditorLink(parent), _tabs(tabs)
{
    // Re-emits the tabs' breakpoint changes as this link's own signal.
    connect(tabs, &EditorTabs::breakPointsChanged, this, &EditorLink::breakPointsChanged);
    app().editorLink.set(this);
}

EditorTabsLink::~EditorTabsLink()
{
    // Removes this object from app().editorLink.
    app().editorLink.clear(this);
}

QWidget *EditorTabsLink::currentEditor() const
{
    return _tabs ? _tabs->getCurrentEditor() : nullptr;
}

QString EditorTabsLink::currentEditorId() const
{
    RuvaEditor *editor = _tabs ? _tabs->getCurrentEditor() : nullptr;
    return editor ? editor->id() : QString();
}

bool EditorTabsLink::openFile(const QString &path, int line, bool quiet)
{
    if (!_tabs)
        return false;
    // Loaded first without a message box; the editor it opened is then found by its name.
    if (quiet && !_tabs->loadFile(path, true, true))
        return false;
    // Without quiet nothing is loaded here, and openAt gets the path and line directly.
    return _tabs->openAt(path, line);
}

void EditorTabsLink::updateBreakPoints()
{
    if (_tabs)
        _tabs->updateBreakPoints();
}

} // namespace ruva
