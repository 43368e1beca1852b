#pragma once
// A small read-only view of the Windows registry, enough for interpreter
// discovery. The functions exist only in Windows builds; callers guard their
// use with Q_OS_WIN.

#include <QString>
#include <QStringList>

namespace ruva
{
namespace winreg
{

enum Root { CurrentUser = 1, LocalMachine = 2 };

// Names of the sub-keys of `key`; empty when the key cannot be opened.
QStringList subKeys(Root root, const QString &key);
// The default (unnamed) text value of `key`; null when the key or value cannot be read.
QString defaultValue(Root root, const QString &key);

} // namespace winreg
} // namespace ruva
