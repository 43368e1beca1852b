// Theme loading: built-in then user folder, name rule, key rewriting, warnings.

#include "util/themes.h"

#include "util/config.h"
#include "util/startupnotes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace ruva;

namespace
{

// Gives each test an empty built-in and user theme folder inside a temporary directory, and
// captures everything written to std::cout so the loader's messages can be searched.
class ThemesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_tmp.isValid());
        builtin = QDir(_tmp.path()).filePath("resources/themes");
        user = QDir(_tmp.path()).filePath("data/themes");
        QDir().mkpath(builtin);
        QDir().mkpath(user);
        // The old buffer is kept so TearDown can put it back before _out is destroyed.
        _old = std::cout.rdbuf(_out.rdbuf());
    }
    void TearDown() override { std::cout.rdbuf(_old); }

    void write(const QString &dir, const QString &name, const QByteArray &bytes)
    {
        QFile f(QDir(dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Builds a minimal theme text whose data keys use underscores, so the tests can see them
    // rewritten with dots; fore sets the editor text colour to tell copies apart.
    static QByteArray theme(const char *name, const char *fore = "#000")
    {
        return QByteArray("name = '") + name + "'\ndata = dict:\n  editor_text = 'fore:" + fore +
               ", back:#fff'\n  syntax_keyword = 'fore:#00f, bold:yes'\n";
    }
    std::string printed() const { return _out.str(); }

    QString builtin, user;

private:
    QTemporaryDir _tmp;
    std::ostringstream _out;
    std::streambuf *_old = nullptr;
};

} // namespace

TEST_F(ThemesTest, LoadsBothFoldersAndRewritesKeys)
{
    write(builtin, "default.theme", theme("default"));
    write(builtin, "solar.theme", theme("Solar"));
    write(user, "mine.theme", theme("mine"));
    // Only files ending in .theme count, so the table holds three entries.
    write(user, "notes.txt", "not a theme");
    kel::Dict table;
    loadThemes(table, builtin, user);

    EXPECT_EQ(table.size(), 3u);
    // Entries are keyed by the lowercased theme name, while the name field keeps the file's
    // spelling.
    const kel::DictPtr solar = table.get("solar").toDict();
    ASSERT_TRUE(solar);
    EXPECT_EQ(solar->get("name"), kel::Value("Solar")); // as written in the file
    EXPECT_TRUE(solar->get("builtin").truthy());
    EXPECT_EQ(solar->getPath("data").toDict()->keys(),
              (std::vector<std::string>{"editor.text", "syntax.keyword"}));
    EXPECT_FALSE(table.get("mine").toDict()->get("builtin").truthy());
    EXPECT_NE(printed().find("Loaded theme 'Solar'"), std::string::npos);
}

TEST_F(ThemesTest, UserThemeReplacesBuiltinOfTheSameNameIgnoringCase)
{
    // Both files map to the key 'default'; the user folder is read second, so its colour #222 wins
    // and builtin turns false.
    write(builtin, "default.theme", theme("default", "#111"));
    write(user, "DEFAULT.theme", theme("Default", "#222"));
    kel::Dict table;
    loadThemes(table, builtin, user);
    ASSERT_EQ(table.size(), 1u);
    const kel::DictPtr t = table.get("default").toDict();
    EXPECT_FALSE(t->get("builtin").truthy());
    EXPECT_EQ(t->getPath("data").toDict()->get("editor.text"), kel::Value("fore:#222, back:#fff"));
}

TEST_F(ThemesTest, NameMustMatchTheFileNameUpToItsFirstDot)
{
    // The comparison ignores case and stops at the first dot: Ocean.v2.theme gives Ocean, which
    // matches ocean, while Forest.theme named woods is dropped under both names.
    write(user, "Dark.theme", theme("dARK"));
    write(user, "Ocean.v2.theme", theme("ocean"));
    write(user, "Forest.theme", theme("woods"));
    kel::Dict table;
    loadThemes(table, builtin, user);
    EXPECT_TRUE(table.contains("dark"));
    EXPECT_TRUE(table.contains("ocean"));
    EXPECT_FALSE(table.contains("woods"));
    EXPECT_FALSE(table.contains("forest"));
    EXPECT_NE(printed().find(
                  "Warning! Error while reading Forest.theme: Theme name does not match filename"),
              std::string::npos)
        << printed();
}

TEST_F(ThemesTest, BadFilesOnlyWarnAndTheRestStillLoads)
{
    // Three kinds of failure: a value byte that cannot be read as text, binary content, and a
    // theme without data; the user folder does not exist at all.
    write(builtin, "a.theme", QByteArray("name = 'a'\ndata = dict:\n  x = '\xff'\n"));
    write(builtin, "b.theme", QByteArray("\x00\x01\x02", 3));
    write(builtin, "c.theme", QByteArray("name = 'c'\n")); // no data
    write(builtin, "d.theme", theme("d"));
    kel::Dict table;
    loadThemes(table, builtin, QDir(user).filePath("missing"));
    EXPECT_EQ(table.keys(), std::vector<std::string>{"d"});
    for (const char *name : {"a.theme", "b.theme", "c.theme"})
        EXPECT_NE(printed().find(std::string("Warning! Error while reading ") + name + ": "),
                  std::string::npos)
            << name;
}

// A theme file that cannot be read leaves the others loaded; the user hears of it only when it
// is the theme the editors are set to use.
TEST_F(ThemesTest, AnUnreadableChosenThemeIsToldAndTheOthersLoad)
{
    const QByteArray broken("name = 'Solar'\ndata = dict:\n  editor_text = 'fore:#\xc3");
    write(builtin, "default.theme", theme("default"));
    write(builtin, "solar.theme", broken);
    write(user, "other.theme", QByteArray(broken).replace("Solar", "other"));
    // The configured theme is saved and restored so the global configuration does not leak into
    // other tests.
    const kel::Value before = config()->getPath("settings.theme");
    config()->setPath("settings.theme", kel::Value("Solar"));
    // Emptying the problem list first leaves only what this load reports.
    takeStartupProblems();
    kel::Dict table;
    loadThemes(table, builtin, user);
    config()->setPath("settings.theme", before);
    EXPECT_EQ(table.keys(), std::vector<std::string>{"default"});
    // The unreadable theme that is not chosen is only printed.
    EXPECT_NE(printed().find("Warning! Error while reading other.theme: "), std::string::npos);
    const QStringList told = takeStartupProblems();
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    // The chosen theme's problem names its full path.
    EXPECT_TRUE(told[0].startsWith("The theme file '" + QDir(builtin).filePath("solar.theme") +
                                   "' could not be read ("))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].endsWith("the theme 'Solar' is not available.")) << told[0].toStdString();
}
