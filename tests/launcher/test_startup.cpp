// Start-up pieces and an end-to-end test run of the real executable.

#include "launcher/excepthook.h"
#include "launcher/startup.h"
#include "launcher/testrun.h"
#include "support/dialoganswers.h"
#include "support/files.h"
#include "tavik/misc.h"
#include "util/kel.h"
#include "util/startupnotes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ruva;

namespace
{

class EnvGuard
{
public:
    explicit EnvGuard(const char *name)
        : _name(name), _value(qgetenv(name)), _set(qEnvironmentVariableIsSet(name))
    {
    }
    ~EnvGuard()
    {
        if (_set)
            qputenv(_name, _value);
        else
            qunsetenv(_name);
    }

private:
    const char *_name;
    QByteArray _value;
    bool _set;
};

} // namespace

// The restart replaces the process by the same program with the same arguments, each kept
// whole (spaces and all).
TEST(Startup, RestartRunsTheProgramAgainWithTheSameArguments)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::cout.flush();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        restartProcess("/usr/bin/printf", {"[%s]", "two words", "--test"});
        ::_exit(42); // only when the restart failed
    }
    ::close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(out, "Restarting Ruva\n[two words][--test]");
}

TEST(Startup, QtEnvironmentKeepsAnExistingAutoScaleSetting)
{
    EnvGuard a("QT_AUTO_SCREEN_SCALE_FACTOR"), b("QT_MAC_WANTS_LAYER"), c("QT_XCB_GL_INTEGRATION");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    qunsetenv("QT_XCB_GL_INTEGRATION");
    prepareQtEnvironment();
    EXPECT_EQ(qgetenv("QT_AUTO_SCREEN_SCALE_FACTOR"), "1");
    EXPECT_EQ(qgetenv("QT_MAC_WANTS_LAYER"), "1");
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), "none");
    clearProgramOnlyEnvironment(); // children of the program must not inherit it
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
    prepareQtEnvironment();
    EXPECT_EQ(qgetenv("QT_AUTO_SCREEN_SCALE_FACTOR"), "0");
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), "xcb_egl");
    clearProgramOnlyEnvironment(); // a user setting stays
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), "xcb_egl");
}

TEST(Startup, ScaleFactorTextFromTheConfiguredValue)
{
    EnvGuard g("QT_SCREEN_SCALE_FACTORS");
    const struct {
        kel::Value value;
        const char *expected; // null: the variable is left alone
    } cases[] = {
        {kel::Value(1.0), "1.0"},   {kel::Value(1.25), "1.25"},          {kel::Value(2), "2.0"},
        {kel::Value("1.5"), "1.5"}, {kel::Value("big"), nullptr},        {kel::Value(), nullptr},
        {kel::Value(0.0), nullptr}, {kel::Value(kel::List{1}), nullptr},
    };
    for (const auto &c : cases) {
        qputenv("QT_SCREEN_SCALE_FACTORS", "untouched");
        const QString set = applyScaleFactor(c.value);
        if (c.expected) {
            EXPECT_EQ(set, c.expected);
            EXPECT_EQ(qgetenv("QT_SCREEN_SCALE_FACTORS"), QByteArray(c.expected));
        } else {
            EXPECT_TRUE(set.isNull()) << c.value.repr();
            EXPECT_EQ(qgetenv("QT_SCREEN_SCALE_FACTORS"), "untouched");
        }
    }
}

TEST(ExceptHook, ReportHasTheErrorThePlacesAndAnEmptyLine)
{
    const QString report = formatExceptionReport("std::runtime_error", "bad thing",
                                                 {"ruva(f+0x1) [0x1]", "ruva(g+0x2) [0x2]"});
    EXPECT_EQ(report, "Uncaught exception occurred: std::runtime_error: bad thing\n"
                      "  ruva(f+0x1) [0x1]\n  ruva(g+0x2) [0x2]\n\n");
}

