#pragma once
// The colour-scheme dialog: pick a theme, see it in a live sample, edit each style element,
// make new themes from existing ones and save them in the user's themes folder, and switch the
// active theme (which takes effect after a restart). The dialog edits copies: the program's
// theme table stays as loaded until the restart.

#include "core/dialogs/themeeditorwidgets.h"
#include "util/kel.h"

#include <QDialog>
#include <QMap>
#include <QPointer>

class QComboBox;
class QPushButton;
class QScrollArea;

namespace ruva
{

class ThemeEditorWidget : public QWidget
{
    Q_OBJECT
public:
    // `themes`: name -> theme record (name, data, builtin); it is copied. `editor` (optional)
    // shows every change at once and focuses the row of a clicked token.
    ThemeEditorWidget(const kel::Dict &themes, FakeEditor *editor = nullptr,
                      QWidget *parent = nullptr);

    QComboBox *themeCombo() const { return _combo; }
    QPushButton *saveButton() const { return _save; }
    QPushButton *applyButton() const { return _apply; }
    QScrollArea *scrollArea() const { return _scroll; }
    StyleEdit *styleEdit(const QString &key) const { return _edits.value(key); }
    // The dialog's copy of the themes, and the current theme (null when none).
    const kel::Dict &themes() const { return *_themes; }
    kel::DictPtr currentTheme() const { return _current; }
    QString currentKey() const { return _currentKey; }

    // The user themes folder (created by saving when missing).
    static QString userThemesDir();

    void setTheme(const QString &name);
    void createTheme();
    void updatedStyle(const QString &key, const QString &partText);
    // Writes the current user theme under the combo text; false when nothing was written.
    bool saveTheme();
    // Saves, then makes the current theme the configured one (restarting the program) or
    // closes with done(1).
    void ok();

signals:
    void styleChanged(const QMap<QString, QString> &style);
    void done(int code);
    // The configured theme changed: the program must start again to use it.
    void restartRequested();

private:
    void _onIndexChanged(int index);
    void _loadStyles();
    void _focusStyle(const QString &key);
    bool _refuseName(const QString &name);

    kel::DictPtr _themes;
    kel::DictPtr _current;
    QString _currentKey;
    QComboBox *_combo = nullptr;
    QScrollArea *_scroll = nullptr;
    QPushButton *_apply = nullptr;
    QPushButton *_save = nullptr;
    QMap<QString, StyleEdit *> _edits;
    QPointer<FakeEditor> _editor;
    bool _filling = false;
};

class EditColorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EditColorDialog(QWidget *parent = nullptr);

    FakeEditor *editor() const { return _editor; }
    ThemeEditorWidget *themeEditor() const { return _widget; }
    QSize sizeHint() const override { return QSize(1200, 800); }

signals:
    // Forwarded from the theme editor, after the dialog has closed.
    void restartRequested();

private:
    FakeEditor *_editor = nullptr;
    ThemeEditorWidget *_widget = nullptr;
};

} // namespace ruva
