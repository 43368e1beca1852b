// The PDF export dialog, offscreen, on real files: the printed text (title lines, zero-padded
// line numbers on grey), a 2,000-line file exported to a valid PDF whose pages are coloured
// to the last one when highlighting is on and plain when it is off (checked with the PDF tools
// of poppler-utils when they are installed), the file name rules and a failed export.

#include "core/dialogs/pdfexport.h"
#include "core/editor/ruvaeditor.h"
#include "util/config.h"

#include "support/dialoganswers.h"
#include "support/files.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <cmath>

using namespace ruva;
using ruva_test::DialogAnswers;

namespace
{

// All three tools must be on the PATH; the tests that need them skip otherwise.
bool havePoppler()
{
    return !QStandardPaths::findExecutable("pdftotext").isEmpty()
           && !QStandardPaths::findExecutable("pdftoppm").isEmpty()
           && !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

// Waits at most 60 seconds and returns only standard output; a program that fails to start gives
// an empty string.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the "Pages: N" line of pdfinfo's output; -1 when no such line is found.
int pageCount(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression("Pages:\\s+(\\d+)").match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Pixels of a rendered page that are clearly coloured (not black, white or grey).
int colouredPixels(const QString &pdf, int page, const QString &tmp)
{
    // pdftoppm renders only the asked page at 40 dpi; with -singlefile the image is written as
    // "<prefix>.png" without a page number, so every call overwrites the same file.
    const QString prefix = tmp + QStringLiteral("/page");
    run("pdftoppm", {"-r", "40", "-f", QString::number(page), "-l", QString::number(page),
                     "-singlefile", "-png", pdf, prefix});
    const QImage image(prefix + ".png");
    EXPECT_FALSE(image.isNull());
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            // Saturation above 80 (of 255) and value above 40 count as coloured, so black, white,
            // greys (saturation 0) and near-black pixels count for nothing, nor do the grey number
            // backgrounds.
            n += c.hsvSaturation() > 80 && c.value() > 40;
        }
    return n;
}

class PdfExportTest : public ::testing::Test
{
protected:
    // A fresh temporary configuration with the default theme and zoom 0 gives the same colours and
    // font metrics each run; its folder also holds the test's files.
    void SetUp() override
    {
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        config()->setPath("settings.theme", "default");
        config()->setPath("view.zoom", 0);
    }

    // A Python file of `lines` lines (with keywords, strings and comments on every page).
    std::unique_ptr<RuvaEditor> sourceFile(int lines, const QString &name = "big.py")
    {
        QStringList text;
        // Each pass adds two lines, so an odd count overshoots by one and is trimmed: for 3 lines,
        // two passes give 4 lines and the last is removed.
        for (int i = 0; text.size() < lines; ++i) {
            text << QStringLiteral("def function_%1(x):").arg(i)
                 << QStringLiteral("    return x + %1  # 'comment'").arg(i);
        }
        while (text.size() > lines)
            text.removeLast();
        const QString path = _config->path() + "/" + name;
        EXPECT_TRUE(ruva_test::writeFile(path, text.join('\n').toUtf8()));
        // The editor is wrapped so that it is freed at the end of each test.
        return std::unique_ptr<RuvaEditor>(createEditor(nullptr, path));
    }

    std::unique_ptr<ruva_test::TempConfig> _config;
};

TEST(PdfExportText, NumbersArePaddedToTheDigitsOfTheLineCount)
{
    const QStringList title{"# a.py", ""};
    // A row: document text, title lines, whether lines are numbered, and the printed text.
    struct Case {
        QString text;
        QStringList title;
        bool numbers;
        QString expected;
    } cases[] = {
        {"a\nb\nc\nd\ne\nf\ng\nh\ni", {}, true, "1| a\n2| b\n3| c\n4| d\n5| e\n6| f\n7| g\n8| h\n9| i"},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", {}, true,
         "01| 1\n02| 2\n03| 3\n04| 4\n05| 5\n06| 6\n07| 7\n08| 8\n09| 9\n10| 10"},
        {"x = 1\n", title, true, "# a.py\n\n1| x = 1\n2| "},
        {"x = 1", title, false, "# a.py\n\nx = 1"},
        {"", title, true, "# a.py\n"},
        {"", {}, true, ""},
    };
    // Numbers are padded to the digits of the line count: 9 lines give "1|", 10 give "01|". A
    // trailing "\n" makes an empty last line, numbered "2| "; an empty text keeps only the title
    // lines, and with no title gives "".
    for (const Case &c : cases)
        EXPECT_EQ(PdfExport::composeText(c.text, c.title, c.numbers), c.expected)
            << c.text.toStdString();
}

TEST_F(PdfExportTest, PrivateEditorCarriesTitleGreyNumbersAndFullHighlighting)
{
    // 120 lines need three digits, hence "001|".
    std::unique_ptr<RuvaEditor> source = sourceFile(120);
    const QString before = source->toPlainText();
    // The dialog prints from its own editor, filled from the source.
    PdfExport dialog(source.get());
    RuvaEditor *printed = dialog.privateEditor();

    QTextDocument *doc = printed->document();
    // The title takes blocks 0 and 1 (name and blank line), so the code starts at block 2.
    EXPECT_EQ(doc->findBlockByNumber(0).text(), "# big.py");
    EXPECT_EQ(doc->findBlockByNumber(1).text(), "");
    EXPECT_EQ(doc->findBlockByNumber(2).text(), "001| def function_0(x):");
    EXPECT_EQ(doc->lastBlock().text(), "120|     return x + 59  # 'comment'");

    // QTextCursor::charFormat() gives the format of the character before the position, so the
    // cursor is placed one past the column to read that column's own format.
    auto backgroundAt = [doc](int blockNumber, int column) {
        QTextCursor c(doc->findBlockByNumber(blockNumber));
        c.setPosition(c.position() + column + 1);
        return c.charFormat().background().color();
    };
    const QColor grey(240, 240, 240);
    // Columns 0 to 2 hold "001" on grey; column 3 is the bar.
    EXPECT_EQ(backgroundAt(2, 0), grey);
    EXPECT_EQ(backgroundAt(2, 2), grey);
    EXPECT_NE(backgroundAt(2, 3), grey) << "the bar is not part of the number";
    EXPECT_NE(backgroundAt(0, 0), grey) << "title lines are not numbered";
    // The last line, far out of any view, has its highlighting formats applied.
    EXPECT_FALSE(doc->lastBlock().layout()->formats().isEmpty());

    // rebuild() applies the changed controls to the private editor; index 2 titles the page with
    // the editor's filename.
    dialog.titleCombo()->setCurrentIndex(2);
    dialog.lineNumbersCheck()->setChecked(false);
    dialog.highlightCheck()->setChecked(false);
    dialog.rebuild();
    EXPECT_EQ(doc->findBlockByNumber(0).text(), "# " + source->filename());
    EXPECT_EQ(doc->findBlockByNumber(2).text(), "def function_0(x):");
    // With highlighting off the copy has no parser and no formats.
    EXPECT_TRUE(printed->parserName().isEmpty());
    EXPECT_TRUE(doc->lastBlock().layout()->formats().isEmpty());

    // Index 0 with numbers and highlighting already off leaves no title, so the copy equals the
    // source text.
    dialog.titleCombo()->setCurrentIndex(0);
    dialog.rebuild();
    EXPECT_EQ(printed->toPlainText(), before);
    EXPECT_EQ(source->toPlainText(), before) << "the user's editor is never changed";
}

TEST_F(PdfExportTest, TwoThousandLineFileExportsToAValidColouredPdf)
{
    // 2,000 lines need four-digit numbers, hence "0001|" below.
    std::unique_ptr<RuvaEditor> source = sourceFile(2000);
    PdfExport dialog(source.get());
    const QString out = _config->path() + "/out";
    DialogAnswers answers;
    // The queued answer is taken by the file dialog; "out" has no extension, so ".pdf" is added.
    answers.files({out});
    const QString written = dialog.exportPdf();
    ASSERT_EQ(written, out + ".pdf");
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().at(0).title, "Export PDF");
    EXPECT_EQ(answers.asked().at(0).filter, "*.pdf");
    // The header and trailer checks need no external tools, so they run even where poppler is
    // missing.
    EXPECT_TRUE(ruva_test::readFile(written).startsWith("%PDF-"));
    EXPECT_TRUE(ruva_test::readFile(written).trimmed().endsWith("%%EOF"));

