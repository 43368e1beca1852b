/*
 * A dock tool that browses folders and searches inside files, keeping its settings in the
 * "ruvafilebrowser" section of the tools config. setPath is the single way the shown folder
 * changes: it cleans the path, re-roots the tree through the filter proxy, stores the path and
 * refreshes the star button. A search runs on a FileSearch thread whose batches arrive queued on
 * the main thread; they are only accepted while the thread is still `_search`, then wait in
 * `_pending` and are drained into the results tree at most LinesPerTurn lines per event-loop turn.
 * searchFinished is emitted only after the thread's end has arrived and `_pending` is empty, and
 * cleanUp must stop and join a running thread before the widget goes away.
 */
#include "tools/ruvafilebrowser/ruvafilebrowser.h"

#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/ruvaeditor.h"
#include "core/messagebox.h"
#include "tools/ruvafilebrowser/filefilterproxy.h"
#include "util/config.h"
#include "util/logging.h"
#include "util/tooltiptext.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace ruva::tools
{

namespace
{

// Every string of this file is translated under the one context "ruvafilebrowser".
QString t(const char *text)
{
    return QCoreApplication::translate("ruvafilebrowser", text);
}

// Key of the dict under "tools" that holds path, nameFilter, searchMode, matchCase, starred and
// pythonPath.
const char *SectionKey = "ruvafilebrowser";

// Result item roles: the file, and for a line the 1-based line and the match.
enum ResultRole { PathRole = Qt::UserRole, LineRole, ColumnRole, LengthRole };

// Lines put into the results view per turn of the event loop, so that a flood of results
// never holds the window up.
constexpr int LinesPerTurn = 500;

// Relative paths resolve against the process's working directory and cleanPath drops "." and ".."
// parts and a trailing slash, so "/home/u/a/../b/" becomes "/home/u/b". Empty input stays empty so
// callers can reject it.
QString cleanFolder(const QString &folder)
{
    if (folder.isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// The added slash keeps "/home/user2" from counting as inside "/home/user"; a folder that already
// ends in '/', such as "/", is used as it is.
bool isInside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// Enter opens, Backspace goes up, in the folder view.
class KeyFilter : public QObject
{
public:
    // Parented to the tree, so the filter is deleted along with the tree it watches.
    KeyFilter(RuvaFileBrowser *browser, QTreeView *tree) : QObject(tree), _browser(browser)
    {
        tree->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets every other event reach the tree unchanged.
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        auto *tree = static_cast<QTreeView *>(watched);
        // Only a bare Backspace navigates, so modified combinations still reach the tree.
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
            _browser->goUp();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            tree->currentIndex().isValid()) {
            // Re-emitting activated sends Enter through the same _onActivated slot as a mouse
            // activation: folders are entered, files opened.
            emit tree->activated(tree->currentIndex());
            return true;
        }
        return false;
    }

private:
    RuvaFileBrowser *_browser;
};

} // namespace

// The widgets must exist before settings are loaded into them. Setting the filter text fires
// textChanged into setNameFilter and setting the combo index writes searchMode back, so loading
// also rewrites these values in the config.
RuvaFileBrowser::RuvaFileBrowser(QWidget *parent) : QWidget(parent)
{
    _buildUi();
    const kel::DictPtr section = _section();
    _filterEdit->setText(QString::fromStdString(section->get("nameFilter").stringOr("")));
    _proxy->setPatterns(_filterEdit->text());
    _searchMode->setCurrentIndex(
        SearchQuery::modeFromName(QString::fromStdString(section->get("searchMode").stringOr(""))));
    _matchCase->setChecked(section->get("matchCase").truthy());

    QString start = QString::fromStdString(section->get("path").stringOr(""));
    // A stored path that is gone or no longer a folder falls back to the home folder.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    setPath(start);
}

RuvaFileBrowser::~RuvaFileBrowser()
{
    // Stops a running search and blocks until its thread has returned, so the thread is not
    // emitting while this widget is being destroyed.
    cleanUp();
}

void RuvaFileBrowser::_buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // Path bar: up, home, the path, the star menu.
    auto *pathBar = new QHBoxLayout;
    pathBar->setSpacing(2);
    auto *up = new QToolButton(this);
    up->setObjectName(QStringLiteral("upButton"));
    up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    up->setToolTip(t("Go to the parent folder"));
    up->setAutoRaise(true);
    connect(up, &QToolButton::clicked, this, &RuvaFileBrowser::goUp);
    auto *home = new QToolButton(this);
    home->setObjectName(QStringLiteral("homeButton"));
    home->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    home->setToolTip(t("Go to the home folder"));
    home->setAutoRaise(true);
    connect(home, &QToolButton::clicked, this, &RuvaFileBrowser::goHome);
    _pathEdit = new QLineEdit(this);
    _pathEdit->setObjectName(QStringLiteral("pathEdit"));
    auto *completer = new QCompleter(this);
    // The completer has its own model, separate from `_model`, that lists only folders and drives,
    // so completion never offers files.
    auto *dirModel = new QFileSystemModel(completer);
    dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // An empty root path lets the completer model answer for any typed path, from the top of the
    // file system.
    dirModel->setRootPath(QString());
    completer->setModel(dirModel);
    _pathEdit->setCompleter(completer);
    connect(_pathEdit, &QLineEdit::returnPressed, this, &RuvaFileBrowser::_onPathEdited);
    _starButton = new QToolButton(this);
    _starButton->setObjectName(QStringLiteral("starButton"));
    _starButton->setAutoRaise(true);
    _starButton->setPopupMode(QToolButton::InstantPopup);
    _starMenu = new QMenu(_starButton);
    _starButton->setMenu(_starMenu);
    connect(_starMenu, &QMenu::aboutToShow, this, &RuvaFileBrowser::_fillStarMenu);
    pathBar->addWidget(up);
    pathBar->addWidget(home);
    pathBar->addWidget(_pathEdit, 1);
    pathBar->addWidget(_starButton);
    layout->addLayout(pathBar);

    _filterEdit = new QLineEdit(this);
    _filterEdit->setObjectName(QStringLiteral("filterEdit"));
    _filterEdit->setPlaceholderText(t("Filter, e.g. *.py *.txt !test_*"));
    _filterEdit->setClearButtonEnabled(true);
    connect(_filterEdit, &QLineEdit::textChanged, this, &RuvaFileBrowser::setNameFilter);
    layout->addWidget(_filterEdit);

    // The folder view. The model reads folders on its own thread.
    _model = new QFileSystemModel(this);
    _model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
    _model->setReadOnly(true);
    // The view sees the proxy, so every view index must be mapped back to `_model` before asking
    // for a path (see _pathOf).
    _proxy = new FileFilterProxy(_model, this);
    _tree = new QTreeView(this);
    _tree->setObjectName(QStringLiteral("folderView"));
    _tree->setModel(_proxy);
    // QFileSystemModel's size, type and date columns are hidden; only the name column stays.
    for (int column = 1; column < _proxy->columnCount(); ++column)
        _tree->hideColumn(column);
    _tree->setHeaderHidden(true);
    // Double-click activates instead, and activating a folder navigates into it rather than
    // expanding it in place.
    _tree->setExpandsOnDoubleClick(false);
    _tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _tree->setDragEnabled(true);
    _tree->setDragDropMode(QAbstractItemView::DragOnly);
    _tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_tree, &QTreeView::activated, this, &RuvaFileBrowser::_onActivated);
    connect(_tree, &QTreeView::customContextMenuRequested, this,
            &RuvaFileBrowser::_showContextMenu);
    // Owned by the tree through its QObject parent; nothing else needs to keep it.
    new KeyFilter(this, _tree);

    // Search in files.
    auto *searchPanel = new QWidget(this);
    auto *searchLayout = new QVBoxLayout(searchPanel);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(2);
    auto *searchBar = new QHBoxLayout;
    searchBar->setSpacing(2);
    _searchEdit = new QLineEdit(searchPanel);
    _searchEdit->setObjectName(QStringLiteral("searchEdit"));
    _searchEdit->setPlaceholderText(t("Search in files"));
    _searchEdit->setClearButtonEnabled(true);
    connect(_searchEdit, &QLineEdit::returnPressed, this, &RuvaFileBrowser::startSearch);
    _searchButton = new QToolButton(searchPanel);
    _searchButton->setObjectName(QStringLiteral("searchButton"));
    _searchButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // One button both starts and stops, depending on whether a search is live.
    connect(_searchButton, &QToolButton::clicked, this, [this] {
        if (isSearching())
            stopSearch();
        else
            startSearch();
    });
    searchBar->addWidget(_searchEdit, 1);
    searchBar->addWidget(_searchButton);
    auto *optionBar = new QHBoxLayout;
    optionBar->setSpacing(4);
    _searchMode = new QComboBox(searchPanel);
    _searchMode->setObjectName(QStringLiteral("searchMode"));
    _searchMode->addItem(t("Plain text"));
    _searchMode->addItem(t("Whole word"));
    _searchMode->addItem(t("Regular expression"));
    // The longest mode name must not set the width of the whole tool.
    _searchMode->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _searchMode->setMinimumContentsLength(8);
    // The index is stored by name, so the three items added above must stay in the order of
    // SearchQuery::Mode: Plain, WholeWord, Regex.
    connect(_searchMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
        _section()->set("searchMode",
                        SearchQuery::modeName(SearchQuery::Mode(i)).toStdString());
    });
    _matchCase = new QCheckBox(t("Match case"), searchPanel);
    _matchCase->setObjectName(QStringLiteral("matchCase"));
    connect(_matchCase, &QCheckBox::toggled, this,
            [this](bool on) { _section()->set("matchCase", on); });
    optionBar->addWidget(_searchMode, 1);
    optionBar->addWidget(_matchCase);
    _results = new QTreeWidget(searchPanel);
    _results->setObjectName(QStringLiteral("searchResults"));
    _results->setHeaderHidden(true);
    _results->setUniformRowHeights(true);
    // A single click opens only line rows (they have a parent); file rows open on activation
    // through _openResult.
    connect(_results, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item->parent())
            _openResult(item);
    });
    connect(_results, &QTreeWidget::itemActivated, this, &RuvaFileBrowser::_openResult);
    _status = new QLabel(searchPanel);
    _status->setObjectName(QStringLiteral("searchStatus"));
    _status->setWordWrap(true);
    searchLayout->addLayout(searchBar);
    searchLayout->addLayout(optionBar);
    searchLayout->addWidget(_results, 1);
    searchLayout->addWidget(_status);

    _splitter = new QSplitter(Qt::Vertical, this);
    _splitter->addWidget(_tree);
    _splitter->addWidget(searchPanel);
    _splitter->setStretchFactor(0, 3);
    _splitter->setStretchFactor(1, 2);
    layout->addWidget(_splitter, 1);
    // Starts out showing the idle "Search" icon and text.
    _setSearching(false);
}

