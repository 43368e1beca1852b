/*
 * Edits the list of shell configurations stored under shellConfigs2. A list widget on the left and
 * a stack of pages on the right are kept in step: each page is tied to one list item and has a
 * form field for each shell info key. Pages fill and read their fields through setInfo, getInfo
 * and currentInfo. Done gathers getInfo from every page in list order and writes the result back
 * to the config, while Cancel drops the edits. When a drag in the list adds a copied row, the
 * dialog waits until the drop is done, then replaces the bare new item with a real duplicate of
 * the source page.
 */
#include "core/dialogs/shellinfodialog.h"

#include "core/editor/iconartist.h"
#include "core/kernel/kernelinfo.h"
#include "util/config.h"
#include "util/locale.h"
#include "util/logging.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace ruva
{

namespace
{

Translation trc(const QString &text)
{
    return translate("shell config", text);
}

// Strings and numbers give their own text, null gives an empty text, and any other value gives its
// repr.
QString valueText(const kel::Value &v)
{
    if (v.isString())
        return QString::fromStdString(v.toString());
    if (v.isNull())
        return QString();
    if (v.isInt())
        return QString::number(v.toInt());
    if (v.isFloat())
        return QString::number(v.toFloat());
    return QString::fromStdString(v.repr());
}

} // namespace

// ---------------------------------------------------------------- the list

MyQListWidgetDragDropCopy::MyQListWidgetDragDropCopy(QWidget *parent) : QListWidget(parent)
{
    // Drags may start and end only inside this list, since the drag handlers refuse other sources.
    // Moving is the default action, and rowsInserted is watched to spot an item that a drop adds
    // as a copy.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            &MyQListWidgetDragDropCopy::_onRowsInserted);
}

void MyQListWidgetDragDropCopy::beginDrag(int row)
{
    // Records every current item pointer, so any item that appears later during this drag can be
    // told apart as new.
    _dragging = true;
    _dragRow = row;
    _dragItems.clear();
    for (int i = 0; i < count(); ++i)
        _dragItems << item(i);
}

void MyQListWidgetDragDropCopy::endDrag()
{
    _dragging = false;
    _dragRow = -1;
    _dragItems.clear();
}

void MyQListWidgetDragDropCopy::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndexList selected = selectedIndexes();
    // The dragged row is the first selected index, or the current row when nothing is selected.
    beginDrag(selected.isEmpty() ? currentRow() : selected.first().row());
    QListWidget::startDrag(supportedActions);
    // QListWidget::startDrag returns only when the drag is over, so the state is cleared after the
    // drop.
    endDrag();
}

void MyQListWidgetDragDropCopy::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags from other widgets are refused here and in the move and drop handlers alike.
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QListWidget::dragEnterEvent(event);
}

void MyQListWidgetDragDropCopy::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QListWidget::dragMoveEvent(event);
}

void MyQListWidgetDragDropCopy::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QListWidget::dropEvent(event);
}

void MyQListWidgetDragDropCopy::_onRowsInserted()
{
    if (!_dragging)
        return;
    QListWidgetItem *fresh = nullptr;
    // Exactly one item missing from the snapshot counts as a copy; if there are none, nothing is
    // emitted and the drag state is kept.
    for (int i = 0; i < count(); ++i) {
        if (_dragItems.contains(item(i)))
            continue;
        if (fresh)
            return; // more than one new entry: not a copy of the dragged one
        fresh = item(i);
    }
    if (!fresh)
        return;
    const int newRow = row(fresh);
    // The source row is adjusted for the insertion: with row 2 dragged, a copy placed at row 0
    // moves the source to row 3, while a copy at row 5 leaves it at row 2.
    const int sourceRow = _dragRow + (newRow <= _dragRow ? 1 : 0);
    // One copy per drag: the owner's own insertions must not count as another.
    endDrag();
    emit dragDropRowCopied(sourceRow, newRow);
}

// ---------------------------------------------------------------- a page

