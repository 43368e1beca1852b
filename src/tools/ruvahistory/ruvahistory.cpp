/*
 * RuvaHistory mirrors a CommandHistory in a QListWidget. setHistory connects to the history's
 * added, removed and reset signals and then rebuilds the list. Each row keeps the whole entry
 * under EntryRole, while its label may show only the first line. Filtering only hides rows and
 * never removes them, so a row index always equals a history index; the command_removed handler
 * and deleteSelected rely on that. The copy, run and delete actions skip hidden rows and date
 * lines, and running sends each command through the current shell's prompt.
 */
#include "tools/ruvahistory/ruvahistory.h"

#include "core/app.h"
#include "core/shell/history.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "util/locale.h"
#include "util/tooltiptext.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace ruva::tools
{

namespace
{

// Entries that start with this prefix are date lines. They are shown bold and greyed, cannot be
// selected, and are never run, copied or deleted.
const QString DateLinePrefix = QStringLiteral("# ==== ");

QString tr_(const char *text)
{
    return translate("ruvahistory", QString::fromUtf8(text));
}

bool isDateLine(const QString &entry)
{
    return entry.startsWith(DateLinePrefix);
}

// The full entry is stored under this role because the label may be cut to its first line.
const int EntryRole = Qt::UserRole + 1;

} // namespace

RuvaHistory::RuvaHistory(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    _filter = new QLineEdit(this);
    _filter->setPlaceholderText(tr_("Filter"));
    _filter->setClearButtonEnabled(true);
    layout->addWidget(_filter);

    _list = new QListWidget(this);
    _list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _list->setUniformItemSizes(true);
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    _list->setFont(mono);
    layout->addWidget(_list, 1);

    connect(_filter, &QLineEdit::textChanged, this, [this] { _applyFilter(); });
    // A double click runs a single command, and does nothing on a date line.
    connect(_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        const QString entry = item->data(EntryRole).toString();
        if (!isDateLine(entry))
            runInShell({entry});
    });
    connect(_list, &QWidget::customContextMenuRequested, this, &RuvaHistory::_onContextMenu);

    // The widget starts on the application's shared history; setHistory also fills the list.
    setHistory(app().command_history.get());
}

void RuvaHistory::setHistory(CommandHistory *history)
{
    // Cutting every connection from the old history stops its signals from changing a list that
    // now shows another history. _history is a QPointer, so a destroyed history reads as null
    // here.
    if (_history)
        disconnect(_history, nullptr, this, nullptr);
    _history = history;
    if (_history) {
        connect(_history, &CommandHistory::command_added, this, &RuvaHistory::_addItem);
        // The signal's index is used directly as a row, since rows match history entries one to
        // one. The filter is applied again because the removal can leave a date line with no shown
        // command.
        connect(_history, &CommandHistory::command_removed, this, [this](int index) {
            delete _list->takeItem(index);
            _applyFilter();
        });
        connect(_history, &CommandHistory::commands_reset, this, &RuvaHistory::_rebuild);
    }
    // The list is rebuilt even for a null history, which just empties it.
    _rebuild();
}

CommandHistory *RuvaHistory::history() const
{
    return _history;
}

QListWidgetItem *RuvaHistory::_makeItem(const QString &text) const
{
    // A command of several lines shows its first line with a mark; the item keeps it whole.
    QString shown = text;
    // For example, "for x in y:\n    f(x)" is shown as "for x in y:  …", while the tooltip and the
    // role keep the whole text.
    const int lineBreak = shown.indexOf(QLatin1Char('\n'));
    if (lineBreak >= 0)
        shown = shown.left(lineBreak) + QStringLiteral("  \u2026");
    auto *item = new QListWidgetItem(shown);
    item->setData(EntryRole, text);
    item->setToolTip(plainToolTip(text));
    if (isDateLine(text)) {
        // Only ItemIsEnabled is set, without ItemIsSelectable, so a click never selects a date
        // line.
        item->setFlags(Qt::ItemIsEnabled);
        item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        QFont f = _list->font();
        f.setBold(true);
        item->setFont(f);
    }
    return item;
}

void RuvaHistory::_rebuild()
{
    _list->clear();
    if (_history)
        for (const QString &entry : _history->get_commands())
            _list->addItem(_makeItem(entry));
    // New items start visible, so the current filter text must hide them again.
    _applyFilter();
    _list->scrollToBottom();
}

void RuvaHistory::_addItem(const QString &text)
{
    _list->addItem(_makeItem(text));
    _applyFilter();
    // Only new items are appended here; the view scrolls to them only when nothing is selected.
    if (!_list->selectedItems().isEmpty())
        return; // keep the user's place
    _list->scrollToBottom();
}

void RuvaHistory::setFilter(const QString &text)
{
    _filter->setText(text);
}

