/*
 * Checks the Manager's static services: the parser registry and its lookup by name, parser
 * suggestions drawn from a filename extension and from a shebang line in the text, the default
 * font, and the callLater queue. Lookup ignores case and hands out the same parser object for
 * equal names. An unknown name yields the plain parser and prints a warning, which StdoutCapture
 * collects for the checks. callLater only queues callbacks, and they run when the test processes
 * Qt's events.
 */
#include "codeeditor/manager.h"
#include "codeeditor/misc.h"
#include "codeeditor/parsers/parser.h"
#include "codeeditor/parsers/python_parser.h"

#include <QCoreApplication>
#include <QThread>

#include "stdoutcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace codeeditor;

TEST(Manager, ParserRegistry)
{
    EXPECT_EQ(Manager::getParserNames(),
              QStringList({"python", "python2", "python3", "cython", "c", "sexpr", "wat"}));
    // Python3 and python3 give the very same object, so one parser is shared per lowercased name.
    EXPECT_EQ(Manager::getParserByName("Python3").get(), Manager::getParserByName("python3").get());
    EXPECT_EQ(Manager::getParserByName("")->name(), "");
    StdoutCapture capture;
    auto plain = Manager::getParserByName("Nonsense");
    const QString out = capture.text();
    EXPECT_EQ(plain->name(), "");
    // The warning quotes the name lowercased and then lists the known names.
    EXPECT_TRUE(out.contains("Warning: no parser known by the name \"nonsense\"."));
    EXPECT_TRUE(out.contains("I know these: python"));
}

TEST(Manager, Suggestions)
{
    struct Case {
        const char *ext;
        const char *text;
        const char *parser;
    };
    // Dots and case in the extension don't matter (PYW, ..pyx, wast). A .py file with a python2
    // shebang still gets python3, while the extension alone gives the family name python. A
    // shebang counts on a later line and after leading spaces; an empty one, or one naming sh or
    // only env, gives nothing, so .c stays c and .txt stays plain.
    const Case cases[] = {
        {".py", "#!/usr/bin/env python2\nx", "python3"},
        {".c", "", "c"},
        {".txt", "", ""},
        {"PYW", "", "python3"},
        {"..pyx", "", "python3"},
        {".h", "", "c"},
        {".scm", "", "sexpr"},
        {"wast", "", "wat"},
        {".txt", "line one\nline two\n  #!/usr/bin/python3 -u\n", "python3"},
        {".c", "#!\nint x;", "c"},
        {".c", "#!   \nint x;", "c"},
        {".txt", "#!/bin/sh\n", ""},
        {".txt", "#!/usr/bin/env\n", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Manager::suggestParser(c.ext, c.text), c.parser) << c.ext << " " << c.text;
    EXPECT_EQ(Manager::suggestParserfromFilenameExtension(".PY"), "python");
    EXPECT_EQ(Manager::suggestParserfromFilenameExtension("pxd"), "cython");
    EXPECT_EQ(Manager::suggestParserfromText("#!/usr/bin/env python2"), "python2");
    EXPECT_EQ(Manager::suggestParserfromText("#!/usr/bin/python3"), "python3");
    // Only the first 1000 characters count.
    EXPECT_EQ(Manager::suggestParserfromText(QString(1000, 'x') + "\n#!/usr/bin/python3"), "");

    // Registration also ignores leading dots and case. These calls go through static functions, so
    // the added extension and shebang word are not removed when the test ends.
    Manager::registerFilenameExtension("..MYEXT", "c");
    EXPECT_EQ(Manager::suggestParserfromFilenameExtension("myext"), "c");
    // The shebang word maps to the given parser's name, python, whatever the word itself is.
    Manager::registerShebangKeyword("tcc", PythonParser());
    EXPECT_EQ(Manager::suggestParserfromText("#!/usr/bin/tcc"), "python");
}

TEST(Manager, Fonts)
{
    const QFont font = Manager::defaultFont();
    // The default font is pinned at nine points; the list of font names may be empty but must not
    // begin with an empty name.
    EXPECT_EQ(font.pointSize(), 9);
    EXPECT_FALSE(font.family().isEmpty());
    const QStringList names = Manager::fontNames();
    EXPECT_TRUE(names.isEmpty() || !names.first().isEmpty());
}

TEST(CallLater, RunsInOrderAcrossThreadsAndSurvivesFailures)
{
    std::vector<int> order;
    StdoutCapture capture;
    // The extra argument 1 is handed to the callback when it runs. The throwing callback sits
    // between the other two and must not stop the second one.
    callLater([&order](int v) { order.push_back(v); }, 1);
    callLaterNamed("failing", [] { throw std::runtime_error("boom"); });
    callLater([&order] { order.push_back(2); });
    std::atomic<int> fromThread{0};
    QThread *thread = QThread::create([&] {
        for (int i = 0; i < 100; ++i)
            callLater([&fromThread] { ++fromThread; });
    });
    thread->start();
    // The thread is joined before any events are processed, so all 100 of its calls have been
    // queued by then.
    thread->wait();
    delete thread;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    const QString out = capture.text();
    EXPECT_EQ(order, std::vector<int>({1, 2}));
    EXPECT_EQ(fromThread.load(), 100);
    // A failure is reported under the given name, followed by the exception's message on the next
    // line.
    EXPECT_TRUE(out.contains("callback failed: failing:\nboom")) << out.toStdString();
}
