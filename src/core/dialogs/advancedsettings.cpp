/*
 * Shows the configuration from config() as a three-column tree (key, value, type) and writes edits
 * of leaf values back into the configuration, saving the file right after each accepted edit.
 * _fill builds the rows from config(). A click in the value column (_onClicked) makes a row
 * editable only when _holder finds the Dict that owns it. _onChanged parses the new text by the
 * row's type text, then stores it or puts the old text back. _filling is set around every
 * programmatic change to a row, so the tree's itemChanged is ignored then. The buttons copy the
 * configuration file to or from the backup path; the restore and reset paths keep the replaced
 * file at the previous path and then ask for a restart.
 */
#include "core/dialogs/advancedsettings.h"

#include "core/app.h"
#include "core/messagebox.h"
#include "core/window/mainwindow.h"
#include "core/window/menuhelpers.h"
#include "util/config.h"
#include "util/locale.h"
#include "util/platform.h"
#include "util/pyliteral.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace ruva
{

namespace
{

// Translates `text` in the "advanced settings" context.
QString tr(const char *text)
{
    return translate("advanced settings", QString::fromUtf8(text));
}

// Where the old value of an edited cell is kept, to put it back when an edit is refused.
constexpr int OldTextRole = Qt::UserRole + 1;

// Shortest text that reads back as the same double, with ".0" appended when it would otherwise
// look like an integer: 3.0 gives "3", which becomes "3.0", while "1e+20", "inf" and "nan" stay as
// QString::number gives them.
QString floatText(double v)
{
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")))
        text += QLatin1String(".0");
    return text;
}

// Texts nested in a list or map are quoted through pythonRepr, so strings stay apart from numbers;
// every other kind falls back to valueText.
QString itemText(const kel::Value &v)
{
    if (v.isString())
        return QString::fromStdString(pythonRepr(v.toString()));
    return AdvancedSettings::valueText(v);
}

// The modification time as local date and time, with microseconds.
QString modificationTime(const QString &path)
{
    // When the platform call yields no time, the result is an empty text.
    const auto mtime = platform::fileModificationTime(path);
    if (!mtime)
        return QString();
    const QDateTime t = QDateTime::fromSecsSinceEpoch(mtime->seconds);
    // Nanoseconds are cut to microseconds and zero-padded to six digits: 1500000 ns gives 1500,
    // shown as ".001500".
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(".%1").arg(mtime->nanoseconds / 1000, 6, 10, QLatin1Char('0'));
}

// Copies `from` over `to` in one step: the copy is made beside `to` and renamed into place,
// so a failed copy never costs the file that was there.
bool replaceFile(const QString &from, const QString &to)
{
    // A stale .tmp left by an earlier failed run is removed first, because QFile::copy refuses to
    // overwrite an existing target.
    const QString tmp = to + QStringLiteral(".tmp");
    QFile::remove(tmp);
    if (!QFile::copy(from, tmp))
        return false;
    // std::rename is used because QFile::rename does not replace an existing destination; the
    // names are passed in the file-system encoding from QFile::encodeName.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

// Number of ancestors: 0 for a section row, 1 for a key directly under a section, 2 for a key
// inside a shell_N row or a nested map.
int rowDepth(const QTreeWidgetItem *item)
{
    int d = 0;
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        ++d;
    return d;
}

// Adds one row per entry of `d` under `parent`; `level` is 1 for a section's own entries and
// counts up with each nested map.
void addRows(QTreeWidgetItem *parent, const kel::Dict &d, int level)
{
    for (const auto &entry : d.items()) {
        auto *row = new QTreeWidgetItem(parent);
        row->setText(0, QString::fromStdString(entry.first));
        // Maps are followed down to the third level below the section; deeper ones are
        // shown as values.
        if (entry.second.isDict() && level < 3) {
            // An empty map still gets its row, but with no children and no type text, so _holder
            // never makes it editable.
            addRows(row, *entry.second.toDict(), level + 1);
            continue;
        }
        // Only leaf rows get value and type cells; rows with children keep them empty, which
        // _holder relies on to refuse them.
        row->setText(1, AdvancedSettings::valueText(entry.second));
        row->setText(2, AdvancedSettings::typeText(entry.second));
    }
}

} // namespace

AdvancedSettings::AdvancedSettings(QWidget *parent) : QDialog(parent)
{
    // The backup and the file it copies exist from the first opening on.
    if (!QFileInfo::exists(configPath())) {
        try {
            // A failed save is only printed; the dialog opens anyway, and a backup is then made
            // only if the file exists.
            saveConfig();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "Could not save config: %s\n", e.what());
        }
    }
    // A backup is made only when none exists yet, so later openings keep the older backup
    // untouched.
    if (!QFileInfo::exists(backupPath()) && QFileInfo::exists(configPath()))
        replaceFile(configPath(), backupPath());

    setWindowTitle(tr("Advanced Settings"));
    setModal(true);
    resize(1000, 600);
    setMinimumSize(1000, 600);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);

    _intro = new QLabel(tr("Before you begin, backup your settings. To modify an existing "
                           "setting, click on the value to change it.\nNote that most settings "
                           "require a restart for the change to take effect."),
                        this);
    _intro->setWordWrap(true);
    layout->addWidget(_intro);

    auto *top = new QHBoxLayout;
    _fold = new QToolButton(this);
    _fold->setIcon(menuIcon("text_align_justify"));
    _fold->setToolTip(tr("Fold"));
    _unfold = new QToolButton(this);
    _unfold->setIcon(menuIcon("text_align_right"));
    _unfold->setToolTip(tr("Unfold"));
    _search = new QLineEdit(this);
    _search->setPlaceholderText(tr("Search..."));
    _search->setToolTip(tr("Use the search box to find the setting of interest."));
    _search->setClearButtonEnabled(true);
    top->addWidget(_fold);
    top->addWidget(_unfold);
    top->addWidget(_search);
    layout->addLayout(top);

    _tree = new QTreeWidget(this);
    _tree->setColumnCount(3);
    _tree->setHeaderLabels({QStringLiteral("key"), QStringLiteral("value"), QStringLiteral("type")});
    _tree->setColumnWidth(0, 300);
    _tree->setColumnWidth(1, 300);
    // Sorting by key is on at all times except while _fill adds rows.
    _tree->setSortingEnabled(true);
    _tree->sortByColumn(0, Qt::AscendingOrder);
    // Editing starts only on a click in a value cell, and only for rows that edits reach.
    _tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Stretch factor 1 gives the tree all spare height.
    layout->addWidget(_tree, 1);

    _backupLabel = new QLabel(this);
    _backupLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_backupLabel);

    auto *buttons = new QHBoxLayout;
    _factory = new QPushButton(tr("Factory Defaults"), this);
    _factory->setToolTip(tr("Reset a IDE to its original settings."));
    _overwriteShells = new QPushButton(tr("Overwrite shell settings"), this);
    _overwriteShells->setToolTip(
        tr("Overwrite an existing shell settings with backup shell settings."));
    _backup = new QPushButton(tr("Backup"), this);
    _backup->setToolTip(tr("Make backup file of the current settings."));
    // Backup is the default button, so Enter in the dialog presses it.
    _backup->setDefault(true);
    _restore = new QPushButton(tr("Restore"), this);
    _restore->setToolTip(tr("Restore settings from last backup file, then restart Ruva."));
    for (QPushButton *b : {_factory, _overwriteShells, _backup, _restore})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(_fold, &QToolButton::clicked, this, &AdvancedSettings::fold);
    connect(_unfold, &QToolButton::clicked, this, &AdvancedSettings::unfold);
    connect(_search, &QLineEdit::textChanged, this, &AdvancedSettings::search);
    // itemChanged also fires for texts, flags and data set by _fill and by the slots themselves,
    // which is why each of those changes is wrapped in _filling.
    connect(_tree, &QTreeWidget::itemClicked, this, &AdvancedSettings::_onClicked);
    connect(_tree, &QTreeWidget::itemChanged, this, &AdvancedSettings::_onChanged);
    connect(_backup, &QPushButton::clicked, this, &AdvancedSettings::backup);
    connect(_restore, &QPushButton::clicked, this, &AdvancedSettings::restore);
    connect(_factory, &QPushButton::clicked, this, &AdvancedSettings::factoryDefaults);
    connect(_overwriteShells, &QPushButton::clicked, this,
            &AdvancedSettings::overwriteShellSettings);

    // The tree is filled before the label is set; focus goes to the search box so typing filters
    // at once.
    _fill();
    _updateBackupLabel();
    _search->setFocus();
}

