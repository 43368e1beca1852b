/*
 * Shows the structure the code parser found in the current editor's file as a tree. The user
 * chooses which kinds of items it shows, and that choice is kept in the config. The selection
 * follows the editor's cursor, and clicking an item moves the editor there. updateStructure
 * follows tab changes and finished parses, fetches the current editor's result or asks for a
 * parse, and passes it to showResult. showResult flattens the shown items. It then either only
 * moves the line ranges of the existing items, when the items are unchanged, or rebuilds the tree,
 * keeping folds and scroll position. selectLine and _goTo use the line ranges kept in the item
 * data roles.
 */
#include "tools/ruvasourcestructure/ruvasourcestructure.h"

#include "core/app.h"
#include "core/editor/editortabs.h"
#include "core/editor/ruvaeditor.h"
#include "util/config.h"
#include "util/locale.h"
#include "util/tooltiptext.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace ruva::tools
{

namespace
{

// An item holds line L when its LineRole <= L < its EndRole, so EndRole is exclusive.
constexpr int LineRole = Qt::UserRole;
constexpr int EndRole = Qt::UserRole + 1;
constexpr int TypeRole = Qt::UserRole + 2;
constexpr int TipRole = Qt::UserRole + 3; // the tooltip's text before its line number

// Config path of the list of kinds to show.
const char *const ConfigKey = "tools.ruvasourcestructure.showTypes";

QString trStructure(const char *text)
{
    return translate("ruvasourcestructure", QString::fromUtf8(text));
}

// A small badge per kind: a coloured square with a letter, readable on light and dark.
QIcon kindIcon(const QString &type)
{
    // Each badge is drawn once per type and then reused from this cache.
    static QHash<QString, QIcon> cache;
    auto it = cache.constFind(type);
    if (it != cache.constEnd())
        return *it;
    struct Look {
        const char *letter;
        QRgb colour;
    };
    static const QHash<QString, Look> looks = {
        {"class", {"C", qRgb(0x2e, 0x7d, 0x32)}},  {"def", {"f", qRgb(0x15, 0x65, 0xc0)}},
        {"method", {"m", qRgb(0x00, 0x83, 0x8f)}}, {"attribute", {"a", qRgb(0x8d, 0x6e, 0x63)}},
        {"import", {"i", qRgb(0x75, 0x75, 0x75)}}, {"nameismain", {"\xe2\x96\xb6", qRgb(0x6a, 0x1b, 0x9a)}},
        {"cell", {"#", qRgb(0xef, 0x6c, 0x00)}},   {"todo", {"!", qRgb(0xc6, 0x28, 0x28)}},
    };
    // A type without an entry gets a grey "?" badge.
    const Look look = looks.value(type, Look{"?", qRgb(0x75, 0x75, 0x75)});
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(look.colour));
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(look.letter));
    painter.end();
    return *cache.insert(type, QIcon(pixmap));
}

QString shortened(QString text, int most)
{
    // Whitespace runs become single spaces first. A text longer than most is cut to most - 1
    // characters plus one marker character, so with most 40 a 45-character text ends up at 40.
    text = text.simplified();
    if (text.size() > most)
        text = text.left(most - 1) + QChar(0x2026);
    return text;
}

// Type used for the look and the show/hide choice: a def directly in a class is a method
// but is shown or hidden with the functions.
QString lookType(const FictiveObject *obj)
{
    if (obj->isA("def") && obj->parent && obj->parent->isA("class"))
        return QStringLiteral("method");
    return obj->type;
}

} // namespace

const QStringList &RuvaSourceStructure::allTypes()
{
    // The constructor pairs its menu labels with these by index, so the two orders must match.
    // This is also the order the choice is stored in.
    static const QStringList types = {"class", "def", "attribute", "import", "nameismain",
                                      "cell",  "todo"};
    return types;
}

QStringList RuvaSourceStructure::defaultTypes()
{
    return {"class", "def", "nameismain", "cell", "todo"};
}

