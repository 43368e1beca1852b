// Keystroke latency and paint cost of the code editor with all its appearance extensions, against
// a plain QPlainTextEdit in the same process.
//
// Usage: codeeditor_bench_keystroke [LINES]   (default 100000)
//
// keystroke: 200 letters typed in the middle of the document; each is timed from sending the
// key event to the end of a synchronous repaint of the viewport. Median and p99 per widget.
// occurrences: a 200-line viewport full of the selected word (the occurrence search stops at
// 500 finds); the time of one full repaint, median of 50, per widget.

#include "../common/benchutil.h"
#include "codeeditor/codeeditor.h"
#include "codeeditor/highlighter.h"
#include "corpus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

using bench::ms;
using bench::percentile;
using bench::settle;
using bench::typeKeys;

// Puts the cursor at the end of the middle line and shows it.
void toMiddle(QPlainTextEdit *edit)
{
    QTextCursor c(edit->document()->findBlockByNumber(edit->document()->blockCount() / 2));
    c.movePosition(QTextCursor::EndOfBlock);
    edit->setTextCursor(c);
    edit->centerCursor();
    settle();
}

std::vector<double> repaints(QPlainTextEdit *edit, int count)
{
    std::vector<double> out;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        edit->viewport()->repaint();
        out.push_back(ms(t));
    }
    return out;
}

QVariantMap allAppearanceOn()
{
    // RUVA_BENCH_OPTIONS="key=value,..." overrides options, to find what a cost comes from.
    QVariantMap extra;
    for (const QString &item :
         qEnvironmentVariable("RUVA_BENCH_OPTIONS").split(',', Qt::SkipEmptyParts))
        extra.insert(item.section('=', 0, 0), item.section('=', 1));
    QVariantMap all = {{"highlightCurrentLine", true},
                       {"highlightMatchingOccurrences", true},
                       {"highlightMatchingBracket", true},
                       {"showIndentationGuides", true},
                       {"longLineIndicatorPosition", 80},
                       {"showWhitespace", true},
                       {"showLineEndings", true},
                       {"wrap", true},
                       {"showLineNumbers", true},
                       {"showBreakPoints", true},
                       {"parser", "python3"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? QString(argv[1]).toInt() : 100000;
    const QString corpus = bench::pythonCorpus(lines);

    // --- Keystroke latency
    QPlainTextEdit plain;
    plain.resize(1000, 800);
    plain.setPlainText(corpus);
    if (qEnvironmentVariableIsSet("RUVA_BENCH_PLAIN_FLAGS")) {
        QTextOption o = plain.document()->defaultTextOption();
        o.setFlags(o.flags() |
                   QTextOption::Flag(qEnvironmentVariableIntValue("RUVA_BENCH_PLAIN_FLAGS")));
        plain.document()->setDefaultTextOption(o);
    }
    plain.show();
    codeeditor::CodeEditor ruva(nullptr, allAppearanceOn());
    ruva.resize(1000, 800);
    ruva.setPlainText(corpus);
    ruva.show();
    settle();
    ruva.highlighter()->flush();
    // Some breakpoints and a debug line, so that the margin has something to draw.
    for (int i = 0; i < 20; ++i)
        ruva.toggleBreakpoint(lines / 2 - 10 + i);
    ruva.setDebugLineIndicator(lines / 2);
    toMiddle(&plain);
    toMiddle(&ruva);

    // Warm-up, then interleaved rounds so that both widgets see the same machine load.
    typeKeys(&plain, 20);
    typeKeys(&ruva, 20);
    std::vector<double> plainKeys, ruvaKeys;
    for (int round = 0; round < 4; ++round) {
        const auto p = typeKeys(&plain, 50);
        const auto r = typeKeys(&ruva, 50);
        plainKeys.insert(plainKeys.end(), p.begin(), p.end());
        ruvaKeys.insert(ruvaKeys.end(), r.begin(), r.end());
    }
    const double pm = percentile(plainKeys, 0.5), p99 = percentile(plainKeys, 0.99);
    const double rm = percentile(ruvaKeys, 0.5), r99 = percentile(ruvaKeys, 0.99);
    std::printf("keystroke lines=%d plain_median_ms=%.3f plain_p99_ms=%.3f ruva_median_ms=%.3f "
                "ruva_p99_ms=%.3f ratio_median=%.2f ratio_p99=%.2f\n",
                lines, pm, p99, rm, r99, rm / pm, r99 / p99);

    // --- Worst case of the bracket search: an unclosed bracket near the top, whose search walks
    // the stored tokens of the whole document on every paint.
    {
        QTextCursor c(ruva.document()->findBlockByNumber(10));
        c.insertText(QStringLiteral("("));
        ruva.setTextCursor(c);
        QTextCursor p(plain.document()->findBlockByNumber(10));
        p.insertText(QStringLiteral("("));
        plain.setTextCursor(p);
        settle();
        ruva.highlighter()->flush();
        std::vector<double> pp, rp;
        for (int round = 0; round < 3; ++round) {
            const auto a = repaints(&plain, 10);
            const auto b = repaints(&ruva, 10);
            pp.insert(pp.end(), a.begin(), a.end());
            rp.insert(rp.end(), b.begin(), b.end());
        }
        std::printf("unclosed_bracket plain_paint_median_ms=%.3f ruva_paint_median_ms=%.3f\n",
                    percentile(pp, 0.5), percentile(rp, 0.5));
        ruva.setParser(QString());
        settle();
        rp = repaints(&ruva, 10);
        std::printf("unclosed_bracket_plain_text ruva_paint_median_ms=%.3f\n", percentile(rp, 0.5));
    }

    // --- Paint cost with a 200-line viewport full of occurrences
    QStringList text;
    for (int i = 0; i < 400; ++i)
        text << QStringLiteral("    foo = foo + foo(foo) * foo  # foo");
    const QString occurrences = text.join('\n');
    QPlainTextEdit plain2;
    codeeditor::CodeEditor ruva2(nullptr, allAppearanceOn());
    for (QPlainTextEdit *edit :
         {static_cast<QPlainTextEdit *>(&plain2), static_cast<QPlainTextEdit *>(&ruva2)}) {
        edit->setPlainText(occurrences);
        const int lineHeight = edit->fontMetrics().lineSpacing();
        edit->resize(1000, 200 * lineHeight + 10);
        edit->show();
        QTextCursor c(edit->document()->findBlockByNumber(10));
        c.movePosition(QTextCursor::NextWord);
        c.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }
    settle();
    ruva2.highlighter()->flush();
    settle();
    const int visible =
        ruva2.cursorForPosition(QPoint(0, ruva2.viewport()->height() - 2)).blockNumber() + 1;
    repaints(&plain2, 5);
    repaints(&ruva2, 5);
    std::vector<double> plainPaints, ruvaPaints;
    for (int round = 0; round < 5; ++round) {
        const auto p = repaints(&plain2, 10);
        const auto r = repaints(&ruva2, 10);
        plainPaints.insert(plainPaints.end(), p.begin(), p.end());
        ruvaPaints.insert(ruvaPaints.end(), r.begin(), r.end());
    }
    const double ppm = percentile(plainPaints, 0.5), rpm = percentile(ruvaPaints, 0.5);
    std::printf("occurrences visible_lines=%d selected=%s plain_paint_median_ms=%.3f "
                "ruva_paint_median_ms=%.3f ratio=%.2f\n",
                visible, qPrintable(ruva2.textCursor().selectedText()), ppm, rpm, rpm / ppm);
    return 0;
}
