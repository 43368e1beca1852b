#pragma once
// Whole-file reads and writes for tests on real files.

#include <QByteArray>
#include <QString>

#include <memory>

namespace ruva_test
{

// Writes `bytes` to `path` (folders created); false when it could not be written whole.
bool writeFile(const QString &path, const QByteArray &bytes);

// The file's bytes, or "<unreadable>" when it cannot be read (so a comparison fails loudly).
QByteArray readFile(const QString &path);

// While it lives, no file of this process can grow beyond `bytes`: a write past it fails with
// EFBIG, as on a full disk (SIGXFSZ, which would end the process, is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> _saved;
};

} // namespace ruva_test