ShellInfoPage::ShellInfoPage(const QVector<PythonInterpreter> &interpreters, QWidget *parent)
    : QScrollArea(parent)
{
    // Scrolls only vertically; the content widget is stretched to the width of the area.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);

    auto *content = new QWidget(this);
    auto *form = new QFormLayout(content);
    // One labelled field per key, in the order shellInfoFieldKeys gives, each stored under its key
    // for the field lookups.
    for (const QString &key : shellInfoFieldKeys()) {
        ShellInfoField *field = createShellInfoField(key, interpreters, content);
        const Translation text = trc(shellInfoFieldText(key));
        auto *label = new QLabel(text, content);
        label->setToolTip(text.tt);
        form->addRow(label, field->widget());
        _shellInfoWidgets.insert(key, field);
    }
    setWidget(content);

    // If the name field is a ShellInfo_name, the names it shows also become the text of this
    // page's list item.
    if (auto *name = dynamic_cast<ShellInfo_name *>(field(QStringLiteral("name"))))
        connect(name, &ShellInfo_name::nameShown, this, &ShellInfoPage::setShellconfigTitle);
}

void ShellInfoPage::setInfo(kel::DictPtr info)
{
    // With no config given, a fresh KernelInfo is used. If the stack already holds other pages,
    // the page is named after the count: the third page becomes "Shell config 3".
    if (!info) {
        info = std::make_shared<KernelInfo>();
        auto *stack = qobject_cast<QStackedWidget *>(parentWidget());
        if (stack && stack->count() > 1)
            info->set("name", trc(QStringLiteral("Shell config {}"))
                                  .replace(QLatin1String("{}"), QString::number(stack->count()))
                                  .toStdString());
    }
    // _info keeps the given pointer, and getInfo later writes the fields into that same
    // dictionary.
    _info = info;
    try {
        // Keys the configuration lacks show the defaults that a shell would use.
        const KernelInfo shown(*info);
        for (const auto &item : shown.items()) {
            // Keys without a field are skipped; if something throws, it is logged and the fields
            // set up to that point stay filled.
            if (ShellInfoField *f = field(QString::fromStdString(item.first)))
                f->setTheText(valueText(item.second));
        }
    } catch (const std::exception &) {
        logLine(QStringLiteral("Error setting info in shell config: ") +
                QString::fromStdString(kel::Value(info).repr()));
    }
}

void ShellInfoPage::_readInto(kel::Dict &info) const
{
    // Every field is stored as a string, whatever type the key had before: a number 2 comes back
    // as "2".
    for (const QString &key : shellInfoFieldKeys())
        if (ShellInfoField *f = field(key))
            info.set(key.toStdString(), f->getTheText().toStdString());
}

kel::DictPtr ShellInfoPage::getInfo()
{
    // Unlike currentInfo, this writes into the page's own dictionary and returns that dictionary.
    if (!_info)
        _info = std::make_shared<KernelInfo>();
    try {
        _readInto(*_info);
    } catch (const std::exception &) {
        logLine(QStringLiteral("Error getting info in shell config: ") +
                QString::fromStdString(kel::Value(_info).repr()));
    }
    return _info;
}

kel::DictPtr ShellInfoPage::currentInfo() const
{
    // Reads into the result of kel::copy, or into a fresh KernelInfo, never into _info itself.
    kel::DictPtr info =
        _info ? kel::copy(*_info) : kel::DictPtr(std::make_shared<KernelInfo>());
    try {
        _readInto(*info);
    } catch (const std::exception &) {
        logLine(QStringLiteral("Error getting info in shell config: ") +
                QString::fromStdString(kel::Value(info).repr()));
    }
    return info;
}

void ShellInfoPage::setShellconfigTitle(const QString &name)
{
    if (_listItem)
        _listItem->setText(name);
}

// ---------------------------------------------------------------- the dialog

QVector<PythonInterpreter> ShellInfoDialog::findInterpreters(const DiscoveryPlaces &places)
{
    // Interpreters found for "2.7" are listed in reverse of the order get_interpreters returns
    // them.
    QVector<PythonInterpreter> found = get_interpreters(QStringLiteral("2.7"), places);
    std::reverse(found.begin(), found.end());
    return found;
}

ShellInfoDialog::ShellInfoDialog(QWidget *parent)
    : ShellInfoDialog(DiscoveryPlaces::defaults(), parent)
{
}

ShellInfoDialog::ShellInfoDialog(const DiscoveryPlaces &places, QWidget *parent)
    : QDialog(parent)
{
    // Discovery runs every candidate once; it takes a moment on a machine with many.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    _interpreters = findInterpreters(places);
    QApplication::restoreOverrideCursor();
    _build();
}