RuvaSourceStructure::RuvaSourceStructure(QWidget *parent) : QWidget(parent)
{
    // Read before the menu is built, so each action starts checked as stored.
    _readConfig();

    _options = new QToolButton(this);
    _options->setObjectName(QStringLiteral("options"));
    _options->setText(trStructure("Show"));
    _options->setToolTip(trStructure("Choose which kinds of items the structure shows."));
    _options->setPopupMode(QToolButton::InstantPopup);
    _options->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *menu = new QMenu(_options);
    const QStringList labels = {trStructure("Classes"),    trStructure("Functions and methods"),
                                trStructure("Attributes"), trStructure("Imports"),
                                trStructure("Main guard"), trStructure("Cells"),
                                trStructure("To-do comments")};
    // setChecked runs before the toggled connection, so setting the first state does not call
    // setTypeShown.
    for (int i = 0; i < allTypes().size(); ++i) {
        QAction *action = menu->addAction(labels.at(i));
        const QString type = allTypes().at(i);
        action->setCheckable(true);
        action->setChecked(_showTypes.contains(type));
        action->setData(type);
        connect(action, &QAction::toggled, this, [this, type](bool on) { setTypeShown(type, on); });
    }
    menu->addSeparator();
    // Made here because the Expand all and Collapse all actions connect to it.
    _tree = new QTreeWidget(this);
    connect(menu->addAction(trStructure("Expand all")), &QAction::triggered, _tree, &QTreeWidget::expandAll);
    connect(menu->addAction(trStructure("Collapse all")), &QAction::triggered, _tree,
            &QTreeWidget::collapseAll);
    _options->setMenu(menu);

    _tree->setObjectName(QStringLiteral("structure"));
    _tree->setHeaderHidden(true);
    _tree->setColumnCount(1);
    _tree->setUniformRowHeights(true);
    _tree->setIconSize(QSize(16, 16));
    _tree->header()->setStretchLastSection(true);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(_options);
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(_tree, 1);

    connect(_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { _goTo(item); });
    connect(_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { _goTo(item); });

    // The tabs may not exist yet, so updateStructure tries this again on every call.
    _connectTabs();
    updateStructure();
}

RuvaSourceStructure::~RuvaSourceStructure() = default;

void RuvaSourceStructure::_readConfig()
{
    // Without a config the defaults are used. When the stored value is not a list, the defaults
    // are written back so the key exists.
    _showTypes = defaultTypes();
    kel::DictPtr cfg = config();
    if (!cfg)
        return;
    const kel::Value stored = cfg->getPath(ConfigKey);
    if (!stored.isList()) {
        kel::List list;
        for (const QString &t : _showTypes)
            list.emplace_back(t.toStdString());
        cfg->setPath(ConfigKey, kel::Value(list));
        return;
    }
    _showTypes.clear();
    // Entries that are not strings or not known kinds are dropped, so a stored empty list shows
    // nothing.
    for (const kel::Value &v : *stored.toList())
        if (v.isString() && allTypes().contains(QString::fromStdString(v.toString())))
            _showTypes << QString::fromStdString(v.toString());
}

void RuvaSourceStructure::setTypeShown(const QString &type, bool show)
{
    // Returns at once for unknown kinds or no change. That also ends the toggled signal that
    // setChecked below sends back into this method.
    if (!allTypes().contains(type) || _showTypes.contains(type) == show)
        return;
    if (show)
        _showTypes << type;
    else
        _showTypes.removeAll(type);
    // Saved in allTypes order, whatever order the kinds were switched in.
    kel::List list;
    for (const QString &t : allTypes())
        if (_showTypes.contains(t))
            list.emplace_back(t.toStdString());
    if (kel::DictPtr cfg = config())
        cfg->setPath(ConfigKey, kel::Value(list));
    for (QAction *action : _options->menu()->actions())
        if (action->data().toString() == type)
            action->setChecked(show);
    _shape.clear(); // force a rebuild
    // The cursor line is 1-based. Without an editor it is 0, and showResult then selects nothing.
    showResult(_result, _editor ? _editor->textCursor().blockNumber() + 1 : 0);
}

