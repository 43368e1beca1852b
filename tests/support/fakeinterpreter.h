#pragma once
// Fake Python interpreters: real executable shell scripts that answer like one.

#include <QString>

namespace ruva_test
{

// Writes an executable script at `path` (folders created) that runs `body`; each run is
// counted in `path`.runs. Returns false when the file could not be written.
bool writeFakeInterpreter(const QString &path, const QString &body);

// A body that prints "Python <version>" like `python --version`.
QString saysVersion(const char *version);

// How often the fake at `path` was run.
int fakeRuns(const QString &path);

} // namespace ruva_test
