#pragma once
// The table of tool classes compiled into the program, keyed by module id. A tool folder's
// descriptor module names the tool; the class registered under the same id makes its
// widget. A descriptor without a class here cannot be loaded.

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace ruva::tools
{

// A tool's widget class as the tool manager sees it.
struct ToolClass {
    QString className;                // without namespaces; lower-cased it must equal the id
    const QMetaObject *metaObject = nullptr;
    std::function<QObject *(QWidget *parent)> create; // the new object, owned by `parent`

    bool isWidgetClass() const;
};

class ToolClasses
{
public:
    // Registers `T` (constructed with the main window as parent) under a module id.
    template <class T> void add(const QString &moduleId)
    {
        add(moduleId, ToolClass{className(T::staticMetaObject), &T::staticMetaObject,
                                [](QWidget *parent) -> QObject * { return new T(parent); }});
    }
    void add(const QString &moduleId, ToolClass toolClass);
    void remove(const QString &moduleId);
    std::optional<ToolClass> find(const QString &moduleId) const;

    // A class name without its namespaces ("ruva::tools::RuvaLogger" gives "RuvaLogger").
    static QString className(const QMetaObject &metaObject);

private:
    QHash<QString, ToolClass> _classes;
};

// The program's table, holding the built-in tools from first use on.
ToolClasses &toolClasses();

} // namespace ruva::tools
