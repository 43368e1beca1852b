// The configuration tree: merge rule, the three files, saving and resetting.

#include "support/files.h"
#include "support/otheruser.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/startupnotes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <sstream>

using namespace ruva;

namespace
{

// ASSERT_TRUE inside a void helper returns only from this helper. A failed write marks the test as
// failed, and the calling test then goes on with its next line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(ruva_test::writeFile(path, bytes)) << path.toStdString();
}

// This is the source tree's resources folder, joined at compile time from the RUVA_SOURCE_DIR
// literal. The tests take the shipped defaultConfig.nold from here.
const QString RealResources = QStringLiteral(RUVA_SOURCE_DIR "/resources");

// Collects what is printed on standard output while it lives.
class StdoutCapture
{
public:
    // This swaps std::cout's buffer for _buf's buffer and keeps the old one. It depends on _buf
    // being declared before _old, so that _buf is already constructed when this initializer uses
    // it.
    StdoutCapture() : _old(std::cout.rdbuf(_buf.rdbuf())) {}
    // The destructor body runs before the members are destroyed. So std::cout points back at its
    // own buffer before _buf goes away.
    ~StdoutCapture() { std::cout.rdbuf(_old); }
    std::string text() const { return _buf.str(); }

private:
    std::ostringstream _buf;
    std::streambuf *_old;
};

// Each call parses the shipped default file again. A caller may change the returned tree, as the
// override test does, without affecting later calls.
kel::DictPtr defaults()
{
    return kel::load((RealResources + "/defaultConfig.nold").toStdString());
}

class ConfigTest : public ::testing::Test
{
protected:
    // Each test gets a fresh temporary tree. Its resources folder holds only a copy of
    // defaultConfig.nold, and its config folder is empty. A site or user file exists only if the
    // test writes one.
    void SetUp() override
    {
        ASSERT_TRUE(_tmp.isValid());
        resources = QDir(_tmp.path()).filePath("resources");
        configDir = QDir(_tmp.path()).filePath("config");
        QDir().mkpath(configDir);
        QDir().mkpath(resources);
        QFile::copy(RealResources + "/defaultConfig.nold", resources + "/defaultConfig.nold");
    }
    QString resources, configDir;
    // QTemporaryDir removes the whole tree when the fixture is destroyed. This is why tests that
    // narrow folder permissions must widen them again.
    QTemporaryDir _tmp;
};

} // namespace

TEST(ReplaceFields, MergesDictsAndReplacesEverythingElse)
{
    kel::Dict base = *kel::loads("a = dict:\n  x = 1\n  y = [1, 2, 3]\n  sub = dict:\n"
                                 "    p = 'keep'\n    q = 'old'\nb = 'text'\n");
    const kel::Dict update =
        *kel::loads("a = dict:\n  y = [9]\n  sub = dict:\n    q = 'new'\n    r = 5\n"
                    "  extra = 1\nb = 2\nc = dict:\n  z = 0\n");
    replaceFields(base, update);
    EXPECT_EQ(base.getPath("a.x"), kel::Value(1));
    EXPECT_EQ(base.getPath("a.y"), kel::Value(kel::List{9})); // whole list replaced
    EXPECT_EQ(base.getPath("a.sub.p"), kel::Value("keep"));
    EXPECT_EQ(base.getPath("a.sub.q"), kel::Value("new"));
    EXPECT_EQ(base.getPath("a.sub.r"), kel::Value(5));
    EXPECT_EQ(base.getPath("a.extra"), kel::Value(1));
    EXPECT_EQ(base.getPath("b"), kel::Value(2));
    EXPECT_EQ(base.getPath("c.z"), kel::Value(0));
    // Keys keep their default order; new keys go to the end.
    EXPECT_EQ(base.getPath("a").toDict()->keys(),
              (std::vector<std::string>{"x", "y", "sub", "extra"}));
}

// A scalar in the update where the base has a dict is rejected with ConfigError. The
// unreadable-file cases below rely on this for the structural faults.
TEST(ReplaceFields, NonDictWhereTheBaseHasADictIsAnError)
{
    kel::Dict base = *kel::loads("a = dict:\n  x = 1\n");
    EXPECT_THROW(replaceFields(base, *kel::loads("a = 3\n")), ConfigError);
}

