/*
 * Shows the namespace of the current Python shell's kernel as a sortable tree of names, types,
 * sizes and value summaries. A timer polls until the application's shell stack exists, then the
 * widget follows its current shell and re-lists the namespace at each finished prompt through
 * asynchronous kernel requests. Containers are opened one page at a time: expanding an item or
 * scrolling a "more" row into view asks the kernel for the next page, and the reply is attached to
 * the parent found again by its expression. A generation counter, bumped whenever the shell
 * changes or its kernel stops, makes replies to older requests do nothing. Items are identified by
 * their code expression, which keeps expansion and selection across rebuilds.
 */
#include "tools/ruvaworkspace/ruvaworkspace.h"

#include "core/app.h"
#include "core/kernel/kernelprotocol.h"
#include "core/kernel/kernelsession.h"
#include "core/messagebox.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "util/config.h"
#include "util/locale.h"
#include "util/logging.h"
#include "util/tooltiptext.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ruva::tools
{

namespace
{

// Passes the byte count explicitly, so the whole UTF-8 string is converted even if it holds a zero
// byte.
QString qs(const std::string &s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

// Configuration keys under tools.ruvaworkspace, indexed by the Filter values; filterDefaults below
// holds the value of each key when the configuration has none.
const char *const filterKeys[] = {"hideModules", "hideFunctions", "hidePrivate",
                                  "hideUpperCase"};
const bool filterDefaults[] = {true, true, true, false};

// Sorting key of the size column: the number of elements (a length, or a shape's product).
double sizeKey(const QString &size)
{
    // Rows without a size get -1, so they sort before every sized row in ascending order.
    if (size.isEmpty())
        return -1;
    double n = 1;
    // A shape such as "3×4" gives 3 * 4 = 12, and a plain length "7" gives 7.
    for (const QString &part : size.split(QChar(0x00d7)))
        n *= part.toDouble();
    return n;
}

// A tree row that keeps the kernel path and the code expression of its value. The expression is
// the row's identity across rebuilds: the expanded set, the restored selection and the reply
// callbacks all look rows up by it.
class WorkspaceItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    tavik::Value path; // the kernel's path to this value
    QString expression;
    QString kind;
    bool more = false;       // the row that fetches the next page
    bool asked = false;      // more rows: the next page was asked for
    bool loaded = false;     // the first page of children was asked for
    int order = 0;           // place in the kernel's listing
    int nextStart = 0;       // more rows: where the next page starts
    // Sorting key of the size column, from sizeKey; -1 for none.
    double size = -1;

    bool operator<(const QTreeWidgetItem &other) const override
    {
        const auto &o = static_cast<const WorkspaceItem &>(other);
        const QTreeWidget *tree = treeWidget();
        const int column = tree ? tree->sortColumn() : 0;
        // The "more" row stays last whichever way the column sorts.
        if (more != o.more) {
            const bool ascending =
                !tree || tree->header()->sortIndicatorOrder() == Qt::AscendingOrder;
            // In ascending order the row is less exactly when the other one is the "more" row. Qt
            // reverses the order when descending, so there the "more" row itself must compare less
            // to still end up last.
            return ascending ? o.more : more;
        }
        if (parent() && column == RuvaWorkspace::NameColumn)
            return order < o.order; // items of a container keep their order
        if (column == RuvaWorkspace::SizeColumn && size != o.size)
            return size < o.size;
        const int c = text(column).compare(o.text(column), Qt::CaseInsensitive);
        // Equal texts fall back to the listing order, so ties sort the same way every time.
        return c != 0 ? c < 0 : order < o.order;
    }
};

WorkspaceItem *asItem(QTreeWidgetItem *item)
{
    return static_cast<WorkspaceItem *>(item);
}

// Builds a new list from the elements of `path` followed by `step`, leaving `path` untouched;
// child rows get their parent's path extended this way.
tavik::Value appended(const tavik::Value &path, const tavik::Value &step)
{
    std::vector<tavik::Value> items;
    for (size_t i = 0; i < path.size(); ++i)
        items.push_back(path[i]);
    items.push_back(step);
    return tavik::Value::list(std::move(items));
}

// How an item is written in code below its parent's expression.
QString childExpression(const QString &parent, const WorkspaceEntry &entry)
{
    const tavik::Value &step = entry.step;
    // A step of the form ("a", ...) is an attribute, written as parent.name; any other step is an
    // index or key.
    if (step.is_sequence() && step.size() == 2 && step[0].is_string() &&
        step[0].as_string() == "a")
        return parent + QLatin1Char('.') + qs(entry.name);
    const QString name = qs(entry.name);
    // A name that already starts with '[' is used as it is, so "[0]" under "d" gives "d[0]", while
    // "'k'" is wrapped and gives "d['k']".
    return parent + (name.startsWith(QLatin1Char('[')) ? name : QLatin1Char('[') + name + QLatin1Char(']'));
}

// The "{}" of a format filled in order.
QString fill(QString format, const QStringList &values)
{
    int from = 0;
    for (const QString &value : values) {
        // The search resumes after the inserted value, so a "{}" inside a value is never replaced.
        // For example, "{} of {} names" with ("3", "10") gives "3 of 10 names"; values left over
        // once no "{}" remains are ignored.
        const int at = format.indexOf(QLatin1String("{}"), from);
        if (at < 0)
            break;
        format.replace(at, 2, value);
        from = at + value.size();
    }
    return format;
}

bool failed(const tavik::Future::Ptr &future)
{
    // Cancelled and failed requests both count as failed, so callers skip their result; only an
    // exception is logged.
    if (future->cancelled())
        return true;
    if (const std::optional<std::string> error = future->exception(0)) {
        logLine(QStringLiteral("Workspace request failed: ") + QString::fromStdString(*error));
        return true;
    }
    return false;
}

} // namespace

RuvaWorkspace::RuvaWorkspace(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *bar = new QHBoxLayout();
    bar->setContentsMargins(2, 2, 2, 0);
    auto *filterButton = new QToolButton(this);
    filterButton->setText(translate("ruvaworkspace", "Filter"));
    filterButton->setPopupMode(QToolButton::InstantPopup);
    auto *filterMenu = new QMenu(filterButton);
    const QString labels[] = {
        translate("ruvaworkspace", "Hide modules"),
        translate("ruvaworkspace", "Hide functions and classes"),
        translate("ruvaworkspace", "Hide private names"),
        translate("ruvaworkspace", "Hide upper-case names"),
    };
    kel::DictPtr cfg = config();
    // Each filter's check state starts from its default and is overridden by the configuration
    // when there is one; toggling it, whether by the user or by setFilter, re-filters the rows and
    // writes every filter back.
    for (int i = 0; i < FilterCount; ++i) {
        QAction *action = filterMenu->addAction(labels[i]);
        action->setCheckable(true);
        bool on = filterDefaults[i];
        if (cfg)
            on = cfg->getPath(std::string("tools.ruvaworkspace.") + filterKeys[i],
                              kel::Value(int64_t(on)))
                     .truthy();
        action->setChecked(on);
        connect(action, &QAction::toggled, this, [this] {
            _applyFilters();
            _saveFilters();
        });
        _filterActions[i] = action;
    }
    filterButton->setMenu(filterMenu);
    auto *refreshButton = new QToolButton(this);
    refreshButton->setText(translate("ruvaworkspace", "Refresh"));
    connect(refreshButton, &QToolButton::clicked, this, &RuvaWorkspace::refresh);
    _status = new QLabel(this);
    _status->setTextInteractionFlags(Qt::NoTextInteraction);
    bar->addWidget(filterButton);
    bar->addWidget(refreshButton);
    bar->addWidget(_status, 1);
    layout->addLayout(bar);

    _tree = new QTreeWidget(this);
    _tree->setColumnCount(4);
    _tree->setHeaderLabels({translate("ruvaworkspace", "Name"), translate("ruvaworkspace", "Type"),
                            translate("ruvaworkspace", "Size"),
                            translate("ruvaworkspace", "Value")});
    _tree->setUniformRowHeights(true);
    _tree->setAlternatingRowColors(true);
    _tree->setSortingEnabled(true);
    // Sorting by name puts the top-level names in alphabetical order, while the children of a
    // container keep the kernel's order (see WorkspaceItem::operator<).
    _tree->sortByColumn(NameColumn, Qt::AscendingOrder);
    _tree->setContextMenuPolicy(Qt::CustomContextMenu);
    _tree->header()->setStretchLastSection(true);
    _tree->setColumnWidth(NameColumn, 140);
    _tree->setColumnWidth(TypeColumn, 80);
    _tree->setColumnWidth(SizeColumn, 80);
    layout->addWidget(_tree, 1);

    connect(_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        // The expression is remembered before the children are fetched, so the item is opened
        // again after the next rebuild and after its children arrive.
        _expanded.insert(asItem(item)->expression);
        if (!asItem(item)->loaded)
            fetchChildren(item);
    });
    connect(_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        _expanded.remove(asItem(item)->expression);
    });
    connect(_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (asItem(item)->more)
            fetchChildren(item);
    });
    connect(_tree->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &RuvaWorkspace::_fetchVisibleMore);
    connect(_tree, &QWidget::customContextMenuRequested, this, &RuvaWorkspace::_showMenu);
    // The keys of the context menu's commands, while the table has the focus.
    auto *deleteKey = new QAction(_tree);
    deleteKey->setShortcut(QKeySequence::Delete);
    // A widget-level shortcut fires only while the tree has the focus, so Delete and Copy in other
    // widgets are left alone.
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteKey, &QAction::triggered, this, [this] { deleteVariable(_tree->currentItem()); });
    auto *copyKey = new QAction(_tree);
    copyKey->setShortcut(QKeySequence::Copy);
    copyKey->setShortcutContext(Qt::WidgetShortcut);
    connect(copyKey, &QAction::triggered, this, [this] { copyName(_tree->currentItem()); });
    _tree->addActions({deleteKey, copyKey});

    // Polls every 500 ms for the shell stack while it does not exist yet; _bindShells starts and
    // stops this timer.
    _bindTimer = new QTimer(this);
    _bindTimer->setInterval(500);
    connect(_bindTimer, &QTimer::timeout, this, &RuvaWorkspace::_bindShells);
    _clear(translate("ruvaworkspace", "No shell"));
    _bindShells();
}