// --- Configuration

kel::DictPtr RuvaFileBrowser::_section() const
{
    // Missing or non-dict "tools" and section entries are replaced with empty dicts, so callers
    // can always read and set on the returned dict.
    kel::DictPtr root = config();
    kel::Value tools = root->get("tools");
    if (!tools.isDict()) {
        tools = kel::Value(std::make_shared<kel::Dict>());
        root->set("tools", tools);
    }
    kel::Value section = tools.toDict()->get(SectionKey);
    if (!section.isDict()) {
        section = kel::Value(std::make_shared<kel::Dict>());
        tools.toDict()->set(SectionKey, section);
    }
    return section.toDict();
}

// A missing or non-list value gives an empty list, and non-string items are skipped.
QStringList RuvaFileBrowser::_list(const char *key) const
{
    QStringList out;
    const kel::Value value = _section()->get(key);
    if (!value.isList())
        return out;
    for (const kel::Value &item : *value.toList())
        if (item.isString())
            out.append(QString::fromStdString(item.toString()));
    return out;
}

// Replaces the whole stored list with `values`.
void RuvaFileBrowser::_setList(const char *key, const QStringList &values)
{
    kel::List list;
    for (const QString &v : values)
        list.emplace_back(v.toStdString());
    _section()->set(key, kel::Value(std::move(list)));
}

