/*
 * Hosts one tool widget in a dock that can be moved, closed and floated. setTool names the dock
 * and calls reload, which makes a widget through the class's factory and swaps it in.
 * showPlaceholder and _dropTool take the old widget out, then close it and delete it later.
 * Closing the dock tells the manager once and deletes the dock later.
 */
#include "tools/tooldockwidget.h"

#include "tools/toolmanager.h"

#include <QCloseEvent>

#include <stdexcept>

namespace ruva::tools
{

ToolDockWidget::ToolDockWidget(QWidget *parent, ToolManager *toolManager)
    : QDockWidget(parent), _manager(toolManager)
{
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable |
                QDockWidget::DockWidgetFloatable);
}

void ToolDockWidget::setTool(const QString &toolId, const QString &toolName,
                             const ToolClass &toolClass)
{
    _toolId = toolId;
    setObjectName(toolId);
    setWindowTitle(toolName);
    reload(toolClass);
}

void ToolDockWidget::reload(const ToolClass &toolClass)
{
    // The tool is made with the main window as parent, as tools expect; the dock then
    // takes it over.
    QObject *made = toolClass.create ? toolClass.create(parentWidget()) : nullptr;
    // The new widget is checked before the old one is dropped, so a factory that fails leaves the
    // current tool in place. An object that is not a widget is deleted before the throw.
    auto *widget = qobject_cast<QWidget *>(made);
    if (!widget) {
        delete made;
        throw std::runtime_error("the tool class made no widget");
    }
    _dropTool();
    _tool = widget;
    setWidget(widget);
}

void ToolDockWidget::showPlaceholder()
{
    QWidget *old = _tool;
    _tool = nullptr;
    // The placeholder goes in before the old widget is closed, so the dock never shows a widget
    // that is being torn down.
    setWidget(new QWidget(this));
    if (old) {
        old->close();
        old->deleteLater();
    }
}

void ToolDockWidget::_dropTool()
{
    QWidget *old = widget();
    if (!old)
        return;
    setWidget(nullptr);
    old->close();
    old->deleteLater();
    _tool = nullptr;
}

void ToolDockWidget::closeEvent(QCloseEvent *event)
{
    // _closed makes the manager hear of this dock's close only once, even if close events repeat.
    if (!_closed) {
        _closed = true;
        if (_manager)
            _manager->onToolClose(_toolId);
    }
    _dropTool();
    deleteLater();
    event->accept();
}

} // namespace ruva::tools
