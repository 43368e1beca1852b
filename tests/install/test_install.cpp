// The program as a user installs it: `cmake --install` into a temporary prefix, run
// from there (and from a moved copy), its desktop files, and the Debian package.

#include "core/shell/interpreterhelper.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "util/config.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// exitCode stays -1 when the program never starts, crashes or is killed, so a test that compares
// it with 0 fails in each of those cases; output holds stdout and stderr together.
struct ProcessResult {
    int exitCode = -1;
    QString output;
};

// Gives the program 30 s to start and timeoutMs (five minutes by default) to end; if it fails to
// start, output carries the program name and Qt's error text.
ProcessResult run(const QString &program, const QStringList &args, const QProcessEnvironment &env,
        const QString &workDir = QString(), int timeoutMs = 300000)
{
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        proc.setWorkingDirectory(workDir);
    proc.start(program, args);
    ProcessResult r;
    if (!proc.waitForStarted(30000)) {
        r.output = program + ": " + proc.errorString();
        return r;
    }
    // On timeout the process is killed, and the extra 5 s wait lets it end so that readAll and
    // exitStatus describe a finished process.
    if (!proc.waitForFinished(timeoutMs))
        proc.kill();
    proc.waitForFinished(5000);
    // Channels are merged, so this single read after the end collects everything the program
    // printed on either stream.
    r.output = QString::fromUtf8(proc.readAll());
    // A killed or crashed process has no meaningful exit code, so exitCode keeps its -1.
    if (proc.exitStatus() == QProcess::NormalExit)
        r.exitCode = proc.exitCode();
    return r;
}

// Listening on port 0 lets the system choose an unused local port; the probe closes when it goes
// out of scope, which leaves that port free for the child.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The environment of a user who starts the program for the first time.
QProcessEnvironment freshUser(const QString &home)
{
    // Starts from the caller's environment and removes the XDG overrides, so every user folder is
    // derived from the given HOME.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "RUVA_LOG", "RUVA_TEST_CHILD"})
        env.remove(name);
    // Offscreen lets the child start its GUI without a display, and the address gives it a command
    // server port of its own.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("RUVA_SERVER_ADDRESS", QStringLiteral("localhost:%1").arg(freePort()));
    return env;
}

// The system's Python 3 as Debian has it: /usr/bin/python3, else the one on the path.
QString systemPython3()
{
    // Returns an empty string when neither is found, which the tests assert against before using
    // it.
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QString readFile(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file reads as empty, so later contains() checks on it fail instead
    // of crashing.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // Parent folders are created first, e.g. home/.config/ruva for config.nold; true only when
    // every byte was written.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Installs this build folder's program into `prefix`.
::testing::AssertionResult install(const QString &prefix)
{
    // Any nonzero exit, including -1 from a failed start, becomes a failure that carries cmake's
    // output.
    const ProcessResult r = run(RUVA_CMAKE, {"--install", RUVA_BINARY_DIR, "--prefix", prefix},
                      QProcessEnvironment::systemEnvironment());
    if (r.exitCode != 0)
        return ::testing::AssertionFailure() << r.output.toStdString();
    return ::testing::AssertionSuccess();
}

QStringList filesUnder(const QString &root)
{
    QStringList files;
    // Hidden entries are included so dotfiles are checked too; paths come back relative to root,
    // e.g. "resources/themes/default.theme".
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    return files;
}

// The tree is installed once per suite; each test asserts on the stored result in SetUp, so none
// of them runs against a failed installation.
class InstalledTree : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Held on the heap so the folder outlives single tests; deleting it in TearDownTestSuite
        // removes the installed tree.
        _tmp = new QTemporaryDir;
        _installed = install(prefix());
    }
    static void TearDownTestSuite()
    {
        delete _tmp;
        _tmp = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(_installed); }

    // The installation goes into a "prefix" subfolder of the temporary folder, and at() joins a
    // relative path onto it.
    static QString prefix() { return _tmp->filePath("prefix"); }
    static QString at(const QString &rel) { return QDir(prefix()).filePath(rel); }

    static QTemporaryDir *_tmp;
    static ::testing::AssertionResult _installed;
};