// --- Contract

QString RuvaFileBrowser::getDefaultSavePath() const
{
    // Empty when the shown folder has since disappeared or stopped being a folder.
    return QFileInfo(_path).isDir() ? _path : QString();
}

// Walks up the parents to the first QDockWidget and raises it. Empty text only fills the field and
// starts no search.
void RuvaFileBrowser::setSearchText(const QString &text, bool setFocus)
{
    // Bring a dock that sits behind another one to the front.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *dock = qobject_cast<QDockWidget *>(w)) {
            dock->show();
            dock->raise();
            break;
        }
    }
    _searchEdit->setText(text);
    if (!text.isEmpty())
        startSearch();
    if (setFocus) {
        _searchEdit->setFocus();
        _searchEdit->selectAll();
    }
}

void RuvaFileBrowser::setPath(const QString &folder)
{
    const QString clean = cleanFolder(folder);
    // An invalid folder leaves `_path` untouched and puts the previous path back into the edit
    // field.
    if (clean.isEmpty() || !QFileInfo(clean).isDir()) {
        logLine(QStringLiteral("File browser: not a folder: ") + folder);
        _pathEdit->setText(_path);
        return;
    }
    const bool changed = clean != _path;
    _path = clean;
    _pathEdit->setText(QDir::toNativeSeparators(_path));
    // setRootPath returns a source index, which must be mapped into the proxy before it can root
    // the view.
    _tree->setRootIndex(_proxy->mapFromSource(_model->setRootPath(_path)));
    _section()->set("path", _path.toStdString());
    _updateStarButton();
    // The view, config and star button are refreshed on every call, but pathChanged fires only on
    // a real change.
    if (changed)
        emit pathChanged(_path);
}

