/*
 * Builds the shortcut editor: one tab per menu, each a tree view over a KeyMapModel that mirrors
 * the menu's actions and shows two shortcuts per action. A click in a shortcut column, or a double
 * click on a name, opens one reused KeyMapEditDialog. Its KeyMapLineEdit turns key presses into
 * shortcut text, and Apply stores it through applyShortcut after clearing that shortcut from every
 * entry of the shortcuts2 section. When the edit dialog finishes, every model emits dataChanged so
 * the trees re-read their shortcuts; when the main dialog is done, the key mapper, if any, is told
 * that mappings changed.
 */
#include "core/dialogs/keymappingdialog.h"

#include "core/app.h"
#include "core/window/keymapper.h"
#include "core/window/menu.h"
#include "util/config.h"
#include "util/locale.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace ruva
{

namespace
{

// Translates `text` in the "menu dialog" context.
QString tr(const char *text)
{
    return translate("menu dialog", QString::fromUtf8(text));
}

// The text the field shows while it holds no shortcut.
QString enterKeyPrompt()
{
    return tr("<enter key combination here>");
}

} // namespace

// ---------------------------------------------------------------- KeyMapLineEdit

QHash<quint32, QString> KeyMapLineEdit::_learned;

KeyMapLineEdit::KeyMapLineEdit(QWidget *parent) : QLineEdit(parent)
{
    // The text is only ever what was pressed: no pasting or dropping.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    // Starts with an empty shortcut, which shows the prompt.
    clear();
}

// Keeps the shortcut as given in _shortcut and shows its OS-named form, or the prompt when it is
// empty.
void KeyMapLineEdit::setText(const QString &shortcut)
{
    _shortcut = shortcut;
    QLineEdit::setText(shortcut.isEmpty() ? enterKeyPrompt()
                                          : translateShortcutToOSNames(shortcut));
}

void KeyMapLineEdit::clear()
{
    setText(QString());
}

// Names for keys that give no usable character; F1 to F12 are counted from Key_F1, so Key_F5 gives
// "F5". Any other key gives an empty name and is left to its character code.
QString KeyMapLineEdit::keyName(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(qtKey - Qt::Key_F1 + 1);
    switch (qtKey) {
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    case Qt::Key_Pause:
        return QStringLiteral("Pause");
    case Qt::Key_Backtab:
        return QStringLiteral("Backtab");
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Delete:
        return QStringLiteral("Del");
    case Qt::Key_Insert:
        return QStringLiteral("Ins");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_PageUp:
        return QStringLiteral("PgUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PgDown");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    default:
        return QString();
    }
}

// Returning true for key presses and releases keeps QLineEdit from typing or deleting text; all
// other events go to QLineEdit.
bool KeyMapLineEdit::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // Keys pressed here are recorded, never taken as the program's shortcuts.
        e->accept();
        return true;
    case QEvent::KeyPress:
        _keyPressed(static_cast<QKeyEvent *>(e));
        e->accept();
        return true;
    case QEvent::KeyRelease:
        e->accept();
        return true;
    default:
        return QLineEdit::event(e);
    }
}

// The key text comes from the native virtual key when it is below 128 (except on macOS), else from
// Qt's key code, upper-cased so "a" gives "A". A keyName name wins over both; otherwise a name
// learned earlier for this native key replaces the character.
void KeyMapLineEdit::_keyPressed(QKeyEvent *e)
{
    const quint32 native = e->nativeVirtualKey();
    const int key = e->key();
    // Space (0x20) is excluded here; keyName names it instead.
    auto printable = [](uint code) {
        // Control codes (modifier keys report some on Windows) name no key of their own.
        return code > 0x20 && code < 0x7f;
    };

    QString text;
#if !defined(Q_OS_MACOS)
    // A native key below 128 that is not printable gives no text, and Qt's key code is not tried
    // then.
    if (native != 0 && native < 128) {
        if (printable(native))
            text = QString(QChar(char16_t(native))).toUpper();
    } else
#endif
        if (key > 0 && key < 128 && printable(uint(key))) {
        text = QString(QChar(char16_t(key))).toUpper();
    }

    const QString named = keyName(key);
    if (!named.isEmpty())
        text = named;
    else if (native != 0 && _learned.contains(native))
        text = _learned.value(native);

    // A press with no key text, such as a lone modifier key, leaves the field as it was, though
    // textUpdate is still sent.
    if (!text.isEmpty()) {
        const Qt::KeyboardModifiers mods = e->modifiers();
        // Each modifier is prepended, so the result reads Meta+Ctrl+Shift+Alt+key; Ctrl and Shift
        // with A give "Ctrl+Shift+A".
        QString result = text;
        if (mods & Qt::AltModifier)
            result.prepend(QStringLiteral("Alt+"));
        if (mods & Qt::ShiftModifier)
            result.prepend(QStringLiteral("Shift+"));
        if (mods & Qt::ControlModifier)
            result.prepend(QStringLiteral("Ctrl+"));
        if (mods & Qt::MetaModifier)
            result.prepend(QStringLiteral("Meta+"));
        setText(result);
        // Only presses without Shift teach the table, which every field shares: after Ctrl+2
        // learns "2" for its native key, Ctrl+Shift+2 on that key shows "Ctrl+Shift+2" rather than
        // a shifted symbol.
        if (!(mods & Qt::ShiftModifier) && native != 0)
            _learned.insert(native, text);
    }
    emit textUpdate();
}

