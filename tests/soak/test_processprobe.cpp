// What the soak run counts of its own process: if a handle did not show in the counts, the
// run's "handles do not grow" check could never fail.

#include "processprobe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace ruva_soak;

// Samples the process three times: before anything is opened, while one file, one socket and one
// thread are held, and after all three are released. Each count must move by exactly what was
// opened, so the test also relies on nothing else in this process opening descriptors or threads
// between the samples.
TEST(ProcessProbe, CountsEachOpenFileSocketAndThread)
{
    const ProcessSample before = sampleProcess();
    EXPECT_GT(before.rssKb, 0);
    EXPECT_GE(before.threads, 1);

    QTemporaryDir dir;
    QFile file(dir.filePath("f"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    // The worker waits on the condition variable until `release` is set, so it is still alive when
    // `open` is sampled.
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
    });

    const ProcessSample open = sampleProcess();
    // Two new descriptors, one for the file and one for the socket; only the socket also counts in
    // `sockets`.
    EXPECT_EQ(open.fds, before.fds + 2);
    EXPECT_EQ(open.sockets, before.sockets + 1);
    EXPECT_EQ(open.threads, before.threads + 1);

    {
        // `release` is set under the mutex before the notify, so the worker's predicate cannot
        // miss it.
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_one();
    // The join comes before the last sample, so the worker thread has fully exited when `after` is
    // taken.
    worker.join();
    ::close(sock);
    file.close();
    const ProcessSample after = sampleProcess();
    EXPECT_EQ(after.fds, before.fds);
    EXPECT_EQ(after.sockets, before.sockets);
    EXPECT_EQ(after.threads, before.threads);
}

TEST(ProcessProbe, HeapInUseFollowsAllocations)
{
    const ProcessSample before = sampleProcess();
    std::vector<char *> blocks;
    // Small blocks (from the heap's arena) and one large one (mapped on its own).
    for (int i = 0; i < 4000; ++i)
        blocks.push_back(static_cast<char *>(std::malloc(1000)));
    blocks.push_back(static_cast<char *>(std::malloc(8 << 20)));
    const ProcessSample held = sampleProcess();
    // Minimum growth: 4000 * 1000 + (8 << 20) = 4,000,000 + 8,388,608 = 12,388,608 bytes, which
    // integer division by 1024 turns into 12,098 KB.
    EXPECT_GE(held.heapKb - before.heapKb, (4000 * 1000 + (8 << 20)) / 1024);
    EXPECT_GE(held.heapTotalKb, held.heapKb);
    for (char *b : blocks)
        std::free(b);
    // Once every block is freed, heap in use must come back to within 1000 KB of the first sample.
    EXPECT_LT(sampleProcess().heapKb - before.heapKb, 1000);
}

TEST(ProcessProbe, FindsMarkedProcessesAndLeftFiles)
{
    // The mark carries this process's pid, so children started by another test process carry a
    // different value.
    const QString mark = QStringLiteral("probe-%1").arg(getpid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RUVA_SOAK_PROBE"), mark);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted());
    const QStringList found = markedProcesses(QStringLiteral("RUVA_SOAK_PROBE"), mark);
    ASSERT_EQ(found.size(), 1);
    // Each entry is the pid, a space and the command line with its arguments joined by spaces.
    EXPECT_EQ(found[0], QStringLiteral("%1 /bin/sleep 60").arg(child.processId()));
    // A value that only starts like the mark is another run's.
    EXPECT_TRUE(markedProcesses(QStringLiteral("RUVA_SOAK_PROBE"), mark.left(6)).isEmpty());
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_TRUE(markedProcesses(QStringLiteral("RUVA_SOAK_PROBE"), mark).isEmpty());

    QTemporaryDir dir;
    EXPECT_TRUE(entriesBelow(dir.path()).isEmpty());
    QDir(dir.path()).mkpath(QStringLiteral("a/b"));
    QFile(dir.filePath(QStringLiteral("a/b/.hidden"))).open(QIODevice::WriteOnly);
    // Both directories and files are listed, hidden ones included, as paths relative to the given
    // folder.
    EXPECT_EQ(entriesBelow(dir.path()),
              (QStringList{QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("a/b/.hidden")}));
}
