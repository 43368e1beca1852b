/*
 * Widgets of the theme editor: a sample editor that reports the style element of a clicked token,
 * a colour line edit with a picker button, and StyleEdit, one row of controls for a single style
 * element. A StyleEdit has a control only for each part its element's default format has. setStyle
 * shows a format text without emitting anything, since only the user signals textEdited, clicked
 * and activated are connected. Each user change leaves the row as styleChanged with the element
 * key and one "part:value" text.
 */
#include "core/dialogs/themeeditorwidgets.h"

#include "codeeditor/highlighter.h"
#include "core/editor/iconartist.h"
#include "util/locale.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>

namespace ruva
{

QString themeTr(const char *text)
{
    // Translates in the "theme editor" context.
    return translate("theme editor", QString::fromUtf8(text));
}

// --- FakeEditor

FakeEditor::FakeEditor(QWidget *parent) : BaseTextCtrl(parent)
{
    // The sample is highlighted as Python 3, with the long line marker at column 30.
    setParser(QStringLiteral("python3"));
    setLongLineIndicatorPosition(30);
    setPlainText(sampleText());
}

QString FakeEditor::sampleText()
{
    // One line for each kind of token; the last character shows the whitespace style.
    return QStringLiteral("## cell title\n"
                          "# comment\n"
                          "class Foo:\n"
                          "    \"\"\" docstring \"\"\"\n"
                          "    #TODO: be amazing\n"
                          "    def bar(self, arg):\n"
                          "        return range(42)\n"
                          "s = 'unterminated string\n")
           + QChar(0x00a0);
}

void FakeEditor::mousePressEvent(QMouseEvent *event)
{
    // The base handler moves the cursor to the click first; flushing the highlighter makes the
    // block's token data current before it is read.
    BaseTextCtrl::mousePressEvent(event);
    if (codeeditor::Highlighter *h = highlighter())
        h->flush();
    const QTextCursor cursor = textCursor();
    const codeeditor::BlockData *data = codeeditor::BlockData::of(cursor.block());
    if (!data)
        return;
    const int column = cursor.positionInBlock();
    // The first token whose span holds the cursor column wins; both ends are included, so a click
    // just after a token's last character still picks it. A token without a name ends the search
    // with no signal.
    for (const codeeditor::Token &token : data->tokens) {
        if (!token.isToken() || token.start > column || column > token.end)
            continue;
        const QString name = token.name();
        if (!name.isEmpty())
            emit tokenClicked(codeeditor::StyleElementDescription::keyOf(name));
        return;
    }
}

// --- TitledWidget

TitledWidget::TitledWidget(const QString &name, QWidget *widget, QWidget *parent)
    : QWidget(parent), _widget(widget)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(titleOf(name), this));
    layout->addWidget(widget);
    setFocusProxy(widget);
}

QString TitledWidget::titleOf(const QString &name)
{
    // Capitalises the trimmed name and adds " :": " bold " gives "Bold :"; an empty name gives "
    // :".
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QStringLiteral(" :");
    return n.left(1).toUpper() + n.mid(1).toLower() + QStringLiteral(" :");
}

// --- ColorLineEdit

ColorLineEdit::ColorLineEdit(const QString &name, QWidget *parent)
    : QLineEdit(parent), _name(name)
{
    // The button sits inside the line edit, with the right padding keeping text from running under
    // it; it takes no focus so typing stays in the field.
    _button = new QToolButton(this);
    _button->setIcon(namedIcon(QStringLiteral("cog")));
    _button->setCursor(Qt::ArrowCursor);
    _button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    _button->setFocusPolicy(Qt::NoFocus);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int padding = _button->sizeHint().width() + frame + 1;
    setStyleSheet(QStringLiteral("QLineEdit { padding-right: %1px; }").arg(padding));
    // Room for a whole "#rrggbb" beside the button.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("#dddddd_")) + padding
                    + 2 * frame + 4);
    connect(_button, &QToolButton::clicked, this, &ColorLineEdit::openColorDialog);
    // textEdited comes only from typing, so text set by setStyle emits nothing.
    connect(this, &QLineEdit::textEdited, this, &ColorLineEdit::colorEdited);
}

void ColorLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const QSize size = _button->sizeHint();
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Keeps the button right-aligned inside the frame and vertically centred after every resize.
    _button->move(rect().right() - frame - size.width(), (rect().bottom() + 1 - size.height()) / 2);
}

QColorDialog *ColorLineEdit::colorDialog() const
{
    return _dialog;
}

void ColorLineEdit::openColorDialog()
{
    // Only one picker at a time: an open one is deleted before the new one starts from the field's
    // current text.
    if (_dialog)
        _dialog->deleteLater();
    _dialog = new QColorDialog(QColor(text()), this);
    _dialog->setAttribute(Qt::WA_DeleteOnClose);
    _dialog->setWindowTitle(themeTr("Pick a color for the ") + _name.toLower());
    // setText emits no textEdited, so each colour change of the picker emits colorEdited itself
    // and the theme follows the picker live.
    connect(_dialog, &QColorDialog::currentColorChanged, this, [this](const QColor &color) {
        setText(color.name());
        emit colorEdited(text());
    });
    _dialog->show();
}

// --- StyleEdit

