// Interpreter discovery on this machine and in a prepared temporary home
// folder, with fake interpreters that are real executable scripts.

#include "util/interpreters.h"
#include "support/fakeinterpreter.h"
#include "support/testapp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Same QString printer as in the history tests, for readable failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using ruva::DiscoveryPlaces;
using ruva::PythonInterpreter;

namespace
{

// The ASSERT only leaves this helper; the test goes on even if writing the script failed.
void fakeInterpreter(const QString &path, const QString &body)
{
    ASSERT_TRUE(ruva_test::writeFakeInterpreter(path, body)) << path.toStdString();
}

// Reduces interpreters to their path strings so that whole lists compare in one check.
QStringList paths(const QVector<PythonInterpreter> &list)
{
    QStringList out;
    for (const PythonInterpreter &p : list)
        out << p.path();
    return out;
}

// Dots split the text and empty parts are skipped; a part ending in non-digits keeps its leading
// number ("10+" gives 10). QVector compares element by element, so {2, 7} is less than {2, 7, 18}.
TEST(Interpreters, VersionTextToTuple)
{
    EXPECT_EQ(ruva::versionStringToTuple(QStringLiteral("3.11.2")), (QVector<int>{3, 11, 2}));
    EXPECT_EQ(ruva::versionStringToTuple(QStringLiteral(".3..7.")), (QVector<int>{3, 7}));
    EXPECT_EQ(ruva::versionStringToTuple(QStringLiteral("3.8.10+")), (QVector<int>{3, 8, 10}));
    EXPECT_TRUE(ruva::versionStringToTuple(QStringLiteral("")).isEmpty());
    EXPECT_TRUE(ruva::versionStringToTuple(QStringLiteral("2.7")) <
                ruva::versionStringToTuple(QStringLiteral("2.7.18")));
}

// The constructor throws std::invalid_argument for a missing file, with the path in single quotes
// in the message.
TEST(Interpreters, InvalidPathIsRefusedWithItsQuotedForm)
{
    try {
        PythonInterpreter p(QStringLiteral("/no/such/python"));
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Path for PythonInterpreter is invalid: '/no/such/python'");
    }
}

// Every discovery place points into the temporary folder. One system folder, "missing", is never
// created. The home folder is also the only prefix folder.
class FakeHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        root = tmp.path();
        places.home = root + "/home";
        places.exeDir = root + "/app";
        places.systemBinDirs = QStringList{root + "/usr/bin", root + "/missing"};
        places.prefixDirs = QStringList{places.home};
        QDir().mkpath(places.home);
        QDir().mkpath(places.exeDir);
    }
    QTemporaryDir tmp;
    QString root;
    DiscoveryPlaces places;
};

