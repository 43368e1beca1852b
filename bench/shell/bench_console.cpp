// The shell console against a plain QPlainTextEdit in the same process.
//
// Usage: shell_bench_console [OUTPUT_LINES] [PROGRESS_UPDATES]   (defaults 10000, 100000)
//
// keystroke: the console holds OUTPUT_LINES lines of output above its prompt; 200 letters are
// typed in the edit line, each timed from sending the key event to the end of a synchronous
// repaint of the viewport. The baseline is a QPlainTextEdit holding the same text, typed into
// at its end. Median and p99 per widget.
// flood: the same output lines as one-line messages, written in batches of 256 (as the shell
// polls them), against inserting the same 256 lines at the end of a QPlainTextEdit at once.
// progress: PROGRESS_UPDATES updates "\rprogress N/M" written through the console's stream
// writer, one write per update and in batches of 256 (as the shell polls them); the console
// must end with exactly one line. The baseline replaces the line's text in a QPlainTextEdit
// with a cursor, the least work a widget can do for the same screen.

#include "../common/benchutil.h"
#include "codeeditor/codeeditor.h"
#include "core/shell/baseshell.h"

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

QString outputLines(int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("output line %1: the value is %2\n").arg(i).arg(i * 37 % 1001);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int updates = argc > 2 ? std::atoi(argv[2]) : 100000;
    const QString output = outputLines(lines);

    // Keystrokes.
    ruva::BaseShell shell;
    shell.setMaximumBlockCount(lines + 100);
    shell.resize(800, 600);
    shell.write(output, 0, QString(), QStringLiteral("strm-out"));
    shell.write(">>> ", 2);
    shell.show();
    shell.setFocus();
    shell.ensureCursorAtEditLine();
    shell.ensureCursorVisible();
    settle();

    // The same console without a syntax parser: what highlighting the edit line costs.
    ruva::BaseShell bare(nullptr, {{"parser", ""}});
    bare.setMaximumBlockCount(lines + 100);
    bare.resize(800, 600);
    bare.write(output, 0, QString(), QStringLiteral("strm-out"));
    bare.write(">>> ", 2);
    bare.show();
    bare.ensureCursorAtEditLine();
    bare.ensureCursorVisible();
    settle();

    QPlainTextEdit plain;
    plain.resize(800, 600);
    plain.setPlainText(output + ">>> ");
    plain.moveCursor(QTextCursor::End);
    plain.show();
    plain.setFocus();
    plain.ensureCursorVisible();
    settle();

    // For reference: the code editor with the console's options, the same text in one document.
    codeeditor::CodeEditor editor(nullptr, {{"wrap", true}, {"showLineNumbers", false},
                                            {"showBreakPoints", false},
                                            {"highlightCurrentLine", false}, {"parser", "python"}});
    editor.resize(800, 600);
    editor.setPlainText(output + ">>> ");
    editor.moveCursor(QTextCursor::End);
    editor.show();
    editor.ensureCursorVisible();
    settle();

    typeKeys(&shell, 20); // warm up
    typeKeys(&plain, 20);
    typeKeys(&editor, 20);
    typeKeys(&bare, 20);
    // Interleaved rounds, so that the machine's load falls on all alike.
    std::vector<double> s, p, e, b;
    for (int round = 0; round < 4; ++round) {
        for (auto [w, out] : {std::pair<QPlainTextEdit *, std::vector<double> *>{&shell, &s},
                              {&plain, &p}, {&editor, &e}, {&bare, &b}}) {
            const std::vector<double> v = typeKeys(w, 50);
            out->insert(out->end(), v.begin(), v.end());
        }
    }
    std::printf("keystroke, %d output lines: console median %.3f ms p99 %.3f ms; "
                "QPlainTextEdit median %.3f ms p99 %.3f ms; ratio median %.2f p99 %.2f; "
                "code editor with the console's options median %.3f ms p99 %.3f ms\n",
                lines, percentile(s, 0.5), percentile(s, 0.99), percentile(p, 0.5),
                percentile(p, 0.99), percentile(s, 0.5) / percentile(p, 0.5),
                percentile(s, 0.99) / percentile(p, 0.99), percentile(e, 0.5),
                percentile(e, 0.99));
    std::printf("keystroke, console without a parser: median %.3f ms p99 %.3f ms; ratio median %.2f\n",
                percentile(b, 0.5), percentile(b, 0.99), percentile(b, 0.5) / percentile(p, 0.5));
    bare.hide();
    shell.hide();
    plain.hide();
    editor.hide();

    // Output flood: the output lines in messages of one line, written in batches of 256 lines.
    {
        ruva::BaseShell console;
        console.resize(800, 600);
        console.write(">>> ", 2);
        console.show();
        settle();
        QPlainTextEdit edit;
        edit.resize(800, 600);
        edit.show();
        settle();
        const QStringList all = output.split(QLatin1Char('\n'));
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < all.size(); i += 256) {
            std::vector<ruva::ShellOutput> batch;
            for (int j = i; j < std::min(int(all.size()), i + 256); ++j)
                batch.push_back({all[j] + QLatin1Char('\n'), 0, QString(), QStringLiteral("strm-out")});
            console.writeBatch(batch);
            QCoreApplication::processEvents();
        }
        const double consoleMs = ms(t);
        t.start();
        for (int i = 0; i < all.size(); i += 256) {
            QTextCursor c(edit.document());
            c.movePosition(QTextCursor::End);
            c.insertText(QStringList(all.mid(i, 256)).join(QLatin1Char('\n')) + QLatin1Char('\n'));
            QCoreApplication::processEvents();
        }
        const double plainMs = ms(t);
        std::printf("flood, %d lines in batches of 256: console %.1f ms; QPlainTextEdit %.1f ms; "
                    "ratio %.2f\n",
                    lines, consoleMs, plainMs, consoleMs / plainMs);
    }

    // Progress bar.
    auto update = [&](int i) { return QStringLiteral("\rprogress %1/%2").arg(i).arg(updates); };
    double single = 0, batched = 0, baseline = 0;
    int singleBlocks = 0, batchedBlocks = 0;
    {
        ruva::BaseShell console;
        console.resize(800, 600);
        console.show();
        settle();
        QElapsedTimer t;
        t.start();
        for (int i = 1; i <= updates; ++i)
            console.write(update(i), 0, QString(), QStringLiteral("strm-out"));
        settle();
        single = ms(t);
        singleBlocks = console.document()->blockCount();
        if (console.document()->toPlainText() != update(updates).mid(1))
            std::printf("progress: the console shows %s\n",
                        qPrintable(console.document()->toPlainText().left(80)));
    }
    {
        ruva::BaseShell console;
        console.resize(800, 600);
        console.show();
        settle();
        QElapsedTimer t;
        t.start();
        for (int i = 1; i <= updates; i += 256) {
            QString batch;
            for (int j = i; j < std::min(updates + 1, i + 256); ++j)
                batch += update(j);
            console.write(batch, 0, QString(), QStringLiteral("strm-out"));
        }
        settle();
        batched = ms(t);
        batchedBlocks = console.document()->blockCount();
    }
    {
        QPlainTextEdit edit;
        edit.resize(800, 600);
        edit.show();
        settle();
        QElapsedTimer t;
        t.start();
        QTextCursor c(edit.document());
        for (int i = 1; i <= updates; ++i) {
            c.movePosition(QTextCursor::StartOfBlock);
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            c.insertText(update(i).mid(1));
        }
        settle();
        baseline = ms(t);
    }
    std::printf("progress, %d updates: console one write each %.1f ms (%d line%s), "
                "batches of 256 %.1f ms (%d line%s); QPlainTextEdit line replaced %.1f ms; "
                "ratio %.2f (one write each), %.2f (batches)\n",
                updates, single, singleBlocks, singleBlocks == 1 ? "" : "s", batched,
                batchedBlocks, batchedBlocks == 1 ? "" : "s", baseline, single / baseline,
                batched / baseline);
    return singleBlocks == 1 && batchedBlocks == 1 ? 0 : 1;
}
