/*
 * Keeps the editor tabs: each page is an editor and its tab data holds that editor's FileItem, so
 * lookups go from index to item through getItemAt. A change of the current tab refreshes the tab
 * labels, the recently used history and the main window title, in that order. Labels show the bare
 * name unless several tabs share it, then also the path part that tells them apart.
 */
#include "core/editor/filetabwidget.h"

#include "core/app.h"
#include "core/editor/fileitem.h"
#include "core/editor/ruvaeditor.h"
#include "core/editor/tabbuttons.h"
#include "util/logging.h"
#include "util/tooltiptext.h"

#include <QMenu>
#include <QHash>
#include <QKeyEvent>
#include <QSet>

namespace ruva
{

// Picks the directory part that differs from the most other paths and joins it to the base name.
// u[k] starts at the count of other paths and drops for each one matching part k from the front or
// the end. Example: x/a/f.py against y/b/f.py gives u = [1, 1, -1], m = 1, and the walk back from
// the name stops at a, giving a/f.py.
QString get_shortest_unique_filename(const QString &filename, const QStringList &filenames)
{
    QString file = filename;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList others;
    // Backslashes become slashes on both sides so both separators compare equal, and the path
    // itself is dropped from the others.
    for (QString o : filenames) {
        o.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (o != file)
            others << o;
    }
    const QStringList parts = file.split(QLatin1Char('/'));
    const int n = parts.size();
    QVector<int> u(n, others.size());
    for (const QString &other : others) {
        const QStringList parts2 = other.split(QLatin1Char('/'));
        const int n2 = parts2.size();
        // Positions counted from the front are 0.., from the end -1..; a part that matches
        // both ways is counted twice.
        QSet<int> positions;
        for (int i = 0; i < n && i < n2; ++i) {
            if (parts2[i] == parts[i])
                positions.insert(i);
            if (parts2[n2 - 1 - i] == parts[n - 1 - i])
                positions.insert(-1 - i);
        }
        for (int p : positions)
            u[p >= 0 ? p : n + p] -= 1;
    }
    // A path without a directory has nothing to add.
    if (n < 2)
        return parts.last();
    int m = u[0];
    for (int k = 1; k < n - 1; ++k)
        m = std::max(m, u[k]);
    // When the highest count is zero, as with no other paths, the name alone is shown.
    if (m == 0)
        return parts.last();
    QString result = parts.last();
    // Walks from the name toward the root; each part passed over adds only a slash, and the first
    // part with the highest count is kept.
    for (int k = n - 2; k >= 0; --k) {
        result.prepend(QLatin1Char('/'));
        if (u[k] == m) {
            result.prepend(parts[k]);
            break;
        }
    }
    return result;
}

FileTabWidget::FileTabWidget(QWidget *parent) : CompactTabWidget(parent, TabPadding(2, 1, 0, 4))
{
    connect(this, &QTabWidget::currentChanged, this, &FileTabWidget::_onCurrentChanged);
    _setTitle(-1);
}

FileTabWidget::~FileTabWidget()
{
    // The pages go in the base destructor, when this object's members are gone already:
    // their signals must not reach it any more.
    disconnect(this, nullptr, this, nullptr);
    // Pages are still attached here, and each editor's signals were connected to updateItems in
    // addItem.
    for (int i = 0; i < count(); ++i)
        if (QWidget *page = widget(i))
            page->disconnect(this);
}

void FileTabWidget::_onCurrentChanged(int index)
{
    updateItems();
    _trackHistory();
    _setTitle(index);
}

void FileTabWidget::_setTitle(int index)
{
    if (!app().main)
        return;
    // An index outside the tabs, as -1 once the last tab is gone, resets the main title.
    if (index < 0 || index >= count())
        app().setMainTitle();
    if (FileItem *item = currentItem())
        if (item->editor())
            item->editor()->setTitleInMainWindow();
}

// Drops items that are deleted or no longer in a tab, then moves the current item to the front, so
// the list runs from most to least recently current: [B, A, C] with A current becomes [A, B, C].
void FileTabWidget::_trackHistory()
{
    const QList<FileItem *> alive = items();
    QList<QPointer<FileItem>> kept;
    for (const QPointer<FileItem> &it : _itemHistory)
        if (it && alive.contains(it.data()))
            kept << it;
    _itemHistory = kept;
    FileItem *current = currentItem();
    if (current && (_itemHistory.isEmpty() || _itemHistory.first() != current)) {
        for (int i = _itemHistory.size() - 1; i >= 0; --i)
            if (_itemHistory[i] == current)
                _itemHistory.removeAt(i);
        _itemHistory.prepend(current);
    }
}

QList<FileItem *> FileTabWidget::items() const
{
    QList<FileItem *> list;
    for (int i = 0; i < count(); ++i)
        if (FileItem *it = getItemAt(i))
            list << it;
    return list;
}

FileItem *FileTabWidget::getItemAt(int i) const
{
    if (i < 0 || i >= count())
        return nullptr;
    // Tab data holds the item as a QObject; anything else, or no data, yields null.
    return qobject_cast<FileItem *>(tabData(i).value<QObject *>());
}

FileItem *FileTabWidget::currentItem() const
{
    return getItemAt(currentIndex());
}

FileItem *FileTabWidget::mainItem() const
{
    // Matched by id, so an unsaved document matches by its name.
    if (_mainFile.isEmpty())
        return nullptr;
    for (FileItem *it : items())
        if (it->id() == _mainFile)
            return it;
    return nullptr;
}

int FileTabWidget::indexOf(FileItem *item) const
{
    // A null item is never found, even if some tab has no item.
    for (int i = 0; i < count(); ++i)
        if (item && getItemAt(i) == item)
            return i;
    return -1;
}

void FileTabWidget::setCurrentItem(int index)
{
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}

void FileTabWidget::setCurrentItem(FileItem *item)
{
    setCurrentItem(indexOf(item));
}

void FileTabWidget::setCurrentItem(const QString &filename)
{
    // Only saved files match, by exact string; untitled documents have an empty file name and are
    // passed over.
    for (int i = 0; i < count(); ++i) {
        FileItem *it = getItemAt(i);
        if (it && !it->filename().isEmpty() && it->filename() == filename) {
            setCurrentIndex(i);
            return;
        }
    }
}

void FileTabWidget::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    FileItem *item = getItemAt(index);
    QWidget *page = widget(index);
    QTabWidget::removeTab(index);
    // Deleted later: the request may come from inside the editor's own event handler.
    if (page) {
        page->hide();
        page->close();
        // Detached, the page leaves the tab widget's children until its deferred deletion; its
        // FileItem, a child of the editor, goes with it.
        page->setParent(nullptr);
        page->deleteLater();
    }
    Q_UNUSED(item);
    // Removing a tab that is not current may bring no currentChanged, and the removed item must
    // still leave the history.
    _trackHistory();
    emit fileTabsChanged();
}

