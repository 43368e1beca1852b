#pragma once
// The "Views" dialog: the defined views in the order they were last used, with buttons to
// update, rename, remove, add and activate them. Opened through a shortcut with a held
// modifier, each press of the shortcut's key moves down the list and releasing the
// modifiers activates the selected view.

#include <QDialog>
#include <QPointer>

class QAction;
class QListWidget;
class QPushButton;

namespace ruva
{

class ViewManager;

class ViewManagerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ViewManagerDialog(QWidget *parent = nullptr);

    QListWidget *list() const { return _list; }
    QString selectedName() const;
    // The buttons in their order: update, rename, remove, add, activate, cancel.
    QList<QPushButton *> buttons() const { return _buttons; }

    void updateView();
    void renameView();
    void removeView();
    void addView();
    void activateView();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _moveSelection(int step);
    ViewManager *_manager() const;

    QListWidget *_list = nullptr;
    QList<QPushButton *> _buttons;
    int _modifiersHeld = -1; // undecided until the first key event
    bool _finished = false;
};

// Opens the dialog over the main window (the View menu's "Views" entry).
void showViewsDialog();

} // namespace ruva
