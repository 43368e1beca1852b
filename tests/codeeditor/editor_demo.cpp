// A window with the code editor, for trying it by hand: codeeditor_demo [FILE] [--shot PNG]
// Opens FILE (default: a short Python sample) with the python3 parser and every appearance
// option on. With --shot, the window is grabbed to PNG once shown, and the program exits.

#include "codeeditor/codeeditor.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

namespace
{

const char *const kSample = R"(## Imports
import os
import sys


def walk(top, pattern=None):
    """Yield the files under top."""
    for root, dirs, files in os.walk(top):
        for name in files:
            if pattern is None or name.endswith(pattern):
                yield os.path.join(root, name)


class Counter:
    def __init__(self):
        self.counts = {}

    def add(self, key):
        self.counts[key] = self.counts.get(key, 0) + 1  # a comment that runs past the indicator


## Main
if __name__ == "__main__":
    c = Counter()
    for path in walk(sys.argv[1], ".py"):
        c.add(os.path.splitext(path)[1])
    print(c.counts)
)";

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString file, shot;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--shot") && i + 1 < argc)
            shot = QString::fromLocal8Bit(argv[++i]);
        else
            file = arg;
    }
    QString text = QString::fromUtf8(kSample);
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
            return 1;
        }
        text = QString::fromUtf8(f.readAll());
    }
    codeeditor::CodeEditor editor(nullptr, {{"parser", "python3"},
                                            {"indentUsingSpaces", true},
                                            {"autoClose_Brackets", true},
                                            {"autoClose_Quotes", true}});
    editor.setWindowTitle(file.isEmpty() ? QStringLiteral("Code editor") : file);
    editor.setPlainText(text);
    editor.resize(760, 560);
    editor.toggleBreakpoint(9);
    editor.toggleBreakpoint(20);
    editor.toggleBreakpoint(20);
    editor.setDebugLineIndicator(27);
    // After the last bracket of line 26, so that the bracket match shows.
    QTextCursor cursor(editor.document()->findBlockByNumber(25));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    editor.show();
    if (!shot.isEmpty()) {
        QTimer::singleShot(300, &editor, [&] {
            editor.grab().save(shot);
            app.quit();
        });
    }
    return app.exec();
}