PythonShell *RuvaWorkspace::shell() const
{
    return _shell;
}

RuvaWorkspace::~RuvaWorkspace()
{
    for (auto &c : _shellConnections)
        disconnect(c);
}

// ------------------------------------------------------------------ following the shell

void RuvaWorkspace::_bindShells()
{
    ShellStackWidget *stack = app().shells.get();
    if (!stack) {
        // The shell stack may come after the tools; look again until it is there.
        _bindTimer->start();
        return;
    }
    _bindTimer->stop();
    // The same stack is connected only once; a second connection would call _followCurrentShell
    // twice per change.
    if (_stack == stack)
        return;
    _stack = stack;
    connect(stack, &ShellStackWidget::currentShellChanged, this,
            &RuvaWorkspace::_followCurrentShell);
    // A stack that goes away (closing) leaves nothing to follow; a new one is bound again.
    connect(stack, &QObject::destroyed, this, [this] {
        _shell = nullptr;
        _session = nullptr;
        _clear(translate("ruvaworkspace", "No shell"));
        _bindTimer->start();
    });
    _followCurrentShell();
}

void RuvaWorkspace::_followCurrentShell()
{
    PythonShell *current = _stack ? _stack->getCurrentShell() : nullptr;
    // Returns early only for the same non-null shell; losing the shell still goes on and clears
    // the tree.
    if (current == _shell && current)
        return;
    // Drops the three connections to the previous session before the new session is connected.
    for (auto &c : _shellConnections)
        disconnect(c);
    _shell = current;
    _session = current ? current->session() : nullptr;
    // Bumping the generation makes pending replies from the previous session do nothing, and
    // clearing the waiting flags lets the first request to the new session go out at once.
    ++_generation;
    _waiting = false;
    _again = false;
    // Expressions of the old namespace mean nothing in the new shell.
    _expanded.clear();
    if (!_session) {
        _clear(translate("ruvaworkspace", "No shell"));
        return;
    }
    _shellConnections[0] =
        connect(_session, &KernelSession::promptShown, this, &RuvaWorkspace::_onPrompt);
    // A request to a kernel that died is never answered: forget it.
    auto stopped = [this] {
        ++_generation;
        _waiting = false;
        _again = false;
        _clear(translate("ruvaworkspace", "The kernel is not running"));
    };
    _shellConnections[1] = connect(_session, &KernelSession::kernelDied, this, stopped);
    _shellConnections[2] = connect(_session, &KernelSession::connectionLost, this, stopped);
    _clear(QString());
    // A kernel that is still starting is asked at its first prompt.
    const KernelStatus status = _session->status();
    // A kernel that has no status yet or is dead is not asked now; the prompt signal asks it once
    // it is ready.
    if (!status.isNone() && status != KernelStatus::Dead)
        refresh();
}