namespace
{

QString capitalized(const QString &value)
{
    return value.left(1).toUpper() + value.mid(1).toLower();
}

// The combo entry for a value: the entry itself, else the entry of the same meaning (a
// theme may say "linestyle:solid" or "underline:true").
int comboIndexFor(const QComboBox *combo, const QString &part, const QString &value)
{
    // First the entry with the same text, capitalised: "dotted" finds "Dotted".
    const int exact = combo->findText(capitalized(value));
    if (exact >= 0)
        return exact;
    // Otherwise both the value and each entry are parsed as formats of this part and compared by
    // meaning; the first match wins, and -1 clears the combo.
    const codeeditor::StyleFormat meaning(part + QLatin1Char(':') + value);
    for (int i = 0; i < combo->count(); ++i) {
        const codeeditor::StyleFormat entry(part + QLatin1Char(':') + combo->itemText(i));
        const bool same = part == QLatin1String("underline")
                              ? entry.underline() == meaning.underline()
                                    && entry.isFullUnderline() == meaning.isFullUnderline()
                              : entry.linestyle() == meaning.linestyle();
        if (same)
            return i;
    }
    return -1;
}

} // namespace

const QStringList &StyleEdit::underlineValues()
{
    // These texts are written into the format as chosen, as in "underline:Wave".
    static const QStringList values{QStringLiteral("No"), QStringLiteral("Dotted"),
                                    QStringLiteral("Wave"), QStringLiteral("Full"),
                                    QStringLiteral("Yes")};
    return values;
}

const QStringList &StyleEdit::linestyleValues()
{
    static const QStringList values{QStringLiteral("Dashed"), QStringLiteral("Dotted"),
                                    QStringLiteral("Full")};
    return values;
}

StyleEdit::StyleEdit(const codeeditor::StyleElementDescription &description, QWidget *parent)
    : QWidget(parent), _key(description.key())
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const codeeditor::StyleFormat &format = description.defaultFormat();
    const QString name = description.name();

    // A control is made only for each part the element's default format has, in the fixed order
    // fore, back, bold, italic, underline, linestyle; each control is parented by its
    // TitledWidget.
    if (format.has(QStringLiteral("fore"))) {
        _fore = new ColorLineEdit(name + QStringLiteral(" foreground"));
        connect(_fore, &ColorLineEdit::colorEdited, this,
                [this](const QString &t) { _emit(QStringLiteral("fore"), t); });
        _add(_fore, themeTr("Foreground"));
    }
    if (format.has(QStringLiteral("back"))) {
        _back = new ColorLineEdit(name + QStringLiteral(" background"));
        connect(_back, &ColorLineEdit::colorEdited, this,
                [this](const QString &t) { _emit(QStringLiteral("back"), t); });
        _add(_back, themeTr("Background"));
    }
    if (format.has(QStringLiteral("bold"))) {
        _bold = new QCheckBox;
        connect(_bold, &QCheckBox::clicked, this, [this](bool on) {
            // Bold and italic are reported as "yes" or "no".
            _emit(QStringLiteral("bold"), on ? QStringLiteral("yes") : QStringLiteral("no"));
        });
        _add(_bold, themeTr("Bold"));
    }
    if (format.has(QStringLiteral("italic"))) {
        _italic = new QCheckBox;
        connect(_italic, &QCheckBox::clicked, this, [this](bool on) {
            _emit(QStringLiteral("italic"), on ? QStringLiteral("yes") : QStringLiteral("no"));
        });
        _add(_italic, themeTr("Italic"));
    }
    if (format.has(QStringLiteral("underline"))) {
        _underline = new QComboBox;
        _underline->addItems(underlineValues());
        connect(_underline, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
            _emit(QStringLiteral("underline"), _underline->currentText());
        });
        _add(_underline, themeTr("Underline"));
    }
    if (format.has(QStringLiteral("linestyle"))) {
        _linestyle = new QComboBox;
        _linestyle->addItems(linestyleValues());
        connect(_linestyle, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
            _emit(QStringLiteral("linestyle"), _linestyle->currentText());
        });
        _add(_linestyle, themeTr("Linestyle"));
    }
    layout->addStretch(1);
}

void StyleEdit::_add(QWidget *editor, const QString &title)
{
    auto *titled = new TitledWidget(title, editor, this);
    layout()->addWidget(titled);
    // The first control added becomes the row's focus proxy, so focusing the row focuses it.
    if (!focusProxy())
        setFocusProxy(editor);
}

void StyleEdit::_emit(const QString &part, const QString &value)
{
    emit styleChanged(_key, part + QLatin1Char(':') + value);
}

void StyleEdit::setStyle(const QString &text)
{
    const codeeditor::StyleFormat format(text);
    auto value = [&format](const char *part) { return format[QString::fromLatin1(part)]; };
    // Only parts that are both in the text and in this row change; every other control keeps what
    // it showed.
    if (_fore && format.has(QStringLiteral("fore")))
        _fore->setText(value("fore"));
    if (_back && format.has(QStringLiteral("back")))
        _back->setText(value("back"));
    if (_bold && format.has(QStringLiteral("bold")))
        _bold->setChecked(value("bold") == QLatin1String("yes"));
    if (_italic && format.has(QStringLiteral("italic")))
        _italic->setChecked(value("italic") == QLatin1String("yes"));
    if (_underline && format.has(QStringLiteral("underline")))
        _underline->setCurrentIndex(
            comboIndexFor(_underline, QStringLiteral("underline"), value("underline")));
    if (_linestyle && format.has(QStringLiteral("linestyle")))
        _linestyle->setCurrentIndex(
            comboIndexFor(_linestyle, QStringLiteral("linestyle"), value("linestyle")));
}

} // namespace ruva