QString AdvancedSettings::configPath()
{
    return userConfigPath();
}

QString AdvancedSettings::backupPath()
{
    // The backup and previous paths are the configuration path with a suffix, e.g. config.nold.bak
    // and config.nold.previous.
    return userConfigPath() + QStringLiteral(".bak");
}

QString AdvancedSettings::previousPath()
{
    return userConfigPath() + QStringLiteral(".previous");
}

// Null, int, float, text, list and map each have a fixed text; _onChanged compares a row's type
// cell with these to choose how an edit is parsed.
QString AdvancedSettings::typeText(const kel::Value &value)
{
    switch (value.kind()) {
    case kel::Value::Kind::Null: return QStringLiteral("<class 'NoneType'>");
    case kel::Value::Kind::Int: return QStringLiteral("<class 'int'>");
    case kel::Value::Kind::Float: return QStringLiteral("<class 'float'>");
    case kel::Value::Kind::String: return QStringLiteral("<class 'str'>");
    case kel::Value::Kind::List: return QStringLiteral("<class 'list'>");
    case kel::Value::Kind::Dict: return QStringLiteral("<class 'dict'>");
    }
    return QString();
}

// Texts are bare at top level but quoted inside lists and maps through itemText, and map keys are
// quoted too; a list of 1 and 2.0 gives "[1, 2.0]", the float keeping its ".0" from floatText.
QString AdvancedSettings::valueText(const kel::Value &value)
{
    switch (value.kind()) {
    case kel::Value::Kind::Null: return QStringLiteral("None");
    case kel::Value::Kind::Int: return QString::number(value.toInt());
    case kel::Value::Kind::Float: return floatText(value.toFloat());
    case kel::Value::Kind::String: return QString::fromStdString(value.toString());
    case kel::Value::Kind::List: {
        QStringList parts;
        for (const kel::Value &v : *value.toList())
            parts << itemText(v);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case kel::Value::Kind::Dict: {
        QStringList parts;
        for (const auto &entry : value.toDict()->items())
            parts << QString::fromStdString(pythonRepr(entry.first)) + QStringLiteral(": ") +
                         itemText(entry.second);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    }
    return QString();
}

// Sorting is off while rows are added, so no row moves under the loop, and _filling keeps
// _onChanged from taking these texts as edits.
void AdvancedSettings::_fill()
{
    _filling = true;
    _tree->setSortingEnabled(false);
    // All previous rows go, so a refill after overwriteShellSettings starts from nothing and drops
    // bold marks.
    _tree->clear();
    for (const auto &section : config()->items()) {
        auto *top = new QTreeWidgetItem(_tree);
        top->setText(0, QString::fromStdString(section.first));
        // A map section becomes nested rows, a list section gets one shell_N row per map element,
        // and any other section is a bare row with no value.
        if (section.second.isDict()) {
            addRows(top, *section.second.toDict(), 1);
        } else if (section.second.isList()) {
            // n counts every element, skipped ones too, so the numbers follow list positions from
            // 1: if the second element is not a map, only shell_1 and shell_3 appear.
            int n = 0;
            for (const kel::Value &element : *section.second.toList()) {
                ++n;
                if (!element.isDict())
                    continue;
                auto *shell = new QTreeWidgetItem(top);
                shell->setText(0, QStringLiteral("shell_%1").arg(n));
                // Entries of a shell map are one level deep only; a nested map shows as its value
                // text.
                for (const auto &entry : element.toDict()->items()) {
                    auto *row = new QTreeWidgetItem(shell);
                    row->setText(0, QString::fromStdString(entry.first));
                    row->setText(1, valueText(entry.second));
                    row->setText(2, typeText(entry.second));
                }
            }
        }
    }
    _tree->setSortingEnabled(true);
    _tree->sortByColumn(0, Qt::AscendingOrder);
    _tree->expandAll();
    _filling = false;
}

// The {} placeholders in the translated text are filled in order with the backup path and then its
// modification time, or "(none)" when there is no backup; a placeholder the text lacks is skipped.
void AdvancedSettings::_updateBackupLabel()
{
    QString text = tr("Backup file: {}, {} ");
    for (const QString &part :
         {backupPath(),
          QFileInfo::exists(backupPath()) ? modificationTime(backupPath()) : tr("(none)")}) {
        const int at = text.indexOf(QStringLiteral("{}"));
        if (at >= 0)
            text.replace(at, 2, part);
    }
    // The note on the previous file appears only once a restore or reset has kept one.
    if (QFileInfo::exists(previousPath()))
        text += QLatin1Char('\n') + tr("Settings replaced by a restore or reset are kept in: %1")
                                        .arg(previousPath());
    _backupLabel->setText(text);
}

// Matches the first part against section rows, then each further part against the children of the
// row found so far; the first child with equal key text wins, and any unmatched part gives null.
// "advanced.titleText" finds the titleText row under the advanced section.
QTreeWidgetItem *AdvancedSettings::findRow(const QString &dottedPath) const
{
    const QStringList parts = dottedPath.split(QLatin1Char('.'));
    QTreeWidgetItem *found = nullptr;
    for (int i = 0; i < _tree->topLevelItemCount() && !found; ++i) {
        if (_tree->topLevelItem(i)->text(0) == parts.first())
            found = _tree->topLevelItem(i);
    }
    for (int p = 1; p < parts.size() && found; ++p) {
        QTreeWidgetItem *parent = found;
        found = nullptr;
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == parts[p]) {
                found = parent->child(i);
                break;
            }
        }
    }
    return found;
}

