#pragma once
// The advanced settings dialog: the whole configuration as a searchable tree whose values
// are edited in place (each edit is saved at once), and one backup of the configuration
// file: make it, restore it, go back to factory defaults, or take only the shell
// configurations from it.

#include "util/kel.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruva
{

class AdvancedSettings : public QDialog
{
    Q_OBJECT
public:
    explicit AdvancedSettings(QWidget *parent = nullptr);

    // config.nold, its backup, and where a replaced config.nold is kept (one generation).
    static QString configPath();
    static QString backupPath();
    static QString previousPath();

    // The type of a value as the kernel's language names it ("<class 'int'>").
    static QString typeText(const kel::Value &value);
    // A value as the kernel's language prints it (texts bare, inside lists quoted).
    static QString valueText(const kel::Value &value);

    QTreeWidget *tree() const { return _tree; }
    QLineEdit *searchBox() const { return _search; }
    QLabel *backupLabel() const { return _backupLabel; }
    QPushButton *factoryButton() const { return _factory; }
    QPushButton *overwriteShellsButton() const { return _overwriteShells; }
    QPushButton *backupButton() const { return _backup; }
    QPushButton *restoreButton() const { return _restore; }
    QToolButton *foldButton() const { return _fold; }
    QToolButton *unfoldButton() const { return _unfold; }

    // The row of a dotted key path such as "advanced.titleText", or null.
    QTreeWidgetItem *findRow(const QString &dottedPath) const;

    void fold();
    void unfold();
    void search(const QString &text);
    void backup();
    void restore();
    void factoryDefaults();
    void overwriteShellSettings();

signals:
    // The configuration was replaced: the program must start again to use it. Sent once the
    // dialog has been accepted.
    void restartRequested();

private:
    void _fill();
    void _updateBackupLabel();
    void _onClicked(QTreeWidgetItem *item, int column);
    void _onChanged(QTreeWidgetItem *item, int column);
    // The Dict that holds the row's value, when the row is one that edits store into.
    kel::DictPtr _holder(QTreeWidgetItem *item) const;
    // Keeps config.nold as the previous file, then deletes it and switches saving off.
    bool _setAsidePrevious();
    void _requestRestart();
    void _refuse(const QString &text);

    QLabel *_intro = nullptr;
    QToolButton *_fold = nullptr;
    QToolButton *_unfold = nullptr;
    QLineEdit *_search = nullptr;
    QTreeWidget *_tree = nullptr;
    QLabel *_backupLabel = nullptr;
    QPushButton *_factory = nullptr;
    QPushButton *_overwriteShells = nullptr;
    QPushButton *_backup = nullptr;
    QPushButton *_restore = nullptr;
    bool _filling = false;
};

} // namespace ruva
