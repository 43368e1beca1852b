#pragma once
// The PDF export dialog: the current editor's text printed to a PDF file, with a live print
// preview and a few layout options (title line, line numbers, highlighting, zoom,
// orientation). The user's editor is never touched: its text is copied into a private,
// invisible file editor that is restyled and decorated for printing, and that editor's
// document is what the preview and the export print.

#include <QDialog>
#include <QPointer>
#include <QPrinter>

class QCheckBox;
class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QPushButton;
class QSlider;

namespace ruva
{

class RuvaEditor;

class PdfExport : public QDialog
{
    Q_OBJECT
public:
    PdfExport(RuvaEditor *source, QWidget *parent = nullptr);
    ~PdfExport() override;

    // The title lines and the body with its line-number prefixes, as printed (without the
    // grey marking of the numbers).
    static QString composeText(const QString &text, const QStringList &titleLines,
                               bool lineNumbers);

    // Copies the source into the private editor with the current options, highlighted in
    // full when highlighting is on.
    void rebuild();
    // Rebuilds and repaints the preview.
    void updatePreview();
    // Asks for a file name and writes the PDF; returns the path written, empty when cancelled
    // or failed.
    QString exportPdf();
    // Writes the PDF to `path` as given; false (after telling the user) when it failed.
    bool exportTo(const QString &path);

    RuvaEditor *privateEditor() const { return _editor; }
    QPrinter *printer() { return &_printer; }
    QPrintPreviewWidget *preview() const { return _preview; }
    QComboBox *titleCombo() const { return _title; }
    QCheckBox *lineNumbersCheck() const { return _lineNumbers; }
    QCheckBox *highlightCheck() const { return _highlight; }
    QSlider *zoomSlider() const { return _zoom; }
    QLabel *zoomLabel() const { return _zoomLabel; }
    QComboBox *orientationCombo() const { return _orientation; }
    QPushButton *updateButton() const { return _update; }
    QPushButton *exportButton() const { return _export; }
    QPushButton *doneButton() const { return _done; }

private:
    void _print(QPrinter *printer);
    QStringList _titleLines() const;

    QPrinter _printer{QPrinter::HighResolution};
    QPointer<RuvaEditor> _source;
    RuvaEditor *_editor = nullptr;
    QPrintPreviewWidget *_preview = nullptr;
    QComboBox *_title = nullptr;
    QCheckBox *_lineNumbers = nullptr;
    QCheckBox *_highlight = nullptr;
    QLabel *_zoomLabel = nullptr;
    QSlider *_zoom = nullptr;
    QComboBox *_orientation = nullptr;
    QPushButton *_update = nullptr;
    QPushButton *_export = nullptr;
    QPushButton *_done = nullptr;
};


} // namespace ruva