void AdvancedSettings::fold()
{
    _tree->collapseAll();
}

void AdvancedSettings::unfold()
{
    _tree->expandAll();
}

// Collects the key texts of all rows whose key contains `text` (case-insensitive, as MatchContains
// is without MatchCaseSensitive), then shows rows by key text alone, so rows sharing a key
// anywhere are shown or hidden together.
void AdvancedSettings::search(const QString &text)
{
    QSet<QString> keys;
    for (QTreeWidgetItem *item :
         _tree->findItems(text, Qt::MatchContains | Qt::MatchRecursive, 0))
        keys.insert(item->text(0));
    // Only the second and third levels change: section rows always stay visible, and deeper rows
    // keep their state.
    for (int s = 0; s < _tree->topLevelItemCount(); ++s) {
        QTreeWidgetItem *section = _tree->topLevelItem(s);
        for (int i = 0; i < section->childCount(); ++i) {
            QTreeWidgetItem *second = section->child(i);
            bool childShown = false;
            for (int j = 0; j < second->childCount(); ++j) {
                const bool show = keys.contains(second->child(j)->text(0));
                second->child(j)->setHidden(!show);
                childShown = childShown || show;
            }
            // A second-level row stays visible when its own key matches or any child is shown; an
            // empty text matches every row and shows all.
            second->setHidden(!keys.contains(second->text(0)) && !childShown);
        }
    }
}