    if (!havePoppler())
        GTEST_SKIP() << "pdfinfo, pdftotext and pdftoppm (poppler-utils) are not installed";

    // Pages as the font's line height and the page's height give (2 cm margins).
    QPrinter *printer = dialog.printer();
    const QFontMetricsF metrics(dialog.privateEditor()->document()->defaultFont(), printer);
    // A 2 cm margin in device pixels: 2 / 2.54 inches times the dpi, about 236 pixels at 300 dpi.
    const double margin = 2 / 2.54 * printer->logicalDpiY();
    const double pageHeight =
        printer->pageLayout().paintRectPixels(printer->resolution()).height() - 2 * margin;
    // 2,002 printed lines (2,000 plus two title lines) divided by whole lines per page, rounded
    // up; one page either way allows for rounding in the layout.
    const int expected = int(std::ceil(2002 / std::floor(pageHeight / metrics.lineSpacing())));
    const int pages = pageCount(written);
    EXPECT_GE(pages, expected - 1);
    EXPECT_LE(pages, expected + 1);

    const QString text = run("pdftotext", {"-layout", written, "-"});
    EXPECT_TRUE(text.contains("# big.py"));
    EXPECT_TRUE(text.contains("0001| def function_0(x):"));
    EXPECT_TRUE(text.contains("2000|     return x + 999"));