void RuvaSourceStructure::_connectTabs()
{
    EditorTabs *tabs = app().editors.get();
    // Connects only once per EditorTabs object, so repeated calls add no duplicate connections.
    if (!tabs || tabs == _tabs)
        return;
    _tabs = tabs;
    connect(tabs, &EditorTabs::currentChanged, this, &RuvaSourceStructure::updateStructure);
    connect(tabs, &EditorTabs::parserDone, this, &RuvaSourceStructure::updateStructure);
}

void RuvaSourceStructure::_followEditor(RuvaEditor *editor)
{
    if (editor == _editor)
        return;
    // Drops every connection from the previous editor to this widget.
    if (_editor)
        disconnect(_editor, nullptr, this, nullptr);
    _editor = editor;
    if (editor)
        connect(editor, &QPlainTextEdit::cursorPositionChanged, this,
                &RuvaSourceStructure::_onCursorMoved);
}

void RuvaSourceStructure::updateStructure()
{
    _connectTabs();
    EditorTabs *tabs = app().editors.get();
    RuvaEditor *editor = tabs ? tabs->getCurrentEditor() : nullptr;
    const bool otherEditor = editor != _editor;
    _followEditor(editor);
    // A different editor starts with nothing folded and a forced rebuild, so one file's folds do
    // not carry over to another.
    if (otherEditor) {
        _collapsed.clear();
        _shape.clear();
    }
    CodeParser *parser = app().parser.get();
    CodeParser::ResultPtr result =
        editor && parser ? parser->getResult(editor->id()) : CodeParser::ResultPtr();
    // With no result yet a parse is requested, and meanwhile the tree is shown empty.
    if (!result && editor && parser)
        parser->parseThis(editor, editor->id());
    showResult(result, editor ? editor->textCursor().blockNumber() + 1 : 0);
}

QTreeWidgetItem *RuvaSourceStructure::_makeItem(const FictiveObject *obj)
{
    const QString look = lookType(obj);
    QString text;
    QString tip;
    // The tree gets shortened text, while the tooltip keeps the full declaration.
    if (obj->isA("class")) {
        text = obj->name;
        if (!obj->supers.isEmpty())
            text += QLatin1Char('(') + shortened(obj->supers.join(QLatin1String(", ")), 40) +
                    QLatin1Char(')');
        tip = QStringLiteral("class ") + obj->name + QLatin1Char('(') +
              obj->supers.join(QLatin1String(", ")) + QLatin1Char(')');
    } else if (obj->isA("def")) {
        text = obj->name + QLatin1Char('(') + shortened(obj->sig, 40) + QLatin1Char(')');
        tip = QStringLiteral("def ") + obj->name + QLatin1Char('(') + obj->sig.simplified() +
              QLatin1Char(')');
    } else if (obj->isA("import")) {
        text = obj->name;
        tip = obj->text;
    } else if (obj->isA("nameismain")) {
        text = shortened(obj->text, 60);
        tip = obj->text;
    } else if (obj->isA("cell")) {
        // A cell sets no tooltip text, so its shown text is used for the tooltip below.
        text = obj->name.isEmpty() ? QStringLiteral("##") : obj->name;
    } else {
        text = shortened(obj->name, 80);
        tip = obj->name;
    }
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setIcon(0, kindIcon(look));
    item->setData(0, TypeRole, look);
    if (obj->isA("class") || obj->isA("cell")) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
    if (obj->isA("attribute") || obj->isA("import")) {
        QFont font = item->font(0);
        font.setItalic(true);
        item->setFont(0, font);
    }
    // The tooltip text without the line number is kept, so showResult can renew the tooltip when
    // only the line moves.
    item->setData(0, TipRole, tip.isEmpty() ? text : tip);
    item->setToolTip(0, plainToolTip((tip.isEmpty() ? text : tip) + QStringLiteral("\n") +
                                     trStructure("line %1").arg(obj->linenr)));
    return item;
}

