// Opening, highlighting and typing in a large Python document, for the code editor and for the
// baselines measured in the same way: a plain QPlainTextEdit without highlighter (the floor),
// QPlainTextEdit with KSyntaxHighlighting's Python definition, and QScintilla's Python lexer
// (when their development packages are installed).
//
// Usage: codeeditor_bench_highlighting VARIANT LINES [typing|cascade]
//   VARIANT: plain | ruva | ksh | qsci; LINES: number of corpus lines (0: all).
//   typing: type a triple quote at line 10 and remove it again; cascade: the same in the corpus
//   with its triple quotes replaced by single ones, so that the change of state runs to the end.
// One variant per process, so that the resident memory figures do not mix.
// Prints one line of key=value figures (milliseconds, MiB).

#include "../common/benchutil.h"
#include "corpus.h"

#include "codeeditor/codeeditor.h"
#include "codeeditor/highlighter.h"
#include "codeeditor/parsers/parser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#ifdef HAVE_KSYNTAXHIGHLIGHTING
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/SyntaxHighlighter>
#include <KSyntaxHighlighting/Theme>
#endif
#ifdef HAVE_QSCINTILLA
#include <Qsci/qscilexerpython.h>
#include <Qsci/qsciscintilla.h>
#endif

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace
{

using bench::ms;

double rssMiB()
{
    QFile f("/proc/self/statm");
    f.open(QIODevice::ReadOnly);
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : 0;
}

// Whether the blocks in view (or all blocks) carry the state and tokens of a straight parse.
bool visibleBlocksRight(codeeditor::CodeEditor &editor, bool all = false)
{
    codeeditor::Parser *parser = editor.parser();
    const int lastVisible = all ? editor.document()->blockCount()
                                : editor
                                      .cursorForPosition(QPoint(editor.viewport()->width(),
                                                                editor.viewport()->height()))
                                      .blockNumber();
    const int firstVisible = all ? 0 : editor.cursorForPosition(QPoint(0, 0)).blockNumber();
    int state = -1;
    int n = 0;
    for (QTextBlock b = editor.document()->firstBlock(); b.isValid() && n <= lastVisible;
         b = b.next(), ++n) {
        const codeeditor::TokenList expected = parser->parseLine(b.text(), state);
        state = codeeditor::resultState(expected);
        if (n < firstVisible)
            continue;
        auto *data = codeeditor::BlockData::of(b);
        if (!data || b.userState() != state || !(data->tokens == expected))
            return false;
    }
    return true;
}

void key(QWidget *w, Qt::Key k, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Types `keys` and reports the longest keystroke, then (for the code editor) lets the idle
// work finish, reporting the longest event-loop turn and the time until all is highlighted.
void typeAndCatchUp(QPlainTextEdit *edit, codeeditor::CodeEditor *ruva, const char *label,
                    const std::vector<std::pair<Qt::Key, QString>> &keys, bool watchLast,
                    QVector<QTextLayout::FormatRange> &lastFormats)
{
    double maxKey = 0, maxPaint = 0;
    QElapsedTimer total;
    total.start();
    for (const auto &k : keys) {
        QElapsedTimer t;
        t.start();
        key(edit, k.first, k.second);
        maxKey = std::max(maxKey, ms(t));
        t.start();
        edit->viewport()->repaint();
        maxPaint = std::max(maxPaint, ms(t));
    }
    bool right = true;
    if (ruva)
        right = visibleBlocksRight(*ruva);
    double maxTurn = 0;
    if (ruva) {
        while (ruva->highlighter()->dirtyFrom() >= 0) {
            QElapsedTimer t;
            t.start();
            QCoreApplication::processEvents();
            maxTurn = std::max(maxTurn, ms(t));
        }
    } else if (watchLast) {
        // A highlighter that carries the change one block per event-loop turn: wait until the
        // last block's formats change (at most two minutes).
        const QTextBlock last = edit->document()->lastBlock();
        while (last.layout()->formats() == lastFormats && total.elapsed() < 120000) {
            QElapsedTimer t;
            t.start();
            QCoreApplication::processEvents();
            maxTurn = std::max(maxTurn, ms(t));
        }
        lastFormats = last.layout()->formats();
    }
    const double allMs = ms(total);
    const bool allRight = ruva ? visibleBlocksRight(*ruva, true) : true;
    std::printf(" %s_max_keystroke_ms=%.1f %s_max_repaint_ms=%.1f %s_max_idle_turn_ms=%.1f "
                "%s_all_highlighted_ms=%.1f %s_visible_right=%d %s_all_right=%d",
                label, maxKey, label, maxPaint, label, maxTurn, label, allMs, label, int(right),
                label, int(allRight));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s plain|ruva|ksh|qsci LINES [typing]\n", argv[0]);
        return 2;
    }
    const QString variant = argv[1];
    QString text = bench::pythonCorpus(QString(argv[2]).toInt());
    const bool cascade = argc > 3 && QString(argv[3]) == "cascade";
    const bool typing = cascade || (argc > 3 && QString(argv[3]) == "typing");
    if (cascade)
        text.replace("\"\"\"", "\"").replace("'''", "'");
    const int lines = text.count('\n') + 1;
    const double rss0 = rssMiB();

    QElapsedTimer t;
    t.start();
    std::unique_ptr<QWidget> widget;
    QPlainTextEdit *edit = nullptr;
    codeeditor::CodeEditor *ruva = nullptr;
    double openMs = 0, fullMs = 0, maxTurn = 0, firstTurn = 0;
    bool right = true;
#ifdef HAVE_KSYNTAXHIGHLIGHTING
    KSyntaxHighlighting::Repository repository;
#endif

    if (variant == "plain" || variant == "ruva" || variant == "ksh") {
        if (variant == "ruva") {
            ruva = new codeeditor::CodeEditor(nullptr, {{"parser", "python3"}});
            edit = ruva;
        } else {
            edit = new QPlainTextEdit;
        }
        widget.reset(edit);
        if (variant == "ksh") {
#ifdef HAVE_KSYNTAXHIGHLIGHTING
            auto *h = new KSyntaxHighlighting::SyntaxHighlighter(edit->document());
            h->setTheme(repository.defaultTheme(KSyntaxHighlighting::Repository::LightTheme));
            h->setDefinition(repository.definitionForName("Python"));
#else
            std::fprintf(stderr, "built without KSyntaxHighlighting\n");
            return 2;
#endif
        }
        edit->resize(1000, 800);
        edit->setPlainText(text);
        edit->show();
        edit->viewport()->repaint();
        openMs = ms(t);
        {
            // The first event-loop turn after showing, which any editor pays.
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            firstTurn = ms(turn);
        }
        if (ruva) {
            right = visibleBlocksRight(*ruva);
            while (ruva->highlighter()->dirtyFrom() >= 0) {
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents();
                maxTurn = std::max(maxTurn, ms(turn));
                if (getenv("BENCH_TRACE"))
                    std::fprintf(stderr, "turn %.1f ms dirty %d\n", ms(turn),
                                 ruva->highlighter()->dirtyFrom());
            }
        }
        fullMs = ms(t);
    } else if (variant == "qsci") {
#ifdef HAVE_QSCINTILLA
        auto *sci = new QsciScintilla;
        widget.reset(sci);
        auto *lexer = new QsciLexerPython(sci);
        sci->setLexer(lexer);
        sci->resize(1000, 800);
        sci->setText(text);
        sci->show();
        sci->viewport()->repaint();
        openMs = ms(t);
        sci->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        fullMs = ms(t);
#else
        std::fprintf(stderr, "built without QScintilla\n");
        return 2;
#endif
    } else {
        std::fprintf(stderr, "unknown variant\n");
        return 2;
    }
    QCoreApplication::processEvents();
    const double rss1 = rssMiB();
    std::printf("variant=%s lines=%d open_first_paint_ms=%.1f first_turn_ms=%.1f "
                "all_highlighted_ms=%.1f max_idle_turn_ms=%.1f memory_mib=%.1f visible_right=%d",
                qPrintable(variant), lines, openMs, firstTurn, fullMs, maxTurn, rss1 - rss0,
                int(right));

    if (typing && edit) {
        QTextCursor c(edit->document()->findBlockByNumber(9));
        edit->setTextCursor(c);
        const bool watchLast = cascade && variant == "ksh";
        QVector<QTextLayout::FormatRange> lastFormats =
            edit->document()->lastBlock().layout()->formats();
        typeAndCatchUp(
            edit, ruva, "open_quote",
            {{Qt::Key_QuoteDbl, "\""}, {Qt::Key_QuoteDbl, "\""}, {Qt::Key_QuoteDbl, "\""}},
            watchLast, lastFormats);
        typeAndCatchUp(edit, ruva, "close_quote",
                       {{Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}, {Qt::Key_Backspace, ""}},
                       watchLast, lastFormats);
        std::printf(" text_changed_back=%d", int(edit->toPlainText() == text));
    }
    std::printf("\n");
    return 0;
}