TEST(ExceptHook, ErrorInAnEventHandlerIsReportedAndTheProgramGoesOn)
{
    static int argc = 1;
    static char name[] = "ruva_launcher_test";
    static char *argv[] = {name, nullptr};
    MyApp application(argc, argv);

    std::ostringstream err;
    std::streambuf *old = std::cerr.rdbuf(err.rdbuf());
    bool after = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("handler failed"); });
    QTimer::singleShot(10, [&] {
        after = true;
        application.quit();
    });
    application.exec();
    std::cerr.rdbuf(old);

    EXPECT_TRUE(after);
    EXPECT_NE(err.str().find("Uncaught exception occurred: std::runtime_error: handler failed\n"),
              std::string::npos)
        << err.str();
}

TEST(ExceptHookDeathTest, ErrorEscapingAThreadIsReportedBeforeTheEnd)
{
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_DEATH(
        {
            installExceptHook();
            std::thread([] { throw std::logic_error("lost in a thread"); }).join();
        },
        "Uncaught exception occurred: std::logic_error: lost in a thread");
}

TEST(TestRunText, StoppingAfterLine)
{
    EXPECT_EQ(stoppingAfterText(5.25), "Stopping after 5.250 s");
}

// Without a folder of its own for log.txt, the launcher logs to a new private file in the
// temp folder: a fixed name there could be a link that another user put in place.
TEST(TestLauncher, FallbackLogIsANewPrivateFile)
{
    static int argc = 1;
    static char name[] = "ruva_launcher_test";
    static char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (!QCoreApplication::instance())
        application = std::make_unique<QCoreApplication>(argc, argv);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    EnvGuard tmpdir("TMPDIR"), out("RUVA_TEST_LOG_NAME"), child("RUVA_TEST_CHILD");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qunsetenv("RUVA_TEST_CHILD");
    const QString victim = tmp.filePath("victim.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me\n");
    }
    for (const char *fixed : {"ruva-log.txt", "log.txt"})
        ASSERT_TRUE(QFile::link(victim, tmp.filePath(fixed)));
    // A stand-in for the program that records which log file it was given.
    const QString record = tmp.filePath("record");
    const QString script = tmp.filePath("fake-ruva");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$RUVA_LOG\" > \"$RUVA_TEST_LOG_NAME\"\n");
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("RUVA_TEST_LOG_NAME", QFile::encodeName(record));

    for (const QString &logFolder : {QString(), tmp.filePath("no such folder")}) {
        ASSERT_EQ(runTestLauncher(script, logFolder), 0);
        QFile r(record);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(r.readAll()).trimmed();
        EXPECT_EQ(QFileInfo(log).path(), tmp.path()) << log.toStdString();
        EXPECT_FALSE(QFileInfo(log).isSymLink()) << log.toStdString();
        struct stat st {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(log).constData(), &st), 0) << log.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        QFile::remove(log);
    }
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep me\n"));
}

// Kernels, other children and a restarted program inherit every descriptor that is not
// closed on exec: none of them may be a copy of the program's standard error.
TEST(Startup, NoInheritableCopyOfStandardError)
{
    // Make sure the program's own copy, if any, exists in this process.
    tavik::print_original_stderr("");
    struct stat err {
    };
    ASSERT_EQ(::fstat(2, &err), 0);
    for (int fd = 3; fd < 1024; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        struct stat st {
        };
        if (flags < 0 || (flags & FD_CLOEXEC) || ::fstat(fd, &st) != 0)
            continue;
        EXPECT_FALSE(st.st_dev == err.st_dev && st.st_ino == err.st_ino)
            << "descriptor " << fd << " is an inheritable copy of standard error";
    }
}

