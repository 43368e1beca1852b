// The interpreter helper on machines without a configured interpreter: which text it
// shows for which interpreters, and what its links do to the shell configurations.

#include "core/shell/interpreterhelper.h"
#include "util/config.h"

#include "support/fakeinterpreter.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

// A home folder with fake interpreters; discovery searches only there.
class HelperHome : public ::testing::Test
{
protected:
    // Each test starts with no shell configurations and with discovery limited to folders under
    // the temporary directory, so interpreters installed on the machine do not change the results.
    void SetUp() override
    {
        ruva_test::app();
        // An empty list means no interpreter is configured, the state the helper is meant for.
        config()->set("shellConfigs2", kel::Value(kel::List{}));
        places.home = tmp.path() + "/home";
        places.prefixDirs = QStringList{places.home};
        places.systemBinDirs = QStringList{tmp.path() + "/usr/bin"};
        QDir().mkpath(places.home);
    }

    // Writes an executable under tmp that reports the given version, and returns its full path. It
    // uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void.
    QString fake(const QString &relPath, const char *version)
    {
        const QString path = tmp.path() + "/" + relPath;
        EXPECT_TRUE(ruva_test::writeFakeInterpreter(path, ruva_test::saysVersion(version)));
        return path;
    }

    // A conda environment: an interpreter in bin/ and a conda-meta folder, listed in the
    // environments file.
    QString condaEnv(const QString &relDir, const char *version)
    {
        const QString dir = tmp.path() + "/" + relDir;
        QDir().mkpath(dir + "/conda-meta");
        const QString exe = fake(relDir + "/bin/python", version);
        QDir().mkpath(places.home + "/.conda");
        // Append mode, so each call adds one line and several environments listed in the same file
        // accumulate.
        QFile list(places.home + "/.conda/environments.txt");
        EXPECT_TRUE(list.open(QIODevice::Append));
        list.write((dir + "\n").toUtf8());
        return exe;
    }

    // Installs places again before detecting, because some tests change them after SetUp.
    QString detect()
    {
        helper.setDiscoveryPlaces(places);
        helper.detect();
        return helper.text();
    }

    QApplication *qapp = ruva_test::app(); // before any widget
    ruva_test::TempConfig tempConfig;
    QTemporaryDir tmp;
    DiscoveryPlaces places;
    InterpreterHelper helper;
};

// Reads the list from the configuration each time, so changes made by the helper are seen; the
// last tests show the list holds the same dict objects pushed into it.
kel::ListPtr configs()
{
    return config()->getPath("shellConfigs2").toList();
}

} // namespace

TEST_F(HelperHome, OffersTheCondaEnvironmentBeforeANewerSystemInterpreter)
{
    // Newer than every environment below, yet it is not the expected choice.
    fake("usr/bin/python3.12", "3.12.1");
    // Shorter paths first, but a path holding "ruva" comes late.
    condaEnv("home/miniconda3/envs/ruvaenv", "3.10.2");
    // Of the paths that do not hold that name, this one is the shortest, so it is the one
    // expected.
    const QString chosen = condaEnv("home/miniconda3/envs/longer_name_env", "3.9.1");
    // A Python 2 environment would win if its path were the shortest.
    condaEnv("home/miniconda3/envs/python2_legacy_env", "2.7.18");

    // detect returns the same text that condaFoundText builds for the chosen path.
    EXPECT_EQ(detect(), InterpreterHelper::condaFoundText(chosen));
    EXPECT_EQ(helper.foundExe(), chosen);
    // The path follows the first sentence after a line break and an HTML break.
    EXPECT_TRUE(helper.text().startsWith("Ruva detected a conda environment in:\n<br />" + chosen));
    // The "usefound" link that useFound answers to.
    EXPECT_TRUE(helper.text().contains(
        "<a style='font-weight: bold; color:#369; text-decoration:underline;' href='usefound'>"));
}

