#pragma once
// The shell configuration dialog: edits the list `shellConfigs2`, one page per
// configuration, with a list of their names to add, duplicate, delete and reorder them.
// Pages edit the configuration objects themselves (shells started from one see the change
// at their next restart), but only when Done is pressed: Cancel leaves every object alone.

#include "core/dialogs/shellinfofields.h"
#include "util/kel.h"

#include <QDialog>
#include <QHash>
#include <QListWidget>
#include <QScrollArea>

class QPushButton;
class QStackedWidget;

namespace ruva
{

// A list whose entries can be dragged within the list only: a plain drop moves the entry,
// a copying drop inserts a new one, which is reported so that its owner can make a real
// copy of what the entry stands for.
class MyQListWidgetDragDropCopy : public QListWidget
{
    Q_OBJECT
public:
    explicit MyQListWidgetDragDropCopy(QWidget *parent = nullptr);

    // A drag of `row` starts: the entries are remembered to recognise a copy. startDrag
    // calls these; tests drive a drop without a real drag through them.
    void beginDrag(int row);
    void endDrag();

signals:
    // `indOriginalRow` is the dragged entry's row with the new entry in the list.
    void dragDropRowCopied(int indOriginalRow, int indNewRow);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void _onRowsInserted();

    bool _dragging = false;
    int _dragRow = -1;
    QList<QListWidgetItem *> _dragItems;
};

// One configuration: a form with a field per editable key.
class ShellInfoPage : public QScrollArea
{
    Q_OBJECT
public:
    explicit ShellInfoPage(const QVector<PythonInterpreter> &interpreters,
                           QWidget *parent = nullptr);

    // Shows `info` (null: a new default configuration, named "Shell config {}" after the
    // number of pages when it is not the only one). The page edits that very object.
    void setInfo(kel::DictPtr info = nullptr);
    // Writes the fields into the edited object and returns it.
    kel::DictPtr getInfo();
    // A copy of the edited object with the fields' values; the object stays unchanged.
    kel::DictPtr currentInfo() const;
    kel::DictPtr info() const { return _info; }

    void setShellconfigTitle(const QString &name);
    QListWidgetItem *listItem() const { return _listItem; }
    void setListItem(QListWidgetItem *item) { _listItem = item; }

    ShellInfoField *field(const QString &key) const { return _shellInfoWidgets.value(key); }

private:
    void _readInto(kel::Dict &info) const;

    kel::DictPtr _info;
    QHash<QString, ShellInfoField *> _shellInfoWidgets;
    QListWidgetItem *_listItem = nullptr;
};

class ShellInfoDialog : public QDialog
{
    Q_OBJECT
public:
    // Looks for interpreters on this machine.
    explicit ShellInfoDialog(QWidget *parent = nullptr);
    // Looks for interpreters only in `places` (tests).
    explicit ShellInfoDialog(const DiscoveryPlaces &places, QWidget *parent = nullptr);

    // Interpreters of at least 2.7, newest first.
    static QVector<PythonInterpreter> findInterpreters(const DiscoveryPlaces &places);

    const QVector<PythonInterpreter> &interpreters() const { return _interpreters; }
    MyQListWidgetDragDropCopy *list() const { return _list; }
    QStackedWidget *stack() const { return _stack; }
    // The page of the list's row, or null.
    ShellInfoPage *pageAt(int row) const;
    ShellInfoPage *currentPage() const;

    QPushButton *addButton() const { return _addButton; }
    QPushButton *duplicateButton() const { return _duplicateButton; }
    QPushButton *deleteButton() const { return _deleteButton; }
    QPushButton *doneButton() const { return _doneButton; }
    QPushButton *cancelButton() const { return _cancelButton; }

    // A page for `shellConfig` (null: a default one) with its entry at `atIndex` (-1: last).
    ShellInfoPage *_addConfig(kel::DictPtr shellConfig = nullptr, int atIndex = -1,
                              bool select = false);
    // Raises std::logic_error("item not found: ...") for an entry without a page.
    ShellInfoPage *_getPageWidget(QListWidgetItem *listItem) const;
    void _deleteConfig();
    // Duplicates page `w0` (null: the current one) at `index` (-1: right after it).
    void _copyConfig(ShellInfoPage *w0 = nullptr, int index = -1);
    // Stores every page's configuration, in list order, in shellConfigs2.
    void _apply();
    void _applyAndClose();

private:
    void _build();
    void _onCurrentItemChanged(QListWidgetItem *current);
    void _onRowCopied(QListWidgetItem *source, QListWidgetItem *bare);

    QVector<PythonInterpreter> _interpreters;
    MyQListWidgetDragDropCopy *_list = nullptr;
    QStackedWidget *_stack = nullptr;
    QPushButton *_addButton = nullptr;
    QPushButton *_duplicateButton = nullptr;
    QPushButton *_deleteButton = nullptr;
    QPushButton *_doneButton = nullptr;
    QPushButton *_cancelButton = nullptr;
};

// Runs the dialog modally; returns QDialog::Accepted when Done was pressed.
int runShellInfoDialog(QWidget *parent);

} // namespace ruva
