/*
 * Builds the PDF export dialog and runs it. The constructor lays out the options and a print
 * preview tied to a high-resolution printer, then calls rebuild. rebuild writes the source
 * editor's text, with optional title lines and zero-padded line numbers from composeText, into a
 * hidden private editor and highlights all of it. Both the preview's paint requests and exportTo
 * print that private editor through _print. exportTo points the printer at a PDF file, runs
 * rebuild again, checks the file on disk and then clears the output file name.
 */
#include "core/dialogs/pdfexport.h"

#include "codeeditor/highlighter.h"
#include "core/app.h"
#include "core/messagebox.h"
#include "core/editor/ruvaeditor.h"
#include "core/ruvalogging.h"
#include "core/window/mainwindow.h"
#include "util/config.h"
#include "util/locale.h"
#include "util/themes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextBlock>
#include <QVBoxLayout>

namespace ruva
{

namespace
{

QString pdfTr(const char *text)
{
    return translate("menu dialog", QString::fromUtf8(text));
}

int configuredZoom()
{
    // Falls back to 0 when view.zoom gives no integer.
    return int(config()->getPath("view.zoom").intOr(0));
}

// Light text on a dark background prints badly on white paper: the light built-in theme
// is used instead.
void useLightStyleWhenDark(RuvaEditor *editor)
{
    const auto text = editor->_findStyleElementFormat(QStringLiteral("Editor.text"));
    // Nothing changes unless the text style has a background whose lightness is below 128 on
    // QColor's 0 to 255 scale; a background of lightness 30 counts as dark, one of 200 does not.
    if (!text || !text->has(QStringLiteral("back")) || text->back().lightness() >= 128)
        return;
    // The style stays as it was if the default theme or its data is not a dictionary; otherwise
    // only string-valued data entries become style entries.
    const kel::Value theme = themes()->get("default");
    if (!theme.isDict())
        return;
    const kel::Value data = theme.toDict()->get("data");
    if (!data.isDict())
        return;
    codeeditor::StyleEntries entries;
    for (const auto &item : data.toDict()->items()) {
        if (item.second.isString())
            entries.append({QString::fromStdString(item.first),
                            QString::fromStdString(item.second.toString())});
    }
    editor->setStyle(entries);
}

} // namespace

PdfExport::PdfExport(RuvaEditor *source, QWidget *parent) : QDialog(parent), _source(source)
{
    setWindowTitle(pdfTr("Pdf Export"));
    resize(1000, 600);
    _printer.setColorMode(QPrinter::Color);

    _editor = new RuvaEditor(this);
    _editor->hide();
    // Nobody undoes in the private copy; keeping undo steps for every number's format would
    // only cost time and memory on large files.
    _editor->document()->setUndoRedoEnabled(false);
    // The check reads the private editor's own style, before any text is put in it.
    useLightStyleWhenDark(_editor);

    _preview = new QPrintPreviewWidget(&_printer, this);
    _preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Each preview repaint calls _print on the private editor, so the preview shows whatever the
    // last rebuild left there.
    connect(_preview, &QPrintPreviewWidget::paintRequested, this, &PdfExport::_print);

    _title = new QComboBox(this);
    _title->setToolTip(pdfTr("The title at the top of the document"));
    _title->addItems({pdfTr("Do not print the file name"), pdfTr("Print with file name"),
                      pdfTr("Print with file name and absolute path")});
    // Index 1, the file name title, is the default; _titleLines handles indexes 1 and 2 and prints
    // no title for any other.
    _title->setCurrentIndex(1);
    _lineNumbers = new QCheckBox(pdfTr("Print line number"), this);
    _lineNumbers->setChecked(true);
    _highlight = new QCheckBox(pdfTr("Enable syntax highlighting"), this);
    _highlight->setChecked(true);
    _zoom = new QSlider(Qt::Horizontal, this);
    _zoom->setRange(-10, 10);
    _zoom->setSingleStep(1);
    _zoom->setValue(configuredZoom());
    _zoomLabel = new QLabel(this);
    // The label shows the slider value itself, not the sum that rebuild passes to the editor.
    auto showZoom = [this](int value) {
        _zoomLabel->setText(pdfTr("Zoom level: %1").arg(value));
    };
    showZoom(_zoom->value());
    connect(_zoom, &QSlider::valueChanged, this, showZoom);
    _orientation = new QComboBox(this);
    _orientation->setToolTip(pdfTr("Orientation of the document"));
    _orientation->addItems({pdfTr("Portrait"), pdfTr("Landscape")});

    auto *form = new QFormLayout;
    form->addRow(_title);
    form->addRow(_lineNumbers);
    form->addRow(_highlight);
    form->addRow(_zoomLabel);
    form->addRow(_zoom);
    form->addRow(_orientation);

    _update = new QPushButton(pdfTr("Update preview"), this);
    _export = new QPushButton(pdfTr("Export"), this);
    _done = new QPushButton(pdfTr("Done"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_update);
    buttons->addWidget(_export);
    buttons->addWidget(_done);
    connect(_update, &QPushButton::clicked, this, &PdfExport::updatePreview);
    // The path that exportPdf returns is dropped here; the button only starts the export.
    connect(_export, &QPushButton::clicked, this, [this] { exportPdf(); });
    // Done only closes the dialog; a file is written only through Export.
    connect(_done, &QPushButton::clicked, this, &QDialog::accept);

    auto *side = new QVBoxLayout;
    side->addLayout(form);
    side->addStretch(1);
    side->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(_preview, 1);
    layout->addLayout(side);

    // The preview draws itself when first shown.
    rebuild();
}

PdfExport::~PdfExport() = default;

QString PdfExport::composeText(const QString &text, const QStringList &titleLines,
                               bool lineNumbers)
{
    // Title lines come first and are never numbered.
    QStringList lines = titleLines;
    // An empty text has no lines to number.
    const QStringList body = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    if (lineNumbers) {
        // The prefix width is the digit count of the line total, so all numbers get the same
        // width: 120 lines give 001| to 120|. A text ending in a newline has a last, empty line
        // that is numbered too.
        const int width = QString::number(body.size()).size();
        lines.reserve(lines.size() + body.size());
        for (int i = 0; i < body.size(); ++i)
            lines << QStringLiteral("%1| ").arg(i + 1, width, 10, QLatin1Char('0')) + body.at(i);
    } else {
        lines << body;
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList PdfExport::_titleLines() const
{
    // _source is a QPointer, so a source editor that has been deleted gives no title.
    if (!_source)
        return {};
    // Each title is a heading line plus an empty line, so the body starts two blocks down.
    switch (_title->currentIndex()) {
    case 1:
        return {QStringLiteral("# ") + _source->name(), QString()};
    case 2:
        // A new document has no file yet; its name is all there is.
        return {QStringLiteral("# ") + _source->id(), QString()};
    default:
        return {};
    }
}

void PdfExport::rebuild()
{
    // The slider value is added to the configured zoom: with view.zoom at 2 and the slider at -3,
    // the private editor uses -1.
    _editor->setZoom(configuredZoom() + _zoom->value());
    // Without highlighting or without a source, the parser name is empty.
    _editor->setParser(_highlight->isChecked() && _source ? _source->parserName() : QString());

    const auto orientation =
        _orientation->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
    // Printer and preview are switched only on a change, and always together, so the preview's
    // orientation matches the printer's.
    if (_printer.pageLayout().orientation() != orientation) {
        _printer.setPageOrientation(orientation);
        if (orientation == QPageLayout::Landscape)
            _preview->setLandscapeOrientation();
        else
            _preview->setPortraitOrientation();
    }

    const QStringList title = _titleLines();
    const QString sourceText = _source ? _source->toPlainText() : QString();
    const bool numbers = _lineNumbers->isChecked();
    const QString text = composeText(sourceText, title, numbers);

    // The private editor's own reactions to edits (structure parsing) are not wanted.
    const QSignalBlocker blocker(_editor);
    QTextDocument *doc = _editor->document();
    QTextCursor cursor(doc);
    // Clearing, inserting and marking form a single edit block.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // Inserting with an empty character format keeps formats from the previous rebuild off the new
    // text.
    cursor.insertText(text, QTextCharFormat());
    if (numbers) {
        QTextCharFormat grey;
        grey.setBackground(QColor(240, 240, 240));
        // The line count is newlines plus one, the same count split gives in composeText, so the
        // span covers the padded number exactly: 9 newlines give 10 lines and 2 digits.
        const int digits = QString::number(sourceText.count(QLatin1Char('\n')) + 1).size();
        // Numbering starts after the 0 or 2 title blocks; an empty source has no numbered lines,
        // so nothing is marked.
        for (QTextBlock block = doc->findBlockByNumber(title.size());
             block.isValid() && !sourceText.isEmpty();
             block = block.next()) {
            cursor.setPosition(block.position());
            cursor.setPosition(block.position() + digits, QTextCursor::KeepAnchor);
            // Only the digits get the grey background, not the "| " after them.
            cursor.mergeCharFormat(grey);
        }
    }
    cursor.endEditBlock();

    // The highlighter works lazily on what is in view; a printed page needs every line.
    if (codeeditor::Highlighter *h = _editor->highlighter()) {
        h->flush();
        h->formatAll();
    }
}

void PdfExport::updatePreview()
{
    rebuild();
    // rebuild runs first, so the repaint uses the current options.
    _preview->updatePreview();
}

void PdfExport::_print(QPrinter *printer)
{
    _editor->print(printer);
}

QString PdfExport::exportPdf()
{
    // An empty path counts as cancelled, and then nothing is written.
    QString path = ask::saveFileName(this, pdfTr("Export PDF"), QDir::homePath(),
                                     QStringLiteral("*.pdf"));
    if (path.isEmpty())
        return QString();
    // The extension is checked without regard to case: "a.PDF" stays as it is, "a" becomes
    // "a.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    return exportTo(path) ? path : QString();
}

bool PdfExport::exportTo(const QString &path)
{
    // The printer writes to the file only during this call.
    _printer.setOutputFormat(QPrinter::PdfFormat);
    _printer.setOutputFileName(path);
    // rebuild runs again, so the file matches the current options even when the preview was never
    // updated.
    rebuild();
    _print(&_printer);
    // A file that could not be opened leaves no trace in the printer's state on every
    // platform, so the file itself is checked too.
    const bool failed = _printer.printerState() == QPrinter::Error
                        || !QFileInfo(path).isFile() || QFileInfo(path).size() == 0;
    // The output file name is emptied after both success and failure, so no later print goes to
    // this file.
    _printer.setOutputFileName(QString());
    if (failed) {
        const QString message = QStringLiteral("could not export PDF file to \"%1\"").arg(path);
        // The same message is printed and shown in a warning.
        print(message);
        ask::warning(this, pdfTr("Error exporting PDF file"), message);
        return false;
    }
    return true;
}

} // namespace ruva
