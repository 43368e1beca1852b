// Folder rules: XDG variables, an existing ~/.ruva, portable folders. Every case
// runs in its own temporary HOME.

#include "util/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

using namespace ruva;

namespace
{

class FoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_tmp.isValid());
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            _saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        home = path("home");
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
    }

    void TearDown() override
    {
        for (const auto &s : _saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

    QString path(const QString &rel) const { return QDir(_tmp.path()).filePath(rel); }
    // A folder with mode 0755 whatever the umask (portable folders must not be writable by
    // others).
    static void makeFolder(const QString &dir)
    {
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    }
    static bool isDir(const QString &p) { return QFileInfo(p).isDir(); }

    QString home;

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QTemporaryDir _tmp;
    std::vector<Saved> _saved;
};

} // namespace

TEST_F(FoldersTest, LinuxDefaultsUseLocalShareAndConfigWhenXdgUnsetOrEmpty)
{
    qputenv("XDG_DATA_HOME", ""); // empty counts as unset
    const auto dirs = prepare_appdata_appconfig_dirs(path("bin"), false);
    EXPECT_EQ(dirs.first, home + "/.local/share/ruva");
    EXPECT_EQ(dirs.second, home + "/.config/ruva");
    EXPECT_TRUE(isDir(dirs.first + "/tools"));
    EXPECT_TRUE(isDir(dirs.second));
}

TEST_F(FoldersTest, XdgVariablesNameTheParents)
{
    qputenv("XDG_DATA_HOME", path("xdgdata").toUtf8());
    qputenv("XDG_CONFIG_HOME", path("deep/xdgconf").toUtf8());
    const auto dirs = prepare_appdata_appconfig_dirs(path("bin"), false);
    EXPECT_EQ(dirs.first, path("xdgdata/ruva"));
    EXPECT_EQ(dirs.second, path("deep/xdgconf/ruva"));
    EXPECT_TRUE(isDir(path("xdgdata/ruva/tools")));
    EXPECT_TRUE(isDir(path("deep/xdgconf/ruva")));
    EXPECT_FALSE(isDir(home + "/.config/ruva"));
}

TEST_F(FoldersTest, ExistingDotRuvaWinsAndXdgIsNotConsulted)
{
    QDir().mkpath(home + "/.ruva");
    qputenv("XDG_DATA_HOME", path("xdgdata").toUtf8());
    qputenv("XDG_CONFIG_HOME", path("xdgconf").toUtf8());
    const auto dirs = prepare_appdata_appconfig_dirs(path("bin"), false);
    EXPECT_EQ(dirs.first, home + "/.ruva");
    EXPECT_EQ(dirs.second, home + "/.ruva");
    EXPECT_TRUE(isDir(home + "/.ruva/tools"));
    EXPECT_FALSE(isDir(path("xdgdata")));
    EXPECT_FALSE(isDir(path("xdgconf")));
}

TEST_F(FoldersTest, PortableFoldersAreTriedInOrderAndNotCreated)
{
    const QString exe = path("app/bin");
    makeFolder(exe);

    // None exists: the per-user folders are used and no portable folder appears.
    auto dirs = prepare_appdata_appconfig_dirs(exe, true);
    EXPECT_EQ(dirs.second, home + "/.config/ruva");
    for (const char *rel : {"_internal/settings", "settings"})
        EXPECT_FALSE(isDir(QDir(exe).filePath(rel))) << rel;

    // The folder above the package is not the package's: it may be a shared one like /tmp.
    makeFolder(path("app/settings"));
    EXPECT_EQ(prepare_appdata_appconfig_dirs(exe, true).first, home + "/.local/share/ruva");

    makeFolder(exe + "/settings");
    dirs = prepare_appdata_appconfig_dirs(exe, true);
    EXPECT_EQ(dirs.first, exe + "/settings");
    EXPECT_EQ(dirs.second, exe + "/settings");
    EXPECT_TRUE(isDir(exe + "/settings/tools"));
    EXPECT_FALSE(QFileInfo::exists(exe + "/settings/test.write"));

    makeFolder(exe + "/_internal/settings");
    EXPECT_EQ(prepare_appdata_appconfig_dirs(exe, true).first, exe + "/_internal/settings");

    // A program that is not packaged never looks at them.
    EXPECT_EQ(prepare_appdata_appconfig_dirs(exe, false).first, home + "/.local/share/ruva");
}

