/*
 * Shows the editor tabs as a list in most-recently-used order; each row is the file's id, prefixed
 * with flags for modified, pinned and main file. The dialog is opened by a switch key press, which
 * is replayed into keyPressEvent so the highlight moves at once. Further presses step through the
 * rows with wrap-around. Releasing the switch modifier makes the highlighted file current and
 * accepts the dialog. isSwitchKey serves as the shared test for that key.
 */
#include "core/editor/histlist.h"

#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"

#include <QMenu>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ruva
{

namespace
{

// The control-like modifier: Alt on macOS (where Control+Tab belongs to the system).
Qt::KeyboardModifier switchModifier()
{
#ifdef Q_OS_MACOS
    return Qt::AltModifier;
#else
    return Qt::ControlModifier;
#endif
}

} // namespace

int HistList::isSwitchKey(const QKeyEvent *event)
{
    // The keypad flag is masked off, and the rest must be exactly the switch modifier; Shift+Tab
    // arrives as Backtab with Shift and steps back.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Tab && mods == switchModifier())
        return 1;
    if (event->key() == Qt::Key_Backtab && mods == (switchModifier() | Qt::ShiftModifier))
        return -1;
    return 0;
}

HistList::HistList(EditorTabs *tabs, QKeyEvent *startEvent) : QDialog(tabs), _tabs(tabs)
{
    setWindowTitle(tr("Editor tab history"));
    _list = new QListWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_list);

    FileTabWidget *t = tabs->tabs();
    FileItem *main = t->mainItem();
    int widest = 0;
    for (FileItem *it : t->getItemHistory()) {
        _items << it;
        QStringList flags;
        if (it->dirty())
            flags << QStringLiteral("MOD.");
        if (it->pinned())
            flags << QStringLiteral("PIN.");
        if (it == main)
            flags << QStringLiteral("MAINF.");
        const QString row = flags.isEmpty()
                                ? it->id()
                                : QStringLiteral("[%1] %2").arg(flags.join(QStringLiteral(", ")),
                                                                it->id());
        _list->addItem(row);
        widest = std::max(widest, _list->fontMetrics().horizontalAdvance(row));
    }
    // No row starts highlighted, so the first forward step lands on row 1, the previously current
    // file, and the first backward step lands on the last row.
    _list->setCurrentRow(-1);
    const int frame = _list->frameWidth();
    const int rowHeight = _list->count() ? _list->sizeHintForRow(0) : 0;
    // At least 400 pixels wide, wide enough for the widest row plus a vertical scroll bar, and
    // tall enough for every row.
    resize(std::max(400, widest + 2 * frame + _list->verticalScrollBar()->sizeHint().width()),
           rowHeight * _list->count() + 2 * frame +
               _list->horizontalScrollBar()->sizeHint().height());
    if (startEvent)
        keyPressEvent(startEvent);
}

int HistList::currentRow() const
{
    return _list->currentRow();
}

void HistList::keyPressEvent(QKeyEvent *event)
{
    const int step = isSwitchKey(event);
    if (!step) {
        QDialog::keyPressEvent(event);
        return;
    }
    const int n = _list->count();
    if (n == 0)
        return;
    const int row = _list->currentRow() < 0 ? 0 : _list->currentRow();
    // C++ % can give a negative result, so n is added before the second modulo: with 3 rows,
    // stepping back from row 0 gives ((-1 % 3) + 3) % 3 = 2.
    _list->setCurrentRow(((row + step) % n + n) % n);
    event->accept();
}

void HistList::keyReleaseEvent(QKeyEvent *event)
{
    // Releasing the modifier ends the switch. A row of -1 (no step taken) or an entry that has
    // become null changes nothing, but the dialog still closes.
    if (!(event->modifiers() & switchModifier())) {
        const int row = _list->currentRow();
        if (row >= 0 && row < _items.size() && _items[row])
            _tabs->tabs()->setCurrentItem(_items[row].data());
        accept();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

} // namespace ruva