// ---------------------------------------------------------------- KeyMapEditDialog

KeyMapEditDialog::KeyMapEditDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Edit shortcut mapping"));
    setMinimumSize(400, 150);

    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("label"));
    _line = new KeyMapLineEdit(this);
    _line->setObjectName(QStringLiteral("shortcutEdit"));
    auto *clear = new QPushButton(tr("Clear"), this);
    clear->setObjectName(QStringLiteral("clearButton"));
    auto *apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QStringLiteral("applyButton"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Enter and Escape are shortcuts to be recorded, not buttons to press.
    for (QPushButton *b : {clear, apply, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *editRow = new QHBoxLayout;
    editRow->addWidget(_line);
    editRow->addWidget(clear);

    auto *buttonRow = new QHBoxLayout;
#if defined(Q_OS_LINUX)
    // A Linux-only button that adds Shift to the recorded shortcut through _onShift.
    auto *shift = new QPushButton(QStringLiteral("Shift+"), this);
    shift->setObjectName(QStringLiteral("shiftButton"));
    shift->setAutoDefault(false);
    shift->setToolTip(
        tr("Some shortcuts such as Ctrl+Shift+2 cannot be detected automatically because they "
           "would appear as Ctrl+Shift+@ on a US keyboard, for example.\nAs a workaround, press "
           "the shortcut without the Shift key and click this button afterwards to add the "
           "Shift."));
    buttonRow->addWidget(shift);
    connect(shift, &QPushButton::clicked, this, &KeyMapEditDialog::_onShift);
#endif
    buttonRow->addStretch(1);
    buttonRow->addWidget(apply);
    buttonRow->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_label);
    layout->addLayout(editRow);
    layout->addLayout(buttonRow);

    // Each recorded key press recomputes the in-use warning.
    connect(_line, &KeyMapLineEdit::textUpdate, this, &KeyMapEditDialog::_onEdit);
    connect(clear, &QPushButton::clicked, this, &KeyMapEditDialog::_onClear);
    connect(apply, &QPushButton::clicked, this, &KeyMapEditDialog::_onApply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// "__" separates menu levels and "_" stands for a space, so "File__Save_as" reads "File -> Save
// as"; the "__" replacement must run first, or its underscores would already be spaces.
QString KeyMapEditDialog::readableKey(const QString &key)
{
    QString s = key;
    s.replace(QStringLiteral("__"), QStringLiteral(" -> "));
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    return s;
}

// The first {} gets primary or secondary and the second the readable key; the field is loaded with
// that slot's current shortcut, and any old warning is dropped.
void KeyMapEditDialog::setFullName(const QString &key, bool primary)
{
    _key = key;
    _primary = primary;
    _intro = tr("Set the {} shortcut for:\n{}");
    _intro.replace(_intro.indexOf(QStringLiteral("{}")), 2,
                   primary ? tr("primary") : tr("secondary"));
    _intro.replace(_intro.indexOf(QStringLiteral("{}")), 2, readableKey(key));
    _warning.clear();

    const auto current = getShortcut(key);
    _line->setText(primary ? current.first : current.second);
    _updateLabel();
}

void KeyMapEditDialog::_updateLabel()
{
    _label->setText(_intro + QStringLiteral("\n\n") + _warning);
    // The fixed minimum size would otherwise keep the layout from growing with the text.
    if (QLayout *box = layout()) {
        // The minimum follows the layout's minimum but not below 400x150, and the window only
        // grows toward the size hint, never shrinks.
        setMinimumSize(box->minimumSize().expandedTo(QSize(400, 150)));
        resize(size().expandedTo(box->sizeHint()));
    }
}

// Looks only at string entries of shortcuts2 and returns the first key other than `except` with a
// match in either slot by sameShortcut; an empty shortcut or a section that is not a map gives an
// empty result.
QString KeyMapEditDialog::findShortcutUser(const QString &shortcut, const QString &except)
{
    if (shortcut.isEmpty())
        return QString();
    const kel::Value section = config()->get("shortcuts2");
    if (!section.isDict())
        return QString();
    for (const auto &item : section.toDict()->items()) {
        const QString key = QString::fromStdString(item.first);
        if (key == except || !item.second.isString())
            continue;
        const auto parts = splitShortcuts(QString::fromStdString(item.second.toString()));
        if (sameShortcut(parts.first, shortcut) || sameShortcut(parts.second, shortcut))
            return key;
    }
    return QString();
}

void KeyMapEditDialog::_onEdit()
{
    const QString s = _line->text();
    if (s.isEmpty()) {
        _warning.clear();
    } else {
        // The key being edited is passed as the exception, so its own current shortcut never
        // warns.
        const QString user = findShortcutUser(s, _key);
        _warning = user.isEmpty()
                       ? QString()
                       : tr("Warning: shortcut already in use for:\n") + readableKey(user);
    }
    _updateLabel();
}

void KeyMapEditDialog::_onClear()
{
    _line->clear();
    _onEdit();
    _line->setFocus();
}

// Puts "Shift+" after any leading "Meta+" and "Ctrl+", in the order _keyPressed writes: "Ctrl+2"
// becomes "Ctrl+Shift+2" and "Alt+2" becomes "Shift+Alt+2"; a text already carrying Shift+ there
// is left as it is.
void KeyMapEditDialog::_onShift()
{
    QString s = _line->text();
    if (!s.isEmpty()) {
        QString prefix;
        if (s.startsWith(QStringLiteral("Meta+"))) {
            prefix += QStringLiteral("Meta+");
            s = s.mid(5);
        }
        if (s.startsWith(QStringLiteral("Ctrl+"))) {
            prefix += QStringLiteral("Ctrl+");
            s = s.mid(5);
        }
        if (!s.startsWith(QStringLiteral("Shift+")))
            s.prepend(QStringLiteral("Shift+"));
        _line->setText(prefix + s);
    }
    _onEdit();
    _line->setFocus();
}

void KeyMapEditDialog::applyShortcut(const QString &key, bool primary, const QString &shortcut)
{
    const kel::Value sectionValue = config()->get("shortcuts2");
    if (sectionValue.isDict() && !shortcut.isEmpty()) {
        kel::DictPtr section = sectionValue.toDict();
        // The items are copied into a vector first, since the loop calls set on the same section.
        for (const auto &item : std::vector<kel::Dict::Item>(section->items())) {
            if (!item.second.isString())
                continue;
            auto parts = splitShortcuts(QString::fromStdString(item.second.toString()));
            bool changed = false;
            // Every entry holding this shortcut in either slot loses it there, so one shortcut
            // ends up on one action; the loop does not skip `key` itself.
            if (sameShortcut(parts.first, shortcut)) {
                parts.first.clear();
                changed = true;
            }
            if (sameShortcut(parts.second, shortcut)) {
                parts.second.clear();
                changed = true;
            }
            if (!changed)
                continue;
            // Entries are stored as "first,second" without spaces; clearing the second slot of
            // "Ctrl+S" and "Ctrl+Shift+S" stores "Ctrl+S,".
            QString joined = parts.first + QLatin1Char(',') + parts.second;
            joined.remove(QLatin1Char(' '));
            // An emptied entry stays as ",": removing it would bring a default shortcut
            // back at the next start, where the defaults lie under the user's file.
            section->set(item.first, kel::Value(joined.toStdString()));
        }
    }
    // An empty shortcut clears only the chosen slot, as the loop above was skipped for it.
    auto current = getShortcut(key);
    if (primary)
        current.first = shortcut;
    else
        current.second = shortcut;
    KeyMapper::storeShortcut(key, current.first, current.second);
}

void KeyMapEditDialog::_onApply()
{
    applyShortcut(_key, _primary, _line->text());
    accept();
}

// ---------------------------------------------------------------- KeyMapModel

struct KeyMapModel::Node {
    QPointer<QAction> action; // the row's action (null for a submenu row)
    QPointer<QMenu> menu;     // the submenu a row stands for
    Node *parent = nullptr;
    // Position in the parent's children, used by parent() to build this node's index.
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;
};

// _root stands for the invisible top and holds the given menu; rows are built once here, and
// refresh only re-reads shortcuts.
KeyMapModel::KeyMapModel(QMenu *root, QObject *parent)
    : QAbstractItemModel(parent), _root(std::make_unique<Node>())
{
    _root->menu = root;
    if (root)
        _fill(_root.get(), root);
}

KeyMapModel::~KeyMapModel() = default;

// Each action becomes one child row: a submenu with actions becomes a branch, a submenu hidden in
// this dialog becomes one row for a dummy action, and an empty submenu or any other action becomes
// a leaf for that action, separators included.
void KeyMapModel::_fill(Node *node, QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        auto child = std::make_unique<Node>();
        child->parent = node;
        child->row = int(node->children.size());
        QMenu *sub = action->menu();
        if (sub && !sub->actions().isEmpty()) {
            auto *subMenu = qobject_cast<Menu *>(sub);
            if (subMenu && subMenu->hideInKeyMapDialog()) {
                // The hidden submenu's entries get no rows of their own.
                child->action = Menu::dummyActionForHiddenEntryInKeyMapDialog();
            } else {
                child->menu = sub;
                _fill(child.get(), sub);
            }
        } else {
            child->action = action;
        }
        node->children.push_back(std::move(child));
    }
}

// An invalid index stands for the root, so top-level calls reach _root.
KeyMapModel::Node *KeyMapModel::_node(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : _root.get();
}

// Four columns, and every column's index of a row points at the same Node.
QModelIndex KeyMapModel::index(int row, int column, const QModelIndex &parent) const
{
    Node *p = _node(parent);
    if (row < 0 || column < 0 || column >= 4 || row >= int(p->children.size()))
        return QModelIndex();
    return createIndex(row, column, p->children[size_t(row)].get());
}

// Parents are always column 0; rows directly under the root have no parent index.
QModelIndex KeyMapModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    Node *p = _node(index)->parent;
    if (!p || p == _root.get())
        return QModelIndex();
    return createIndex(p->row, 0, p);
}

// Only column 0 has children, as tree views expect.
int KeyMapModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(_node(parent)->children.size());
}