QString RuvaFileBrowser::path() const
{
    return _path;
}

// Picks the longest registered folder that contains the shown folder and still exists. With the
// list {/p, /p/lib} and `_path` /p/lib/x, the result is /p/lib. Empty when none matches.
QString RuvaFileBrowser::getAddToPythonPath() const
{
    QString best;
    for (const QString &folder : _list("pythonPath"))
        if (isInside(_path, folder) && folder.size() > best.size() && QFileInfo(folder).isDir())
            best = folder;
    return best;
}

void RuvaFileBrowser::setAddToPythonPath(const QString &folder, bool add)
{
    const QString clean = cleanFolder(folder);
    QStringList list = _list("pythonPath");
    // Removing before appending keeps a single copy of the folder; re-adding moves it to the end.
    list.removeAll(clean);
    if (add)
        list.append(clean);
    _setList("pythonPath", list);
}

void RuvaFileBrowser::cleanUp()
{
    if (_search) {
        // stop only raises the flag; wait then blocks until run has returned.
        _search->stop();
        _search->wait();
    }
}

// --- Navigation

void RuvaFileBrowser::goUp()
{
    QDir dir(_path);
    // cdUp fails at the root, and then nothing changes.
    if (dir.cdUp())
        setPath(dir.absolutePath());
}

void RuvaFileBrowser::goHome()
{
    setPath(QDir::homePath());
}

void RuvaFileBrowser::_onPathEdited()
{
    const QString typed = QDir::fromNativeSeparators(_pathEdit->text().trimmed());
    // A relative entry resolves against the shown folder, so "src" typed in /home/u goes to
    // /home/u/src; an absolute one stays as typed. A path that does not exist ends in setPath's
    // log-and-restore branch.
    const QFileInfo info(QDir(_path).absoluteFilePath(typed));
    if (info.isFile()) {
        // A file's name goes to its folder and opens the file.
        setPath(info.absolutePath());
        openFile(info.absoluteFilePath());
        return;
    }
    setPath(info.absoluteFilePath());
}

void RuvaFileBrowser::_onActivated(const QModelIndex &index)
{
    // An invalid index gives an empty path, which is ignored.
    const QString target = _pathOf(index);
    if (target.isEmpty())
        return;
    if (QFileInfo(target).isDir())
        setPath(target);
    else
        openFile(target);
}

QString RuvaFileBrowser::_pathOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return QString();
    return _model->filePath(_proxy->mapToSource(index));
}

QStringList RuvaFileBrowser::shownPaths() const
{
    QStringList out;
    // Lists only the direct rows under the root. The model fills folders on its own thread, so
    // right after a path change this may return fewer entries.
    const QModelIndex root = _tree->rootIndex();
    for (int row = 0; row < _proxy->rowCount(root); ++row)
        out.append(_pathOf(_proxy->index(row, 0, root)));
    return out;
}

