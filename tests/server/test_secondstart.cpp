// Real runs of the program (offscreen, in a fresh home, on a test port): a second start
// hands its files to the first window and ends; with no answer it opens a window of its own.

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

// What a closed run saved as its open files.
QString savedOpenFiles(const QString &home)
{
    const kel::DictPtr saved =
        kel::load(QDir(home).filePath(".config/ruva/config.nold").toStdString());
    return QString::fromStdString(saved->getPath("state.editorState2").repr());
}

} // namespace

// The second start comes as soon as the first one serves, while its window may still be
// being built: nothing is lost, and each file opens in the first window.
TEST(SecondStart, HandsItsFilesToTheFirstWindowAndEnds)
{
    ruva_test::app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = makeHome(dir);
    const QString notes = QDir(dir.path()).absoluteFilePath("notes.txt");
    const QString other = QDir(dir.path()).absoluteFilePath("other file.py");
    ASSERT_TRUE(ruva_test::writeFile(notes, "remember\n"));
    ASSERT_TRUE(ruva_test::writeFile(other, "x = 1\n"));
    const int port = [] {
        SilentListener l;
        return l.port;
    }();

    ProgramRun first(home, port);
    first.start({});
    ASSERT_TRUE(first.waitForOutput("Started our command server")) << first.output().toStdString();

    ProgramRun second(home, port, dir.path());
    second.start({"./notes.txt", "other file.py"});
    ASSERT_TRUE(second.proc.waitForFinished(60000)) << second.output().toStdString();
    const QString reply = second.output();
    EXPECT_EQ(second.proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.proc.exitCode(), 0) << reply.toStdString();
    // One request per file, each named by its absolute path.
    EXPECT_TRUE(reply.contains("Try opening file '" + notes + "'\nTry opening file '" + other +
                               "'"))
        << reply.toStdString();
    EXPECT_FALSE(reply.contains("Started our command server"));
    EXPECT_FALSE(reply.contains("Our command server is *not* running"));

    // Closing through the server saves the open files: the handed-over ones are among them.
    // (Until the first window exists, closing is refused; it runs after the files opened.)
    std::string closing;
    ASSERT_TRUE(ruva_test::waitFor(
        [&] {
            closing = tavik::do_request("127.0.0.1:" + std::to_string(port), "close", 5.0)
                          .value_or("");
            return closing == "Closing Ruva\r\n";
        },
        60000))
        << closing;
    ASSERT_TRUE(first.proc.waitForFinished(60000)) << first.output().toStdString();
    EXPECT_EQ(first.proc.exitCode(), 0) << first.output().toStdString();
    EXPECT_TRUE(first.output().contains("Stopped our command server.")) << first.output().toStdString();
    const QString open = savedOpenFiles(home);
    EXPECT_TRUE(open.contains(notes)) << open.toStdString();
    EXPECT_TRUE(open.contains(other)) << open.toStdString();
}

// A listener that takes the connection but never answers: after waiting for the answer the
// second start opens the file in a window of its own (a test run, which closes itself and
// saves what it had open).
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
    second.proc.setProcessEnvironment([&] {
        QProcessEnvironment env = second.proc.processEnvironment();
        env.insert("RUVA_TEST_CHILD", "1"); // the test run itself, not its launcher
        return env;
    }());
    second.start({"--test", notes});
    ASSERT_TRUE(second.proc.waitForFinished(120000)) << second.output().toStdString();
    const QString out = second.output();
    EXPECT_EQ(second.proc.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("Our command server is *not* running")) << out.toStdString();
    EXPECT_FALSE(out.contains("Try opening file")) << out.toStdString();
    EXPECT_TRUE(out.contains("Stopping after")) << out.toStdString();
    EXPECT_TRUE(savedOpenFiles(home).contains(notes)) << savedOpenFiles(home).toStdString();
}