int KeyMapModel::columnCount(const QModelIndex &) const
{
    return 4;
}

// Only submenu rows report children, so actions get no expand arrow; a branch whose menu has been
// destroyed reports none.
bool KeyMapModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return true;
    return !_node(parent)->menu.isNull();
}

QAction *KeyMapModel::actionAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    return _node(index)->action.data();
}

// Only a named action without a submenu that is no separator can be edited; the key is its
// "menuPath" property, and an empty key means not editable to editShortcut.
QString KeyMapModel::editableKey(const QModelIndex &index) const
{
    QAction *action = actionAt(index);
    if (!action || action->text().isEmpty() || action->menu() || action->isSeparator())
        return QString();
    return action->property("menuPath").toString();
}

QVariant KeyMapModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Node *node = _node(index);
    const int column = index.column();

    auto displayText = [&]() -> QString {
        if (column == 0) {
            if (node->menu)
                return node->menu->title();
            if (node->action && !node->action->text().isEmpty())
                return node->action->text();
            // Unnamed actions, such as separators, show as a dashed line.
            return QStringLiteral("----------");
        }
        if (column == 1 || column == 2) {
            QAction *a = node->action.data();
            // Submenu and unnamed rows have no shortcut cells; an empty shortcut shows as one
            // space so the cell is still non-empty and gets its background.
            if (node->menu || !a || a->text().isEmpty() || a->menu())
                return QString();
            const auto sc = getShortcut(a);
            const QString s = column == 1 ? sc.first : sc.second;
            return s.isEmpty() ? QStringLiteral(" ") : translateShortcutToOSNames(s);
        }
        return QString();
    };

    if (role == Qt::DisplayRole)
        return displayText();
    // Only non-empty shortcut cells get a background, chosen by the dark-theme flag read at each
    // call.
    if (role == Qt::BackgroundRole && (column == 1 || column == 2) && !displayText().isEmpty()) {
        const bool dark = app().flags.darkQt.load();
        if (column == 1)
            return QBrush(dark ? QColor(90, 110, 130) : QColor(200, 220, 240));
        return QBrush(dark ? QColor(110, 130, 150) : QColor(210, 230, 250));
    }
    return QVariant();
}