bool RuvaFileBrowser::openFile(const QString &path, int line, int column, int length)
{
    EditorTabs *tabs = app().editors.get();
    // False when there are no editor tabs or openAt refuses the file.
    return tabs && tabs->openAt(path, line, column, length);
}

// --- Starred folders and the module path

QStringList RuvaFileBrowser::starredFolders() const
{
    return _list("starred");
}

bool RuvaFileBrowser::isStarred(const QString &folder) const
{
    return starredFolders().contains(cleanFolder(folder));
}

void RuvaFileBrowser::setStarred(const QString &folder, bool starred)
{
    const QString clean = cleanFolder(folder);
    QStringList list = starredFolders();
    list.removeAll(clean);
    if (starred)
        list.append(clean);
    _setList("starred", list);
    _updateStarButton();
}

void RuvaFileBrowser::_updateStarButton()
{
    const bool starred = isStarred(_path);
    // Without a "star" icon, text stars stand in; an unstarred folder shows the disabled pixmap of
    // the same icon.
    const QIcon star = app().icons.value(QStringLiteral("star"));
    if (star.isNull())
        _starButton->setText(starred ? QStringLiteral("★") : QStringLiteral("☆"));
    else
        _starButton->setIcon(starred ? star : QIcon(star.pixmap(16, 16, QIcon::Disabled)));
    _starButton->setToolTip(starred ? t("Starred folder; click for the starred folders")
                                    : t("Star this folder; click for the starred folders"));
}

void RuvaFileBrowser::_fillStarMenu()
{
    // Rebuilt on every aboutToShow, so the checks reflect the current state.
    _starMenu->clear();
    // Captured by value, so a toggle applies to the folder the menu was opened for even if the
    // path changes meanwhile.
    const QString current = _path;
    QAction *star = _starMenu->addAction(t("Star this folder"));
    star->setCheckable(true);
    star->setChecked(isStarred(current));
    connect(star, &QAction::toggled, this, [this, current](bool on) { setStarred(current, on); });
    QAction *addPath = _starMenu->addAction(t("Add this folder to the kernel's module path"));
    addPath->setCheckable(true);
    addPath->setChecked(_list("pythonPath").contains(current));
    addPath->setToolTip(t("Shells started or restarted while this folder (or one inside it) "
                          "is shown can import its modules."));
    connect(addPath, &QAction::toggled, this,
            [this, current](bool on) { setAddToPythonPath(current, on); });
    const QStringList starred = starredFolders();
    if (!starred.isEmpty())
        _starMenu->addSeparator();
    for (const QString &folder : starred) {
        QAction *go = _starMenu->addAction(QDir::toNativeSeparators(folder));
        // Starred folders that no longer exist stay listed but cannot be chosen.
        go->setEnabled(QFileInfo(folder).isDir());
        connect(go, &QAction::triggered, this, [this, folder] { setPath(folder); });
    }
}

// --- Filter

QString RuvaFileBrowser::nameFilter() const
{
    return _filterEdit->text();
}

void RuvaFileBrowser::setNameFilter(const QString &patterns)
{
    // Changing the text re-enters this method through textChanged with equal text. The guard stops
    // a second setText, so the proxy and config are each written twice and no loop forms.
    if (_filterEdit->text() != patterns)
        _filterEdit->setText(patterns); // comes back here through textChanged
    _proxy->setPatterns(patterns);
    _section()->set("nameFilter", patterns.toStdString());
}

// --- Context menu and file work

QMenu *RuvaFileBrowser::contextMenuFor(const QModelIndex &index)
{
    auto *menu = new QMenu(this);
    // The popup deletes itself once closed; callers receive a fresh menu on every call.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Clicking empty space acts on the shown folder. "New" items use the target itself when it is
    // a folder, otherwise the folder containing the file.
    const QString target = index.isValid() ? _pathOf(index) : _path;
    const QFileInfo info(target);
    const QString folder = info.isDir() ? target : info.absolutePath();
    if (index.isValid()) {
        QAction *open = menu->addAction(t("Open"));
        connect(open, &QAction::triggered, this, [this, index] { _onActivated(index); });
    }
    menu->addAction(t("Open outside Ruva"), this, [target] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(target));
    });
    menu->addSeparator();
    menu->addAction(t("New file..."), this, [this, folder] { newFile(folder); });
    menu->addAction(t("New folder..."), this, [this, folder] { newFolder(folder); });
    if (index.isValid()) {
        menu->addAction(t("Rename..."), this, [this, target] { rename(target); });
        menu->addAction(t("Delete"), this, [this, target] { remove(target); });
    }
    menu->addSeparator();
    menu->addAction(t("Copy path"), this, [target] {
        QApplication::clipboard()->setText(QDir::toNativeSeparators(target));
    });
    return menu;
}

