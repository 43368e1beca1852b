/*
 * Checks two helpers. parse_version_crudely keeps the leading digits of each dot-separated part
 * and drops parts that are empty or start with anything else. directoryOpenCommand picks the
 * file-manager program and arguments that show a folder on the named system, and on Windows it
 * selects the file when that file exists.
 */
#include "util/osutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ruva;

TEST(ParseVersionCrudely, TakesTheDigitsAfterEachDot)
{
    const struct {
        const char *text;
        std::vector<int> expected;
    } cases[] = {
        {"1.10rc2.3", {1, 10, 3}},
        {"4.20.0", {4, 20, 0}},
        {"v1.2", {2}}, // the leading component starts with a letter
        {"3.x.7", {3, 7}},
        {"", {}},
        {"..5", {5}},
        {"2.7.18+", {2, 7, 18}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_version_crudely(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(OpenDirectoryOutside, CommandPerSystem)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    // Creates an empty a.py so the Windows case has a file to select.
    QFile(QDir(folder).filePath("a.py")).open(QIODevice::WriteOnly);

    auto cmd = directoryOpenCommand(folder, "a.py", "linux");
    EXPECT_EQ(cmd.program, "xdg-open");
    EXPECT_EQ(cmd.arguments, QStringList{folder});

    cmd = directoryOpenCommand(folder, QString(), "macos");
    EXPECT_EQ(cmd.program, "open");
    EXPECT_EQ(cmd.arguments, QStringList{folder});

    cmd = directoryOpenCommand(folder, "a.py", "windows");
    EXPECT_EQ(cmd.program, "explorer.exe");
    EXPECT_EQ(cmd.nativeArguments,
              "/select,\"" + QDir::toNativeSeparators(QDir(folder).filePath("a.py")) + "\"");

    // An absent file falls back to opening the quoted folder.
    cmd = directoryOpenCommand(folder, "missing.py", "windows");
    EXPECT_EQ(cmd.nativeArguments, "\"" + QDir::toNativeSeparators(folder) + "\"");

    // An unknown system name or a missing folder both yield no program.
    EXPECT_TRUE(directoryOpenCommand(folder, QString(), "other").program.isEmpty());
    EXPECT_TRUE(directoryOpenCommand(folder + "/nope", QString(), "linux").program.isEmpty());
}
