// "Replace all" of the find/replace bar over a 100,000-line document with 10,000 matches,
// against the plain way of doing it with Qt: QTextDocument::find and insertText in a loop
// inside one edit block, on the same kind of editor (python highlighting on) and on a bare
// QTextDocument.
//
// Usage: editor_bench_replaceall [LINES] [RUNS]   (defaults 100000 and 5)
// Prints the median time of each way and the ratio against the loop on the same editor.

#include "codeeditor/codeeditor.h"
#include "core/editor/findreplacewidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

// Every tenth line holds the needle once; the others hold look-alikes that do not match.
QString makeText(int lines)
{
    QString text;
    text.reserve(lines * 40);
    for (int i = 0; i < lines; ++i) {
        if (i % 10 == 0)
            text += QStringLiteral("    value_%1 = compute(needle, %1)\n").arg(i);
        else
            text += QStringLiteral("    value_%1 = compute(needl, %1)  # neede\n").arg(i);
    }
    return text;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int baselineLoop(QTextDocument *doc)
{
    int count = 0;
    QTextCursor edit(doc);
    edit.beginEditBlock();
    QTextCursor found = doc->find(QStringLiteral("needle"), QTextCursor(doc));
    while (!found.isNull()) {
        found.insertText(QStringLiteral("haystack"));
        ++count;
        found = doc->find(QStringLiteral("needle"), found);
    }
    edit.endEditBlock();
    return count;
}

// Runs `run` on fresh editors `runs` times; returns the median in milliseconds.
double measure(const QString &text, int runs, const char *name,
               const std::function<int(codeeditor::CodeEditor *)> &run)
{
    std::vector<double> times;
    int count = 0;
    for (int r = 0; r < runs; ++r) {
        codeeditor::CodeEditor editor(nullptr,
                                      {{QStringLiteral("parser"), QStringLiteral("python")}});
        editor.resize(800, 600);
        editor.show();
        editor.setPlainText(text);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        count = run(&editor);
        QCoreApplication::processEvents();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double m = median(times);
    std::printf("%-44s %10.1f ms  (%d replacements)\n", name, m, count);
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QString text = makeText(lines);
    std::printf("%d lines, %d matches, median of %d runs\n", lines, (lines + 9) / 10, runs);

    ruva::FindReplaceWidget bar;
    bar.findEdit()->setText(QStringLiteral("needle"));
    bar.replaceEdit()->setText(QStringLiteral("haystack"));

    const double ours = measure(text, runs, "replaceAll (find/replace bar)",
                                [&](codeeditor::CodeEditor *e) { return bar.replaceAll(e); });
    const double loop =
        measure(text, runs, "find+insert loop, same editor",
                [](codeeditor::CodeEditor *e) { return baselineLoop(e->document()); });

    std::vector<double> bare;
    for (int r = 0; r < runs; ++r) {
        QTextDocument doc;
        doc.setPlainText(text);
        QElapsedTimer t;
        t.start();
        baselineLoop(&doc);
        bare.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%-44s %10.1f ms\n", "find+insert loop, bare QTextDocument", median(bare));
    std::printf("ratio replaceAll / loop on the same editor: %.2f\n", ours / loop);
    std::printf("ratio replaceAll / loop on a bare document: %.2f\n", ours / median(bare));
    return 0;
}