void RuvaFileBrowser::_showContextMenu(const QPoint &pos)
{
    QMenu *menu = contextMenuFor(_tree->indexAt(pos));
    menu->popup(_tree->viewport()->mapToGlobal(pos));
}

namespace
{

// A new name typed by the user: a plain name, not a path.
bool validName(QWidget *parent, const QString &name, const QString &folder)
{
    // Forward and back slashes, "." and ".." are all rejected, so a name can never leave `folder`.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String("..")) {
        ask::warning(parent, t("Invalid name"), t("A name cannot contain a slash."));
        return false;
    }
    // An existing entry of that name, file or folder, is rejected before anything is created.
    if (QFileInfo::exists(QDir(folder).filePath(name))) {
        ask::warning(parent, t("Name in use"),
                     t("There is already a file or folder named %1.").arg(name));
        return false;
    }
    return true;
}

} // namespace

void RuvaFileBrowser::newFile(const QString &folder)
{
    bool ok = false;
    const QString name =
        ask::text(this, t("New file"), t("Name of the new file:"), QString(), &ok).trimmed();
    if (!ok || name.isEmpty() || !validName(this, name, folder))
        return;
    const QString target = QDir(folder).filePath(name);
    QFile file(target);
    // NewOnly makes the open fail if the file appeared after validName's check, so an existing
    // file is never truncated.
    if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
        ask::warning(this, t("New file"),
                     t("Could not create %1:\n%2").arg(target, file.errorString()));
        return;
    }
    file.close();
    openFile(target);
}

void RuvaFileBrowser::newFolder(const QString &folder)
{
    bool ok = false;
    const QString name =
        ask::text(this, t("New folder"), t("Name of the new folder:"), QString(), &ok).trimmed();
    if (!ok || name.isEmpty() || !validName(this, name, folder))
        return;
    if (!QDir(folder).mkdir(name))
        ask::warning(this, t("New folder"),
                     t("Could not create %1.").arg(QDir(folder).filePath(name)));
}

// Returns the new path, or empty when cancelled, left unchanged, rejected or failed. An unchanged
// name gives no warning.
QString RuvaFileBrowser::rename(const QString &path)
{
    const QFileInfo info(path);
    bool ok = false;
    const QString name =
        ask::text(this, t("Rename"), t("New name:"), info.fileName(), &ok).trimmed();
    if (!ok || name.isEmpty() || name == info.fileName())
        return QString();
    const QString folder = info.absolutePath();
    if (!validName(this, name, folder))
        return QString();
    const QString target = QDir(folder).filePath(name);
    if (!QDir(folder).rename(info.fileName(), name)) {
        ask::warning(this, t("Rename"), t("Could not rename %1 to %2.").arg(path, name));
        return QString();
    }
    return target;
}

bool RuvaFileBrowser::remove(const QString &path)
{
    const QFileInfo info(path);
    // A dangling symbolic link reports exists() false, so the isSymLink test keeps such links
    // deletable.
    if (!info.exists() && !info.isSymLink())
        return false;
    const QString name = QDir::toNativeSeparators(path);
    if (ask::message(this, QMessageBox::Question, t("Delete"),
                     t("Move %1 to the trash?").arg(name), QMessageBox::Yes | QMessageBox::No,
                     QMessageBox::No) != QMessageBox::Yes)
        return false;
    if (QFile::moveToTrash(path))
        return true;
    // No trash here (another file system, no desktop trash): deleting for good needs its own
    // answer.
    if (ask::message(this, QMessageBox::Warning, t("Delete"),
                     t("%1 cannot be moved to the trash. Delete it permanently?").arg(name),
                     QMessageBox::Yes | QMessageBox::No,
                     QMessageBox::No) != QMessageBox::Yes)
        return false;
    // A link to a folder is removed as a link, never by emptying the folder it points to.
    const bool removed = (info.isDir() && !info.isSymLink()) ? QDir(path).removeRecursively()
                                                             : QFile::remove(path);
    if (!removed)
        ask::warning(this, t("Delete"), t("Could not delete %1.").arg(name));
    return removed;
}