// _installed starts as a failure, so SetUp fails if the suite setup never recorded a result.
QTemporaryDir *InstalledTree::_tmp = nullptr;
::testing::AssertionResult InstalledTree::_installed = ::testing::AssertionFailure();

} // namespace

TEST_F(InstalledTree, HoldsTheLayoutTheProgramLooksFor)
{
    QStringList expected = {
        "bin/ruva",
        "share/ruva/resources/defaultConfig.nold",
        "share/ruva/resources/themes/default.theme",
        "share/ruva/resources/themes/default_dark.theme",
        "share/ruva/resources/icons/application.png",
        "share/ruva/resources/appicons/ruvalogo256.png",
        "share/ruva/ruvakernel/start.py",
        "share/ruva/ruvakernel/tavik/__init__.py",
        "share/ruva/tools/ruvalogger.py",
        "share/applications/ruva.desktop",
        "share/icons/hicolor/scalable/apps/ruva.svg",
        "share/metainfo/org.ruva.Ruva.metainfo.xml",
    };
    // One PNG per size, e.g. 48 gives share/icons/hicolor/48x48/apps/ruva.png.
    for (int size : {16, 32, 48, 64, 128, 256})
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/ruva.png").arg(size);
    for (const QString &rel : expected)
        EXPECT_TRUE(QFileInfo(at(rel)).isFile()) << rel.toStdString();
    EXPECT_TRUE(QFileInfo(at("bin/ruva")).isExecutable());
    // Translations are only expected when the build made them.
    if (RUVA_HAS_TRANSLATIONS) {
        EXPECT_FALSE(QDir(at("share/ruva/resources/translations"))
                         .entryList({"*.qm"}, QDir::Files)
                         .isEmpty());
    }

    // Only what the program reads: no build files, translation sources or byte code.
    for (const QString &rel : filesUnder(at("share/ruva"))) {
        EXPECT_FALSE(rel.contains("__pycache__") || rel.endsWith(".pyc")) << rel.toStdString();
        EXPECT_FALSE(rel.endsWith("CMakeLists.txt") || rel.endsWith(".ts")) << rel.toStdString();
    }
}

TEST_F(InstalledTree, VersionAndHelpPrintAndEnd)
{
    QTemporaryDir home;
    // The fresh home is checked at the end to show that neither flag created any files.
    const QProcessEnvironment env = freshUser(home.path());
    const ProcessResult version = run(at("bin/ruva"), {"--version"}, env, QString(), 60000);
    EXPECT_EQ(version.exitCode, 0);
    // The whole output must match exactly: the name, the version and one newline, with nothing
    // else printed.
    EXPECT_EQ(version.output, QStringLiteral("Ruva " RUVA_VERSION "\n"));

    // A file argument after the flag must not stop help from printing and exiting with 0.
    for (const char *flag : {"--help", "-h"}) {
        const ProcessResult help =
            run(at("bin/ruva"), {flag, "some_file.py"}, env, QString(), 60000);
        EXPECT_EQ(help.exitCode, 0);
        for (const char *part : {"Usage: ruva [options] [files...]", "--test", "--version"})
            EXPECT_TRUE(help.output.contains(part)) << help.output.toStdString();
        // Answered before the start-up: no command server, no user folders.
        EXPECT_FALSE(help.output.contains("command server")) << help.output.toStdString();
    }
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// A moved copy of an installation runs on its own files: the site configuration
// placed in the copy takes effect, the kernel package of the copy starts, and the
// test log goes to the user's data folder rather than into the program's folder.
TEST(InstalledProgram, TestRunFromAMovedInstallation)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(install(tmp.filePath("first")));
    // After the rename the original prefix no longer exists, so the program can only run by
    // finding files relative to its own location.
    ASSERT_TRUE(QDir().rename(tmp.filePath("first"), tmp.filePath("moved")));
    const QString root = tmp.filePath("moved");
    // The marker in the copy's site configuration later shows up in the user's configuration,
    // which proves the copy's resources were read.
    ASSERT_TRUE(writeFile(root + "/share/ruva/resources/siteConfig.nold",
                          "advanced = dict:\n  titleText = 'moved-installation-marker'\n"));

    const QString python = systemPython3();
    ASSERT_FALSE(python.isEmpty());
    const QString home = tmp.filePath("home");
    // The user configuration names the system Python as the shell interpreter, so the --test run
    // can bring its first shell to Ready.
    ASSERT_TRUE(writeFile(home + "/.config/ruva/config.nold",
                          "shellConfigs2 = list:\n  dict:\n    name = 'Python'\n"
                          "    exe = '" + python.toUtf8() + "'\n    gui = 'None'\n"));

    const ProcessResult r = run(root + "/bin/ruva", {"--test"}, freshUser(home), tmp.path());
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("First shell: Ready")) << r.output.toStdString();
    // With XDG_DATA_HOME removed, the data folder is home/.local/share/ruva.
    const QString log = readFile(home + "/.local/share/ruva/log.txt");
    EXPECT_TRUE(log.contains("Stopping after")) << r.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + "/bin/log.txt"));
    EXPECT_TRUE(readFile(home + "/.config/ruva/config.nold").contains("moved-installation-marker"));
}

