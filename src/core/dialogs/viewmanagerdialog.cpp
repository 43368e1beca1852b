/*
 * Builds the views dialog from the view manager's name history, with one button per entry of a
 * table that pairs a label and tooltip with a member slot. Each action reads the selected name
 * first, ends the dialog with accept(), and only then calls the ViewManager, so the manager's work
 * runs once the dialog is finished. Keyboard and wheel input only move the selection: a press of
 * the menu command's shortcut steps down the list, and releasing the held modifiers activates the
 * selected view. The _modifiersHeld and _finished fields carry that state across key events.
 */
#include "core/dialogs/viewmanagerdialog.h"

#include "core/app.h"
#include "core/messagebox.h"
#include "core/window/keymapper.h"
#include "core/window/mainwindow.h"
#include "core/window/viewmanager.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ruva
{

namespace
{

// The command that opens the dialog: its shortcut moves the selection.
QAction *menuAction()
{
    // With no key mapper this returns null, and keyPressEvent then handles every key the default
    // way.
    KeyMapper *mapper = app().keyMapper.get();
    return mapper ? mapper->commands().action(QStringLiteral("view__views")) : nullptr;
}

} // namespace

ViewManagerDialog::ViewManagerDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Views"));
    setModal(true);

    _list = new QListWidget(this);
    _list->setToolTip(tr("list of available views, ordered by how recently they were used\n"
                         "with the currently active view on top"));
    if (ViewManager *manager = _manager())
        _list->addItems(manager->getViewNameHistory());
    // Row 0 is preselected so that a modifier release right after opening has a name to activate.
    if (_list->count())
        _list->setCurrentRow(0);
    // The list is made wide enough for its longest name, plus the scroll bar's width and a 10
    // pixel margin, so names are not cut off.
    int widest = 0;
    for (int i = 0; i < _list->count(); ++i)
        widest = std::max(widest, _list->fontMetrics().horizontalAdvance(_list->item(i)->text()));
    _list->setMinimumWidth(widest + _list->verticalScrollBar()->sizeHint().width() + 10);
    // The filter goes on the viewport because that widget receives the wheel events; see
    // eventFilter.
    _list->viewport()->installEventFilter(this);
    connect(_list, &QListWidget::itemDoubleClicked, this, [this] { activateView(); });

    // Each slot is a pointer to a member function. A null slot, used only by Cancel, is connected
    // to reject() in the loop below.
    struct ButtonSpec {
        QString text, tip;
        void (ViewManagerDialog::*slot)();
    };
    const QList<ButtonSpec> specs{
        {tr("Update view"),
         tr("Save the current view to the selected view.\nThe \"[NORMAL]\" view is "
            "automatically updated before activating another view."),
         &ViewManagerDialog::updateView},
        {tr("Rename view"), tr("Rename the selected view.\nThe \"[NORMAL]\" view cannot be renamed."),
         &ViewManagerDialog::renameView},
        {tr("Remove view"), tr("Remove the selected view.\nThe \"[NORMAL]\" view cannot be removed."),
         &ViewManagerDialog::removeView},
        {tr("Add view"), tr("Add a new view and activate it."), &ViewManagerDialog::addView},
        {tr("Activate view"), tr("Activate the selected view."), &ViewManagerDialog::activateView},
        {tr("Cancel"), QString(), nullptr},
    };
    auto *column = new QVBoxLayout;
    for (const ButtonSpec &entry : specs) {
        auto *button = new QPushButton(entry.text, this);
        // With autoDefault off, Enter does not press whichever button has focus.
        button->setAutoDefault(false);
        if (!entry.tip.isEmpty())
            button->setToolTip(entry.tip);
        if (entry.slot)
            connect(button, &QPushButton::clicked, this, entry.slot);
        else
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
        column->addWidget(button);
        _buttons << button;
    }
    column->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(_list, 1);
    layout->addLayout(column, 1);
    // After finished, the key handlers stop acting, so a late modifier release cannot activate a
    // view a second time.
    connect(this, &QDialog::finished, this, [this] { _finished = true; });
}

ViewManager *ViewManagerDialog::_manager() const
{
    return app().viewManager.get();
}

QString ViewManagerDialog::selectedName() const
{
    const QListWidgetItem *item = _list->currentItem();
    return item ? item->text() : QString();
}