// The top-level keys must match in this exact order. Each listed path is then looked up with
// "<missing>" as the fallback, so an absent key shows up as that fallback value.
TEST(DefaultConfig, HoldsEveryKeyTheProgramReads)
{
    const kel::DictPtr d = defaults();
    EXPECT_EQ(d->keys(), (std::vector<std::string>{"settings", "view", "advanced", "state", "tools",
                                                   "shortcuts2", "shellConfigs2"}));
    const char *keys[] = {"settings.allowFloatingShell",
                          "settings.autoCallTip",
                          "settings.autoClose_Brackets",
                          "settings.autoClose_Quotes",
                          "settings.autoComplete",
                          "settings.autoComplete_acceptKeys",
                          "settings.autoComplete_caseSensitive",
                          "settings.autoComplete_keywords",
                          "settings.autoComplete_minChars",
                          "settings.autoIndent",
                          "settings.changeDirOnFileExec",
                          "settings.defaultIndentUsingSpaces",
                          "settings.defaultIndentWidth",
                          "settings.defaultLineEndings",
                          "settings.defaultStyle",
                          "settings.justificationWidth",
                          "settings.language",
                          "settings.qtscalefactor",
                          "settings.removeTrailingWhitespaceWhenSaving",
                          "settings.theme",
                          "view.autoComplete_popupSize",
                          "view.edgeColumn",
                          "view.fontname",
                          "view.highlightCurrentLine",
                          "view.highlightMatchingBracket",
                          "view.qtstyle",
                          "view.showIndentationGuides",
                          "view.showLineEndings",
                          "view.showStatusbar",
                          "view.showWhitespace",
                          "view.widgetMargin",
                          "view.wrap",
                          "view.zoom",
                          "advanced.autoCompDelay",
                          "advanced.autoReloadFilesInEditor",
                          "advanced.fileExtensionsToLoadFromDir",
                          "advanced.find_autoHide_timeout",
                          "advanced.shellMaxLines",
                          "advanced.titleText",
                          "advanced.useNativeFileDialogs",
                          "state.editorState2",
                          "state.find_autoHide",
                          "state.find_matchCase",
                          "state.find_regExp",
                          "state.find_show",
                          "state.find_wholeWord",
                          "state.loadedTools",
                          "state.newUser",
                          "state.views",
                          "state.windowGeometry",
                          "state.windowState"};
    for (const char *key : keys)
        EXPECT_TRUE(d->getPath(key, kel::Value("<missing>")) != kel::Value("<missing>")) << key;
    // The popup size is a pair of numbers, so the list must have exactly two entries.
    EXPECT_EQ(d->getPath("view.autoComplete_popupSize").toList()->size(), 2u);
    EXPECT_TRUE(d->getPath("tools").isDict());
    EXPECT_TRUE(d->getPath("shellConfigs2").isList());
    // No shell is configured by default: shellConfigs2 is an empty list.
    EXPECT_TRUE(d->getPath("shellConfigs2").toList()->empty());
}

// Every value must be a string of the form "primary,secondary". Either half may be empty, but the
// comma is required: a value with no comma splits into one part and fails. Keys are compared in
// lower case, so the same keys in a different case count as a duplicate.
TEST(DefaultConfig, ShortcutTableIsWellFormedAndFreeOfDuplicates)
{
    const kel::DictPtr shortcuts = defaults()->getPath("shortcuts2").toDict();
    ASSERT_TRUE(shortcuts);
    for (const char *key :
         {"file__save_as", "file__indentation___2_spaces", "edit__undo", "view__zooming__zoom_in",
          "shell__clear_screen", "run__execute_cell", "settings__edit_key_mappings",
          "help__about_ruva", "editorcontextmenu__cut", "editortabmenu__pinunpin",
          "shellcontextmenu__interrupt", "view__select_previous_file"})
        EXPECT_TRUE(shortcuts->contains(key)) << key;
    std::map<std::string, std::string> seen;
    for (const auto &item : shortcuts->items()) {
        ASSERT_TRUE(item.second.isString()) << item.first;
        const QStringList parts = QString::fromStdString(item.second.toString()).split(',');
        ASSERT_EQ(parts.size(), 2) << item.first; // primary and secondary
        for (const QString &p : parts) {
            if (p.isEmpty())
                continue;
            const std::string norm = p.toLower().toStdString();
            // emplace returns false when the key is already taken. In that case seen[norm] names
            // the action that took it first.
            EXPECT_TRUE(seen.emplace(norm, item.first).second)
                << p.toStdString() << " used by " << item.first << " and " << seen[norm];
        }
    }
}

