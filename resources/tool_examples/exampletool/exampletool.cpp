// An example tool for Ruva, built as a Qt plug-in library: a scratch pad for notes.
//
// Build it with the Qt 5 and compiler that Ruva was built with, as a shared library named
// after the tool id, and copy it beside exampletool.py into Ruva's user tool folder:
//
//     c++ -std=c++17 -fPIC -shared -fno-gnu-unique -o exampletool.so exampletool.cpp \
//         -I<folder of ruvatoolplugin.h> $(pkg-config --cflags --libs Qt5Widgets)
//
// (ruvatoolplugin.h is installed in include/ruva of Ruva's installation folder.)
//
// (moc must run first: `moc exampletool.cpp -o exampletool.moc`, or let CMake's AUTOMOC
// do it; the file includes its moc output at the end.)

#include <ruvatoolplugin.h>

#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#ifndef EXAMPLETOOL_GREETING
#define EXAMPLETOOL_GREETING "Notes for this session"
#endif

// The tool's widget. Its class name, lower-cased, is the tool id.
class ExampleTool : public QWidget
{
    Q_OBJECT
public:
    explicit ExampleTool(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(QStringLiteral(EXAMPLETOOL_GREETING), this);
        label->setObjectName(QStringLiteral("greeting"));
        layout->addWidget(label);
        auto *notes = new QPlainTextEdit(this);
        notes->setObjectName(QStringLiteral("notes"));
        notes->setPlaceholderText(QStringLiteral("Type notes here; they last until Ruva closes."));
        layout->addWidget(notes, 1);
    }
};

// A widget of another name: a plug-in that offered it would be refused.
class Greeter : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The plug-in object that Ruva asks for the tool's class and widgets.
class ExampleToolPlugin : public QObject, public ruva::ToolPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID RuvaToolPlugin_iid)
    Q_INTERFACES(ruva::ToolPlugin)
public:
    const QMetaObject *toolClass() const override
    {
#ifdef EXAMPLETOOL_OTHER_CLASS
        return &Greeter::staticMetaObject;
#else
        return &ExampleTool::staticMetaObject;
#endif
    }
    QWidget *createTool(QWidget *parent) override
    {
#ifdef EXAMPLETOOL_OTHER_CLASS
        return new Greeter(parent);
#else
        return new ExampleTool(parent);
#endif
    }
};

#include "exampletool.moc"