void RuvaWorkspace::_onPrompt()
{
    // The lines of an unfinished block each get a prompt; the namespace changes after it.
    if (_session && _session->status() != KernelStatus::More)
        refresh();
}

void RuvaWorkspace::_clear(const QString &status)
{
    _tree->clear();
    _total = 0;
    _status->setText(status);
}

tavik::Future::Ptr RuvaWorkspace::_ask(const char *method, tavik::Value args)
{
    // Returns null without a session; every caller checks this before adding a callback.
    return _session ? _session->request(method, std::move(args)) : nullptr;
}

// ------------------------------------------------------------------ variables

void RuvaWorkspace::refresh()
{
    // A request that was never answered (a kernel that went away meanwhile) does not block
    // the later ones for long.
    if (_waiting && _askedAt.isValid() && _askedAt.elapsed() < LostRequestMs) {
        _again = true;
        return;
    }
    tavik::Future::Ptr future =
        _ask(WorkspaceRequest, tavik::Value::tuple({tavik::Value::map()}));
    if (!future)
        return;
    _waiting = true;
    _askedAt.start();
    QPointer<RuvaWorkspace> self(this);
    const int generation = _generation;
    future->add_done_callback([self, generation](tavik::Future::Ptr f) {
        // The widget may have been deleted, or the shell changed, since the request was sent.
        if (!self || generation != self->_generation)
            return;
        self->_waiting = false;
        if (!failed(f))
            self->_showVariables(f->result(0));
        // The refresh asked for meanwhile is sent only now, once this reply has been shown.
        if (self->_again) {
            self->_again = false;
            self->refresh();
        }
    });
}

