// Opening and session restore through the editor tabs.
//
// Usage: tabs_bench open plain|tabs LINES
//        tabs_bench session empty|files|read N LINES
//   open: a file of LINES corpus lines until its first correctly highlighted paint, against a
//     bare QPlainTextEdit that reads the bytes with QFile and shows them.
//   session: restoring N files of LINES lines each until the visible tab is painted and
//     highlighted, until the whole text of that tab is in its document, and until all tabs
//     are there ("files"), against restoring an empty session ("empty") and reading the same
//     files with QFile ("read").
// One variant per process, so that the memory figures do not mix. Prints key=value figures
// (milliseconds, MiB).

#include "../common/benchutil.h"
#include "corpus.h"

#include "codeeditor/highlighter.h"
#include "codeeditor/parsers/parser.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "core/editor/ruvaeditor.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/themes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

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

double peakMiB()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Whether the blocks in view carry the tokens of a straight parse.
bool visibleBlocksRight(codeeditor::CodeEditor &editor)
{
    codeeditor::Parser *parser = editor.parser();
    const int last =
        editor.cursorForPosition(QPoint(editor.viewport()->width(), editor.viewport()->height()))
            .blockNumber();
    int state = -1, n = 0;
    for (QTextBlock b = editor.document()->firstBlock(); b.isValid() && n <= last;
         b = b.next(), ++n) {
        const codeeditor::TokenList expected = parser->parseLine(b.text(), state);
        state = codeeditor::resultState(expected);
        auto *data = codeeditor::BlockData::of(b);
        if (!data || b.userState() != state || !(data->tokens == expected))
            return false;
    }
    return true;
}

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
}

// Paints the current editor and runs the event loop until its visible lines are highlighted.
void paintUntilHighlighted(ruva::EditorTabs &tabs)
{
    ruva::RuvaEditor *e = tabs.getCurrentEditor();
    e->viewport()->repaint();
    while (!visibleBlocksRight(*e)) {
        QCoreApplication::processEvents();
        e->viewport()->repaint();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s open plain|tabs LINES | session empty|files|read N LINES\n",
                     argv[0]);
        return 2;
    }
    const QString mode = argv[1], variant = argv[2];
    QTemporaryDir dir;
    ruva::Folders &f = ruva::folders();
    f.ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
    f.appDataDir = dir.filePath("data");
    f.appConfigDir = dir.filePath("config");
    QDir().mkpath(f.appDataDir);
    QDir().mkpath(f.appConfigDir);
    ruva::loadConfig();
    ruva::loadThemes();

    if (mode == "open") {
        const QString path = dir.filePath("big.py");
        writeFile(path, bench::pythonCorpus(QString(argv[3]).toInt()));
        const double rss0 = rssMiB();
        QElapsedTimer t;
        if (variant == "plain") {
            QPlainTextEdit edit;
            edit.resize(1000, 800);
            edit.show();
            QCoreApplication::processEvents();
            t.start();
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            edit.setPlainText(QString::fromUtf8(file.readAll()));
            edit.viewport()->repaint();
            const double open = ms(t);
            std::printf("open_ms=%.1f rss_delta_mib=%.1f peak_mib=%.1f base_mib=%.1f\n", open,
                        rssMiB() - rss0, peakMiB(), rss0);
        } else {
            ruva::EditorTabs tabs;
            tabs.resize(1000, 800);
            tabs.show();
            QCoreApplication::processEvents();
            t.start();
            tabs.loadFile(path);
            paintUntilHighlighted(tabs);
            const double open = ms(t);
            std::printf("open_ms=%.1f rss_delta_mib=%.1f peak_mib=%.1f base_mib=%.1f\n", open,
                        rssMiB() - rss0, peakMiB(), rss0);
        }
        return 0;
    }

    const int n = QString(argv[3]).toInt();
    const QString corpus = bench::pythonCorpus(argc > 4 ? QString(argv[4]).toInt() : 10000);
    kel::List state;
    QStringList paths;
    for (int i = 0; i < n; ++i) {
        const QString path = dir.filePath(QStringLiteral("file%1.py").arg(i));
        writeFile(path, corpus);
        paths << path;
        state.push_back(kel::Value(kel::List{path.toStdString(), 0, 0}));
    }
    ruva::config()->setPath("state.editorState2",
                            variant == "files" ? kel::Value(state) : kel::Value(kel::List{}));
    QElapsedTimer t;
    if (variant == "read") {
        t.start();
        qint64 total = 0;
        for (const QString &p : paths) {
            QFile file(p);
            file.open(QIODevice::ReadOnly);
            total += QString::fromUtf8(file.readAll()).size();
        }
        std::printf("read_ms=%.1f chars=%lld\n", ms(t), total);
        return 0;
    }
    ruva::EditorTabs tabs;
    tabs.resize(1000, 800);
    tabs.show();
    QCoreApplication::processEvents();
    t.start();
    tabs.restoreEditorState();
    paintUntilHighlighted(tabs);
    const double visible = ms(t);
    const int early = tabs.tabs()->count();
    // The rest of the shown file's text comes in after its first paint, the other files in
    // the following event-loop turns (their text when they are first shown).
    while (!tabs.getCurrentEditor()->isLoaded())
        QCoreApplication::processEvents();
    const double shownWhole = ms(t);
    while (tabs.isRestoring())
        QCoreApplication::processEvents();
    std::printf("restore_visible_ms=%.1f shown_whole_ms=%.1f tabs_then=%d all_open_ms=%.1f "
                "tabs=%d peak_mib=%.1f\n",
                visible, shownWhole, early, ms(t), tabs.tabs()->count(), peakMiB());
    return 0;
}