// Only leaf rows with a type text at depth 1 (a section's own key) or depth 2 (a key in a nested
// map) qualify; children of shell_N rows fail because their section is a list, and depth-3 rows
// are refused.
kel::DictPtr AdvancedSettings::_holder(QTreeWidgetItem *item) const
{
    if (!item || item->childCount() > 0 || item->text(2).isEmpty())
        return nullptr;
    const int d = rowDepth(item);
    if (d < 1 || d > 2)
        return nullptr;
    QTreeWidgetItem *sectionRow = d == 1 ? item->parent() : item->parent()->parent();
    // Rows keep only texts, so the Dict is found again in config() by the section and parent key
    // texts each time.
    const kel::Value section = config()->get(sectionRow->text(0).toStdString());
    if (!section.isDict())
        return nullptr;
    if (d == 1)
        return section.toDict();
    const kel::Value sub = section.toDict()->get(item->parent()->text(0).toStdString());
    return sub.isDict() ? sub.toDict() : nullptr;
}

// Makes the clicked value cell editable and keeps its current text under OldTextRole before the
// editor opens; _filling turns away the itemChanged these changes cause.
void AdvancedSettings::_onClicked(QTreeWidgetItem *item, int column)
{
    if (column != 1 || !_holder(item))
        return;
    _filling = true;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(1, OldTextRole, item->text(1));
    _filling = false;
    _tree->editItem(item, 1);
}