// Comparing the whole tree also proves that nothing besides settings.language changed.
TEST_F(ConfigTest, UserFileWithOneKeyDiffersFromTheDefaultsInThatKeyOnly)
{
    writeFile(configDir + "/config.nold", "settings = dict:\n  language = 'Dutch'\n");
    kel::Dict cfg;
    loadConfig(cfg, resources, configDir);
    kel::DictPtr expected = defaults();
    expected->setPath("settings.language", "Dutch");
    EXPECT_TRUE(cfg == *expected);
}

// The expected order is defaults, then the site file, then the user file. Here zoom ends as 3,
// edgeColumn 100 comes from the site file, and loadedTools is replaced as a whole. The new section
// is accepted, and fontname falls through to the defaults.
TEST_F(ConfigTest, SiteFileThenUserFileOverride)
{
    writeFile(resources + "/siteConfig.nold",
              "view = dict:\n  zoom = 2\n  edgeColumn = 100\nstate = dict:\n"
              "  loadedTools = ['ruvalogger', 'ruvafilebrowser']\n");
    writeFile(configDir + "/config.nold",
              "view = dict:\n  zoom = 3\nstate = dict:\n  loadedTools = ['ruvasnippets']\n"
              "newSection = dict:\n  a = 1\n");
    kel::Dict cfg;
    cfg.set("stale", 1); // reloading starts from an empty tree
    loadConfig(cfg, resources, configDir);
    EXPECT_FALSE(cfg.contains("stale"));
    EXPECT_EQ(cfg.getPath("view.zoom"), kel::Value(3));
    EXPECT_EQ(cfg.getPath("view.edgeColumn"), kel::Value(100));
    EXPECT_EQ(cfg.getPath("state.loadedTools"), kel::Value(kel::List{"ruvasnippets"}));
    EXPECT_EQ(cfg.getPath("newSection.a"), kel::Value(1));
    EXPECT_EQ(cfg.getPath("view.fontname"), defaults()->getPath("view.fontname"));
}

// The "?" is a content fault. The test expects only a printed message starting "KEL: ", no
// exception, and view.wrap read as 0.
TEST_F(ConfigTest, ContentProblemsOnlyPrintMessages)
{
    writeFile(configDir + "/config.nold", "view = dict:\n  zoom = ?\n  wrap = 0\n");
    kel::Dict cfg;
    StdoutCapture out;
    loadConfig(cfg, resources, configDir);
    EXPECT_NE(out.text().find("KEL: "), std::string::npos);
    EXPECT_EQ(cfg.getPath("view.wrap"), kel::Value(0));
}

// These inputs must all be treated as unreadable. They cover encoding faults, binary data, and
// shapes that the merge rejects. In the nested case, settings merges cleanly before view fails.
const struct {
    const char *name;
    QByteArray bytes;
} UnreadableFiles[] = {
    {"not UTF-8", QByteArray("view = dict:\n  fontname = '\xff\xfe'\n")},
    {"truncated within a character", QByteArray("view = dict:\n  fontname = 'Caf\xc3")},
    {"binary", QByteArray("\x00\x01\x02\xc3\x28\x00", 6)},
    {"value where a dict belongs", QByteArray("settings = 5\n")},
    {"nested value where a dict belongs", QByteArray("settings = dict:\n  x = 1\n"
                                                     "view = list:\n  1\n")},
};

// The installation's site file is the administrator's: it stops the start.
TEST_F(ConfigTest, AnUnreadableSiteFileStopsWithTheCorruptMessage)
{
    const QString path = resources + "/siteConfig.nold";
    // The same path is rewritten for each case. Each case needs a fresh tree and a fresh capture.
    for (const auto &c : UnreadableFiles) {
        writeFile(path, c.bytes);
        kel::Dict cfg;
        StdoutCapture out;
        EXPECT_THROW(loadConfig(cfg, resources, configDir), ConfigError) << c.name;
        EXPECT_NE(out.text().find("Error while reading config file '" + path.toStdString() +
                                  "', maybe it's corrupt?"),
                  std::string::npos)
            << c.name << ": " << out.text();
        // The site file must be left byte for byte as it was, and not renamed or rewritten.
        EXPECT_EQ(ruva_test::readFile(path), c.bytes) << c.name;
    }
}