// The name is captured before accept(), and the save runs afterwards. An empty list gives an empty
// name, which only closes the dialog.
void ViewManagerDialog::updateView()
{
    const QString name = selectedName();
    accept();
    if (ViewManager *manager = _manager(); manager && !name.isEmpty())
        manager->saveView(name);
}

void ViewManagerDialog::renameView()
{
    const QString name = selectedName();
    ViewManager *manager = _manager();
    // The NORMAL view cannot be renamed. In that case, or with no selection, the dialog simply
    // stays open.
    if (!manager || name.isEmpty() || name == ViewManager::NORMAL_VIEW_NAME)
        return;
    bool ok = false;
    const QString entered =
        ask::text(this, tr("Ruva views"), tr("Enter new view name:"), name, &ok).trimmed();
    // Cancelling or entering only blanks leaves the dialog open, because accept() has not been
    // called yet.
    if (!ok || entered.isEmpty())
        return;
    accept();
    // The entered text goes through manager->uniqueName before it becomes the new name.
    manager->renameView(name, manager->uniqueName(entered));
}

void ViewManagerDialog::removeView()
{
    const QString name = selectedName();
    ViewManager *manager = _manager();
    if (!manager || name.isEmpty() || name == ViewManager::NORMAL_VIEW_NAME)
        return;
    accept();
    manager->removeView(name);
}

// The current state is saved under the new name first, and that view is then selected.
void ViewManagerDialog::addView()
{
    ViewManager *manager = _manager();
    if (!manager)
        return;
    bool ok = false;
    const QString entered =
        ask::text(this, tr("Ruva views"), tr("Enter new view name:"), QString(), &ok).trimmed();
    if (!ok || entered.isEmpty())
        return;
    const QString name = manager->uniqueName(entered);
    accept();
    manager->saveView(name);
    manager->selectView(name);
}

void ViewManagerDialog::activateView()
{
    const QString name = selectedName();
    accept();
    if (ViewManager *manager = _manager(); manager && !name.isEmpty())
        manager->selectView(name);
}

// Steps wrap around both ends. For example, with n = 3, row 0 and step -1: (-1 % 3 + 3) % 3 = 2,
// the last row. The inner + n keeps the result non-negative, because % can return a negative value
// for a negative left side.
void ViewManagerDialog::_moveSelection(int step)
{
    const int n = _list->count();
    if (n == 0)
        return;
    _list->setCurrentRow(((_list->currentRow() + step) % n + n) % n);
}

// A press that arrives while _modifiersHeld is still -1 sets it to 0, and it then never reaches 1.
// From then on, releasing the modifiers no longer activates a view; only the buttons, a
// double-click or the shortcut steps act.
void ViewManagerDialog::keyPressEvent(QKeyEvent *event)
{
    if (_modifiersHeld < 0)
        _modifiersHeld = 0;
    if (_finished) {
        event->ignore();
        return;
    }
    if (QAction *views = menuAction()) {
        // The key and modifiers are combined into one int to compare with the first chord of each
        // shortcut of the views command. For example, pressing Tab with Ctrl held matches a
        // shortcut of Ctrl+Tab.
        const int combined = event->key() | int(event->modifiers());
        for (const QKeySequence &sequence : views->shortcuts())
            if (sequence.count() > 0 && sequence[0] == combined) {
                _moveSelection(1);
                return;
            }
    }
    QDialog::keyPressEvent(event);
}

// The current modifier state is queried instead of being read from the event. If the first event
// is a release while a modifier is still down, for example after opening with Ctrl+Tab and letting
// go of Tab, the state becomes 1. A later release that leaves no modifier down then activates the
// selected view.
void ViewManagerDialog::keyReleaseEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers now = QApplication::queryKeyboardModifiers();
    if (_modifiersHeld < 0 && now != Qt::NoModifier)
        _modifiersHeld = 1;
    if (_modifiersHeld == 1 && now == Qt::NoModifier && !_finished) {
        activateView();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

bool ViewManagerDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Each wheel event moves the selection one row, up for a positive delta and down for a
    // negative one, whatever its size. Returning true keeps the list from scrolling.
    if (watched == _list->viewport() && event->type() == QEvent::Wheel) {
        const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (dy > 0)
            _moveSelection(-1);
        else if (dy < 0)
            _moveSelection(1);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void showViewsDialog()
{
    // open() shows the modal dialog without blocking. WA_DeleteOnClose frees it once it closes.
    auto *dialog = new ViewManagerDialog(app().main.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace ruva