void AdvancedSettings::_onChanged(QTreeWidgetItem *item, int column)
{
    if (_filling || column != 1)
        return;
    const kel::DictPtr holder = _holder(item);
    if (!holder)
        return;
    const QString text = item->text(1);
    const QString type = item->text(2);
    const std::string key = item->text(0).toStdString();
    kel::Value value;
    bool ok = true;
    try {
        // The type cell picks the parser: int needs an int literal, float takes any number and
        // stores it as float, list needs a list literal, and any other type stores the raw text as
        // a string. Typing 3 in a float row stores 3.0; typing 3.5 in an int row is refused.
        if (type == typeText(kel::Value(0))) {
            value = readPythonLiteral(text.trimmed().toStdString());
            ok = value.isInt();
        } else if (type == typeText(kel::Value(0.0))) {
            // A float setting would break its readers as text.
            value = readPythonLiteral(text.trimmed().toStdString());
            ok = value.isNumber();
            if (ok)
                value = kel::Value(value.toFloat());
        } else if (type == typeText(kel::Value(kel::List{}))) {
            value = readPythonLiteral(text.toStdString());
            ok = value.isList();
        } else {
            value = kel::Value(text.toStdString());
        }
    } catch (const PyLiteralError &) {
        ok = false;
    }
    // The old text goes back under _filling so the reset is not taken as another edit; the warning
    // then names the typed text, the key and the type.
    if (!ok) {
        _filling = true;
        item->setText(1, item->data(1, OldTextRole).toString());
        _filling = false;
        _refuse(tr("The value %1 does not fit the setting %2 of type %3; the setting is "
                   "unchanged.")
                    .arg(QString::fromStdString(pythonRepr(text.toStdString())),
                         item->text(0), type));
        return;
    }
    // The value is set in the Dict, and the cell shows its normalised text (3 typed in a float row
    // reads "3.0"); bold marks cells changed in this dialog.
    holder->set(key, value);
    _filling = true;
    item->setText(1, valueText(value));
    // The stored text becomes the new fallback for a later refused edit.
    item->setData(1, OldTextRole, item->text(1));
    QFont bold = item->font(1);
    bold.setBold(true);
    item->setFont(1, bold);
    _filling = false;
    try {
        // The new value stays set even when saving fails; only a warning is shown.
        saveConfig();
    } catch (const std::exception &e) {
        _refuse(QString::fromUtf8(e.what()));
    }
}