void RuvaHistory::_applyFilter()
{
    const QString needle = _filter->text();
    // Walk from the end so that a date line is shown only when a command of its day is.
    bool dayShown = false;
    // A date line comes before its day's commands, so walking backwards collects the commands of a
    // day before its date line is reached. For example, with rows [D1, a, D2, b] and filter "b": b
    // is shown and dayShown becomes true, D2 is shown and dayShown resets, a is hidden, and D1 is
    // hidden. With an empty filter every row is shown.
    for (int i = _list->count() - 1; i >= 0; --i) {
        QListWidgetItem *item = _list->item(i);
        const QString entry = item->data(EntryRole).toString();
        if (isDateLine(entry)) {
            item->setHidden(!needle.isEmpty() && !dayShown);
            dayShown = false;
        } else {
            const bool show = needle.isEmpty() || entry.contains(needle, Qt::CaseInsensitive);
            item->setHidden(!show);
            dayShown = dayShown || show;
        }
    }
}

QStringList RuvaHistory::visibleEntries() const
{
    QStringList shown;
    for (int i = 0; i < _list->count(); ++i)
        if (!_list->item(i)->isHidden())
            shown << _list->item(i)->data(EntryRole).toString();
    return shown;
}

void RuvaHistory::selectCommands(const QStringList &commands)
{
    _list->clearSelection();
    for (int i = 0; i < _list->count(); ++i) {
        QListWidgetItem *item = _list->item(i);
        const QString entry = item->data(EntryRole).toString();
        // Every visible row whose text is in the list is selected, so duplicate commands are all
        // selected.
        if (!item->isHidden() && !isDateLine(entry) && commands.contains(entry))
            item->setSelected(true);
    }
}

QStringList RuvaHistory::selectedCommands() const
{
    QStringList commands;
    for (int i = 0; i < _list->count(); ++i) {
        QListWidgetItem *item = _list->item(i);
        const QString entry = item->data(EntryRole).toString();
        // A row can stay selected after the filter hides it; such rows are left out.
        if (item->isSelected() && !item->isHidden() && !isDateLine(entry))
            commands << entry;
    }
    return commands;
}

void RuvaHistory::copySelected()
{
    const QStringList commands = selectedCommands();
    if (!commands.isEmpty())
        QApplication::clipboard()->setText(commands.join(QLatin1Char('\n')));
}

void RuvaHistory::runSelected()
{
    runInShell(selectedCommands());
}

void RuvaHistory::deleteSelected()
{
    if (!_history)
        return;
    std::vector<int> rows;
    for (int i = 0; i < _list->count(); ++i) {
        QListWidgetItem *item = _list->item(i);
        if (item->isSelected() && !item->isHidden() &&
            !isDateLine(item->data(EntryRole).toString()))
            rows.push_back(i);
    }
    // From the end, so that the indices of the others stay valid.
    std::sort(rows.rbegin(), rows.rend());
    // Only selected rows that are visible and are not date lines reach the history, highest index
    // first.
    for (int row : rows)
        _history->pop(row);
}

bool RuvaHistory::runInShell(const QStringList &commands)
{
    ShellStackWidget *stack = app().shells.get();
    PythonShell *shell = stack ? stack->getCurrentShell() : nullptr;
    // The result is false when there is no shell stack or no current shell, and nothing runs. An
    // empty list still focuses the shell and returns true.
    if (!shell)
        return false;
    for (const QString &command : commands) {
        // As if typed: it shows at the prompt, moves to the end of the history and runs.
        shell->setEditLineText(command);
        shell->processLine();
    }
    shell->setFocus();
    return true;
}

void RuvaHistory::_onContextMenu(const QPoint &pos)
{
    // True only if at least one visible command that is not a date line is selected.
    const bool any = !selectedCommands().isEmpty();
    QMenu menu(this);
    QAction *copy = menu.addAction(app().icons.value(QStringLiteral("page_white_copy")),
                                   tr_("Copy"), this, &RuvaHistory::copySelected);
    QAction *run = menu.addAction(app().icons.value(QStringLiteral("run_lines")),
                                  tr_("Run"), this, &RuvaHistory::runSelected);
    QAction *del = menu.addAction(app().icons.value(QStringLiteral("page_delete")),
                                  tr_("Delete"), this, &RuvaHistory::deleteSelected);
    copy->setEnabled(any);
    // Run also needs a current shell at the moment the menu opens.
    run->setEnabled(any && app().shells && app().shells->getCurrentShell());
    del->setEnabled(any);
    // The position comes in the list viewport's coordinates, so it is mapped from the viewport.
    // exec blocks until the menu closes.
    menu.exec(_list->viewport()->mapToGlobal(pos));
}

} // namespace ruva::tools