TEST_F(InstalledTree, DesktopEntryAndMetainfoValidate)
{
    const QString desktop = at("share/applications/ruva.desktop");
    const QString desktopText = readFile(desktop);
    // Surrounding newlines require each key to stand as a whole line, not as part of a longer one.
    for (const char *line : {"Exec=ruva %F", "Icon=ruva", "Categories=Development;IDE;",
                             "MimeType=text/x-python;text/plain;", "Type=Application"})
        EXPECT_TRUE(desktopText.contains(QStringLiteral("\n") + line + "\n")) << line;
    const QString metainfo = at("share/metainfo/org.ruva.Ruva.metainfo.xml");
    const QString metaText = readFile(metainfo);
    EXPECT_TRUE(metaText.contains("<launchable type=\"desktop-id\">ruva.desktop</launchable>"));
    EXPECT_TRUE(metaText.contains("<release version=\"" RUVA_VERSION "\" date=\""));

    // Each validator runs only if it is installed; the skip comes after both checks, so a
    // validator that is present still counts.
    const QString desktopValidator = QStandardPaths::findExecutable("desktop-file-validate");
    const QString appstream = QStandardPaths::findExecutable("appstreamcli");
    if (!desktopValidator.isEmpty()) {
        const ProcessResult r = run(desktopValidator, {desktop}, QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        // Any printed text, warnings included, fails the check even when the exit code is 0.
        EXPECT_TRUE(r.output.trimmed().isEmpty()) << r.output.toStdString();
    }
    if (!appstream.isEmpty()) {
        const ProcessResult r = run(appstream, {"validate", "--no-net", metainfo},
                          QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    }
    if (desktopValidator.isEmpty() || appstream.isEmpty())
        GTEST_SKIP() << "validators missing (desktop-file-utils, appstream)";
}

TEST(DebianPackage, HoldsTheInstallationAndNamesItsRuntime)
{
    const QString dpkgDeb = QStandardPaths::findExecutable("dpkg-deb");
    const ProcessResult generators = run(RUVA_CPACK, {"--help"}, QProcessEnvironment::systemEnvironment());
    // cpack --help lists its generators as "NAME = description" lines; the pattern needs one that
    // starts with DEB.
    if (dpkgDeb.isEmpty() || !generators.output.contains(QRegularExpression("\\n\\s*DEB\\s*=")))
        GTEST_SKIP() << "no DEB generator or dpkg-deb";

    QTemporaryDir out;
    // Packs from the build folder into a temporary folder, so exactly one package file is expected
    // there.
    const ProcessResult pack = run(RUVA_CPACK, {"-G", "DEB", "-B", out.path()},
                         QProcessEnvironment::systemEnvironment(), RUVA_BINARY_DIR);
    ASSERT_EQ(pack.exitCode, 0) << pack.output.toStdString();
    // The pattern fixes the name and version and leaves the architecture part open.
    const QStringList debs = QDir(out.path()).entryList({"ruva_" RUVA_VERSION "_*.deb"});
    ASSERT_EQ(debs.size(), 1) << pack.output.toStdString();
    const QString deb = QDir(out.path()).filePath(debs.front());

    const ProcessResult contents = run(dpkgDeb, {"-c", deb}, QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(contents.exitCode, 0) << contents.output.toStdString();
    // Each line of the dpkg-deb -c listing ends with the path, so a space before and a newline
    // after match only the whole path.
    for (const char *path :
         {"./usr/bin/ruva", "./usr/share/ruva/resources/defaultConfig.nold",
          "./usr/share/ruva/ruvakernel/start.py", "./usr/share/ruva/tools/ruvalogger.py",
          "./usr/share/applications/ruva.desktop", "./usr/share/icons/hicolor/48x48/apps/ruva.png",
          "./usr/share/icons/hicolor/scalable/apps/ruva.svg",
          "./usr/share/metainfo/org.ruva.Ruva.metainfo.xml"})
        EXPECT_TRUE(contents.output.contains(QStringLiteral(" ") + path + "\n")) << path;
    EXPECT_FALSE(contents.output.contains("__pycache__"));
    // Files must install under /usr, never under /usr/local.
    EXPECT_FALSE(contents.output.contains("./usr/local/"));

    // -f prints only the named control fields as "Field: value" lines.
    const ProcessResult info = run(dpkgDeb, {"-f", deb, "Package", "Version", "Depends"},
                         QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(info.exitCode, 0) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains("Package: ruva\n")) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains("Version: " RUVA_VERSION "\n")) << info.output.toStdString();
    // Matched as substrings of the Depends line, so a version constraint is checked only where one
    // is given.
    for (const char *dep : {"libqt5core5a", "libqt5gui5", "libqt5widgets5", "libqt5network5",
                            "libstdc++6", "python3 (>= 3.8)"})
        EXPECT_TRUE(info.output.contains(dep)) << dep << "\n" << info.output.toStdString();
}

// A plain Debian has `python3` and no `python`: the helper finds it and "use this
// environment" makes it the interpreter of the first shell.
TEST(FirstStart, HelperOffersPython3WhenThereIsNoPython)
{
    ruva_test::app();
    ruva_test::TempConfig cfg;
    const QString python = systemPython3();
    ASSERT_FALSE(python.isEmpty());
    QTemporaryDir tmp;
    const QString bin = tmp.filePath("usr/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // The fake bin folder has only a python3 link and no python, as on a plain Debian.
    ASSERT_TRUE(QFile::link(python, bin + "/python3"));

    // Discovery is limited to the fake home and bin folder, so the linked python3 is the only
    // candidate.
    ruva::DiscoveryPlaces places;
    places.home = tmp.filePath("home");
    places.systemBinDirs = QStringList{bin};
    ruva::InterpreterHelper helper;
    helper.setDiscoveryPlaces(places);
    helper.detect();
    // The expected path is the target behind the link, so the helper must resolve it rather than
    // report the link itself.
    const QString found = QFileInfo(python).canonicalFilePath();
    EXPECT_EQ(helper.foundExe(), found);
    EXPECT_EQ(helper.text(), ruva::InterpreterHelper::interpreterFoundText(found));

    // Acting on the "usefound" link writes the found interpreter into the first entry of
    // shellConfigs2.
    helper.handle_link("usefound");
    const kel::Value configs = ruva::config()->getPath("shellConfigs2");
    ASSERT_TRUE(configs.isList() && !configs.toList()->empty());
    EXPECT_EQ(configs.toList()->front().toDict()->get("exe").stringOr(""), found.toStdString());
}