// The user's own file: the start goes on with the defaults (nothing of the bad file, even what
// merged before the fault), the file is kept whole under a new name, and the user is told.
TEST_F(ConfigTest, AnUnreadableUserFileIsSetAsideAndTheDefaultsApply)
{
    // The expected tree comes from the defaults plus the site file, with no user file yet.
    // takeStartupProblems then empties the note queue. The per-case check that exactly one note
    // arrives relies on that.
    writeFile(resources + "/siteConfig.nold", "view = dict:\n  zoom = 3\n");
    kel::Dict expected;
    loadConfig(expected, resources, configDir);
    takeStartupProblems();
    const QString path = configDir + "/config.nold";
    QList<QByteArray> keptSoFar;
    for (const auto &c : UnreadableFiles) {
        writeFile(path, c.bytes);
        kel::Dict cfg;
        StdoutCapture out;
        ASSERT_NO_THROW(loadConfig(cfg, resources, configDir)) << c.name;
        // The result must equal the tree built without the user file. Even the part of the nested
        // case that merged before the fault must be discarded.
        EXPECT_TRUE(cfg == expected) << c.name;
        EXPECT_NE(out.text().find("Error while reading config file '" + path.toStdString() +
                                  "', maybe it's corrupt?"),
                  std::string::npos)
            << c.name << ": " << out.text();
        // The bad file no longer exists under its own name; it has been moved aside.
        EXPECT_FALSE(QFileInfo::exists(path)) << c.name;
        // Every bad file so far is there under its own name, untouched (two in the same
        // second get different names).
        keptSoFar << c.bytes;
        QList<QByteArray> kept;
        const QStringList names = QDir(configDir).entryList({"config.nold.corrupt-*"}, QDir::Files);
        for (const QString &name : names)
            kept << ruva_test::readFile(QDir(configDir).filePath(name));
        // The files are compared as sets of contents, because the order in which entryList returns
        // the names is not tied to the order of the cases.
        EXPECT_EQ(QSet<QByteArray>(kept.begin(), kept.end()),
                  QSet<QByteArray>(keptSoFar.begin(), keptSoFar.end()))
            << c.name;
        const QStringList told = takeStartupProblems();
        ASSERT_EQ(told.size(), 1) << c.name;
        EXPECT_TRUE(told[0].startsWith("The configuration file '" + path + "' could not be read"))
            << told[0].toStdString();
        EXPECT_TRUE(
            told[0].contains("; the file was kept as '" + configDir + "/config.nold.corrupt-"))
            << told[0].toStdString();
        // Saving stays enabled, because the bad file has been moved and a new config.nold
        // overwrites nothing.
        EXPECT_TRUE(saveConfigFileEnabled());
    }
}

