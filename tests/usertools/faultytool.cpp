// A tool plug-in whose own code fails while it is loaded, for the user tool tests. Built once
// per fault: FAULTY_CREATE throws a standard exception when the widget is made, FAULTY_CLASS
// throws something that is no standard exception when asked for its class, and FAULTY_PLUGIN
// throws from the plug-in object's constructor.

#include <ruvatoolplugin.h>

#include <QObject>
#include <QWidget>

#include <stdexcept>

class ExampleTool : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class FaultyToolPlugin : public QObject, public ruva::ToolPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID RuvaToolPlugin_iid)
    Q_INTERFACES(ruva::ToolPlugin)
public:
    FaultyToolPlugin()
    {
#ifdef FAULTY_PLUGIN
        throw std::runtime_error("the plug-in object failed");
#endif
    }
    const QMetaObject *toolClass() const override
    {
#ifdef FAULTY_CLASS
        throw 42;
#endif
        return &ExampleTool::staticMetaObject;
    }
    QWidget *createTool(QWidget *parent) override
    {
#ifdef FAULTY_CREATE
        throw std::runtime_error("no notes today");
#endif
        return new ExampleTool(parent);
    }
};

#include "faultytool.moc"
