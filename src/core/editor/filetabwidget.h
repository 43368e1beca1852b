#pragma once
// FileTabWidget: the tabs of the open documents. Every tab's page is a RuvaEditor, its
// data the FileItem, and it carries an EditorTabToolButton on its left. It keeps the main
// file and the most-recently-used order of the tabs.

#include "core/editor/compacttabwidget.h"

#include <QList>
#include <QPointer>

namespace ruva
{

class FileItem;
class RuvaEditor;

// The display name of `filename` among others of the same base name: the most
// distinguishing folder, one "/" for each folder between it and the file, and the file's
// name (/a/b/x.txt beside /a/c/x.txt gives b/x.txt).
QString get_shortest_unique_filename(const QString &filename, const QStringList &filenames);

class FileTabWidget : public CompactTabWidget
{
    Q_OBJECT
public:
    explicit FileTabWidget(QWidget *parent = nullptr);
    ~FileTabWidget() override;

    QList<FileItem *> items() const;
    FileItem *currentItem() const;
    FileItem *getItemAt(int i) const;
    // The item whose id is the main file, or null.
    FileItem *mainItem() const;
    QString mainFile() const { return _mainFile; }
    // The id of the main file; empty for none.
    void setMainFile(const QString &id) { _mainFile = id; }

    // An unknown item does nothing.
    void setCurrentItem(int index);
    void setCurrentItem(FileItem *item);
    void setCurrentItem(const QString &filename);

    // Removes the tab (when found) and destroys its editor. An item or editor is matched by
    // identity, a file name by text (the first tab of that name).
    void removeTab(int index);
    void removeTab(FileItem *item);
    void removeTab(const QString &filename);
    void removeTab(RuvaEditor *editor);

    void addItem(FileItem *item, bool update = true);
    int indexOf(FileItem *item) const;

    // Most recently current first; only items that still have a tab.
    QList<FileItem *> getItemHistory() const;
    // Replaces the history (most recent first); the current item stays first.
    void setItemHistory(const QList<FileItem *> &history);
    // Requests closing the current tab.
    void onClose();

public slots:
    void updateItems();
    void updateItemsFull();

signals:
    void fileTabsChanged();

protected:
    // Key presses go to the parent (the editor tabs and the main window).
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _onCurrentChanged(int index);
    void _trackHistory();
    void _setTitle(int index);

    QString _mainFile;
    QList<QPointer<FileItem>> _itemHistory;
};

} // namespace ruva
