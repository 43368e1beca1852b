/*
 * Writes shell scripts that append one line to a sibling ".runs" file on every run, so fakeRuns
 * counts the runs by counting lines.
 */
#include "support/fakeinterpreter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ruva_test
{

bool writeFakeInterpreter(const QString &path, const QString &body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(("#!/bin/sh\necho run >> '" + path + ".runs'\n" + body + "\n").toUtf8());
    f.close();
    // The owner execute bit is added to the existing permissions; the result is reported as the
    // return value.
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

QString saysVersion(const char *version)
{
    return QStringLiteral("echo 'Python %1'").arg(QLatin1String(version));
}

int fakeRuns(const QString &path)
{
    QFile f(path + QStringLiteral(".runs"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A missing .runs file means the script never ran, so the count is 0.
    return f.readAll().count('\n');
}

} // namespace ruva_test
