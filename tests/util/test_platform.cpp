// The system calls behind the program's processes, files and own path, on this system.
#include "util/platform.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace ruva;

TEST(Platform, FileModificationTimeKeepsTheSystemsPrecision)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.py"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each time is written and read back; for 86400001 ms the result should be seconds 86400 and
    // nanoseconds 1000000, giving 86400000 + 1 ms.
    for (const qint64 ms : {qint64(1700000000123), qint64(86400001)}) {
        ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC),
                                  QFileDevice::FileModificationTime));
        const auto t = platform::fileModificationTime(path);
        ASSERT_TRUE(t.has_value()) << ms;
        EXPECT_EQ(t->seconds * 1000 + t->nanoseconds / 1000000, ms);
        EXPECT_GE(t->nanoseconds, 0);
        EXPECT_LT(t->nanoseconds, 1000000000);
    }
    // A missing file yields an empty optional.
    EXPECT_FALSE(platform::fileModificationTime(dir.filePath(QStringLiteral("missing"))));
}

TEST(Platform, ProcessesAndTheProgramsOwnPath)
{
    EXPECT_EQ(platform::parentProcessId(::getpid()), long(::getppid()));
    // A process id this large is expected to give 0.
    EXPECT_EQ(platform::parentProcessId(0x7ffffff0), 0);
    const QFileInfo self(platform::ownExecutablePath());
    EXPECT_TRUE(self.isFile());
    // The path must be the running test executable itself.
    EXPECT_EQ(self.fileName(), QStringLiteral("ruva_util_folders_test"));
}

TEST(Platform, PipeCarriesBytesAndIsNotInherited)
{
    int fds[2];
    QString error;
    ASSERT_TRUE(platform::makePipe(fds, &error)) << error.toStdString();
    // Both ends must carry close-on-exec.
    for (int fd : fds)
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    ASSERT_EQ(::write(fds[1], "abc", 3), 3);
    // Closing the write end before reading is what lets the second read see end of file.
    platform::closeDescriptor(fds[1]);
    char buf[8];
    EXPECT_EQ(::read(fds[0], buf, sizeof buf), 3);
    EXPECT_EQ(::read(fds[0], buf, sizeof buf), 0); // the only writer is closed
    platform::closeDescriptor(fds[0]);
}
