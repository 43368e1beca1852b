#include "launcher/startup.h"

#include "core/app.h"
#include "core/calllater.h"
#include "core/commandline.h"
#include "core/kernel/kernelmanager.h"
#include "core/messagebox.h"
#include "core/ruvalogging.h"
#include "core/window/mainwindow.h"
#include "launcher/excepthook.h"
#include "launcher/testrun.h"
#include "tools/toolmanager.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/locale.h"
#include "util/logging.h"
#include "util/platform.h"
#include "util/privatefiles.h"
#include "util/startupnotes.h"
#include "util/themes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

#include <cerrno>
#include <clocale>
#include <cstring>
#include <vector>
#include <cmath>
#include <iostream>

#if !defined(Q_OS_WIN)
#include <unistd.h>
#endif

namespace ruva
{

namespace
{

const char *const TestChildVariable = "RUVA_TEST_CHILD";
bool g_setGlIntegration = false;

QStringList argumentList(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// The text of a float as its shortest form that reads back, with at least one
// digit after the point (1.0, 1.25).
QString floatText(double v)
{
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

#if defined(Q_OS_WIN)
// System-wide awareness first, then per monitor; a system without the call (or
// one that refuses) keeps its default.
void declareDpiAware()
{
    using SetAwareness = long(__stdcall *)(int);
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        if (auto set = reinterpret_cast<SetAwareness>(
                reinterpret_cast<void *>(GetProcAddress(shcore, "SetProcessDpiAwareness")))) {
            set(1);
            set(2);
        }
    }
}
#endif

void setProcessLocale()
{
    for (const char *name : {"", "C", "en_US", "en_US.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_ALL, name))
            return;
}

} // namespace

QString executablePath(const char *argv0)
{
    const QString self = platform::ownExecutablePath();
    if (!self.isEmpty())
        return self;
    return QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath();
}

void prepareQtEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_AUTO_SCREEN_SCALE_FACTOR"))
        qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    qputenv("QT_MAC_WANTS_LAYER", "1");
    // The program draws no OpenGL; loading the GL stack for the X11 windows costs
    // a large share of the start-up time and memory. A user setting wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        g_setGlIntegration = true;
    }
}

void clearProgramOnlyEnvironment()
{
    // Kernels and other children inherit the environment; the user's own GUI code
    // in a kernel may well need OpenGL.
    if (g_setGlIntegration) {
        qunsetenv("QT_XCB_GL_INTEGRATION");
        g_setGlIntegration = false;
    }
}

QString applyScaleFactor(const kel::Value &value)
{
    double factor = 0;
    bool ok = false;
    if (value.isNumber()) {
        factor = value.toFloat();
        ok = true;
    } else if (value.isString()) {
        factor = QString::fromStdString(value.toString()).trimmed().toDouble(&ok);
    }
    // A factor of zero, a negative one or an infinity would leave the toolkit
    // without a usable screen size.
    if (!ok || !std::isfinite(factor) || factor <= 0)
        return QString();
    const QString text = floatText(factor);
    qputenv("QT_SCREEN_SCALE_FACTORS", text.toUtf8());
    return text;
}

int runTestLauncher(const QString &executable, const QString &logFolder)
{
    QString logPath;
    if (!logFolder.isEmpty()) {
        logPath = QDir(logFolder).absoluteFilePath(QStringLiteral("log.txt"));
        QFile log(logPath);
        if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            log.close();
        } else {
            logError(QStringLiteral("Cannot write ") + logPath +
                     QStringLiteral(", logging to the temp folder"));
            logPath.clear();
        }
    }
    if (logPath.isEmpty()) {
        // A fixed name in the shared temp folder could be a link another user put there.
        logPath = makePrivateTempFile(QDir::tempPath(), QStringLiteral("ruva-log-XXXXXX.txt"));
        if (logPath.isEmpty()) {
            logError(QStringLiteral("Cannot make a log file in the temp folder"));
            return 1;
        }
        logError(QStringLiteral("Logging to ") + logPath);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RUVA_LOG"), logPath);
    env.insert(QLatin1String(TestChildVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(executable, QStringList{QStringLiteral("--test")});
    if (!child.waitForStarted(-1)) {
        logError(QStringLiteral("Could not start ") + executable);
        return 1;
    }
    child.waitForFinished(-1);
    if (child.exitStatus() != QProcess::NormalExit) {
        logError(QStringLiteral("The test run crashed"));
        return 1;
    }
    return child.exitCode();
}

QString usageText()
{
    return QStringLiteral(
        "Usage: ruva [options] [files...]\n"
        "\n"
        "Ruva, an IDE for interactive and scientific Python work.\n"
        "\n"
        "Arguments:\n"
        "  files...      files to open in the editor; when Ruva already runs,\n"
        "                they open in that window\n"
        "\n"
        "Options:\n"
        "  --test        automatic test run: start, close after five seconds and\n"
        "                leave a \"Stopping after\" line in the log file\n"
        "  --version     print the version and exit\n"
        "  -h, --help    print this help and exit\n"
        "\n"
        "Environment:\n"
        "  RUVA_LOG                         file that receives a copy of the log\n"
        "  RUVA_DEFAULT_SHELL_PYTHON_EXE    an extra Python interpreter to offer\n");
}

QString versionText()
{
    return QStringLiteral("Ruva %1").arg(App::version());
}

QString testLogFolder(const QString &exe)
{
    const QString exeDir = QFileInfo(exe).absolutePath();
    // An installed program's folder is a system folder (/usr/bin), not a place for a
    // log file; the user's data folder is.
    if (isInstalled(exeDir)) {
        try {
            return prepare_appdata_appconfig_dirs(exeDir, false).first;
        } catch (const FolderError &) {
            return QString(); // the launcher makes a private file in the temp folder
        }
    }
    return exeDir;
}

int launcherMain(int argc, char **argv, const QString &sourceDir)
{
    const QStringList args = argumentList(argc, argv);
    // Answered before anything starts: no command server, no window, no folders made.
    for (const QString &arg : args) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::cout << usageText().toStdString() << std::flush;
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            std::cout << versionText().toStdString() << std::endl;
            return 0;
        }
    }
    if (args.contains(QStringLiteral("--test")) && !qEnvironmentVariableIsSet(TestChildVariable)) {
        const QString exe = executablePath(argv[0]);
        // The launcher itself needs no window, only an application object for the
        // child process handling.
        QCoreApplication launcherApp(argc, argv);
        return runTestLauncher(exe, testLogFolder(exe));
    }
    return runProgram(argc, argv, sourceDir);
}

bool startFirstHalf(const QStringList &arguments, const QString &exeDir, const QString &sourceDir,
                    int *exitCode)
{
    prepareQtEnvironment();

    if (start_our_server()) {
        logLine(QStringLiteral("Started our command server"));
    } else {
        const QString reply = handle_cmd_args(arguments);
        if (!reply.isEmpty()) {
            logLine(reply);
            *exitCode = 0;
            return false;
        }
        logLine(QStringLiteral("Our command server is *not* running"));
    }

#if defined(Q_OS_WIN)
    declareDpiAware();
#endif
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    // The name of the installed desktop entry (ruva.desktop), which the windowing
    // system uses to find the window's icon and menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("ruva"));

    installExceptHook();

    Folders &f = folders();
    f.exeDir = exeDir;
    f.ruvaDir = findRuvaDir(exeDir, sourceDir);
    if (f.ruvaDir.isEmpty())
        throw ConfigError("resources folder not found next to " + exeDir.toStdString());
    const auto dirs = prepare_appdata_appconfig_dirs(exeDir, isPackaged(exeDir));
    f.appDataDir = dirs.first;
    f.appConfigDir = dirs.second;
    loadConfig();

    applyScaleFactor(config()->getPath("settings.qtscalefactor"));

    themes()->clear();
    loadThemes();
    app().defaultQtStyleName.clear();
    app().flags.testRun = arguments.contains(QStringLiteral("--test"));
    return true;
}

int start(int &argc, char **argv)
{
    splitConsole();
    setProcessLocale();

    MyApp application(argc, argv);
    // Bind the deferred-call dispatcher to this thread before anyone else may use it.
    CallLaterDispatcher::instance();

    // Translations are compiled at build time into the build folder's resources;
    // an installation has them in its own resources folder.
    QString resources = folders().resourcesDir();
    const QString built = QDir(folders().exeDir).filePath(QStringLiteral("resources"));
    if (QFileInfo(QDir(built).filePath(QStringLiteral("translations"))).isDir())
        resources = built;
    const QLocale locale = setLanguage(
        QString::fromStdString(config()->getPath("settings.language").stringOr("")), resources);

    int status = 0;
    bool restart = false;
    const QStringList arguments = QCoreApplication::arguments();
    const QString program = QCoreApplication::applicationFilePath();
    {
        // Made before the window and gone after it: it ends every kernel it still has.
        KernelManager kernelManager;
        // The tools are known before the window that docks them is built; the window wires
        // everything else together itself.
        tools::installToolManager(&application);
        MainWindow window(nullptr, locale);
        window.show();
        // The windowing system's GL choice is made when the first window is created.
        clearProgramOnlyEnvironment();

        TestRun testRun(&window);
        if (app().flags.testRun)
            testRun.start();
        else
            // A test run has nobody to close the box; its log has the problems already.
            callLater([w = QPointer<QWidget>(&window)] {
                if (w)
                    showStartupProblems(w);
            });

        status = application.exec();
        restart = window.restartRequested();
    }
    // Pictures must not outlive the application object they were made under.
    app().icons.clear();
    app().icon = QIcon();
    app().iconRunning = QIcon();
    std::cout.flush();
    std::cerr.flush();
    if (restart)
        restartProcess(program, arguments.mid(1));
    return status;
}

int showStartupProblems(QWidget *parent)
{
    const QStringList problems = takeStartupProblems();
    if (!problems.isEmpty())
        ask::warning(parent, QCoreApplication::translate("startup", "Problems at start-up"),
                     problems.join(QStringLiteral("\n\n")));
    return int(problems.size());
}

void restartProcess(const QString &program, const QStringList &arguments)
{
    logLine(QStringLiteral("Restarting Ruva"));
#if defined(Q_OS_WIN)
    // The child gets its arguments quoted by the system's own command-line rules.
    if (!QProcess::startDetached(program, arguments))
        logError(QStringLiteral("Could not restart ") + program);
#else
    std::vector<QByteArray> bytes;
    bytes.push_back(QFile::encodeName(program));
    for (const QString &arg : arguments)
        bytes.push_back(QFile::encodeName(arg));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    logError(QStringLiteral("Could not restart: ") + QString::fromLocal8Bit(std::strerror(errno)));
#endif
}

int runProgram(int argc, char **argv, const QString &sourceDir)
{
    const QString exe = executablePath(argv[0]);
    int exitCode = 0;
    try {
        if (!startFirstHalf(argumentList(argc, argv), QFileInfo(exe).absolutePath(), sourceDir,
                            &exitCode))
            return exitCode;
    } catch (const std::exception &e) {
        logError(QStringLiteral("Ruva could not start: ") + QString::fromUtf8(e.what()));
        return 1;
    }
    return start(argc, argv);
}

} // namespace ruva
