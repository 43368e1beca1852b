// Stream capture: history, RUVA_LOG, listeners, per-thread lines, status bar.

#include "core/app.h"
#include "core/window/mainwindow.h"
#include "core/ruvalogging.h"
#include "util/config.h"
#include "util/folders.h"

#include "support/testapp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

using namespace ruva;

namespace
{

// Every test starts with the application and no RUVA_LOG. TearDown removes the listeners and stops
// capture, so lambdas that hold references to a test's locals are never called after the test
// ends.
class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        qunsetenv("RUVA_LOG");
    }
    void TearDown() override
    {
        splitConsole(); // listeners off
        stopCapture();
        qunsetenv("RUVA_LOG");
    }
};

// If the file can't be opened, the result is empty, so the comparison fails rather than crashes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST_F(LoggingTest, SplitterPassesTextToTheUnderlyingStream)
{
    std::stringbuf under;
    // The splitter holds text until a line feed; a flush passes on the unfinished rest, here
    // "next".
    OutputStreamSplitter splitter(&under);
    std::ostream out(&splitter);
    out << "partial " << 42;
    EXPECT_EQ(under.str(), ""); // held until the line ends
    out << " done\nnext";
    EXPECT_EQ(under.str(), "partial 42 done\n");
    out.flush();
    EXPECT_EQ(under.str(), "partial 42 done\nnext");

    OutputStreamSplitter dummy(nullptr); // no real stream: writes are discarded
    std::ostream(&dummy) << "into the void\n";
}

TEST_F(LoggingTest, HistoryHoldsEarlierLinesForALateListener)
{
    // The first call starts capture with no listeners, so these lines go only to the history. The
    // second call returns that history and attaches the out and err listeners.
    splitConsole();
    std::cout << "before the logger opened" << std::endl;
    std::cerr << "an error line" << std::endl;

    QStringList received;
    const QString history = splitConsole([&](const QString &t) { received << "out:" + t; },
                                         [&](const QString &t) { received << "err:" + t; });
    EXPECT_TRUE(history.contains("before the logger opened\n"));
    EXPECT_TRUE(history.contains("an error line\n"));
    EXPECT_LT(history.indexOf("before the logger"), history.indexOf("an error line"));

    std::cout << "after" << std::endl;
    // clog output reaches the error listener, not the output one.
    std::clog << "clog goes to the error stream" << std::endl;
    EXPECT_EQ(received, (QStringList{"out:after\n", "err:clog goes to the error stream\n"}));
    EXPECT_TRUE(logHistory().endsWith("after\nclog goes to the error stream\n"));
}

TEST_F(LoggingTest, LogFileHoldsBothStreamsInOrder)
{
    QTemporaryDir tmp;
    const QString log = tmp.filePath("log.txt");
    // RUVA_LOG is set before capture starts. The file then gets cout, cerr and qWarning lines in
    // the order they were written.
    qputenv("RUVA_LOG", log.toUtf8());
    splitConsole();
    std::cout << "one" << std::endl;
    std::cerr << "two" << std::endl;
    std::cout << "three\n" << std::flush;
    qWarning("four");
    EXPECT_EQ(readAll(log), QByteArray("one\ntwo\nthree\nfour\n"));
    // Emptying the variable stops further appends without calling splitConsole again.
    qputenv("RUVA_LOG", "");
    std::cout << "not logged" << std::endl;
    EXPECT_EQ(readAll(log), QByteArray("one\ntwo\nthree\nfour\n"));
}

TEST_F(LoggingTest, ListenerErrorsAreIgnoredAndPrintingListenersDoNotLoop)
{
    int calls = 0;
    // The listener runs once per line, so calls ends at 2. Its own printing goes to the history
    // without re-entering it, and its exception doesn't stop output.
    splitConsole([&](const QString &) {
        ++calls;
        std::cout << "listener talks" << std::endl; // must not call itself again
        throw std::runtime_error("listener failed");
    });
    std::cout << "first" << std::endl;
    std::cout << "second" << std::endl;
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(logHistory().contains("listener talks\n"));
}