TEST_F(HelperHome, TextForWhatWasFound)
{
    struct Case {
        const char *name;
        QStringList versions; // fake interpreters under home/pythonN/bin/python
        int text;             // 0 interpreter found, 1 only Python 2, 2 nothing
    };
    const Case cases[] = {
        {"newest wins", {"3.8.10", "3.11.4", "2.7.18"}, 0},
        {"only Python 2", {"2.7.18"}, 1},
        {"too old is nothing", {"2.6.9"}, 2},
        {"nothing", {}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each case, so interpreters from earlier cases are not found again.
        QTemporaryDir home;
        places.home = home.path();
        places.prefixDirs = QStringList{home.path()};
        // No system folders: only the fakes of this case can be found.
        places.systemBinDirs.clear();
        QString newest;
        for (int i = 0; i < c.versions.size(); ++i) {
            // One numbered folder per interpreter, e.g. python1/bin/python for the second version.
            const QString exe = home.path() + QStringLiteral("/python%1/bin/python").arg(i);
            ruva_test::writeFakeInterpreter(exe, ruva_test::saysVersion(qPrintable(c.versions[i])));
            // Works out the expected pick. Trace for "newest wins": "3.8.10" is above "3" as a
            // string and newest is empty, so python0 is taken; "3.11.4" then takes python1;
            // "2.7.18" is not above "3". Naming 3.11.4 outright matters, since as strings "3.8.10"
            // sorts after "3.11.4".
            if (c.versions[i] == "3.11.4" || (newest.isEmpty() && c.versions[i] > "3"))
                newest = exe;
        }
        const QString text = detect();
        if (c.text == 0) {
            EXPECT_EQ(text, InterpreterHelper::interpreterFoundText(newest));
            EXPECT_TRUE(text.startsWith("Ruva detected a Python interpreter in:"));
            EXPECT_EQ(helper.foundExe(), newest);
        } else {
            EXPECT_EQ(text, c.text == 1 ? InterpreterHelper::onlyPython2Text()
                                        : InterpreterHelper::nothingFoundText());
            EXPECT_TRUE(helper.foundExe().isEmpty());
        }
    }
    // The download links in the last two texts.
    for (const QString &t : {InterpreterHelper::onlyPython2Text(), InterpreterHelper::nothingFoundText()}) {
        EXPECT_TRUE(t.contains(">Python</a>"));
        EXPECT_TRUE(t.contains(">Miniconda</a>"));
        EXPECT_TRUE(t.contains("href='config'"));
    }
    // The start of the text exactly as the code spells it.
    EXPECT_TRUE(InterpreterHelper::nothingFoundText().startsWith(
        "Ruva did not detect any Python interpreters.\nWe recomment installing <a style="));
}

TEST_F(HelperHome, UseFoundWithoutConfigurationsMakesOneAndRestartsTheShell)
{
    const QString exe = fake("home/python3/bin/python", "3.11.4");
    detect();
    // Spies start after detect, so they count only what handle_link causes.
    QSignalSpy restarts(&helper, &InterpreterHelper::restartShellRequested);
    QSignalSpy hides(&helper, &InterpreterHelper::hideRequested);

    helper.handle_link("usefound");

    // With no configurations, using the found interpreter appends exactly one.
    ASSERT_EQ(configs()->size(), 1u);
    const kel::DictPtr first = configs()->front().toDict();
    EXPECT_EQ(first->get("exe").stringOr(""), exe.toStdString());
    // The new entry is named "Python" and takes default values in its other fields.
    EXPECT_EQ(first->get("name").stringOr(""), "Python"); // the defaults otherwise
    EXPECT_EQ(restarts.count(), 1);
    // The refresh that follows sees the configured interpreter and hides the panel.
    EXPECT_EQ(helper.text(), "Happy coding!");
    EXPECT_TRUE(ruva_test::waitFor([&] { return hides.count() == 1; }, 5000));
}

TEST_F(HelperHome, UseFoundKeepsTheOtherFieldsOfTheFirstConfiguration)
{
    const QString exe = fake("home/python3/bin/python", "3.11.4");
    // A first configuration with an empty exe and its own gui value.
    auto mine = kel::newDict();
    mine->set("name", "mine");
    mine->set("exe", "");
    mine->set("gui", "tk");
    // Pushed into the live list before detect, so the helper sees a configuration without an
    // interpreter.
    configs()->push_back(mine);
    detect();
    helper.useFound();
    // Still one entry: the first configuration is updated in place, so mine itself now holds the
    // found exe and keeps its gui.
    ASSERT_EQ(configs()->size(), 1u);
    EXPECT_EQ(mine->get("exe").stringOr(""), exe.toStdString());
    EXPECT_EQ(mine->get("gui").stringOr(""), "tk");
}

TEST_F(HelperHome, NothingFoundLeavesUseFoundWithoutEffect)
{
    // The home holds no interpreters, so nothing is found.
    detect();
    QSignalSpy restarts(&helper, &InterpreterHelper::restartShellRequested);
    helper.useFound();
    // With nothing found, useFound neither adds a configuration nor asks for a restart.
    EXPECT_EQ(configs()->size(), 0u);
    EXPECT_EQ(restarts.count(), 0);
    EXPECT_EQ(helper.text(), InterpreterHelper::nothingFoundText());
}

TEST_F(HelperHome, ConfigLinkUsesTheInstalledEditorThenRestarts)
{
    int opened = 0;
    // The editor appends a configuration that has an exe, as a user's edit would.
    helper.setConfigEditor([&](QWidget *) {
        ++opened;
        auto info = kel::newDict();
        info->set("exe", "/some/python");
        configs()->push_back(info);
    });
    QSignalSpy restarts(&helper, &InterpreterHelper::restartShellRequested);
    helper.setDiscoveryPlaces(places);
    // The installed editor runs once, then one restart is asked for.
    helper.handle_link("config");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(restarts.count(), 1);
    // The text read afterwards finds the configured interpreter.
    EXPECT_EQ(helper.text(), "Happy coding!");
}