// A settings folder that another user made, or may write into, would hand them the
// configuration, the tools that get loaded and the unsaved text.
TEST_F(FoldersTest, PortableFolderOfAnotherUserOrOpenToOthersIsSkipped)
{
    const QString exe = path("app");
    const QString internal = exe + "/_internal/settings";
    makeFolder(exe + "/settings");
    const struct {
        const char *what;
        mode_t mode;
        uid_t owner; // 0: this user
    } cases[] = {
        {"others may write", 0777, 0},
        {"its group may write", 0775, 0},
        {"another user's", 0755, 65534},
    };
    for (const auto &c : cases) {
        if (c.owner && geteuid() != 0) {
            std::cout << "skipped without root: " << c.what << std::endl;
            continue;
        }
        QDir(internal).removeRecursively();
        makeFolder(internal);
        ASSERT_EQ(::chmod(QFile::encodeName(internal).constData(), c.mode), 0);
        if (c.owner)
            ASSERT_EQ(::chown(QFile::encodeName(internal).constData(), c.owner, c.owner), 0);
        EXPECT_EQ(prepare_appdata_appconfig_dirs(exe, true).first, exe + "/settings") << c.what;
    }
}

// The configuration holds the shells' environments and the data folder unsaved text.
TEST_F(FoldersTest, UserFoldersAreForTheUserOnly)
{
    auto mode = [](const QString &dir) {
        struct stat st {
        };
        return ::stat(QFile::encodeName(dir).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    auto dirs = prepare_appdata_appconfig_dirs(path("bin"), false);
    EXPECT_EQ(mode(dirs.first), 0700);
    EXPECT_EQ(mode(dirs.second), 0700);

    // Folders that an earlier version left open are narrowed.
    makeFolder(home + "/.ruva");
    ASSERT_EQ(mode(home + "/.ruva"), 0755);
    dirs = prepare_appdata_appconfig_dirs(path("bin"), false);
    EXPECT_EQ(dirs.first, home + "/.ruva");
    EXPECT_EQ(mode(home + "/.ruva"), 0700);
}

TEST_F(FoldersTest, UnwritablePortableFolderIsSkipped)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser can write into read-only folders";
    const QString exe = path("app");
    makeFolder(exe + "/_internal/settings");
    makeFolder(exe + "/settings");
    QFile::setPermissions(exe + "/_internal/settings", QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(prepare_appdata_appconfig_dirs(exe, true).first, exe + "/settings");
    QFile::setPermissions(exe + "/_internal/settings",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FoldersTest, UncreatableFolderRaises)
{
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a folder must go
    blocker.close();
    qputenv("XDG_DATA_HOME", path("blocker").toUtf8());
    EXPECT_THROW(prepare_appdata_appconfig_dirs(path("bin"), false), FolderError);
}

TEST_F(FoldersTest, RuvaDirPrefersResourcesNextToTheExecutable)
{
    const QString exe = path("exe"), src = path("src");
    for (const QString &d : {exe, src})
        QDir().mkpath(d + "/resources");
    EXPECT_EQ(findRuvaDir(exe, src), QString());

    QFile(src + "/resources/defaultConfig.nold").open(QIODevice::WriteOnly);
    EXPECT_EQ(findRuvaDir(exe, src), src);
    EXPECT_FALSE(isPackaged(exe));

    QFile(exe + "/resources/defaultConfig.nold").open(QIODevice::WriteOnly);
    EXPECT_EQ(findRuvaDir(exe, src), exe);
    EXPECT_TRUE(isPackaged(exe));
}

TEST_F(FoldersTest, RuvaDirOfAnInstallationIsFoundFromItsBinFolder)
{
    const QString prefix = path("prefix"), bin = prefix + "/bin", src = path("src");
    QDir().mkpath(bin);
    for (const QString &d : {prefix + "/share/ruva", src}) {
        QDir().mkpath(d + "/resources");
        QFile(d + "/resources/defaultConfig.nold").open(QIODevice::WriteOnly);
    }
    // The installation wins over the source tree compiled into the program, so that a
    // moved or copied installation uses its own files.
    EXPECT_EQ(findRuvaDir(bin, src), prefix + "/share/ruva");
    EXPECT_TRUE(isInstalled(bin));
    // Not packaged: that would drop the executable's folder (/usr/bin) from the
    // kernels' PATH.
    EXPECT_FALSE(isPackaged(bin));

    const QString moved = path("moved");
    ASSERT_TRUE(QDir().rename(prefix, moved));
    EXPECT_EQ(findRuvaDir(moved + "/bin", src), moved + "/share/ruva");
    EXPECT_EQ(findRuvaDir(bin, src), src);
    EXPECT_FALSE(isInstalled(bin));
}
