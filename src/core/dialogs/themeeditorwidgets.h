#pragma once
// The pieces of the colour-scheme dialog:
//   FakeEditor: the live sample, an introspecting text control with a fixed Python text that
//     shows every kind of token; a click tells which style element the clicked token uses.
//   TitledWidget: a label left of a widget.
//   ColorLineEdit: a colour text with a button that opens a colour picker.
//   StyleEdit: the editors of one style element, one per part its default format has.

#include "codeeditor/style.h"
#include "core/editor/basetextctrl.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QToolButton;

namespace ruva
{

// A text of the colour-scheme dialog, translated in its context.
QString themeTr(const char *text);

class FakeEditor : public BaseTextCtrl
{
    Q_OBJECT
public:
    explicit FakeEditor(QWidget *parent = nullptr);

    static QString sampleText();

signals:
    // The style key ("syntax.keyword") of the token under the cursor after a click.
    void tokenClicked(const QString &styleKey);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class TitledWidget : public QWidget
{
    Q_OBJECT
public:
    TitledWidget(const QString &name, QWidget *widget, QWidget *parent = nullptr);

    // "  boLD " -> "Bold :".
    static QString titleOf(const QString &name);
    QWidget *widget() const { return _widget; }

private:
    QWidget *_widget;
};

class ColorLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ColorLineEdit(const QString &name, QWidget *parent = nullptr);

    QToolButton *button() const { return _button; }
    // The picker of the last click on the button (non-modal), or null.
    QColorDialog *colorDialog() const;
    void openColorDialog();

signals:
    // The user typed a colour or picked one.
    void colorEdited(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _name;
    QToolButton *_button = nullptr;
    QPointer<QColorDialog> _dialog;
};

class StyleEdit : public QWidget
{
    Q_OBJECT
public:
    explicit StyleEdit(const codeeditor::StyleElementDescription &description,
                       QWidget *parent = nullptr);

    QString key() const { return _key; }
    // Sets every present editor from a format text; emits nothing.
    void setStyle(const QString &format);

    // The editors (null when the element's default format lacks the part).
    ColorLineEdit *foreEdit() const { return _fore; }
    ColorLineEdit *backEdit() const { return _back; }
    QCheckBox *boldCheck() const { return _bold; }
    QCheckBox *italicCheck() const { return _italic; }
    QComboBox *underlineCombo() const { return _underline; }
    QComboBox *linestyleCombo() const { return _linestyle; }

    static const QStringList &underlineValues();
    static const QStringList &linestyleValues();

signals:
    // A user change: the style key and "part:value" ("bold:yes").
    void styleChanged(const QString &key, const QString &partText);

private:
    void _add(QWidget *editor, const QString &title);
    void _emit(const QString &part, const QString &value);

    QString _key;
    ColorLineEdit *_fore = nullptr;
    ColorLineEdit *_back = nullptr;
    QCheckBox *_bold = nullptr;
    QCheckBox *_italic = nullptr;
    QComboBox *_underline = nullptr;
    QComboBox *_linestyle = nullptr;
};

} // namespace ruva