void AdvancedSettings::_refuse(const QString &text)
{
    ask::warning(this, tr("Advanced Settings"), text);
}

void AdvancedSettings::backup()
{
    if (!QFileInfo::exists(configPath())) {
        // Saving is off for this run (after a reset); there is nothing to copy.
        _refuse(tr("There is no settings file to back up: %1").arg(configPath()));
        return;
    }
    // If the copy fails the old backup keeps its content, since replaceFile renames only a
    // finished copy; the label is refreshed either way.
    if (!replaceFile(configPath(), backupPath()))
        _refuse(tr("Could not write the backup file %1.").arg(backupPath()));
    _updateBackupLabel();
}

// With a configuration file, copies it to the previous path and then calls resetConfig, returning
// false after a warning if either step fails so the caller stops; without one, only file saving is
// switched off.
bool AdvancedSettings::_setAsidePrevious()
{
    if (QFileInfo::exists(configPath())) {
        if (!replaceFile(configPath(), previousPath())) {
            _refuse(tr("Could not keep the current settings as %1; nothing was changed.")
                        .arg(previousPath()));
            return false;
        }
        try {
            resetConfig();
        } catch (const std::exception &e) {
            _refuse(QString::fromUtf8(e.what()));
            return false;
        }
    } else {
        setSaveConfigFileEnabled(false);
    }
    _updateBackupLabel();
    return true;
}

void AdvancedSettings::restore()
{
    if (!QFileInfo::exists(backupPath())) {
        _refuse(tr("There is no backup file: %1").arg(backupPath()));
        return;
    }
    if (!_setAsidePrevious())
        return;
    // QFile::copy refuses an existing target, so this succeeds only if nothing is left at the
    // configuration path at this point.
    if (!QFile::copy(backupPath(), configPath())) {
        // Put back what was there, so the next start is not silently the defaults.
        replaceFile(previousPath(), configPath());
        _refuse(tr("Could not copy the backup file to %1.").arg(configPath()));
        return;
    }
    ask::information(this, tr("Advanced Settings"),
                     tr("The settings were restored from the backup. The settings file that "
                        "was replaced is kept as %1.\nRuva restarts now.")
                         .arg(previousPath()));
    _requestRestart();
}

// Saves first, so the file kept as previous matches the settings as they are now; a failed save
// stops before anything is moved.
void AdvancedSettings::factoryDefaults()
{
    try {
        saveConfig();
    } catch (const std::exception &e) {
        _refuse(QString::fromUtf8(e.what()));
        return;
    }
    if (!_setAsidePrevious())
        return;
    ask::information(this, tr("Advanced Settings"),
                     tr("Ruva restarts with its original settings. The settings file that was "
                        "replaced is kept as %1.")
                         .arg(previousPath()));
    _requestRestart();
}

// Reads the backup with kel::load and takes only its shellConfigs2 list into config(); a backup
// without that list changes nothing and shows no message.
void AdvancedSettings::overwriteShellSettings()
{
    kel::DictPtr saved;
    try {
        saved = kel::load(backupPath().toStdString());
    } catch (const std::exception &e) {
        _refuse(tr("Could not read the backup file %1:\n%2")
                    .arg(backupPath(), QString::fromUtf8(e.what())));
        return;
    }
    const kel::Value shells = saved->get("shellConfigs2");
    if (!shells.isList())
        return;
    config()->set("shellConfigs2", kel::copy(shells));
    try {
        saveConfig();
    } catch (const std::exception &e) {
        _refuse(QString::fromUtf8(e.what()));
    }
    // Refills the tree, which drops bold marks, and reapplies the current search so filtered rows
    // stay hidden.
    _fill();
    search(_search->text());
}

void AdvancedSettings::_requestRestart()
{
    // The dialog is done; the restart closes the main window after it has gone.
    accept();
    emit restartRequested();
}

} // namespace ruva
