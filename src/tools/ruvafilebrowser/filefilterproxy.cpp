/*
 * Filters and orders the rows of a QFileSystemModel; both overrides ask that source model for each
 * row's folder flag and name.
 */
#include "tools/ruvafilebrowser/filefilterproxy.h"

#include <QFileSystemModel>

namespace ruva::tools
{

FileFilterProxy::FileFilterProxy(QFileSystemModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), _fs(source)
{
    setSourceModel(source);
    // Keeps filtering and order current as the source loads or changes rows; sort() switches on
    // ordering through lessThan.
    setDynamicSortFilter(true);
    sort(0, Qt::AscendingOrder);
}

void FileFilterProxy::setPatterns(const QString &patterns)
{
    _patterns = NamePatterns(patterns);
    invalidateFilter();
}

bool FileFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = _fs->index(sourceRow, 0, sourceParent);
    // In a QSortFilterProxyModel a rejected row hides its whole subtree, so folders must pass for
    // their files to be reached.
    if (_fs->isDir(index))
        return true;
    return _patterns.accepts(_fs->fileName(index));
}

bool FileFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const bool leftDir = _fs->isDir(left), rightDir = _fs->isDir(right);
    if (leftDir != rightDir)
        return leftDir;
    return QString::compare(_fs->fileName(left), _fs->fileName(right), Qt::CaseInsensitive) < 0;
}

} // namespace ruva::tools