QVariant KeyMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Menu action");
    case 1:
        return tr("Shortcut 1");
    case 2:
        return tr("Shortcut 2");
    default:
        return QString();
    }
}

// Depth-first search over all rows for the action whose menuPath equals `key`; returns that row's
// index in `column` for the first match, or an invalid index.
QModelIndex KeyMapModel::indexOfKey(const QString &key, int column) const
{
    std::function<QModelIndex(const QModelIndex &)> search = [&](const QModelIndex &parent) {
        for (int r = 0; r < rowCount(parent); ++r) {
            const QModelIndex i = index(r, 0, parent);
            QAction *a = actionAt(i);
            if (a && a->property("menuPath").toString() == key)
                return index(r, column, parent);
            const QModelIndex found = search(i);
            if (found.isValid())
                return found;
        }
        return QModelIndex();
    };
    return search(QModelIndex());
}

// Emits dataChanged over both shortcut columns at every level, top down, so views re-read
// shortcuts after an edit; rows are not rebuilt.
void KeyMapModel::refresh()
{
    std::function<void(const QModelIndex &)> touch = [&](const QModelIndex &parent) {
        const int rows = rowCount(parent);
        if (rows == 0)
            return;
        emit dataChanged(index(0, 1, parent), index(rows - 1, 2, parent));
        for (int r = 0; r < rows; ++r)
            touch(index(r, 0, parent));
    };
    touch(QModelIndex());
}