// --- Search in files

void RuvaFileBrowser::setSearchMode(SearchQuery::Mode mode)
{
    // Relies on the combo items being in Mode order.
    _searchMode->setCurrentIndex(int(mode));
}

void RuvaFileBrowser::setMatchCase(bool matchCase)
{
    _matchCase->setChecked(matchCase);
}

bool RuvaFileBrowser::isSearching() const
{
    // Becomes false as soon as a stop is asked, while the thread may still be running, so the
    // button flips back at once.
    return _search && !_search->stopRequested();
}

void RuvaFileBrowser::startSearch()
{
    // The old thread is not waited for. It still deletes itself through finished and deleteLater,
    // and the identity checks below drop whatever it still sends.
    if (_search) {
        // Its late batches and end are ignored: they no longer come from _search.
        _search->stop();
        _search = nullptr;
    }
    _results->clear();
    _pending.clear();
    _pendingOffset = 0;
    _pendingItem = nullptr;
    _shownFiles = _shownLines = 0;
    _doneText.clear();
    _finishPending = false;

    SearchQuery query;
    query.text = _searchEdit->text();
    query.mode = SearchQuery::Mode(_searchMode->currentIndex());
    query.matchCase = _matchCase->isChecked();
    // An empty query or a bad regular expression shows the reason and starts no thread.
    const QString error = query.error();
    if (!error.isEmpty()) {
        _status->setText(error);
        _setSearching(false);
        return;
    }
    // Remembered so relative names in the results stay correct after the user navigates away
    // during the search.
    _searchRoot = _path;
    auto *search = new FileSearch(_path, query, _proxy->patterns(), this);
    _search = search;
    // `search` is captured so each signal can be compared with the current `_search`; signals from
    // a replaced search are dropped.
    connect(search, &FileSearch::batch, this, [this, search](const QVector<FileHits> &files) {
        // A stopped search shows nothing more, even what was on its way.
        if (search == _search && !search->stopRequested())
            _onBatch(files);
    });
    connect(search, &FileSearch::done, this, [this, search](int files, bool truncated, bool stopped) {
        if (search == _search)
            _onSearchDone(files, truncated, stopped);
    });
    // The thread object frees itself once run has returned; its parent is this widget too.
    connect(search, &QThread::finished, search, &QObject::deleteLater);
    _setSearching(true);
    _updateStatus();
    search->start(QThread::LowPriority);
}

void RuvaFileBrowser::stopSearch()
{
    if (!_search)
        return;
    // `_search` is kept so the thread's done signal is still accepted and reports "stopped"; the
    // queue is dropped, so searchFinished fires as soon as done arrives.
    _search->stop();
    // The button comes back at once; what is shown stays, what waits to be shown goes.
    _pending.clear();
    _pendingOffset = 0;
    _pendingItem = nullptr;
    _setSearching(false);
}

void RuvaFileBrowser::_setSearching(bool searching)
{
    const QString icon = searching ? QStringLiteral("cancel") : QStringLiteral("find");
    _searchButton->setIcon(app().icons.value(icon));
    _searchButton->setText(searching ? t("Stop") : t("Search"));
}

void RuvaFileBrowser::_onBatch(const QVector<FileHits> &files)
{
    // Files are queued whole and shown in slices by _drainPending.
    for (const FileHits &f : files)
        _pending.enqueue(f);
    _drainPending();
}

