#pragma once
// HistList: the "Editor tab history" switcher. Control+Tab (Alt+Tab on macOS) walks the
// tabs in most-recently-used order while the modifier is held; releasing it makes the
// chosen file current.

#include <QDialog>
#include <QPointer>

class QKeyEvent;
class QListWidget;

namespace ruva
{

class EditorTabs;
class FileItem;

class HistList : public QDialog
{
    Q_OBJECT
public:
    // Handles `startEvent` like any later switch key.
    HistList(EditorTabs *tabs, QKeyEvent *startEvent);

    // Not valid (and not to be shown) with fewer than two entries.
    bool isValid() const { return _items.size() > 1; }
    // +1 for a forward switch key, -1 for a backward one, 0 for any other key.
    static int isSwitchKey(const QKeyEvent *event);
    int currentRow() const;
    QListWidget *list() const { return _list; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    EditorTabs *_tabs;
    QListWidget *_list;
    QList<QPointer<FileItem>> _items;
};

} // namespace ruva
