// The crash-recovery store: copies survive a killed process and are offered to the next
// run; a clean exit leaves nothing.

#include "core/editor/autosave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ruva;

namespace
{

// Starts the helper that saves one document into the store at `folder` and waits.
std::unique_ptr<QProcess> startSaver(const QString &folder, const QString &docId,
                                     const QString &path, const QString &text)
{
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(RUVA_HELPER_EXE), {"autosave", folder, docId, path, text});
    if (!p->waitForReadyRead(30000) || !p->readAllStandardOutput().startsWith("ready"))
        return nullptr;
    return p;
}

} // namespace

TEST(Autosave, KilledRunLeavesItsDocumentsForTheNextStart)
{
    QTemporaryDir dir;
    const QString text = QString::fromUtf8("x = 'caf\xC3\xA9'\nprint(x)\n");
    auto child = startSaver(dir.path(), "/work/a.py", "/work/a.py", text);
    ASSERT_TRUE(child);

    // While it runs, another store neither claims nor lists its documents.
    {
        AutosaveStore live(dir.path());
        ASSERT_TRUE(live.start());
        EXPECT_TRUE(live.leftovers().isEmpty());
        live.cleanExit();
    }

    child->kill(); // SIGKILL: no clean exit
    ASSERT_TRUE(child->waitForFinished(30000));

    AutosaveStore next(dir.path());
    ASSERT_TRUE(next.start());
    const QList<AutosaveEntry> left = next.leftovers();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].docId, "/work/a.py");
    EXPECT_EQ(left[0].originalPath, "/work/a.py");
    EXPECT_EQ(left[0].name, "a.py");
    EXPECT_EQ(left[0].text, text);
    EXPECT_EQ(left[0].encoding.lineEndings, "\r\n");
    EXPECT_TRUE(left[0].encoding.useBom);
    EXPECT_TRUE(left[0].time.isValid());

    // A third store started meanwhile does not get the claimed leftovers twice.
    {
        AutosaveStore third(dir.path());
        ASSERT_TRUE(third.start());
        EXPECT_TRUE(third.leftovers().isEmpty());
        third.cleanExit();
    }

    next.discardLeftovers();
    EXPECT_TRUE(next.leftovers().isEmpty());
    next.cleanExit();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(Autosave, SaveReplaceRemoveAndCleanExit)
{
    QTemporaryDir dir;
    AutosaveStore store(dir.path());
    ASSERT_TRUE(store.start());
    EXPECT_TRUE(store.save("<tmp 1>", QString(), "first"));
    EXPECT_TRUE(store.save("<tmp 1>", QString(), "second"));
    EXPECT_TRUE(store.save("/p/b.py", "/p/b.py", "bee"));
    EXPECT_EQ(store.savedIds(), QStringList({"<tmp 1>", "/p/b.py"}));
    store.remove("/p/b.py");
    EXPECT_EQ(store.savedIds(), QStringList({"<tmp 1>"}));

    // A run that ends without cleanExit (the destructor only) leaves the copy behind, all
    // of it, a NUL character included.
    const QString session = store.sessionFolder();
    const QString crashedText = QString("lost?") + QChar(0) + "not lost\n";
    {
        AutosaveStore crashed(dir.path());
        ASSERT_TRUE(crashed.start());
        crashed.save("<tmp 2>", QString(), crashedText);
    }
    AutosaveStore next(dir.path());
    ASSERT_TRUE(next.start());
    const QList<AutosaveEntry> left = next.leftovers();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].name, "<tmp 2>");
    EXPECT_EQ(left[0].text, crashedText);
    // Kept for later: the next start offers it again.
    next.cleanExit();
    AutosaveStore again(dir.path());
    ASSERT_TRUE(again.start());
    EXPECT_EQ(again.leftovers().size(), 1);
    again.discardLeftovers();
    again.cleanExit();

    store.cleanExit();
    EXPECT_FALSE(QDir(session).exists());
    EXPECT_FALSE(store.save("<tmp 1>", QString(), "after exit"));
}

// Unsaved text is for its user's eyes only: the store's folders and every file it writes.
TEST(Autosave, CopiesAreForTheUserOnly)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("autosave");
    AutosaveStore store(folder);
    ASSERT_TRUE(store.start());
    ASSERT_TRUE(store.save("/p/secret.py", "/p/secret.py", "password = 'x'"));
    auto mode = [](const QString &path) {
        struct stat st {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(store.sessionFolder()), 0700);
    const QStringList files = QDir(store.sessionFolder()).entryList({"*.txt", "*.json"}, QDir::Files);
    EXPECT_EQ(files.size(), 2) << files.join('|').toStdString();
    for (const QString &f : files)
        EXPECT_EQ(mode(QDir(store.sessionFolder()).filePath(f)), 0600) << f.toStdString();
    store.cleanExit();
}

TEST(Autosave, MarkerOfAnotherProgramIsStale)
{
    // The recorded process id now belongs to another program (process 1 is not us).
    QTemporaryDir dir;
    QString session;
    {
        AutosaveStore earlier(dir.path());
        ASSERT_TRUE(earlier.start());
        earlier.save("<tmp 3>", QString(), "text of 3");
        session = earlier.sessionFolder();
    }
    QFile lock(session + "/running.lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("1\n" + QCoreApplication::applicationName().toUtf8() + "\n"
               + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    AutosaveStore next(dir.path());
    ASSERT_TRUE(next.start());
    ASSERT_EQ(next.leftovers().size(), 1);
    EXPECT_EQ(next.leftovers()[0].text, "text of 3");
    next.discardLeftovers();
    next.cleanExit();
}