void RuvaSourceStructure::showResult(const CodeParser::ResultPtr &result, int cursorLine)
{
    _result = result;
    // Walk the shown items in tree order: depth, object, and the line where a cell ends.
    struct Flat {
        const FictiveObject *obj;
        int depth;
        int end;
    };
    QVector<Flat> flat;
    QVector<int> cellIndices;
    if (result) {
        std::function<void(const FictiveObject *, int)> walk = [&](const FictiveObject *node,
                                                                    int depth) {
            for (const FictiveObject *child : node->children) {
                const bool shown = _showTypes.contains(child->type);
                if (shown) {
                    // Attributes, imports and to-dos hold only their own line. Other kinds end at
                    // linenr2.
                    int end = child->linenr2;
                    if (child->isA("attribute") || child->isA("import") || child->isA("todo"))
                        end = child->linenr + 1;
                    if (child->isA("cell"))
                        cellIndices << flat.size();
                    flat.append(Flat{child, depth, end});
                }
                // Children of a hidden item move up to its level.
                walk(child, shown ? depth + 1 : depth);
            }
        };
        // From one entry in flat to the next, depth grows by at most one, which the rebuild relies
        // on when it picks parents.
        walk(result->rootItem(), 0);
        // A cell runs to the next cell.
        std::vector<int> cellLines;
        for (int i : cellIndices)
            cellLines.push_back(flat[i].obj->linenr);
        std::sort(cellLines.begin(), cellLines.end());
        for (int i : cellIndices) {
            auto next = std::upper_bound(cellLines.begin(), cellLines.end(), flat[i].obj->linenr);
            flat[i].end = next == cellLines.end() ? FictiveObject::openEnd : *next;
        }
    }

    // Each item's signature holds its kind, texts and depth, joined by a separator character, but
    // not its lines. Equal lists mean the same tree with moved lines.
    QVector<QString> shape;
    shape.reserve(flat.size());
    for (const Flat &f : flat) {
        const FictiveObject *o = f.obj;
        shape.append(o->type + QLatin1Char('\x1f') + o->name + QLatin1Char('\x1f') + o->sig +
                     QLatin1Char('\x1f') + o->supers.join(QLatin1Char(',')) + QLatin1Char('\x1f') +
                     o->text + QLatin1Char('\x1f') + QString::number(f.depth));
    }

    // An empty list always rebuilds, which clears the tree. Updating in place keeps selection,
    // folds and scroll. Here _nodes[i] matches flat[i], because the same shape built them.
    if (!shape.isEmpty() && shape == _shape) {
        // Same items (typically after an edit inside a body): only the lines move.
        for (int i = 0; i < flat.size(); ++i) {
            QTreeWidgetItem *item = _nodes[i].item;
            if (_nodes[i].line != flat[i].obj->linenr) {
                item->setData(0, LineRole, flat[i].obj->linenr);
                item->setToolTip(0, plainToolTip(item->data(0, TipRole).toString() +
                                                 QStringLiteral("\n") +
                                                 trStructure("line %1").arg(flat[i].obj->linenr)));
            }
            item->setData(0, EndRole, flat[i].end);
            _nodes[i].line = flat[i].obj->linenr;
            _nodes[i].end = flat[i].end;
        }
    } else {
        ++_rebuilds;
        const int scroll = _tree->verticalScrollBar() ? _tree->verticalScrollBar()->value() : 0;
        _tree->setUpdatesEnabled(false);
        // Remember what the user folded, by the item's path of texts.
        auto path = [](QTreeWidgetItem *item) {
            QString p;
            for (; item; item = item->parent())
                p.prepend(item->text(0) + QLatin1Char('\x1f'));
            return p;
        };
        // Before clearing, the fold state of every item with children is written into _collapsed.
        // Paths of items missing from the new tree stay in the set.
        for (const Node &node : qAsConst(_nodes)) {
            if (node.item->childCount() == 0)
                continue;
            if (node.item->isExpanded())
                _collapsed.remove(path(node.item));
            else
                _collapsed.insert(path(node.item));
        }
        _tree->clear();
        _nodes.clear();
        _nodes.reserve(flat.size());
        QVector<QTreeWidgetItem *> parents; // by depth
        QList<QTreeWidgetItem *> top;
        for (const Flat &f : flat) {
            QTreeWidgetItem *item = _makeItem(f.obj);
            item->setData(0, LineRole, f.obj->linenr);
            item->setData(0, EndRole, f.end);
            // parents holds the latest item at each depth, and resizing drops deeper ones. So an
            // item at depth 2 goes under the most recent depth-1 item.
            parents.resize(f.depth + 1);
            parents[f.depth] = item;
            if (f.depth == 0)
                top << item;
            else
                parents[f.depth - 1]->addChild(item);
            _nodes.append(Node{item, f.obj->linenr, f.end});
        }
        _tree->addTopLevelItems(top);
        // Expanded, except what the user collapsed.
        for (int i = 0; i < _nodes.size(); ++i) {
            QTreeWidgetItem *item = _nodes[i].item;
            if (item->childCount() == 0)
                continue;
            item->setExpanded(!_collapsed.contains(path(item)));
        }
        _tree->setUpdatesEnabled(true);
        // The scroll position read before clearing is restored after the new items are in place.
        _tree->verticalScrollBar()->setValue(scroll);
        _shape = shape;
    }
    if (cursorLine > 0)
        selectLine(cursorLine);
}

