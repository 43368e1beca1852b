#pragma once
// RuvaWorkspace: the workspace tool. A table of the current shell's variables with type, size
// or shape and a short summary, asked from the kernel each time the shell returns to its
// prompt. The kernel makes the summaries without running the user's code, so a refresh costs
// the same with big data. Containers and objects open lazily, a page at a time; filters hide
// modules, functions and classes, private and upper-case names.

#include "core/kernel/tavikheaders.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QAction;
class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruva
{
class KernelSession;
class PythonShell;
class ShellStackWidget;
struct WorkspaceEntry;
} // namespace ruva

namespace ruva::tools
{

class RuvaWorkspace : public QWidget
{
    Q_OBJECT
public:
    enum Filter { HideModules, HideFunctions, HidePrivate, HideUpperCase, FilterCount };
    enum Column { NameColumn, TypeColumn, SizeColumn, ValueColumn };

    explicit RuvaWorkspace(QWidget *parent = nullptr);
    ~RuvaWorkspace() override;

    // Asks the followed shell's kernel for the variables (again when a request is out).
    void refresh();
    // Looks inside an expandable item, or fetches the next page of a "more" row.
    void fetchChildren(QTreeWidgetItem *item);
    // Removes the variable of a top-level item from the kernel's namespace, after asking.
    void deleteVariable(QTreeWidgetItem *item);
    // The item's name (a variable's name, or its path such as data['k'][0]) to the clipboard.
    void copyName(QTreeWidgetItem *item);

    bool filter(Filter which) const;
    void setFilter(Filter which, bool on);

    QTreeWidget *tree() const { return _tree; }
    PythonShell *shell() const;
    // The top-level item of a variable, or null.
    QTreeWidgetItem *variableItem(const QString &name) const;
    // The dotted name of an item, as it would be written in code.
    static QString itemExpression(const QTreeWidgetItem *item);
    QString statusText() const;
    // A refresh is on its way, or one more is wanted after it.
    bool isRefreshing() const { return _waiting || _again; }

    // Rows of a container asked at a time.
    static constexpr int PageSize = 100;
    // A refresh not answered in this time is taken as lost.
    static constexpr int LostRequestMs = 5000;

signals:
    // The variables of a refresh are shown.
    void refreshed();
    // A page of an item's children is shown.
    void childrenShown(QTreeWidgetItem *item);

private:
    void _bindShells();
    void _followCurrentShell();
    void _onPrompt();
    void _clear(const QString &status);
    void _showVariables(const tavik::Value &reply);
    void _showChildren(QTreeWidgetItem *parent, int start, const tavik::Value &reply);
    QTreeWidgetItem *_makeItem(const WorkspaceEntry &entry, const tavik::Value &path,
                               int order);
    void _applyFilters();
    bool _hidden(const WorkspaceEntry &entry) const;
    void _fetchVisibleMore();
    void _showMenu(const QPoint &pos);
    void _saveFilters() const;
    tavik::Future::Ptr _ask(const char *method, tavik::Value args);

    QTreeWidget *_tree = nullptr;
    QLabel *_status = nullptr;
    QAction *_filterActions[FilterCount] = {};
    QTimer *_bindTimer = nullptr;
    QPointer<ShellStackWidget> _stack;
    QPointer<PythonShell> _shell;
    // The followed shell's session: what the tool asks, and whose signals it follows.
    QPointer<KernelSession> _session;
    QMetaObject::Connection _shellConnections[3];
    // A refresh is out; another is wanted after it.
    bool _waiting = false;
    bool _again = false;
    QElapsedTimer _askedAt;
    // Replies for an earlier shell are dropped.
    int _generation = 0;
    int _total = 0;
    // The paths of the open items, kept across refreshes.
    QSet<QString> _expanded;
};

} // namespace ruva::tools
