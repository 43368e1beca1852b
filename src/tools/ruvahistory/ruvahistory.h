#pragma once
// RuvaHistory: the command history tool. Shows the program's command history (shared by
// all shells) with its date lines, newest at the bottom; a filter box narrows it to the
// commands that contain the text. A double click runs a command in the current shell; the
// context menu copies, runs or deletes the selected commands.

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace ruva
{
class CommandHistory;
}

namespace ruva::tools
{

class RuvaHistory : public QWidget
{
    Q_OBJECT
public:
    explicit RuvaHistory(QWidget *parent = nullptr);

    // The history shown; app().command_history at construction.
    void setHistory(CommandHistory *history);
    CommandHistory *history() const;

    void setFilter(const QString &text);
    // The entries shown (date lines included), oldest first.
    QStringList visibleEntries() const;
    // Selects the shown commands whose text is in `commands` (date lines never run).
    void selectCommands(const QStringList &commands);
    // The selected commands, oldest first.
    QStringList selectedCommands() const;

    // The commands of the context menu, on the selection.
    void copySelected();
    void runSelected();
    void deleteSelected();

    // Runs commands in the current shell, as if typed at its prompt; false without a shell.
    static bool runInShell(const QStringList &commands);

private:
    void _rebuild();
    void _addItem(const QString &text);
    QListWidgetItem *_makeItem(const QString &text) const;
    void _applyFilter();
    void _onContextMenu(const QPoint &pos);

    QPointer<CommandHistory> _history;
    QLineEdit *_filter = nullptr;
    QListWidget *_list = nullptr;
};

} // namespace ruva::tools
