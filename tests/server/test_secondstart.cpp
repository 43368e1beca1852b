// Two real runs of the program (offscreen, in a fresh home, on a test port): a second start
// hands its file to the first window and ends; with no answer it opens a window of its own.

#include "core/commandline.h"
#include "tavik/clientserver.h"
#include "util/kel.h"

#include "support/files.h"
#include "support/testapp.h"

#include "silentlistener.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

class ProgramRun
{
public:
    ProgramRun(const QString &home, int port, const QString &workDir = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.remove("XDG_DATA_HOME");
        env.remove("XDG_CONFIG_HOME");
        env.remove("RUVA_LOG");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("RUVA_SERVER_ADDRESS", QStringLiteral("127.0.0.1:%1").arg(port));
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::MergedChannels);
        if (!workDir.isEmpty())
            proc.setWorkingDirectory(workDir);
    }
    ~ProgramRun()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
    void start(const QStringList &args) { proc.start(QStringLiteral(RUVA_EXECUTABLE), args); }
    // Everything printed so far.
    QString output()
    {
        _out += QString::fromUtf8(proc.readAll());
        return _out;
    }
    bool waitForOutput(const QString &text, int ms = 60000)
    {
        return ruva_test::waitFor([&] { return output().contains(text); }, ms);
    }

    QProcess proc;

private:
    QString _out;
};

QString makeHome(QTemporaryDir &dir)
{
    QDir().mkpath(dir.filePath("home"));
    return dir.filePath("home");
}

} // namespace

TEST(SecondStart, HandsARelativeFileToTheFirstWindowAndEnds)
{
    ruva_test::app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = makeHome(dir);
    const QString notes = QDir(dir.path()).absoluteFilePath("notes.txt");
    ASSERT_TRUE(ruva_test::writeFile(notes, "remember\n"));
    const int port = [] {
        SilentListener l;
        return l.port;
    }();

    ProgramRun first(home, port);
    first.start({});
    ASSERT_TRUE(first.waitForOutput("Started our command server")) << first.output().toStdString();

    // Until the first window has its editor tabs, it can only say it is warming up.
    QString reply;
    ASSERT_TRUE(ruva_test::waitFor(
        [&] {
            ProgramRun second(home, port, dir.path());
            second.start({"./notes.txt"});
            if (!second.proc.waitForFinished(60000))
                return false;
            reply = second.output();
            EXPECT_EQ(second.proc.exitCode(), 0) << reply.toStdString();
            return !reply.contains("Still warming up ...");
        },
        60000))
        << reply.toStdString();
    // "./notes.txt" went over as its absolute path.
    EXPECT_TRUE(reply.contains("Try opening file '" + notes + "'")) << reply.toStdString();
    EXPECT_FALSE(reply.contains("Started our command server"));

    // Closing through the server saves the open files, the handed-over one among them.
    EXPECT_EQ(tavik::do_request("127.0.0.1:" + std::to_string(port), "close", 5.0).value_or(""),
              "Closing Ruva\r\n");
    ASSERT_TRUE(first.proc.waitForFinished(60000)) << first.output().toStdString();
    EXPECT_EQ(first.proc.exitCode(), 0) << first.output().toStdString();
    EXPECT_TRUE(first.output().contains("Stopped our command server.")) << first.output().toStdString();
    const kel::DictPtr saved =
        kel::load(QDir(home).filePath(".config/ruva/config.nold").toStdString());
    EXPECT_NE(QString::fromStdString(saved->getPath("state.editorState2").repr()).indexOf(notes), -1)
        << saved->getPath("state.editorState2").repr();
}

TEST(SecondStart, NoReplyInTimeMeansAWindowOfItsOwn)
{
    ruva_test::app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = makeHome(dir);
    const QString notes = dir.filePath("notes.txt");
    ASSERT_TRUE(ruva_test::writeFile(notes, "remember\n"));
    SilentListener silent; // holds the port and never answers

    ProgramRun second(home, silent.port);
    second.start({notes});
    ASSERT_TRUE(second.waitForOutput("Our command server is *not* running"))
        << second.output().toStdString();
    EXPECT_FALSE(second.output().contains("Try opening file"));
    // It goes on to a window of its own instead of ending.
    ruva_test::settle(1000);
    EXPECT_EQ(second.proc.state(), QProcess::Running) << second.output().toStdString();
}
