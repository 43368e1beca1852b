#pragma once
// The context menu of one file editor; every item acts on that editor.

#include "core/editor/ruvaeditor.h"
#include "core/window/menu.h"

#include <QPointer>

namespace ruva
{

class EditorContextMenu : public Menu
{
    Q_OBJECT
public:
    // Owned by the editor; keeps its own commands (one menu per editor).
    explicit EditorContextMenu(RuvaEditor *editor);

    RuvaEditor *editor() const { return _editor; }

    // Gives every editor of the editor tabs (now and later) its context menu.
    static void installForAllEditors();

protected:
    void build() override;
    void showEvent(QShowEvent *event) override;

private:
    // Where the menu was opened, in global coordinates (the mouse, or the text cursor when
    // the mouse is not over the editor).
    QPoint _openedAt;
    QPointer<RuvaEditor> _editor;
};

} // namespace ruva