    // Coloured on the first page and on the last, which was never in any view.
    EXPECT_GT(colouredPixels(written, 1, _config->path()), 50);
    // The last page lies far beyond any view, so colour there shows highlighting was applied to
    // the whole document.
    EXPECT_GT(colouredPixels(written, pages, _config->path()), 50);

    // Exported again with highlighting off: no coloured pixel on the first or last page.
    dialog.highlightCheck()->setChecked(false);
    answers.files({_config->path() + "/plain.pdf"});
    const QString plain = dialog.exportPdf();
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(colouredPixels(plain, 1, _config->path()), 0);
    EXPECT_EQ(colouredPixels(plain, pageCount(plain), _config->path()), 0);
}

TEST_F(PdfExportTest, PdfExtensionIsAddedUnlessPresentInAnyCase)
{
    // ".pdf" is added unless the name already ends in it in any letter case; "e.pdf.txt" ends in
    // ".txt" and so gains one.
    std::unique_ptr<RuvaEditor> source = sourceFile(3);
    PdfExport dialog(source.get());
    const QString dir = _config->path() + "/";
    struct {
        QString chosen, written;
    } cases[] = {{"a.pdf", "a.pdf"},
                 {"b.PDF", "b.PDF"},
                 {"c.Pdf", "c.Pdf"},
                 {"d", "d.pdf"},
                 {"e.pdf.txt", "e.pdf.txt.pdf"}};
    for (const auto &c : cases) {
        DialogAnswers answers;
        answers.files({dir + c.chosen});
        EXPECT_EQ(dialog.exportPdf(), dir + c.written);
        EXPECT_TRUE(QFileInfo(dir + c.written).isFile()) << c.written.toStdString();
    }
    DialogAnswers cancelled;
    // An empty answer stands for a cancelled dialog: nothing is written and the result is empty.
    cancelled.files({});
    EXPECT_TRUE(dialog.exportPdf().isEmpty());
}

TEST_F(PdfExportTest, FailedExportIsReportedNotClaimed)
{
    std::unique_ptr<RuvaEditor> source = sourceFile(3);
    PdfExport dialog(source.get());
    const QString target = _config->path() + "/no/such/folder/x.pdf";
    DialogAnswers answers;
    // The second answer closes the error box, so two questions are asked: the file dialog and the
    // error message.
    answers.files({target}).button(QMessageBox::Ok);
    EXPECT_TRUE(dialog.exportPdf().isEmpty());
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(answers.asked().at(1).title, "Error exporting PDF file");
    EXPECT_EQ(answers.asked().at(1).text, "could not export PDF file to \"" + target + "\"");
    EXPECT_FALSE(QFileInfo::exists(target));
}

} // namespace