// A bad file that cannot be moved stays where it is, and nothing writes over it. (Root moves
// files out of any folder: then a child that has become user nobody reads it.)
TEST_F(ConfigTest, AnUnreadableUserFileThatCannotBeMovedIsNeverWrittenOver)
{
    const QString path = configDir + "/config.nold";
    const QByteArray bad("view = dict:\n  fontname = '\xff'\n");
    writeFile(path, bad);
    const QByteArray folder = QFile::encodeName(configDir);
    // 0: as expected; otherwise the number of the check that failed.
    auto load = [&]() -> int {
        takeStartupProblems();
        kel::Dict cfg;
        try {
            loadConfig(cfg, resources, configDir);
        } catch (const std::exception &) {
            return 1;
        }
        // If saving were still enabled, a later save would replace the unreadable file.
        if (saveConfigFileEnabled())
            return 2;
        const QStringList told = takeStartupProblems();
        if (told.size() != 1 || !told[0].endsWith("will not write over that file."))
            return 3;
        return 0;
    };
    // Renaming a file out of a folder needs write permission on that folder. With modes 0755 and
    // 0644, user nobody can read the file but cannot move it.
    if (ruva_test::canActAsOtherUser()) {
        ASSERT_EQ(::chmod(QFile::encodeName(_tmp.path()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        EXPECT_EQ(ruva_test::runAsNobody(load), 0);
    } else {
        // Mode 0500 lets the owner read the folder but not create or remove entries in it, so the
        // rename fails. Afterwards the owner's write permission is restored so the temporary tree
        // can be removed. Saving is enabled again because this process cleared the flag.
        ASSERT_EQ(::chmod(folder.constData(), 0500), 0);
        EXPECT_EQ(load(), 0);
        ::chmod(folder.constData(), 0700);
        setSaveConfigFileEnabled(true);
    }
    // The bad file must still hold exactly the bytes written at the start.
    EXPECT_EQ(ruva_test::readFile(path), bad);
}

TEST_F(ConfigTest, MissingDefaultFileIsFatal)
{
    QFile::remove(resources + "/defaultConfig.nold");
    kel::Dict cfg;
    // Loading fails without the defaults file, even though neither a site file nor a user file
    // exists.
    EXPECT_THROW(loadConfig(cfg, resources, configDir), ConfigError);
}

TEST_F(ConfigTest, SaveRunsHooksWritesAtomicallyAndResetStopsWriting)
{
    // folders() is process-wide state. The old value is kept and restored at the end of the test.
    // ruvaDir is set to the parent of resources, which is the temporary folder.
    Folders saved = folders();
    folders().ruvaDir = QFileInfo(resources).path();
    folders().appConfigDir = configDir;
    loadConfig();
    const QString file = configDir + "/config.nold";

    int hookCalls = 0;
    // The hook runs as part of saveConfig, before the tree is written, since the file holds the
    // value the hook set. Removing it by id keeps the later saves from calling it again.
    const int id = addSaveConfigHook([&] {
        ++hookCalls;
        config()->setPath("state.windowState", "AAAA\n");
    });
    saveConfig();
    removeSaveConfigHook(id);
    EXPECT_EQ(hookCalls, 1);
    ASSERT_TRUE(QFileInfo::exists(file));
    const kel::DictPtr written = kel::load(file.toStdString());
    EXPECT_EQ(written->getPath("state.windowState"), kel::Value("AAAA\n"));
    // The whole tree is written, defaults included.
    EXPECT_EQ(written->getPath("view.fontname"), defaults()->getPath("view.fontname"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(configDir).entryList(QDir::Files), QStringList{"config.nold"});
    // It holds the shells' environments: for its user only, also when an earlier version
    // left it readable by everyone.
    auto mode = [&] {
        // The lambda returns the permission bits, or -1 if stat fails.
        struct stat st {
        };
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(), 0600);
    // After the file is widened to 0644, the next save must narrow it back to 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    saveConfig();
    EXPECT_EQ(mode(), 0600);

    // A failed write keeps the previous file intact (the superuser writes anyway).
    if (geteuid() != 0) {
        // Without write permission the folder cannot receive a new file, so the save fails. The
        // write bit is restored before the check so that the reset below can delete the file.
        QFile::setPermissions(configDir, QFile::ReadOwner | QFile::ExeOwner);
        config()->setPath("state.windowState", "BBBB\n");
        EXPECT_THROW(saveConfig(), ConfigError);
        QFile::setPermissions(configDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(kel::load(file.toStdString())->getPath("state.windowState"),
                  kel::Value("AAAA\n"));
    }

    {
        StdoutCapture out;
        // The reset deletes the file, prints the message and turns saving off. After that,
        // saveConfig writes nothing, and a second reset finds no file and throws.
        resetConfig();
        EXPECT_NE(out.text().find("Deleted user config file. Restart Ruva to revert to the "
                                  "default config."),
                  std::string::npos);
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(saveConfigFileEnabled());
    saveConfig();
    EXPECT_FALSE(QFileInfo::exists(file));    // closing after a reset does not recreate it
    EXPECT_THROW(resetConfig(), ConfigError); // nothing left to delete

    // Both the save flag and the folders are process-wide, so they are put back for the tests that
    // follow.
    setSaveConfigFileEnabled(true);
    folders() = saved;
}