void RuvaWorkspace::_showVariables(const tavik::Value &reply)
{
    const tavik::Value *entries = reply.is_map() ? reply.find("entries") : nullptr;
    if (!entries || !entries->is_sequence())
        return; // the kernel could not look (it answers null then); keep what is shown
    // Selection and scroll position are saved before the tree is cleared and restored by
    // expression afterwards.
    const QString selected =
        _tree->currentItem() ? asItem(_tree->currentItem())->expression : QString();
    const int scroll = _tree->verticalScrollBar()->value();
    _tree->setUpdatesEnabled(false);
    // Sorting stays off while the rows are inserted and filtered, and the tree sorts once when it
    // is turned back on.
    _tree->setSortingEnabled(false);
    _tree->clear();
    QList<QTreeWidgetItem *> items;
    for (size_t i = 0; i < entries->size(); ++i) {
        try {
            const WorkspaceEntry entry = WorkspaceEntry::fromValue((*entries)[i]);
            // A top-level path is a one-element list holding the entry's step; the order is the
            // entry's index in the reply, so an entry that fails to parse is skipped and leaves a
            // gap in the order.
            QTreeWidgetItem *item = _makeItem(entry, tavik::Value::list({entry.step}), int(i));
            asItem(item)->expression = qs(entry.name);
            items.append(item);
        } catch (const ProtocolError &error) {
            logLine(QStringLiteral("Workspace: ") + QString::fromUtf8(error.what()));
        }
    }
    _tree->addTopLevelItems(items);
    const tavik::Value *total = reply.find("total");
    // The kernel's total may count more names than were listed; without one, the number of parsed
    // rows is used.
    _total = total && total->is_int() ? int(total->as_int()) : items.size();
    _applyFilters();
    _tree->setSortingEnabled(true);
    // Open again what was open, and keep the place.
    for (QTreeWidgetItem *item : items) {
        if (_expanded.contains(asItem(item)->expression))
            item->setExpanded(true);
        if (!selected.isEmpty() && asItem(item)->expression == selected)
            _tree->setCurrentItem(item);
    }
    // Restored after the expansions and the sort, so the view returns to where it was.
    _tree->verticalScrollBar()->setValue(scroll);
    _tree->setUpdatesEnabled(true);
    emit refreshed();
}

