#pragma once
// EditorTabsLink: what the shells ask of the editor tabs (the current editor, opening a file
// at a line, the breakpoints of all editors), answered by the EditorTabs of the main window.

#include "core/shell/editorlink.h"

#include <QPointer>

namespace ruva
{

class EditorTabs;

class EditorTabsLink : public EditorLink
{
    Q_OBJECT
public:
    // It is app().editorLink while it lives.
    explicit EditorTabsLink(EditorTabs *tabs, QObject *parent = nullptr);
    ~EditorTabsLink() override;

    QWidget *currentEditor() const override;
    QString currentEditorId() const override;
    bool openFile(const QString &path, int line, bool quiet = false) override;
    void updateBreakPoints() override;

private:
    QPointer<EditorTabs> _tabs;
};

} // namespace ruva