void FileTabWidget::removeTab(FileItem *item)
{
    removeTab(indexOf(item));
}

void FileTabWidget::removeTab(const QString &filename)
{
    // An empty name would match every untitled document.
    if (filename.isEmpty())
        return;
    for (int i = 0; i < count(); ++i) {
        FileItem *it = getItemAt(i);
        if (it && it->filename() == filename) {
            removeTab(i);
            return;
        }
    }
}

void FileTabWidget::removeTab(RuvaEditor *editor)
{
    // The editor's own tab: another may hold a file of the same name.
    if (editor)
        removeTab(QTabWidget::indexOf(editor));
}

void FileTabWidget::addItem(FileItem *item, bool update)
{
    RuvaEditor *editor = item->editor();
    const int index = addTab(editor, item->name());
    auto *button = new EditorTabToolButton(tabBar());
    tabBar()->setTabButton(index, QTabBar::LeftSide, button);
    connect(editor, &RuvaEditor::somethingChanged, this, &FileTabWidget::updateItems);
    connect(editor, &QPlainTextEdit::blockCountChanged, this, &FileTabWidget::updateItems);
    // Until this line the new tab has no item, so any update that addTab sets off skips it.
    setTabData(index, QVariant::fromValue<QObject *>(item));
    // Listeners refresh even when the index did not change.
    emit currentChanged(currentIndex());
    if (update)
        updateItems();
}

QList<FileItem *> FileTabWidget::getItemHistory() const
{
    const QList<FileItem *> alive = items();
    QList<FileItem *> list;
    for (const QPointer<FileItem> &it : _itemHistory)
        if (it && alive.contains(it.data()))
            list << it.data();
    return list;
}

void FileTabWidget::setItemHistory(const QList<FileItem *> &history)
{
    _itemHistory.clear();
    for (FileItem *it : history)
        _itemHistory << it;
    // Items not in a tab are pruned and the current item moved to the front, as after any tab
    // change.
    _trackHistory();
}

void FileTabWidget::onClose()
{
    const int i = currentIndex();
    // Uses the signal a tab's close button sends rather than removing the tab here.
    if (i >= 0)
        emit tabCloseRequested(i);
}

void FileTabWidget::updateItemsFull()
{
    updateItems();
    compactTabBar()->alignTabs();
}

void FileTabWidget::updateItems()
{
    const QList<FileItem *> all = items();
    QHash<QString, QStringList> byName;
    // Groups file names by shown name; only names held by two or more tabs get a path part.
    for (FileItem *it : all)
        byName[it->name()] << it->filename();
    const bool dark = app().flags.darkQt;
    FileItem *current = currentItem();
    FileItem *main = mainItem();

    for (int i = 0; i < count(); ++i) {
        FileItem *it = getItemAt(i);
        if (!it || !it->editor())
            continue;
        const QStringList &same = byName[it->name()];
        QString shown = it->name();
        if (same.size() > 1) {
            try {
                shown = get_shortest_unique_filename(it->filename(), same);
            } catch (const std::exception &e) {
                logLine(QStringLiteral("could not get unique name for:\n") +
                        same.join(QStringLiteral(", ")) + QStringLiteral("\n") +
                        QString::fromUtf8(e.what()));
                shown = it->name();
            }
        }
        setTabText(i, shown);
        setTabToolTip(i, plainToolTip(it->filename() +
                                      (it->dirty() ? QStringLiteral(" [modified]") : QString())));
        QColor color;
        // The main file's colour wins over the current tab's.
        if (it == main)
            color = QColor(dark ? "#0cf" : "#008");
        else if (it == current)
            color = QColor(dark ? "#fff" : "#000");
        else
            color = QColor(dark ? "#ddd" : "#444");
        tabBar()->setTabTextColor(i, color);
        const int blocks = it->editor()->isTextEmpty() ? 0 : it->editor()->lineCount();
        if (auto *button =
                qobject_cast<EditorTabToolButton *>(tabBar()->tabButton(i, QTabBar::LeftSide)))
            button->updateIcon(it->dirty(), it == main, it->pinned(), blocks);
    }
    emit fileTabsChanged();
}

void FileTabWidget::keyPressEvent(QKeyEvent *event)
{
    // Ignored keys go on to the parent widget instead of being handled here.
    event->ignore();
}

} // namespace ruva