QTreeWidgetItem *RuvaWorkspace::_makeItem(const WorkspaceEntry &entry, const tavik::Value &path,
                                          int order)
{
    auto *item = new WorkspaceItem();
    item->path = path;
    item->kind = qs(entry.kind);
    item->order = order;
    item->size = sizeKey(qs(entry.size));
    item->setText(NameColumn, qs(entry.name));
    item->setText(TypeColumn, qs(entry.type));
    item->setText(SizeColumn, qs(entry.size));
    item->setText(ValueColumn, qs(entry.summary));
    item->setToolTip(ValueColumn, plainToolTip(qs(entry.summary)));
    item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(NameColumn, Qt::UserRole, item->kind);
    // The arrow appears before any child is loaded, so the user can expand the item and trigger
    // fetchChildren.
    if (entry.expandable)
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

bool RuvaWorkspace::_hidden(const WorkspaceEntry &entry) const
{
    const QString name = qs(entry.name);
    if (filter(HideModules) && entry.kind == "module")
        return true;
    if (filter(HideFunctions) && (entry.kind == "function" || entry.kind == "class"))
        return true;
    if (filter(HidePrivate) && name.startsWith(QLatin1Char('_')))
        return true;
    // Constants such as PI or MAX_N; a name needs a letter to count as upper case.
    if (filter(HideUpperCase) && name == name.toUpper() && name != name.toLower())
        return true;
    return false;
}

void RuvaWorkspace::_applyFilters()
{
    int shown = 0;
    for (int i = 0; i < _tree->topLevelItemCount(); ++i) {
        auto *item = asItem(_tree->topLevelItem(i));
        // A temporary entry built from the row's text and kind lets _hidden be reused; only
        // top-level rows are filtered, and children are always shown.
        WorkspaceEntry entry;
        entry.name = item->text(NameColumn).toStdString();
        entry.kind = item->kind.toStdString();
        const bool hide = _hidden(entry);
        item->setHidden(hide);
        shown += hide ? 0 : 1;
    }
    // The count is written only while a shell is followed, so the "No shell" text stays otherwise.
    if (_shell)
        _status->setText(fill(translate("ruvaworkspace", "{} of {} names"),
                              {QString::number(shown), QString::number(_total)}));
}

QString RuvaWorkspace::statusText() const
{
    return _status->text();
}

bool RuvaWorkspace::filter(Filter which) const
{
    // False while the action does not exist yet.
    return _filterActions[which] && _filterActions[which]->isChecked();
}

void RuvaWorkspace::setFilter(Filter which, bool on)
{
    // Changing the check state emits toggled, which re-filters and saves the configuration.
    _filterActions[which]->setChecked(on);
}

void RuvaWorkspace::_saveFilters() const
{
    kel::DictPtr cfg = config();
    if (!cfg)
        return;
    for (int i = 0; i < FilterCount; ++i)
        cfg->setPath(std::string("tools.ruvaworkspace.") + filterKeys[i],
                     kel::Value(int64_t(filter(Filter(i)) ? 1 : 0)));
}

QTreeWidgetItem *RuvaWorkspace::variableItem(const QString &name) const
{
    // Returns the first top-level row with exactly this name, hidden rows included, or null.
    for (int i = 0; i < _tree->topLevelItemCount(); ++i)
        if (_tree->topLevelItem(i)->text(NameColumn) == name)
            return _tree->topLevelItem(i);
    return nullptr;
}

QString RuvaWorkspace::itemExpression(const QTreeWidgetItem *item)
{
    return item ? static_cast<const WorkspaceItem *>(item)->expression : QString();
}

// ------------------------------------------------------------------ looking inside

void RuvaWorkspace::fetchChildren(QTreeWidgetItem *treeItem)
{
    auto *item = asItem(treeItem);
    if (!item)
        return;
    // A "more" row asks on behalf of its parent, starting at the offset it recorded, while an
    // ordinary item asks for its first page at 0.
    QTreeWidgetItem *parent = item->more ? item->parent() : item;
    const int start = item->more ? item->nextStart : 0;
    if (item->more) {
        // The asked and loaded flags are set before the request is sent, so repeated expansions or
        // scrolls send one request per page.
        if (item->asked)
            return;
        item->asked = true;
    } else {
        if (item->loaded)
            return;
        item->loaded = true;
    }
    tavik::Future::Ptr future =
        _ask(WorkspaceChildrenRequest,
             tavik::Value::tuple({asItem(parent)->path, tavik::Value(int64_t(start)),
                                  tavik::Value(int64_t(PageSize)), tavik::Value::map()}));
    if (!future)
        return;
    QPointer<RuvaWorkspace> self(this);
    const int generation = _generation;
    // Items are deleted by a refresh; find the parent again by its expression.
    const QString expression = asItem(parent)->expression;
    future->add_done_callback([self, generation, expression, start](tavik::Future::Ptr f) {
        if (!self || generation != self->_generation || failed(f))
            return;
        QTreeWidgetItemIterator it(self->_tree);
        // "More" rows are skipped; when no row has the expression any longer, the reply is
        // dropped.
        for (; *it; ++it)
            if (asItem(*it)->expression == expression && !asItem(*it)->more)
                break;
        if (*it)
            self->_showChildren(*it, start, f->result(0));
    });
}

void RuvaWorkspace::_showChildren(QTreeWidgetItem *parentItem, int start,
                                  const tavik::Value &reply)
{
    auto *parent = asItem(parentItem);
    // Drop the "more" row that asked for this page.
    for (int i = parent->childCount() - 1; i >= 0; --i)
        if (asItem(parent->child(i))->more)
            delete parent->takeChild(i);
    const tavik::Value *entries = reply.is_map() ? reply.find("entries") : nullptr;
    if (!entries || !entries->is_sequence()) {
        // An empty reply on an item without children removes its arrow, leaving nothing more to
        // expand.
        if (parent->childCount() == 0)
            parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        return;
    }
    QList<QTreeWidgetItem *> items;
    for (size_t i = 0; i < entries->size(); ++i) {
        try {
            const WorkspaceEntry entry = WorkspaceEntry::fromValue((*entries)[i]);
            QTreeWidgetItem *item =
                _makeItem(entry, appended(parent->path, entry.step), start + int(i));
            asItem(item)->expression = childExpression(parent->expression, entry);
            items.append(item);
        } catch (const ProtocolError &error) {
            logLine(QStringLiteral("Workspace: ") + QString::fromUtf8(error.what()));
        }
    }
    const tavik::Value *total = reply.find("total");
    const int count = total && total->is_int() ? int(total->as_int()) : 0;
    const int next = start + int(entries->size());
    // For example, with start 0, 100 entries and a total of 250, next is 100 and the row reads
    // "150 more…". The non-empty check stops an empty page from adding "more" rows forever.
    if (next < count && entries->size() > 0) {
        auto *more = new WorkspaceItem();
        more->more = true;
        more->nextStart = next;
        more->order = next;
        // The newline suffix keeps the row's expression distinct from its parent's, which the
        // reply callback searches for.
        more->expression = parent->expression + QStringLiteral("\n") + QString::number(next);
        more->setText(NameColumn, fill(translate("ruvaworkspace", "{} more\u2026"),
                                       {QString::number(count - next)}));
        items.append(more);
    }
    parent->addChildren(items);
    for (QTreeWidgetItem *item : items)
        if (!asItem(item)->more && _expanded.contains(asItem(item)->expression))
            item->setExpanded(true);
    emit childrenShown(parent);
    // Deferred until the new rows are laid out, so a "more" row that is already in view asks for
    // its page.
    QTimer::singleShot(0, this, &RuvaWorkspace::_fetchVisibleMore);
}

void RuvaWorkspace::_fetchVisibleMore()
{
    // A "more" row that scrolled into view asks for the next page.
    const QRect view = _tree->viewport()->rect();
    QTreeWidgetItemIterator it(_tree);
    for (; *it; ++it) {
        auto *item = asItem(*it);
        // Runs on every scroll and after every page; the asked flag keeps a row from asking twice.
        if (item->more && !item->asked &&
            _tree->visualItemRect(item).intersects(view))
            fetchChildren(item);
    }
}

// ------------------------------------------------------------------ commands

void RuvaWorkspace::copyName(QTreeWidgetItem *item)
{
    if (item && !asItem(item)->more)
        QApplication::clipboard()->setText(asItem(item)->expression);
}

void RuvaWorkspace::deleteVariable(QTreeWidgetItem *item)
{
    // Only top-level names can be deleted, and "more" rows never.
    if (!item || item->parent() || asItem(item)->more)
        return;
    const QString name = item->text(NameColumn);
    const auto answer = ask::message(
        this, QMessageBox::Question, translate("ruvaworkspace", "Delete variable"),
        translate("ruvaworkspace", "Delete the variable {!r} from the shell?")
            .replace(QLatin1String("{!r}"), QLatin1Char('\'') + name + QLatin1Char('\'')),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    tavik::Future::Ptr future =
        _ask(WorkspaceDeleteRequest, tavik::Value::tuple({tavik::Value(name.toStdString())}));
    if (!future)
        return;
    QPointer<RuvaWorkspace> self(this);
    future->add_done_callback([self](tavik::Future::Ptr f) {
        // On success the namespace is listed again so the deleted name disappears.
        if (self && !failed(f))
            self->refresh();
    });
}

void RuvaWorkspace::_showMenu(const QPoint &pos)
{
    QTreeWidgetItem *item = _tree->itemAt(pos);
    QMenu menu(this);
    // Copy and Delete are offered only on a real row, Delete only on a top-level one; Refresh is
    // always there.
    if (item && !asItem(item)->more) {
        menu.addAction(translate("ruvaworkspace", "Copy name"), this,
                       [this, item] { copyName(item); });
        if (!item->parent())
            menu.addAction(translate("ruvaworkspace", "Delete"), this,
                           [this, item] { deleteVariable(item); });
        menu.addSeparator();
    }
    menu.addAction(translate("ruvaworkspace", "Refresh"), this, &RuvaWorkspace::refresh);
    // exec blocks until the menu closes, so `item` is still valid when a chosen command runs.
    menu.exec(_tree->viewport()->mapToGlobal(pos));
}


} // namespace ruva::tools