void RuvaFileBrowser::_drainPending()
{
    // Cleared first, since this call is the scheduled turn, if any.
    _drainScheduled = false;
    // At most LinesPerTurn line rows per call. A file of 1200 lines is shown over three turns as
    // 500, 500 and 200, with `_pendingItem` and `_pendingOffset` holding the partly shown file
    // between turns.
    int budget = LinesPerTurn;
    // Repainting is held off while rows are added and switched back on after.
    _results->setUpdatesEnabled(false);
    while (!_pending.isEmpty() && budget > 0) {
        const FileHits &file = _pending.head();
        if (!_pendingItem) {
            _pendingItem = new QTreeWidgetItem(_results);
            _pendingItem->setData(0, PathRole, file.path);
            _pendingItem->setIcon(0, _model->iconProvider()->icon(QFileIconProvider::File));
            _pendingItem->setToolTip(0, plainToolTip(QDir::toNativeSeparators(file.path)));
            ++_shownFiles;
        }
        // With budget 500, 1200 lines and offset 1000, count is min(500, 200) = 200. A file with
        // no lines gives 0 and is dequeued at once.
        const int count = std::min(budget, int(file.lines.size()) - _pendingOffset);
        QList<QTreeWidgetItem *> children;
        children.reserve(count);
        for (int i = _pendingOffset; i < _pendingOffset + count; ++i) {
            const LineHit &hit = file.lines[i];
            auto *child = new QTreeWidgetItem;
            child->setText(0, QStringLiteral("%1: %2").arg(hit.line).arg(hit.text.trimmed()));
            child->setData(0, PathRole, file.path);
            child->setData(0, LineRole, hit.line);
            child->setData(0, ColumnRole, hit.column);
            child->setData(0, LengthRole, hit.length);
            children.append(child);
        }
        _pendingItem->addChildren(children);
        _pendingOffset += count;
        _shownLines += count;
        budget -= count;
        // The header is rewritten every turn, so its count grows as the file's rows arrive.
        const QString relative = QDir(_searchRoot).relativeFilePath(file.path);
        _pendingItem->setText(0, QStringLiteral("%1 (%2)")
                                     .arg(QDir::toNativeSeparators(relative))
                                     .arg(_pendingItem->childCount()));
        if (_pendingOffset >= file.lines.size()) {
            // Expanded while few files are shown; a long list stays compact.
            _pendingItem->setExpanded(_shownFiles <= 20);
            _pending.dequeue();
            _pendingOffset = 0;
            _pendingItem = nullptr;
        }
    }
    _results->setUpdatesEnabled(true);
    _updateStatus();
    // Remaining rows are finished in a later event-loop turn so input and painting get in between.
    if (!_pending.isEmpty() && !_drainScheduled) {
        _drainScheduled = true;
        QTimer::singleShot(0, this, &RuvaFileBrowser::_drainPending);
    }
    // If this turn emptied the queue after the thread ended, the finish is emitted here.
    _maybeFinish();
}

void RuvaFileBrowser::_onSearchDone(int files, bool truncated, bool stopped)
{
    // A stop outranks truncation in the message.
    if (stopped)
        _doneText = t("Stopped after %1 files.").arg(files);
    else if (truncated)
        _doneText = t("Stopped at %1 matching lines.").arg(FileSearch::MaxLines);
    else
        _doneText = t("%1 files searched.").arg(files);
    // Clearing `_search` drops anything the finished thread might still send; the finish itself
    // waits for _maybeFinish.
    _search = nullptr;
    _finishPending = true;
    _finishStopped = stopped;
    _setSearching(false);
    _updateStatus();
    _maybeFinish();
}

void RuvaFileBrowser::_maybeFinish()
{
    // Finished once the last results are shown, not merely found.
    if (!_finishPending || !_pending.isEmpty())
        return;
    _finishPending = false;
    emit searchFinished(_finishStopped);
}

void RuvaFileBrowser::_updateStatus()
{
    QString text = t("%1 matching lines in %2 files").arg(_shownLines).arg(_shownFiles);
    // After stopSearch, `_search` stays set with no done text yet, so "Searching..." stays until
    // the thread's done arrives.
    if (_search && _doneText.isEmpty())
        text = t("Searching... ") + text;
    else if (!_doneText.isEmpty())
        text += QStringLiteral(". ") + _doneText;
    _status->setText(text);
}

void RuvaFileBrowser::_openResult(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString file = item->data(0, PathRole).toString();
    if (file.isEmpty())
        return;
    // File rows carry only PathRole, so their line, column and length read as 0.
    openFile(file, item->data(0, LineRole).toInt(), item->data(0, ColumnRole).toInt(),
             item->data(0, LengthRole).toInt());
}

} // namespace ruva::tools
