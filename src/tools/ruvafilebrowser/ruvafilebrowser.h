#pragma once
// RuvaFileBrowser: the file browser tool. A folder view of the current path with a path
// bar, up and home, starred folders, a file name filter, a context menu for file work, and
// search in the files under the current folder on a worker thread. Its settings live in
// the configuration section `tools.ruvafilebrowser`.

#include "core/toolcontract.h"
#include "tools/ruvafilebrowser/filesearch.h"

#include <QPointer>
#include <QQueue>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QSplitter;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruva::tools
{

class FileFilterProxy;

class RuvaFileBrowser : public QWidget, public FileBrowserTool, public CleanUpTool
{
    Q_OBJECT
public:
    explicit RuvaFileBrowser(QWidget *parent = nullptr);
    ~RuvaFileBrowser() override;

    // FileBrowserTool
    QString getDefaultSavePath() const override;
    void setSearchText(const QString &text, bool setFocus = true) override;
    void setPath(const QString &folder) override;
    QString path() const override;
    QString getAddToPythonPath() const override;

    // CleanUpTool: stops a running search.
    void cleanUp() override;

    // Starred folders, kept in the configuration.
    QStringList starredFolders() const;
    void setStarred(const QString &folder, bool starred);
    bool isStarred(const QString &folder) const;

    // Whether kernels started while `folder` (or a folder inside it) is shown get it on
    // their module search path.
    void setAddToPythonPath(const QString &folder, bool add);

    // The file name filter ("*.py *.txt", "!*.pyc").
    QString nameFilter() const;
    void setNameFilter(const QString &patterns);

    void setSearchMode(SearchQuery::Mode mode);
    void setMatchCase(bool matchCase);
    // Starts a search for the search box's text under the current path (stopping one that
    // runs), or reports why it cannot.
    void startSearch();
    void stopSearch();
    // A search was started and neither stopped nor ended yet.
    bool isSearching() const;

    // Goes to the parent folder.
    void goUp();
    void goHome();
    // Opens a file in the editor tabs, at a 1-based line with a selection when given.
    static bool openFile(const QString &path, int line = 0, int column = 0, int length = 0);

    // Asks for a name and makes a file (opened in the editor) or folder in `folder`.
    void newFile(const QString &folder);
    void newFolder(const QString &folder);
    // Asks for a new name. Returns the new path, or empty.
    QString rename(const QString &path);
    // Asks, then moves to the trash; where that is not possible, asks before deleting for good.
    bool remove(const QString &path);

    // For tests and the benchmark: the views.
    QTreeView *folderView() const { return _tree; }
    QTreeWidget *resultsView() const { return _results; }
    QLabel *statusLabel() const { return _status; }
    QLineEdit *pathEdit() const { return _pathEdit; }
    QLineEdit *searchEdit() const { return _searchEdit; }
    QToolButton *searchButton() const { return _searchButton; }
    // Paths shown in the folder view (top level), in order, once the folder is read.
    QStringList shownPaths() const;
    // The context menu for a folder view entry (an invalid index for the folder itself).
    QMenu *contextMenuFor(const QModelIndex &index);

signals:
    void pathChanged(const QString &path);
    // A search ended: stopped by the user or finished.
    void searchFinished(bool stopped);

private:
    kel::DictPtr _section() const;
    QStringList _list(const char *key) const;
    void _setList(const char *key, const QStringList &values);
    void _buildUi();
    void _updateStarButton();
    void _fillStarMenu();
    void _onPathEdited();
    void _onActivated(const QModelIndex &index);
    void _showContextMenu(const QPoint &pos);
    QString _pathOf(const QModelIndex &index) const;
    void _onBatch(const QVector<FileHits> &files);
    void _drainPending();
    void _onSearchDone(int files, bool truncated, bool stopped);
    void _maybeFinish();
    void _setSearching(bool searching);
    void _updateStatus();
    void _openResult(QTreeWidgetItem *item);

    QString _path;
    QFileSystemModel *_model = nullptr;
    FileFilterProxy *_proxy = nullptr;
    QTreeView *_tree = nullptr;
    QLineEdit *_pathEdit = nullptr;
    QToolButton *_starButton = nullptr;
    QMenu *_starMenu = nullptr;
    QLineEdit *_filterEdit = nullptr;
    QSplitter *_splitter = nullptr;
    QLineEdit *_searchEdit = nullptr;
    QComboBox *_searchMode = nullptr;
    QCheckBox *_matchCase = nullptr;
    QToolButton *_searchButton = nullptr;
    QTreeWidget *_results = nullptr;
    QLabel *_status = nullptr;

    QPointer<FileSearch> _search;
    QString _searchRoot;
    QQueue<FileHits> _pending;
    int _pendingOffset = 0; // lines of _pending.head() already shown
    QTreeWidgetItem *_pendingItem = nullptr;
    bool _drainScheduled = false;
    bool _finishPending = false;
    bool _finishStopped = false;
    int _shownFiles = 0;
    int _shownLines = 0;
    QString _doneText;
};

} // namespace ruva::tools