TEST_F(FakeHome, FindsEveryKindOfPlaceOnceAndSortsByVersion)
{
    // System folder: a symbolic link and its target count once; "m" variants,
    // config scripts and long names are no interpreters.
    const QString bin = root + "/usr/bin";
    fakeInterpreter(bin + "/python3.9", ruva_test::saysVersion("3.9.1"));
    fakeInterpreter(bin + "/python3.9m", ruva_test::saysVersion("3.9.1"));
    fakeInterpreter(bin + "/python3.9-config", ruva_test::saysVersion("3.9.1"));
    fakeInterpreter(bin + "/python-with-a-long-name", ruva_test::saysVersion("3.9.1"));
    // python3 is a symbolic link to python3.9; comparing canonical paths shows that the pair
    // yields one candidate.
    QFile::link(bin + "/python3.9", bin + "/python3");
    // Conda environments, one of them deleted since it was listed.
    fakeInterpreter(root + "/envs/a/bin/python", ruva_test::saysVersion("3.8.5"));
    QDir().mkpath(root + "/envs/a/conda-meta");
    QFile envs(places.home + "/.conda/environments.txt");
    QDir().mkpath(places.home + "/.conda");
    ASSERT_TRUE(envs.open(QIODevice::WriteOnly));
    // The spaces around the first path and the blank line must be ignored; envs/gone was never
    // created.
    envs.write(QString("  " + root + "/envs/a  \n\n" + root + "/envs/gone\n").toUtf8());
    envs.close();
    // A virtual environment whose old interpreter answers on standard error.
    fakeInterpreter(places.home + "/.virtualenvs/old/bin/python", "echo 'Python 2.6.9' >&2");
    fakeInterpreter(places.home + "/.virtualenvs/py27/bin/python", ruva_test::saysVersion("2.7.18"));
    // Installations in the home folder, and one that is not an interpreter at all.
    fakeInterpreter(places.home + "/Miniconda3/bin/python", ruva_test::saysVersion("3.10.0"));
    // Extra words after the version are ignored, giving 3.9.0.
    fakeInterpreter(places.home + "/pypy3/bin/pypy", "echo 'Python 3.9.0 (pypy)'");
    // Exits with an error and prints no version: it is run once (see below) but not listed.
    fakeInterpreter(places.home + "/python-broken/bin/python", "exit 3");
    // Next to the program: "." and "..", kept relative.
    fakeInterpreter(places.exeDir + "/python", ruva_test::saysVersion("3.11.0"));
    fakeInterpreter(places.exeDir + "/bin/python", ruva_test::saysVersion("3.12.0"));
    fakeInterpreter(root + "/python", ruva_test::saysVersion("3.6.0"));

    const QStringList candidates = ruva::candidatePaths(places);
    EXPECT_EQ(candidates.count(QFileInfo(bin + "/python3.9").canonicalFilePath()), 1);
    EXPECT_FALSE(candidates.filter("python3.9m").size());
    EXPECT_FALSE(candidates.filter("config").size());
    EXPECT_FALSE(candidates.filter("long-name").size());
    EXPECT_FALSE(candidates.filter("gone").size());
    // Interpreters next to the program are kept relative. "./python" is expected not to be a
    // candidate here, and 3.11.0 is missing from the versions below.
    EXPECT_TRUE(candidates.contains("./bin/python"));
    EXPECT_FALSE(candidates.contains("./python"));
    EXPECT_TRUE(candidates.contains("../python"));

    // A null minimum keeps every interpreter that answered, sorted by version from lowest to
    // highest.
    const QVector<PythonInterpreter> all = ruva::get_interpreters(QString(), places);
    QStringList versions;
    for (const PythonInterpreter &p : all)
        versions << p.version();
    EXPECT_EQ(versions, (QStringList{"2.6.9", "2.7.18", "3.6.0", "3.8.5", "3.9.0", "3.9.1",
                                     "3.10.0", "3.12.0"}));
    for (const PythonInterpreter &p : all) {
        EXPECT_EQ(p.is_conda(), p.path() == root + "/envs/a/bin/python") << p.path().toStdString();
        // Each listed interpreter, the symbolic-link target included, was run exactly once.
        EXPECT_EQ(ruva_test::fakeRuns(p.absolutePath()), 1) << p.path().toStdString();
    }
    EXPECT_EQ(ruva_test::fakeRuns(places.home + "/python-broken/bin/python"), 1);
    // The newest, 3.12.0, is the relative "./bin/python". Its prefix is ".", and its absolute path
    // is found from the program folder.
    const PythonInterpreter &relative = all.last();
    EXPECT_EQ(relative.path(), QStringLiteral("./bin/python"));
    EXPECT_EQ(relative.prefix(), QStringLiteral("."));
    EXPECT_EQ(relative.absolutePath(), places.exeDir + "/bin/python");

    // A minimum of 2.7 drops 2.6 and keeps 2.7.18 and every 3.x.
    const QVector<PythonInterpreter> modern = ruva::get_interpreters("2.7", places);
    ASSERT_EQ(modern.size(), all.size() - 1);
    EXPECT_EQ(modern.first().version(), QStringLiteral("2.7.18"));
}