int RuvaSourceStructure::itemLine(const QTreeWidgetItem *item)
{
    return item ? item->data(0, LineRole).toInt() : 0;
}

void RuvaSourceStructure::selectLine(int line)
{
    QTreeWidgetItem *found = nullptr;
    auto holds = [line](QTreeWidgetItem *item) {
        return item->data(0, LineRole).toInt() <= line && line < item->data(0, EndRole).toInt();
    };
    auto lastHolding = [&](auto childAt, int count) -> QTreeWidgetItem * {
        QTreeWidgetItem *last = nullptr;
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem *item = childAt(i);
            // Scanning stops at the first item starting after the line, and the last item holding
            // the line wins. Among siblings, the one starting latest is chosen.
            if (item->data(0, LineRole).toInt() > line)
                break;
            if (holds(item))
                last = item;
        }
        return last;
    };
    QTreeWidgetItem *level =
        lastHolding([this](int i) { return _tree->topLevelItem(i); }, _tree->topLevelItemCount());
    // Folded items stay folded: the cursor selects the folded item itself.
    while (level) {
        found = level;
        if (level->childCount() && !level->isExpanded())
            break;
        QTreeWidgetItem *parent = level;
        level = lastHolding([parent](int i) { return parent->child(i); }, parent->childCount());
    }
    // While this flag is set, _goTo does nothing, so setting the selection here never moves the
    // editor.
    _selecting = true;
    if (found) {
        _tree->setCurrentItem(found);
        _tree->scrollToItem(found);
    } else {
        _tree->clearSelection();
        _tree->setCurrentItem(nullptr);
    }
    _selecting = false;
}

void RuvaSourceStructure::_onCursorMoved()
{
    if (_editor)
        selectLine(_editor->textCursor().blockNumber() + 1);
}

void RuvaSourceStructure::_goTo(QTreeWidgetItem *item)
{
    if (_selecting || !item || !_editor)
        return;
    const int line = itemLine(item);
    // Items without a positive line are ignored.
    if (line <= 0)
        return;
    _editor->gotoLine(line);
    _editor->centerCursor();
    _editor->setFocus();
}

} // namespace ruva::tools
