/*
 * Gives the tool tests three helpers. ToolFolders makes a "program" and a "user" folder inside a
 * QTemporaryDir and writes files into them. ScopedToolClass puts a class into the toolClasses()
 * registry and, when destroyed, puts back the entry it replaced or removes the id. CoutCapture
 * points std::cout at a string stream until it is destroyed.
 */
#include "toolfixture.h"

#include "support/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include <iostream>

namespace tools_test
{

ToolFolders::ToolFolders()
{
    QDir(_dir.path()).mkpath(QStringLiteral("program"));
    QDir(_dir.path()).mkpath(QStringLiteral("user"));
}

QString ToolFolders::program() const
{
    return _dir.path() + QStringLiteral("/program");
}

QString ToolFolders::user() const
{
    return _dir.path() + QStringLiteral("/user");
}

void ToolFolders::add(const QString &folder, const QString &relativePath, const QByteArray &content)
{
    ruva_test::writeFile(QDir(folder).filePath(relativePath), content);
}

ScopedToolClass::ScopedToolClass(const QString &id, ruva::tools::ToolClass cls)
    : _id(id), _previous(ruva::tools::toolClasses().find(id))
{
    ruva::tools::toolClasses().add(id, std::move(cls));
}

ScopedToolClass::ScopedToolClass(ScopedToolClass &&other) noexcept
    : _id(other._id), _previous(std::move(other._previous))
{
    other._active = false;
}

ScopedToolClass::~ScopedToolClass()
{
    if (!_active)
        return;
    if (_previous)
        ruva::tools::toolClasses().add(_id, *_previous);
    else
        ruva::tools::toolClasses().remove(_id);
}

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// _out is declared before _saved, so it is already built when its buffer is swapped into std::cout
// here; the old buffer is kept so the destructor can put it back. Captures must therefore end in
// the reverse order of their creation.
CoutCapture::CoutCapture() : _saved(std::cout.rdbuf(_out.rdbuf()))
{
}

CoutCapture::~CoutCapture()
{
    std::cout.rdbuf(_saved);
}

QStringList CoutCapture::lines() const
{
    // Empty lines are skipped, so one message that ends in a newline counts as exactly one line.
    return QString::fromStdString(_out.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace tools_test