// With the program folder named bin, both relative forms reach the same file. Both are candidates,
// but only the first is kept and run once.
TEST_F(FakeHome, OneFileReachedTwoWaysIsOneCandidate)
{
    // With the program in a "bin" folder, "./python" and "../bin/python" are one file.
    places.exeDir = root + "/x/bin";
    fakeInterpreter(places.exeDir + "/python", ruva_test::saysVersion("3.7.0"));
    EXPECT_EQ(ruva::candidatePaths(places), (QStringList{"./python", "../bin/python"}));
    const QVector<PythonInterpreter> found = ruva::get_interpreters(QString(), places);
    EXPECT_EQ(paths(found), QStringList{"./python"});
    EXPECT_EQ(ruva_test::fakeRuns(places.exeDir + "/python"), 1);
}

// version() runs the script once and caches the answer. The prefix is the folder above bin.
TEST_F(FakeHome, VersionIsAskedOnceAndAHangingInterpreterIsCutOff)
{
    const QString good = places.home + "/python3/bin/python";
    const QString hangs = places.home + "/python-hangs/bin/python";
    fakeInterpreter(good, ruva_test::saysVersion("3.11.4"));
    // Sleeps without answering; probeAll must stop it, leave its version empty and record a
    // problem.
    fakeInterpreter(hangs, "exec sleep 60");
    {
        PythonInterpreter p(good);
        EXPECT_EQ(p.version(), QStringLiteral("3.11.4"));
        EXPECT_EQ(p.version(), QStringLiteral("3.11.4"));
        EXPECT_EQ(p.version_info(), (QVector<int>{3, 11, 4}));
        EXPECT_EQ(ruva_test::fakeRuns(good), 1);
        EXPECT_EQ(p.prefix(), places.home + "/python3");
    }
    QVector<PythonInterpreter> both{PythonInterpreter(good), PythonInterpreter(hangs)};
    PythonInterpreter::probeAll(both);
    EXPECT_EQ(both[0].version(), QStringLiteral("3.11.4"));
    EXPECT_EQ(both[1].version(), QString(""));
    EXPECT_FALSE(both[1].problem().isEmpty());
    EXPECT_EQ(ruva_test::fakeRuns(hangs), 1);
}

TEST(InterpretersOnThisMachine, SystemPyenvAndTheEnvironmentVariable)
{
    ruva_test::app();
    QTemporaryDir tmp;
    // Outside every searched folder, named like an interpreter.
    const QString extra = tmp.path() + "/python-extra";
    fakeInterpreter(extra, ruva_test::saysVersion("3.99.1"));
    // The variable adds an interpreter from outside every searched folder; it is removed right
    // after the call so it cannot reach other tests.
    qputenv("RUVA_DEFAULT_SHELL_PYTHON_EXE", extra.toUtf8());
    const QVector<PythonInterpreter> found = ruva::get_interpreters("2.7");
    qunsetenv("RUVA_DEFAULT_SHELL_PYTHON_EXE");

    QStringList canonical;
    for (const PythonInterpreter &p : found)
        canonical << QFileInfo(p.absolutePath()).canonicalFilePath();
    // Expects /usr/bin/python3 on this machine; canonical paths make symbolic links count as the
    // same file.
    EXPECT_TRUE(canonical.contains(QFileInfo("/usr/bin/python3").canonicalFilePath()))
        << canonical.join(' ').toStdString();
    EXPECT_TRUE(paths(found).contains(QFileInfo(extra).canonicalFilePath()));
    // 3.99.1 is the highest version, so it sorts last.
    EXPECT_EQ(found.last().version(), QStringLiteral("3.99.1"));

    const QString pyenv = QDir::homePath() + "/.pyenv/versions";
    const QStringList versions = QDir(pyenv).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &v : versions) {
        const QString exe = pyenv + "/" + v + "/bin/python";
        // Each pyenv version folder with a bin/python whose name parses to at least {2, 7} must be
        // among the results.
        if (QFileInfo(exe).isFile() && ruva::versionStringToTuple(v) >= QVector<int>{2, 7}) {
            EXPECT_TRUE(paths(found).contains(exe)) << exe.toStdString();
        }
    }
    // No interpreter may have a lower version than the one before it.
    for (int i = 1; i < found.size(); ++i)
        EXPECT_FALSE(found[i].version_info() < found[i - 1].version_info());
}

} // namespace
