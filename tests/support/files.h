#pragma once
// Whole-file reads and writes for tests on real files.

#include <QByteArray>
#include <QString>

namespace ruva_test
{

// Writes `bytes` to `path` (folders created); false when it could not be written whole.
bool writeFile(const QString &path, const QByteArray &bytes);

// The file's bytes, or "<unreadable>" when it cannot be read (so a comparison fails loudly).
QByteArray readFile(const QString &path);

} // namespace ruva_test
