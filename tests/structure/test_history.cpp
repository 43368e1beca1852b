// The command history with real files in temporary folders.

#include "core/shell/history.h"
#include "support/otheruser.h"
#include "util/startupnotes.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Declared inside the Qt namespace so that googletest, which looks for PrintTo beside the
// argument's type, prints QString values as quoted text in failure messages instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using ruva::CommandHistory;

namespace
{

// Builds the marker that the history puts before a day's first command; for 2026-01-02 it gives "#
// ==== 2026-01-02".
QString dateLine(const QDate &d)
{
    return QStringLiteral("# ==== ") + d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Each test gets a fresh temporary folder; write and read go straight to the file's bytes without
// CommandHistory, so a test can set up raw content and check what was saved.
class History : public ::testing::Test
{
protected:
    void write(const QByteArray &bytes)
    {
        QFile f(dir.filePath(QStringLiteral("command_history.py")));
        // An ASSERT in a void helper only leaves the helper, so the calling test keeps running
        // after a failed open.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read()
    {
        QFile f(dir.filePath(QStringLiteral("command_history.py")));
        // EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
        // open readAll gives empty bytes.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir tmp;
    QDir dir{tmp.path()};
    const QString name = QStringLiteral("command_history.py");
};

TEST_F(History, MissingFileIsCreatedAndEmptyNameDisablesTheFile)
{
    {
        CommandHistory h(name, dir.path());
        EXPECT_TRUE(h.get_commands().isEmpty());
        EXPECT_TRUE(QFile::exists(dir.filePath(name)));
        // With no date line in the file, lastDate reports 2000-01-01.
        EXPECT_EQ(h.lastDate(), QDate(2000, 1, 1));
    }
    // A null name turns the file off: append and save must leave the folder holding only the file
    // made above.
    CommandHistory none(QString(), dir.path());
    none.append(QStringLiteral("x = 1"));
    none.save();
    EXPECT_EQ(dir.entryList(QDir::Files), QStringList{name});
}

TEST_F(History, DateLinesDeduplicationAndSignals)
{
    const QDate yesterday = QDate::currentDate().addDays(-1);
    // The trailing spaces of "b = 2  " are trimmed on load, as the next check expects.
    write((QStringLiteral("a = 1\n") + dateLine(yesterday) + QStringLiteral("\nb = 2  ")).toUtf8());
    CommandHistory h(name, dir.path());
    EXPECT_EQ(h.get_commands(),
              (QStringList{QStringLiteral("a = 1"), dateLine(yesterday), QStringLiteral("b = 2")}));
    EXPECT_EQ(h.lastDate(), yesterday);

    QStringList added;
    QList<int> removed;
    QObject::connect(&h, &CommandHistory::command_added, [&](const QString &t) { added << t; });
    QObject::connect(&h, &CommandHistory::command_removed, [&](int i) { removed << i; });
    // Each text is trimmed: "c = 3\n" is stored as "c = 3". The repeated "a = 1" drops its older
    // copy at index 0 and goes to the end, and "   " adds nothing. Because lastDate was yesterday,
    // today's date line comes first.
    h.append(QStringLiteral("c = 3\n"));
    h.append(QStringLiteral("a = 1"));
    h.append(QStringLiteral("   "));
    const QString today = dateLine(QDate::currentDate());
    // The first command of a new day comes after a date line; the second does not.
    EXPECT_EQ(added, (QStringList{today, QStringLiteral("c = 3"), QStringLiteral("a = 1")}));
    EXPECT_EQ(removed, QList<int>{0});
    EXPECT_EQ(h.get_commands(), (QStringList{dateLine(yesterday), QStringLiteral("b = 2"), today,
                                             QStringLiteral("c = 3"), QStringLiteral("a = 1")}));

    // pop(1) removes "b = 2" and signals index 1; pop(99) is out of range and signals nothing.
    h.pop(1);
    EXPECT_EQ(removed, (QList<int>{0, 1}));
    h.pop(99);
    EXPECT_EQ(removed.size(), 2);

    // Saved without a final line break; a command of two lines reads back as two entries.
    h.append(QStringLiteral("for i in x:\n    pass"));
    // The five entries are joined with '\n'; the two-line command keeps its inner line break.
    h.save();
    EXPECT_EQ(read(), (QStringList{dateLine(yesterday), today, QStringLiteral("c = 3"),
                                   QStringLiteral("a = 1"), QStringLiteral("for i in x:\n    pass")}
                           .join(QLatin1Char('\n'))
                           .toUtf8()));
    // Loading splits that command into two entries, so 5 saved entries become 6, and today's date
    // line sets lastDate.
    CommandHistory again(name, dir.path());
    EXPECT_EQ(again.get_commands().size(), 6);
    EXPECT_EQ(again.lastDate(), QDate::currentDate());
}

// The file holds one date line and 1999 commands, 2000 entries in all. Appending a 2001st keeps
// the newest 1001, indexes 1000 to 2000, so the first kept is "cmd 1000". commands_reset fires
// once.
TEST_F(History, TrimsToAThousandAfterTwoThousand)
{
    QStringList lines;
    lines << dateLine(QDate::currentDate());
    for (int i = 1; i < 2000; ++i)
        lines << QStringLiteral("cmd %1").arg(i);
    write(lines.join(QLatin1Char('\n')).toUtf8());
    CommandHistory h(name, dir.path());
    ASSERT_EQ(h.get_commands().size(), 2000);
    int resets = 0;
    QObject::connect(&h, &CommandHistory::commands_reset, [&] { ++resets; });
    h.append(QStringLiteral("the 2001st"));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(h.get_commands().size(), 1001);
    EXPECT_EQ(h.get_commands().first(), QStringLiteral("cmd 1000"));
    EXPECT_EQ(h.get_commands().last(), QStringLiteral("the 2001st"));
}

TEST_F(History, LoadsTheLastLinesAndTheNearestGoodDate)
{
    QStringList lines;
    for (int i = 0; i < 5000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    lines[4000] = QStringLiteral("# ==== 2024-03-07");
    lines[4500] = QStringLiteral("# ==== 2025-13-45");
    lines[4600] = QStringLiteral("# ==== yesterday");
    write(lines.join(QLatin1Char('\n')).toUtf8());
    CommandHistory h(name, dir.path());
    EXPECT_EQ(h.get_commands().size(), 2000);
    EXPECT_EQ(h.get_commands().first(), QStringLiteral("line 3000"));
    EXPECT_EQ(h.lastDate(), QDate(2024, 3, 7));
}

TEST_F(History, NotUtf8OrTruncatedLoadsWhatItCan)
{
    // The bytes are not valid UTF-8 and the last character is cut short; three entries must still
    // load, the first one unchanged.
    QByteArray bytes = "good = 1\nbad = '\xff\xfe'\n\xe2\x82"; // ends inside a character
    write(bytes);
    CommandHistory h(name, dir.path());
    ASSERT_EQ(h.get_commands().size(), 3);
    EXPECT_EQ(h.get_commands().first(), QStringLiteral("good = 1"));
    EXPECT_TRUE(h.get_commands().at(1).startsWith(QStringLiteral("bad = '")));
}

// find_starting_with(prefix, n) gives the n-th newest match (the newest by default) and a null
// string when there are fewer than n. find_all returns every entry that contains the text, newest
// first.
TEST_F(History, Searches)
{
    write(QByteArray("# ==== 2026-01-01\nimport os\nprint(1)\nimport sys\nx = 'import'"));
    CommandHistory h(name, dir.path());
    EXPECT_EQ(h.find_starting_with(QStringLiteral("import")), QStringLiteral("import sys"));
    EXPECT_EQ(h.find_starting_with(QStringLiteral("import"), 2), QStringLiteral("import os"));
    EXPECT_TRUE(h.find_starting_with(QStringLiteral("import"), 3).isNull());
    // An empty prefix gives the newest entries, date lines included.
    EXPECT_EQ(h.find_starting_with(QString(), 5), QStringLiteral("# ==== 2026-01-01"));
    EXPECT_EQ(h.find_all(QStringLiteral("import")),
              (QStringList{QStringLiteral("x = 'import'"), QStringLiteral("import sys"),
                           QStringLiteral("import os")}));
}

TEST_F(History, UnwritableFolderIsLoggedNotRaised)
{
    // The data folder is a file: neither loading nor saving can work.
    write(QByteArray("x"));
    // The folder path names an existing file, so the history can neither load nor save there.
    const QString notADir = dir.filePath(name);
    testing::internal::CaptureStderr();
    CommandHistory h(QStringLiteral("history.py"), notADir);
    h.append(QStringLiteral("kept in memory"));
    h.save();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("An error occurred while loading the history: "), std::string::npos);
    EXPECT_NE(log.find("Could not save command history"), std::string::npos);
    EXPECT_EQ(h.get_commands().last(), QStringLiteral("kept in memory"));
    // The file that stood in for the folder still holds only "x".
    EXPECT_EQ(read(), QByteArray("x"));
}

// A history file that exists and may be written but not read is never written over: saving
// would put this session's few commands in place of all the earlier ones. Root reads every
// file, so then the history is opened by a child that has become user nobody.
TEST_F(History, AnUnreadableFileIsToldAndNeverWrittenOver)
{
    const QByteArray earlier("# ==== 2026-01-02\nimport os\n");
    write(earlier);
    const QString path = dir.filePath(name);
    const QByteArray file = QFile::encodeName(path);
    const bool asNobody = ruva_test::canActAsOtherUser();
    // With another user, only others may write (0002). Otherwise only the owner may write (0200).
    // Either way the file cannot be read.
    ASSERT_EQ(::chmod(file.constData(), asNobody ? 0002 : 0200), 0);
    // 0: as expected; otherwise the number of the check that failed.
    auto loadAppendSave = [&]() -> int {
        // Clears notes left by earlier code so that only this load's notes are counted below.
        ruva::takeStartupProblems();
        CommandHistory h(name, dir.path());
        if (!h.get_commands().isEmpty())
            return 1;
        const QStringList told = ruva::takeStartupProblems();
        if (told.size() != 1 ||
            !told[0].startsWith("The command history '" + path + "' could not be read"))
            return 2;
        h.append(QStringLiteral("typed now"));
        h.save();
        return 0;
    };
    if (asNobody) {
        // The folder is opened to all users so that nobody can reach the file.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        EXPECT_EQ(ruva_test::runAsNobody(loadAppendSave), 0);
    } else {
        EXPECT_EQ(loadAppendSave(), 0);
    }
    // Read permission comes back so that read() can confirm the earlier bytes are untouched.
    ASSERT_EQ(::chmod(file.constData(), 0600), 0);
    EXPECT_EQ(read(), earlier);
}

} // namespace