void ShellInfoDialog::_build()
{
    setWindowTitle(trc(QStringLiteral("Shell configurations")));
    setModal(true);
    setMinimumSize(800, 600);
    resize(1024, 768);

    _list = new MyQListWidgetDragDropCopy(this);
    _stack = new QStackedWidget(this);

    auto button = [this](const QString &text, const char *icon) {
        // Each button gets the translation as its text and its tt part as its tooltip.
        const Translation t = trc(text);
        auto *b = new QPushButton(namedIcon(QString::fromLatin1(icon)), t, this);
        b->setToolTip(t.tt);
        // Enter in a field must not add, copy, delete or close.
        b->setAutoDefault(false);
        return b;
    };
    _addButton = button(QStringLiteral("Add config ::: Add a new shell configuration"), "add");
    _duplicateButton = button(
        QStringLiteral("Duplicate ::: Duplicate this shell configuration"), "page_white_copy");
    _deleteButton =
        button(QStringLiteral("Delete ::: Delete this shell configuration"), "cancel");

    auto *left = new QVBoxLayout;
    left->addWidget(_list, 1);
    left->addWidget(_addButton);
    left->addWidget(_duplicateButton);
    left->addWidget(_deleteButton);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(_stack, 4);

    _cancelButton = new QPushButton(trc(QStringLiteral("Cancel")), this);
    _doneButton = new QPushButton(trc(QStringLiteral("Done")), this);
    // Cancel and Done are not auto-default either, so Enter in a field never closes the dialog.
    _cancelButton->setAutoDefault(false);
    _doneButton->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(_cancelButton);
    bottom->addSpacing(10);
    bottom->addWidget(_doneButton);

    auto *layout = new QVBoxLayout(this);
    layout->addSpacing(8);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);

    // -1 appends the new config at the end and selects it.
    connect(_addButton, &QPushButton::clicked, this, [this] { _addConfig(nullptr, -1, true); });
    connect(_duplicateButton, &QPushButton::clicked, this, [this] { _copyConfig(); });
    connect(_deleteButton, &QPushButton::clicked, this, &ShellInfoDialog::_deleteConfig);
    connect(_doneButton, &QPushButton::clicked, this, &ShellInfoDialog::_applyAndClose);
    connect(_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem *current) { _onCurrentItemChanged(current); });
    connect(_list, &MyQListWidgetDragDropCopy::dragDropRowCopied, this,
            [this](int sourceRow, int newRow) {
                // The drop is still being handled; the copy follows once it is done.
                QListWidgetItem *source = _list->item(sourceRow);
                QListWidgetItem *bare = _list->item(newRow);
                // Only the item pointers are captured; _onRowCopied looks them up again and copes
                // with either one being gone.
                QTimer::singleShot(0, this, [this, source, bare] { _onRowCopied(source, bare); });
            });

    // Only the dictionaries in the stored list become pages. If the setting is not a list or holds
    // no dictionary, one fresh config is shown instead.
    const kel::Value configs = config()->getPath("shellConfigs2");
    const bool any = configs.isList() &&
                     std::any_of(configs.toList()->begin(), configs.toList()->end(),
                                 [](const kel::Value &c) { return c.isDict(); });
    if (!any)
        _addConfig();
    else
        for (const kel::Value &c : *configs.toList())
            if (c.isDict())
                _addConfig(c.toDict());
    // Selecting row 0 shows its page through the currentItemChanged connection.
    _list->setCurrentRow(0);
}

ShellInfoPage *ShellInfoDialog::pageAt(int row) const
{
    // Pages are matched by their list item, not by their position in the stack; a row out of range
    // gives a null item and so a null page.
    QListWidgetItem *item = _list->item(row);
    for (int i = 0; item && i < _stack->count(); ++i)
        if (auto *page = qobject_cast<ShellInfoPage *>(_stack->widget(i)))
            if (page->listItem() == item)
                return page;
    return nullptr;
}

ShellInfoPage *ShellInfoDialog::currentPage() const
{
    return pageAt(_list->currentRow());
}

ShellInfoPage *ShellInfoDialog::_getPageWidget(QListWidgetItem *listItem) const
{
    // Searches like pageAt, but a missing page is treated as a logic error and throws;
    // _deleteConfig and _apply rely on this.
    for (int i = 0; listItem && i < _stack->count(); ++i)
        if (auto *page = qobject_cast<ShellInfoPage *>(_stack->widget(i)))
            if (page->listItem() == listItem)
                return page;
    throw std::logic_error("item not found: " +
                           (listItem ? listItem->text().toStdString() : std::string("None")));
}

