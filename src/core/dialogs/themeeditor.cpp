/*
 * The theme editor keeps its own table of themes, keyed by lower-case name, and a current theme
 * whose "data" dict maps style element names to format text. Choosing a combo entry calls
 * setTheme, which loads each style into its StyleEdit row and sends the whole set to the sample
 * editor through styleChanged. Each row edit then goes through updatedStyle into the current
 * theme's data and on to the sample. The last combo entry, "New...", creates a theme from the
 * current one; saveTheme writes the current user theme to a ".theme" file, and ok saves, then
 * changes the configured theme and asks for a restart. The _filling flag keeps the combo handler
 * quiet while the code itself changes the combo.
 */
#include "core/dialogs/themeeditor.h"

#include "codeeditor/codeeditor.h"
#include "core/app.h"
#include "core/messagebox.h"
#include "core/ruvalogging.h"
#include "core/window/mainwindow.h"
#include "core/window/menuhelpers.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/themes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace ruva
{

namespace
{

QString qs(const std::string &s) { return QString::fromStdString(s); }

// The configured theme name, lower-cased so it can be compared with the keys of the theme table;
// empty when the setting is missing or not text.
QString configuredTheme()
{
    return qs(config()->getPath("settings.theme").stringOr(std::string())).toLower();
}

// A null theme counts as not builtin; a theme is builtin only when its "builtin" entry is truthy.
bool isBuiltin(const kel::DictPtr &theme)
{
    return theme && theme->get("builtin").truthy();
}

// Replaces a missing or non-dict "data" entry with a new empty dict before returning it, so
// callers can always read and write the styles; `theme` must not be null.
kel::DictPtr dataOf(const kel::DictPtr &theme)
{
    kel::Value data = theme->get("data");
    if (!data.isDict()) {
        theme->set("data", kel::newDict());
        data = theme->get("data");
    }
    return data.toDict();
}

} // namespace

ThemeEditorWidget::ThemeEditorWidget(const kel::Dict &themes, FakeEditor *editor, QWidget *parent)
    : QWidget(parent), _themes(kel::newDict()), _editor(editor)
{
    // Only dict entries are taken, so every value in _themes is a theme dict.
    for (const auto &item : themes.items()) {
        if (item.second.isDict())
            _themes->set(item.first, kel::copy(*item.second.toDict()));
    }

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(themeTr("Themes:"), this));
    _combo = new QComboBox(this);
    _combo->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(_combo, 1);
    layout->addLayout(top);

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    auto *content = new QWidget(_scroll);
    content->setMinimumWidth(650);
    // A grid, not a form layout: the form gives a wrapped name only the height of its
    // editors, which cut two-line names off.
    auto *form = new QGridLayout(content);
    form->setColumnStretch(1, 1);
    int row = 0;
    // One row per style element the code editor describes; _edits maps the element key to its row,
    // which is how loading, editing and token clicks find it.
    for (const codeeditor::StyleElementDescription &d :
         codeeditor::CodeEditor::getStyleElementDescriptions()) {
        auto *label = new QLabel(d.name(), content);
        label->setWordWrap(true);
        label->setToolTip(d.description());
        auto *edit = new StyleEdit(d, content);
        edit->setToolTip(d.description());
        connect(edit, &StyleEdit::styleChanged, this, &ThemeEditorWidget::updatedStyle);
        form->addWidget(label, row, 0);
        form->addWidget(edit, row, 1);
        ++row;
        _edits.insert(d.key(), edit);
    }
    _scroll->setWidget(content);
    layout->addWidget(_scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _apply = new QPushButton(themeTr("Apply theme"), this);
    _save = new QPushButton(themeTr("Save"), this);
    _save->setEnabled(false);
    buttons->addWidget(_apply);
    buttons->addWidget(_save);
    layout->addLayout(buttons);
    connect(_apply, &QPushButton::clicked, this, &ThemeEditorWidget::ok);
    connect(_save, &QPushButton::clicked, this, &ThemeEditorWidget::saveTheme);

    // Each item carries the theme key as data; with _filling set and the selection cleared to -1,
    // adding items loads no theme.
    _filling = true;
    for (const std::string &key : _themes->keys())
        _combo->addItem(qs(key), qs(key));
    // "New..." is always the last item; _onIndexChanged treats selecting it as a request for a new
    // theme.
    _combo->addItem(themeTr("New..."));
    _combo->setCurrentIndex(-1);
    _filling = false;
    connect(_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ThemeEditorWidget::_onIndexChanged);
    // The configured theme is selected only when it exists and is not the "New..." item; this goes
    // through _onIndexChanged and so loads it. Otherwise the combo stays empty and no theme is
    // current.
    const int configured = _combo->findData(configuredTheme());
    if (configured >= 0 && configured < _combo->count() - 1)
        _combo->setCurrentIndex(configured);

    if (_editor) {
        connect(editor, &FakeEditor::tokenClicked, this, &ThemeEditorWidget::_focusStyle);
        // The captured QPointer is checked before use, so a style change after the sample editor
        // is gone does nothing; the map is passed on as entries in key order.
        connect(this, &ThemeEditorWidget::styleChanged, editor,
                [e = _editor](const QMap<QString, QString> &style) {
                    codeeditor::StyleEntries entries;
                    for (auto it = style.cbegin(); it != style.cend(); ++it)
                        entries.append({it.key(), it.value()});
                    if (e)
                        e->setStyle(entries);
                });
    }
}

QString ThemeEditorWidget::userThemesDir()
{
    return QDir(folders().appDataDir).filePath(QStringLiteral("themes"));
}

// Ignored while the code fills the combo and when the selection is cleared. The last index makes a
// new theme; any other loads its theme unless its key is already the current one.
void ThemeEditorWidget::_onIndexChanged(int index)
{
    if (_filling || index < 0)
        return;
    if (index == _combo->count() - 1) {
        createTheme();
        return;
    }
    if (_combo->itemData(index).toString() != _currentKey)
        setTheme(_combo->itemText(index));
}

void ThemeEditorWidget::setTheme(const QString &text)
{
    // This is reached both from the combo and from textEdited on the editable combo's line edit;
    // text that differs from the combo's current text did not come from the user.
    const QString name = text.toLower();
    // Compared without case so that a rename typed with capitals still counts.
    if (name != _combo->currentText().toLower()) {
        print(QStringLiteral(" -> Cancelled because this was not a user action"));
        return;
    }
    // The selected item is still the current theme, so the text is a rename being typed: only the
    // theme's "name" changes, and the table key stays until saveTheme.
    if (_current && _currentKey == _combo->currentData().toString()) {
        _current->set("name", text.trimmed().toStdString());
        return;
    }
    // Looked up by lower-case name; an unknown name changes nothing.
    const kel::Value theme = _themes->get(name.toStdString());
    if (!theme.isDict())
        return;
    _current = theme.toDict();
    _currentKey = name;

    _filling = true;
    // Builtin themes can be neither saved nor renamed, so their combo is read-only.
    if (isBuiltin(_current)) {
        _save->setEnabled(false);
        _save->setText(themeTr("Cannot save builtin style"));
        _combo->setEditable(false);
    } else {
        _save->setText(themeTr("Save"));
        _save->setEnabled(true);
        // The combo gets a new line edit each time it becomes editable, so textEdited is connected
        // only on that change; connecting again while editable would call setTheme twice per
        // keystroke.
        if (!_combo->isEditable()) {
            _combo->setEditable(true);
            _combo->setInsertPolicy(QComboBox::NoInsert);
            connect(_combo->lineEdit(), &QLineEdit::textEdited, this,
                    &ThemeEditorWidget::setTheme);
        }
    }
    _filling = false;
    _loadStyles();
}

void ThemeEditorWidget::_loadStyles()
{
    if (!_current)
        return;
    const QString themeName = qs(_current->get("name").stringOr(std::string()));
    QMap<QString, QString> all;
    const kel::DictPtr data = dataOf(_current);
    for (const auto &item : data->items()) {
        // Entry names are normalised with keyOf so a theme's own spelling of an element finds its
        // row; entries without a row are skipped.
        const QString key = codeeditor::StyleElementDescription::keyOf(qs(item.first));
        StyleEdit *edit = _edits.value(key);
        if (!edit)
            continue;
        // A non-text value or a failing setStyle is logged and skipped, leaving that row showing
        // what it showed before; the map sent to the sample holds only the styles that loaded.
        try {
            if (!item.second.isString())
                throw std::runtime_error("the style is not a text");
            const QString format = qs(item.second.toString());
            edit->setStyle(format);
            all.insert(key, format);
        } catch (const std::exception &e) {
            print({QStringLiteral("Exception while setting style"), key,
                   QStringLiteral("for theme"), themeName, QStringLiteral(":"),
                   QString::fromUtf8(e.what())});
        }
    }
    // The sample shows the theme that is being looked at.
    emit styleChanged(all);
}

void ThemeEditorWidget::createTheme()
{
    // Takes the first free name: with new_theme_1 already in the table, the loop ends on
    // new_theme_2. The name is lower-case, so it is also its own key.
    int number = 1;
    QString name;
    do {
        name = QStringLiteral("new_theme_%1").arg(number++);
    } while (_themes->contains(name.toStdString()));

    kel::DictPtr theme = kel::newDict();
    theme->set("name", name.toStdString());
    // The new theme starts from the current theme's styles, or from none when no theme is current.
    theme->set("data", _current ? kel::copy(*dataOf(_current)) : kel::newDict());
    theme->set("builtin", false);
    _themes->set(name.toStdString(), theme);
    _current = theme;
    _currentKey = name;

    // The "New..." item itself becomes the new theme's item and a fresh "New..." is appended, so
    // it stays last; _filling keeps setCurrentIndex from creating yet another theme.
    _filling = true;
    const int index = _combo->count() - 1;
    _combo->setItemText(index, name);
    _combo->setItemData(index, name);
    if (!_combo->isEditable()) {
        _combo->setEditable(true);
        _combo->setInsertPolicy(QComboBox::NoInsert);
        connect(_combo->lineEdit(), &QLineEdit::textEdited, this, &ThemeEditorWidget::setTheme);
    }
    _combo->setCurrentIndex(index);
    // The name is selected in the line edit so that typing replaces it as a rename.
    _combo->lineEdit()->setText(name);
    _combo->lineEdit()->selectAll();
    _combo->addItem(themeTr("New..."));
    _filling = false;
    _save->setText(themeTr("Save"));
    _save->setEnabled(true);
    _loadStyles();
}

void ThemeEditorWidget::updatedStyle(const QString &key, const QString &partText)
{
    if (_current) {
        // The changed part, such as "bold:yes", is merged into the element's existing format text,
        // so its other parts are kept; without a current theme only the sample changes.
        const kel::DictPtr data = dataOf(_current);
        // The theme may name the element in another spelling; edit that entry.
        std::string entry = key.toStdString();
        for (const std::string &k : data->keys()) {
            if (codeeditor::StyleElementDescription::keyOf(qs(k)) == key) {
                entry = k;
                break;
            }
        }
        codeeditor::StyleFormat format(qs(data->get(entry).stringOr(std::string())));
        format.update(partText);
        data->set(entry, format.toString().toStdString());
    }
    // The sample gets only the changed element, which it updates in place.
    emit styleChanged({{key, partText}});
}

bool ThemeEditorWidget::_refuseName(const QString &name)
{
    QString reason;
    // The loader takes the name from the file's stem, so no dots or path characters.
    static const QString forbidden = QStringLiteral("./\\:*?\"<>|");
    for (const QChar c : name) {
        // Control characters below 32 are refused along with the listed ones.
        if (forbidden.contains(c) || c.unicode() < 32) {
            reason = themeTr("A theme name cannot contain any of the characters %1")
                         .arg(forbidden);
            break;
        }
    }
    const std::string key = name.toLower().toStdString();
    // Another theme's name is refused whatever its case, but the current theme's own key passes,
    // so saving under the same name or changing only its case works.
    if (reason.isEmpty() && name.toLower() != _currentKey && _themes->contains(key))
        reason = themeTr("There is already a theme named '%1'.").arg(name);
    if (reason.isEmpty())
        return false;
    ask::warning(this, themeTr("Cannot save theme"), reason);
    return true;
}

bool ThemeEditorWidget::saveTheme()
{
    // Nothing is written for no theme, a builtin theme, an empty name or a refused name.
    if (!_current || isBuiltin(_current))
        return false;
    const QString name = _combo->currentText().trimmed();
    if (name.isEmpty() || _refuseName(name))
        return false;

    const QDir dir(userThemesDir());
    const QString path = dir.filePath(name + QStringLiteral(".theme"));
    try {
        if (!QDir().mkpath(dir.path()))
            throw std::runtime_error("Could not create the folder " + dir.path().toStdString());
        kel::Dict file;
        file.set("name", name.toStdString());
        kel::DictPtr data = kel::newDict();
        for (const auto &item : dataOf(_current)->items()) {
            QString key = qs(item.first);
            // Dots in element names are written as underscores in the file.
            key.replace(QLatin1Char('.'), QLatin1Char('_'));
            data->set(key.toStdString(), item.second);
        }
        file.set("data", data);
        kel::save(path.toStdString(), file);
    } catch (const std::exception &e) {
        const QString message = themeTr("Could not save theme '%1' to '%2': %3")
                                    .arg(name, path, QString::fromUtf8(e.what()));
        print(message);
        ask::warning(this, themeTr("Cannot save theme"), message);
        return false;
    }
    // The new file is written before the old one goes, so a failed write loses nothing.
    const QString written = QFileInfo(path).canonicalFilePath();
    const QStringList files =
        dir.entryList(QStringList{QStringLiteral("*.theme")}, QDir::Files);
    for (const QString &f : files) {
        // The theme's old files are found by a lower-case stem equal to the old key; comparing
        // canonical paths keeps the file just written when it has the same stem, even if it
        // differs only in case.
        if (f.section(QLatin1Char('.'), 0, 0).toLower() == _currentKey
            && QFileInfo(dir.filePath(f)).canonicalFilePath() != written)
            QFile::remove(dir.filePath(f));
    }
    print(QStringLiteral("Saved theme '%1' to '%2'").arg(name, path));

    // After a rename the theme moves to its new key, and its combo item gets the new key and text;
    // _filling keeps that change from reloading the theme.
    _current->set("name", name.toStdString());
    const QString newKey = name.toLower();
    if (newKey != _currentKey) {
        _themes->remove(_currentKey.toStdString());
        _themes->set(newKey.toStdString(), _current);
        const int index = _combo->findData(_currentKey);
        _currentKey = newKey;
        if (index >= 0) {
            _filling = true;
            _combo->setItemData(index, newKey);
            _combo->setItemText(index, name);
            _filling = false;
        }
    }
    return true;
}

void ThemeEditorWidget::ok()
{
    // A user theme that cannot be saved stops here and the dialog stays open; builtin themes are
    // applied without saving.
    if (_current && !isBuiltin(_current) && !saveTheme())
        return;
    const QString name =
        _current ? qs(_current->get("name").stringOr(std::string())) : QString();
    // Only a change of configured theme is written; if writing the configuration fails, the
    // previous value is restored and the dialog stays open. done comes before restartRequested.
    if (_current && name.toLower() != configuredTheme()) {
        const kel::Value previous = config()->getPath("settings.theme");
        config()->setPath("settings.theme", name.toStdString());
        try {
            saveConfig();
        } catch (const std::exception &e) {
            config()->setPath("settings.theme", previous);
            ask::warning(this, themeTr("Cannot apply theme"), QString::fromUtf8(e.what()));
            return;
        }
        emit done(1);
        emit restartRequested();
        return;
    }
    emit done(1);
}

void ThemeEditorWidget::_focusStyle(const QString &key)
{
    // Called for a token clicked in the sample; an unknown key is ignored, otherwise the row's
    // first control gets focus and is scrolled into view.
    StyleEdit *edit = _edits.value(key);
    if (!edit)
        return;
    edit->setFocus(Qt::OtherFocusReason);
    _scroll->ensureWidgetVisible(edit);
}

// --- EditColorDialog

EditColorDialog::EditColorDialog(QWidget *parent) : QDialog(parent)
{
    // The sample takes one third of the width and the editor two thirds; the editor works on the
    // program's theme table and its done closes the dialog with the same code.
    setWindowTitle(themeTr("Color scheme"));
    resize(1200, 800);
    auto *layout = new QHBoxLayout(this);
    _editor = new FakeEditor(this);
    _widget = new ThemeEditorWidget(*ruva::themes(), _editor, this);
    layout->addWidget(_editor, 1);
    layout->addWidget(_widget, 2);
    connect(_widget, &ThemeEditorWidget::done, this, &QDialog::done);
    connect(_widget, &ThemeEditorWidget::restartRequested, this,
            &EditColorDialog::restartRequested);
}

} // namespace ruva