TEST_F(LoggingTest, LinesFromSeveralThreadsStayWhole)
{
    std::mutex m;
    QStringList chunks;
    // Workers call the listener from their own threads, hence the mutex.
    splitConsole([&](const QString &t) {
        std::lock_guard<std::mutex> lock(m);
        chunks << t;
    });
    const int threads = 4, lines = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < lines; ++i)
                std::cout << "thread " << t << " line " << i << " end" << '\n';
            std::cout.flush();
        });
    for (auto &w : workers)
        w.join();
    // 4 threads times 300 lines gives 1200 chunks, and each must be exactly one whole line.
    ASSERT_EQ(chunks.size(), threads * lines);
    const QRegularExpression whole("^thread \\d line \\d+ end\\n$");
    for (const QString &c : chunks)
        ASSERT_TRUE(whole.match(c).hasMatch()) << c.toStdString();
}

TEST_F(LoggingTest, TimeStampedPrint)
{
    EXPECT_EQ(timeStamp(QDateTime(QDate(2026, 12, 4), QTime(9, 1, 8))), "2026-12-04 09:01:08");
    QStringList got;
    splitConsole([&](const QString &t) { got << t; });
    print(QStringList{"a", "b"});
    // With "|" as separator the output is ": |x|y", so the separator also comes before the first
    // item.
    print(QStringList{"x", "y"}, "|");
    print("single");
    ASSERT_EQ(got.size(), 3);
    const QString stamp = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";
    EXPECT_TRUE(QRegularExpression("^" + stamp + ": a b\\n$").match(got[0]).hasMatch())
        << got[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^" + stamp + ": \\|x\\|y\\n$").match(got[1]).hasMatch())
        << got[1].toStdString();
    EXPECT_TRUE(QRegularExpression("^" + stamp + ": single\\n$").match(got[2]).hasMatch());
}

TEST_F(LoggingTest, StatusBarShowsLinesWhenSwitchedOn)
{
    folders().ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
    config()->setPath("view.showStatusbar", 1);
    MainWindow window;
    splitConsole();
    QStatusBar *bar = window.statusBar();

    std::cout << "hello status" << std::endl;
    EXPECT_EQ(bar->currentMessage(), "hello status");
    std::cout << std::endl;        // a lone line feed keeps the message
    std::cout << "x" << std::endl; // so does a single character
    EXPECT_EQ(bar->currentMessage(), "hello status");

    // A line from a worker reaches the bar only once events are processed, so the loop pumps them
    // for up to 10 s.
    std::thread([] { std::cerr << "from a worker" << std::endl; }).join();
    QElapsedTimer t;
    t.start();
    while (bar->currentMessage() != "from a worker" && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(bar->currentMessage(), "from a worker");

    // With the status bar switched off, new lines leave the last message in place.
    config()->setPath("view.showStatusbar", 0);
    std::cout << "hidden" << std::endl;
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->currentMessage(), "from a worker");
    stopCapture();
}

// Text without a final line feed still reaches the log when the process ends, and
// the last flush of the standard streams at exit (after this thread's buffers are
// gone) is safe.
TEST(LoggingExitTest, UnfinishedLineIsWrittenAtExit)
{
    // The threadsafe style starts the child by running the test binary again instead of forking.
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    // A fixed name: the death test's child runs this test again from its start.
    const QString log = QStringLiteral(RUVA_BINARY_DIR "/logging_exit_test.txt");
    QFile::remove(log);
    EXPECT_EXIT(
        {
            qputenv("RUVA_LOG", log.toUtf8());
            splitConsole();
            std::thread([] { std::cout << "worker tail"; }).join();
            std::cout << "main tail";
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // Both unfinished tails reach the file. The worker's comes first, since it was joined before
    // the main thread wrote.
    EXPECT_EQ(readAll(log), QByteArray("worker tailmain tail"));
    QFile::remove(log);
}