void ShellInfoDialog::_onCurrentItemChanged(QListWidgetItem *current)
{
    // An entry without a page exists only for a moment, while a copying drop is handled.
    for (int i = 0; current && i < _stack->count(); ++i)
        if (auto *page = qobject_cast<ShellInfoPage *>(_stack->widget(i)))
            if (page->listItem() == current)
                _stack->setCurrentWidget(page);
}

ShellInfoPage *ShellInfoDialog::_addConfig(kel::DictPtr shellConfig, int atIndex, bool select)
{
    // The page joins the stack before setInfo, so setInfo's count of pages includes it.
    auto *page = new ShellInfoPage(_interpreters);
    _stack->addWidget(page);
    auto *item = new QListWidgetItem;
    page->setListItem(item);
    // A negative index or one past the end appends: with 3 items, -1 and 7 both give row 3.
    const int row = atIndex < 0 || atIndex > _list->count() ? _list->count() : atIndex;
    _list->insertItem(row, item);
    page->setInfo(shellConfig);
    if (select) {
        _list->setCurrentItem(item);
        _stack->setCurrentWidget(page);
        page->setFocus();
    }
    return page;
}

void ShellInfoDialog::_deleteConfig()
{
    QListWidgetItem *item = _list->currentItem();
    if (!item)
        return;
    ShellInfoPage *page = _getPageWidget(item);
    const int row = _list->row(item);
    // Taking the item out moves the current item first. The page is then removed from the stack
    // and deleted later, once pending events are handled.
    delete _list->takeItem(row);
    _stack->removeWidget(page);
    page->deleteLater();
    // The list is never left empty: deleting the last config adds a fresh one and selects it.
    if (_list->count() == 0) {
        _addConfig(nullptr, -1, true);
        return;
    }
    // The row that took the deleted one's place is selected, or the new last row: deleting row 4
    // of 5 selects row 3.
    _list->setCurrentRow(std::min(row, _list->count() - 1));
    _onCurrentItemChanged(_list->currentItem());
}

void ShellInfoDialog::_copyConfig(ShellInfoPage *w0, int index)
{
    if (!w0)
        w0 = currentPage();
    if (!w0)
        return;
    // Read into a copy: the original is written only by Done.
    kel::DictPtr info = w0->currentInfo();
    // A name "Py" becomes "Py (2)"; a missing name gives " (2)".
    info->set("name", info->get("name").stringOr("") + " (2)");
    // By default the duplicate goes right after its original.
    if (index < 0)
        index = _list->row(w0->listItem()) + 1;
    _addConfig(info, index, true);
}

void ShellInfoDialog::_onRowCopied(QListWidgetItem *source, QListWidgetItem *bare)
{
    // Compare pointers only: an entry may have gone since the drop.
    int bareRow = -1;
    ShellInfoPage *sourcePage = nullptr;
    for (int i = 0; i < _list->count(); ++i) {
        if (_list->item(i) == bare)
            bareRow = i;
        if (_list->item(i) == source)
            sourcePage = pageAt(i);
    }
    // Nothing is done once the bare item has gone.
    if (bareRow < 0)
        return;
    // The bare item is replaced at its own row by a full copy of the source page; if the source
    // page is gone, the item is only removed.
    delete _list->takeItem(bareRow);
    if (sourcePage)
        _copyConfig(sourcePage, bareRow);
}

void ShellInfoDialog::_apply()
{
    kel::List configs;
    for (int i = 0; i < _list->count(); ++i)
        configs.push_back(kel::Value(_getPageWidget(_list->item(i))->getInfo()));
    // Refilled in place, so that whoever holds the list sees the new one.
    const kel::Value current = config()->getPath("shellConfigs2");
    if (current.isList())
        *current.toList() = std::move(configs);
    else
        config()->set("shellConfigs2", kel::Value(std::move(configs)));
}

void ShellInfoDialog::_applyAndClose()
{
    // If storing fails, the error is logged and the dialog stays open, so no edits are lost.
    try {
        _apply();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Could not store the shell configurations: ") +
                QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

int runShellInfoDialog(QWidget *parent)
{
    // Runs modally and returns the result of exec, accepted or rejected.
    ShellInfoDialog dialog(parent);
    return dialog.exec();
}

} // namespace ruva
