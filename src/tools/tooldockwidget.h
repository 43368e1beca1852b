#pragma once
// ToolDockWidget: the dock that hosts one tool. Its object name is the tool id, which is
// how the saved dock layout finds it again; its title is the tool's name.

#include "tools/toolclasses.h"

#include <QDockWidget>
#include <QPointer>

namespace ruva::tools
{

class ToolManager;

class ToolDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    ToolDockWidget(QWidget *parent, ToolManager *toolManager);

    QString toolId() const { return _toolId; }
    // The tool's widget; null while the dock shows the empty placeholder.
    QWidget *toolWidget() const { return _tool; }

    // Sets object name and title and gives the dock a new widget of the class. Raises
    // std::runtime_error when the class makes no widget (the factory's own errors pass).
    void setTool(const QString &toolId, const QString &toolName, const ToolClass &toolClass);
    // Replaces the tool widget by a new instance of the class; the old one is closed and
    // deleted.
    void reload(const ToolClass &toolClass);
    // Puts an empty widget in the dock and closes and deletes the tool widget (a reload
    // whose new class cannot be had leaves the dock like this).
    void showPlaceholder();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void _dropTool();

    QPointer<ToolManager> _manager;
    QString _toolId;
    QPointer<QWidget> _tool;
    bool _closed = false;
};

} // namespace ruva::tools
