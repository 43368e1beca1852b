#pragma once
// The interface of a tool that a user adds to Ruva as a compiled plug-in.
//
// A user tool lives in the user's tool folder ("tools" in Ruva's data folder) as two files
// of the same base name, the tool id:
//
//     mytool.py   the descriptor: `tool_name = "My tool"` and `tool_summary = "..."` lines
//     mytool.so   a Qt plug-in library (mytool.dll on Windows, mytool.dylib on macOS; a
//                 "lib" prefix is accepted too)
//
// The library's plug-in object implements ruva::ToolPlugin and declares it with
// Q_INTERFACES(ruva::ToolPlugin) and Q_PLUGIN_METADATA(IID RuvaToolPlugin_iid). It must be
// built with the Qt 5 version and compiler that Ruva uses. The widget class that it makes
// must derive from QWidget and be named like the tool id, compared lower-cased and
// without namespaces ("MyTool" for mytool). The tool gets its own configuration section
// `tools.<id>` in Ruva's configuration.
//
// "Reload tools" unloads the library once the old widget is gone and loads the library
// file afresh, so a rebuilt tool can be tried without restarting Ruva. With GCC, build the
// library with -fno-gnu-unique: otherwise the system can never unload it, and a reload
// keeps running the first version that was loaded.
//
// This header needs only Qt; see resources/tool_examples for a complete tool.

#include <QMetaObject>
#include <QtPlugin>

class QWidget;

namespace ruva
{

class ToolPlugin
{
public:
    virtual ~ToolPlugin() = default;
    // The tool's widget class (its staticMetaObject).
    virtual const QMetaObject *toolClass() const = 0;
    // A new tool widget with `parent` (the main window) as parent; Ruva puts it in a dock
    // and deletes it when the tool closes or reloads.
    virtual QWidget *createTool(QWidget *parent) = 0;
};

} // namespace ruva

#define RuvaToolPlugin_iid "org.ruva.ToolPlugin/1.0"
Q_DECLARE_INTERFACE(ruva::ToolPlugin, RuvaToolPlugin_iid)