// Starts the real program with --test in a fresh home, offscreen, and checks the
// log file that the launcher leaves next to the executable.
TEST(EndToEnd, TestRunClosesTheWindowAndLogsTheStoppingLine)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString exe = QStringLiteral(RUVA_EXECUTABLE);
    const QString log = QFileInfo(exe).absoluteDir().filePath("log.txt");
    QFile::remove(log);
    // The first shell runs the system's python3.
    ASSERT_TRUE(QDir(home.path()).mkpath(".config/ruva"));
    QFile config(home.filePath(".config/ruva/config.nold"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("shellConfigs2 = list:\n  dict:\n    name = 'Python'\n"
                 "    exe = '/usr/bin/python3'\n    gui = 'None'\n");
    config.close();

    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.remove("XDG_DATA_HOME");
    env.remove("XDG_CONFIG_HOME");
    env.remove("RUVA_LOG");
    env.remove("RUVA_TEST_CHILD");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(exe, {"--test"});
    ASSERT_TRUE(proc.waitForFinished(120000));
    const QString output = QString::fromUtf8(proc.readAll());
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0) << output.toStdString();

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << output.toStdString();
    const QString logText = QString::fromUtf8(f.readAll());
    // The run serves commands unless another instance holds the port.
    EXPECT_TRUE(output.contains("Our command server is *not* running") ||
                output.contains("Started our command server"))
        << output.toStdString();
    // The full window ran: a shell with its kernel at the prompt when the run ended.
    EXPECT_TRUE(output.contains("First shell: Ready")) << output.toStdString();
    EXPECT_TRUE(logText.contains("*** testrunTimerCallback:")) << logText.toStdString();
    const QRegularExpression stopping("Stopping after (\\d+\\.\\d+) s\\n");
    const auto m = stopping.match(logText);
    ASSERT_TRUE(m.hasMatch()) << logText.toStdString();
    EXPECT_GT(m.captured(1).toDouble(), 5.0);

    // Closing saved the configuration in the per-user folder of the fresh home.
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".config/ruva/config.nold")));
    EXPECT_TRUE(QFileInfo(home.filePath(".local/share/ruva/tools")).isDir());
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".local/share/ruva/command_history.py")));
    // The configuration (with the shells' environments), the history and the data folder
    // are for this user only.
    const std::pair<const char *, int> privateEntries[] = {
        {".config/ruva", 0700},
        {".local/share/ruva", 0700},
        {".config/ruva/config.nold", 0600},
        {".local/share/ruva/command_history.py", 0600}};
    for (const auto &entry : privateEntries) {
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(home.filePath(entry.first)).constData(), &st), 0)
            << entry.first;
        EXPECT_EQ(int(st.st_mode & 0777), entry.second) << entry.first;
    }
}

// A corrupt user configuration does not stop the program: it runs with the defaults, says
// what happened, and the bad file is kept whole under a new name.
TEST(EndToEnd, ACorruptUserConfigIsSetAsideAndTheProgramRunsWithTheDefaults)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath(".config/ruva");
    QDir().mkpath(folder);
    const QString cfg = folder + "/config.nold";
    const QByteArray bad("view = dict:\n  fontname = '\xff'\n");
    ASSERT_TRUE(ruva_test::writeFile(cfg, bad));
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.remove("XDG_DATA_HOME");
    env.remove("XDG_CONFIG_HOME");
    env.remove("RUVA_LOG");
    env.remove("RUVA_TEST_CHILD");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(QStringLiteral(RUVA_EXECUTABLE), {"--test"});
    ASSERT_TRUE(proc.waitForFinished(120000));
    const QString output = QString::fromUtf8(proc.readAll());
    EXPECT_EQ(proc.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(
        output.contains("Error while reading config file '" + cfg + "', maybe it's corrupt?"))
        << output.toStdString();
    EXPECT_TRUE(output.contains("The configuration file '" + cfg + "' could not be read"))
        << output.toStdString();
    const QStringList kept = QDir(folder).entryList({"config.nold.corrupt-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("the file was kept as '" + folder + "/" + kept[0] + "'"))
        << output.toStdString();
    EXPECT_EQ(ruva_test::readFile(QDir(folder).filePath(kept[0])), bad);
    // The run ended normally and wrote a fresh configuration of its own.
    EXPECT_TRUE(kel::load(cfg.toStdString())->contains("view"));
}

// The problems noted while starting reach the user together, in one box, once.
TEST(Startup, ProblemsNotedWhileStartingAreShownTogetherOnce)
{
    takeStartupProblems();
    noteStartupProblem("first problem");
    noteStartupProblem("second problem");
    ruva_test::DialogAnswers answers;
    answers.button(QMessageBox::Ok);
    EXPECT_EQ(showStartupProblems(nullptr), 2);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answers.asked()[0].text, "first problem\n\nsecond problem");
    EXPECT_EQ(showStartupProblems(nullptr), 0);
    EXPECT_EQ(answers.asked().size(), 1);
}
