#pragma once
// Editing the keyboard shortcuts: the key-map dialog shows each menu bar menu as a
// tree with the two shortcuts of every item; clicking a shortcut opens the edit dialog,
// where the new shortcut is typed, checked against the other items and stored in
// `shortcuts2` (taking it away from any item that had it).

#include <QAbstractItemModel>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace ruva
{

class Menu;

// A line edit that records the key combination pressed in it.
class KeyMapLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit KeyMapLineEdit(QWidget *parent = nullptr);

    // The stored (portable) form; the widget shows the display form.
    QString text() const { return _shortcut; }
    void setText(const QString &shortcut);
    void clear();

    // The text of a key-name table entry, or an empty text.
    static QString keyName(int qtKey);

signals:
    void textUpdate();

protected:
    bool event(QEvent *e) override;

private:
    void _keyPressed(QKeyEvent *e);

    QString _shortcut;
    // Native key code -> text seen without Shift, so that the same physical key keeps
    // its text when a modifier changes the character the system reports.
    static QHash<quint32, QString> _learned;
};

class KeyMapEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit KeyMapEditDialog(QWidget *parent = nullptr);

    // Prepares editing the primary or secondary shortcut of an action key.
    void setFullName(const QString &key, bool primary);
    QString fullName() const { return _key; }
    bool isPrimary() const { return _primary; }

    KeyMapLineEdit *lineEdit() const { return _line; }
    QString warning() const { return _warning; }

    // Stores `shortcut` in the slot of `key` and empties that shortcut wherever else it is.
    static void applyShortcut(const QString &key, bool primary, const QString &shortcut);
    // The key (other than `except`) that already uses the shortcut, or an empty text.
    static QString findShortcutUser(const QString &shortcut, const QString &except);
    // A key as shown to the user: file__save_as gives "file -> save as".
    static QString readableKey(const QString &key);

private:
    void _onEdit();
    void _onClear();
    void _onShift();
    void _onApply();
    void _updateLabel();

    QString _key;
    bool _primary = true;
    QString _intro;
    QString _warning;
    QLabel *_label;
    KeyMapLineEdit *_line;
};

// The items of one menu as a tree: "Menu action", "Shortcut 1", "Shortcut 2", "".
class KeyMapModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit KeyMapModel(QMenu *root, QObject *parent = nullptr);
    ~KeyMapModel() override;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The action a row stands for (null for a submenu row); its key when it can be edited.
    QAction *actionAt(const QModelIndex &index) const;
    QString editableKey(const QModelIndex &index) const;
    // The row of an action key, searched through the whole tree (tests, selection).
    QModelIndex indexOfKey(const QString &key, int column = 0) const;

    // Tells the views that the shortcuts may have changed.
    void refresh();

private:
    struct Node;
    Node *_node(const QModelIndex &index) const;
    void _fill(Node *node, QMenu *menu);

    std::unique_ptr<Node> _root;
};

class KeymappingDialog : public QDialog
{
    Q_OBJECT
public:
    // One tab per menu, in order (the menu bar's menus).
    explicit KeymappingDialog(const QList<Menu *> &menus, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return _tabs; }
    QTreeView *tree(int tab) const;
    KeyMapModel *model(int tab) const;
    // The shortcut editor while it is open.
    KeyMapEditDialog *editDialog() const { return _edit; }

    // Opens the shortcut editor for a cell (column 1 primary, column 2 secondary).
    bool editShortcut(const QModelIndex &index, bool primary);

    // Closing tells the key mapper, so that every action reads its shortcuts again.
    void done(int result) override;

private:
    void _onClicked(const QModelIndex &index);
    void _onDoubleClicked(const QModelIndex &index);
    void _refreshAll();

    QTabWidget *_tabs;
    QList<QTreeView *> _trees;
    QList<KeyMapModel *> _models;
    QPointer<KeyMapEditDialog> _edit;
};

} // namespace ruva
