#pragma once
// FileFilterProxy: the file browser's view of the file system model. Folders come first and
// always show; files show when the name patterns accept them; both sorted by name, ignoring
// case.

#include "tools/ruvafilebrowser/filesearch.h"

#include <QSortFilterProxyModel>

class QFileSystemModel;

namespace ruva::tools
{

class FileFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit FileFilterProxy(QFileSystemModel *source, QObject *parent = nullptr);
    void setPatterns(const QString &patterns);
    const NamePatterns &patterns() const { return _patterns; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QFileSystemModel *_fs;
    NamePatterns _patterns;
};

} // namespace ruva::tools
