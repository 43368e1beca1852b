#pragma once
// What the tool tests share: tool folders in a temporary directory, a tool class registered
// for the life of a scope, and the lines written to standard output meanwhile.

#include "tools/toolclasses.h"

#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <sstream>

namespace tools_test
{

// A program and a user tool folder, empty at first.
class ToolFolders
{
public:
    ToolFolders();
    QString program() const;
    QString user() const;
    QStringList both() const { return {program(), user()}; }
    // Writes a module file (or a package's file, "pkg/__init__.py") into a folder.
    void add(const QString &folder, const QString &relativePath, const QByteArray &content);

private:
    QTemporaryDir _dir;
};

// Registers a tool class under an id and puts back what was there before.
class ScopedToolClass
{
public:
    ScopedToolClass(const QString &id, ruva::tools::ToolClass cls);
    template <class T> static ScopedToolClass of(const QString &id)
    {
        return ScopedToolClass(id, {ruva::tools::ToolClasses::className(T::staticMetaObject),
                                    &T::staticMetaObject,
                                    [](QWidget *parent) -> QObject * { return new T(parent); }});
    }
    ScopedToolClass(ScopedToolClass &&other) noexcept;
    ~ScopedToolClass();

private:
    QString _id;
    std::optional<ruva::tools::ToolClass> _previous;
    bool _active = true;
};

// Runs the deletions scheduled with deleteLater (the tests' own event loop does not when
// they were scheduled outside any event).
void runDeferredDeletes();

// Collects what is written to std::cout while it lives.
class CoutCapture
{
public:
    CoutCapture();
    ~CoutCapture();
    QStringList lines() const;

private:
    std::ostringstream _out;
    std::streambuf *_saved;
};

} // namespace tools_test