// ---------------------------------------------------------------- KeymappingDialog

KeymappingDialog::KeymappingDialog(const QList<Menu *> &menus, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Shortcut mappings"));
    setFixedSize(600, 400);

    _tabs = new QTabWidget(this);
    _tabs->setMovable(false);
    // Null menus are skipped, so tab numbers in tree() and model() count only the menus that got a
    // tab.
    for (Menu *menu : menus) {
        if (!menu)
            continue;
        auto *model = new KeyMapModel(menu, this);
        auto *tree = new QTreeView(_tabs);
        tree->setModel(model);
        tree->setColumnWidth(0, 150);
        // Shortcuts are changed through KeyMapEditDialog, never in the cell itself.
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(tree, &QTreeView::clicked, this, &KeymappingDialog::_onClicked);
        connect(tree, &QTreeView::doubleClicked, this, &KeymappingDialog::_onDoubleClicked);
        _tabs->addTab(tree, menu->title());
        _trees.append(tree);
        _models.append(model);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_tabs);
}

QTreeView *KeymappingDialog::tree(int tab) const
{
    // A tab number out of range gives null.
    return _trees.value(tab);
}

KeyMapModel *KeymappingDialog::model(int tab) const
{
    return _models.value(tab);
}

// Returns false for an index of another model or a row editableKey refuses. The edit dialog is
// made on first use and reused; its finished signal, sent after Apply and Cancel alike, refreshes
// every model.
bool KeymappingDialog::editShortcut(const QModelIndex &index, bool primary)
{
    auto *model = qobject_cast<const KeyMapModel *>(index.model());
    if (!model)
        return false;
    const QString key = model->editableKey(index);
    if (key.isEmpty())
        return false;
    if (!_edit) {
        _edit = new KeyMapEditDialog(this);
        connect(_edit, &QDialog::finished, this, &KeymappingDialog::_refreshAll);
    }
    _edit->setFullName(key, primary);
    // Window-modal without a nested event loop.
    _edit->open();
    // Focus goes to the field so the next key press is recorded.
    _edit->lineEdit()->setFocus();
    return true;
}

void KeymappingDialog::_onClicked(const QModelIndex &index)
{
    // Column 1 edits the primary shortcut and column 2 the secondary.
    if (index.column() == 1 || index.column() == 2)
        editShortcut(index, index.column() == 1);
}

void KeymappingDialog::_onDoubleClicked(const QModelIndex &index)
{
    // A double click on a name edits the primary shortcut.
    if (index.column() == 0)
        editShortcut(index, true);
}

void KeymappingDialog::_refreshAll()
{
    for (KeyMapModel *m : qAsConst(_models))
        m->refresh();
}

// Closes an open edit dialog first and tells the key mapper, if there is one, that mappings
// changed before the dialog's result is set.
void KeymappingDialog::done(int result)
{
    if (_edit)
        _edit->close();
    if (KeyMapper *mapper = app().keyMapper.get())
        mapper->notifyMappingChanged();
    QDialog::done(result);
}

} // namespace ruva
