// PDF export of the 100,000-line Python corpus through the export dialog (copy into the private
// editor, line numbers on grey, the whole document highlighted, printed through QPrinter),
// against printing the same text from a plain QTextDocument with QPrinter in the same run.
//
// Usage: pdfexport_bench [LINES] [RUNS]   (defaults 100000 and 3)
// Prints the median time of each way, the page counts and the ratio (ours / plain).

#include "core/dialogs/pdfexport.h"
#include "core/editor/ruvaeditor.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/themes.h"

#include "corpus.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    QTemporaryDir tmp;
    ruva::Folders &f = ruva::folders();
    f.ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
    f.appDataDir = tmp.path() + QStringLiteral("/data");
    f.appConfigDir = tmp.path() + QStringLiteral("/config");
    ruva::loadConfig();
    ruva::loadThemes();
    ruva::config()->setPath("settings.theme", "default");

    const QString text = bench::pythonCorpus(lines);
    const QString out = tmp.path() + QStringLiteral("/out.pdf");

    std::vector<double> ours, plain;
    for (int i = 0; i < runs; ++i) {
        {
            QTextDocument doc;
            doc.setPlainText(text);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            QElapsedTimer t;
            t.start();
            doc.print(&printer);
            plain.push_back(msSince(t));
        }
        {
            ruva::RuvaEditor source;
            source.setParser(QStringLiteral("python"));
            source.setPlainText(text);
            ruva::PdfExport dialog(&source);
            QElapsedTimer t;
            t.start();
            const bool ok = dialog.exportTo(out);
            ours.push_back(msSince(t));
            if (!ok) {
                std::fprintf(stderr, "export failed\n");
                return 1;
            }
        }
    }
    const double o = median(ours), p = median(plain);
    std::printf("lines: %d, runs: %d\n", lines, runs);
    std::printf("plain QTextDocument::print: %.0f ms\n", p);
    std::printf("PdfExport::exportTo:        %.0f ms\n", o);
    std::printf("ratio (ours / plain):       %.2f\n", o / p);
    return 0;
}
