// Search in files without the widget: what one text yields in each mode, which files a
// folder walk reads, and stopping a search that runs.

#include "support/files.h"
#include "support/testapp.h"
#include "tools/ruvafilebrowser/filesearch.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ruva::tools;
using ruva_test::writeFile;

namespace
{

// "line:column:length" of every hit, for compact expectations.
QString hitsOf(const QString &text, SearchQuery::Mode mode, const QString &pattern,
               bool matchCase = false)
{
    SearchQuery q;
    q.text = pattern;
    q.mode = mode;
    q.matchCase = matchCase;
    QStringList out;
    for (const LineHit &h : searchText(text, q.expression()))
        out << QStringLiteral("%1:%2:%3").arg(h.line).arg(h.column).arg(h.length);
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(SearchText, EachModeFindsTheExpectedLines)
{
    const QString text = "def foo(x):\n"           // 1
                         "    return Foo.bar(x)\n"  // 2
                         "foobar = foo + foo\n"     // 3
                         "# a.b and a+b\n"          // 4
                         "\n"                       // 5
                         "x = 'FOO'";               // 6, no line end
    struct Case {
        SearchQuery::Mode mode;
        QString pattern;
        bool matchCase;
        QString expected;
    };
    const QList<Case> cases = {
        {SearchQuery::Plain, "foo", false, "1:4:3 2:11:3 3:0:3 6:5:3"},
        {SearchQuery::Plain, "foo", true, "1:4:3 3:0:3"},
        {SearchQuery::Plain, "a.b", false, "4:2:3"},     // the dot is literal
        {SearchQuery::Plain, "a+b", false, "4:10:3"},
        {SearchQuery::WholeWord, "foo", false, "1:4:3 2:11:3 3:9:3 6:5:3"},
        {SearchQuery::WholeWord, "foo", true, "1:4:3 3:9:3"},
        {SearchQuery::WholeWord, "oba", false, ""},
        {SearchQuery::Regex, "a.b", false, "4:2:3"},
        {SearchQuery::Regex, "^\\s+return", false, "2:0:10"},
        {SearchQuery::Regex, "^$", false, "5:0:0"},      // anchors work per line
        {SearchQuery::Regex, "\\(x\\)$", false, "2:18:3"},
        {SearchQuery::Regex, "'[A-Z]+'$", true, "6:4:5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hitsOf(text, c.mode, c.pattern, c.matchCase), c.expected)
            << SearchQuery::modeName(c.mode).toStdString() << " " << c.pattern.toStdString();
}

TEST(SearchText, LineEndingsAndLongLines)
{
    // CR LF, lone CR and LF all end lines; a hit's text has no line ending.
    const QString text = "a\r\nneedle one\rb\nneedle two\r\n";
    SearchQuery q;
    q.text = "needle";
    const QVector<LineHit> hits = searchText(text, q.expression());
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].line, 2);
    EXPECT_EQ(hits[0].text, "needle one");
    EXPECT_EQ(hits[1].line, 4);
    EXPECT_EQ(hits[1].text, "needle two");

    // A very long line is shown cut around its match, its column stays true.
    const QString longLine = QString(5000, 'x') + "needle" + QString(5000, 'y');
    const QVector<LineHit> cut = searchText("first\n" + longLine, q.expression());
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut[0].line, 2);
    EXPECT_EQ(cut[0].column, 5000);
    EXPECT_LT(cut[0].text.size(), 400);
    EXPECT_TRUE(cut[0].text.contains("needle"));

    // The cap on lines holds.
    EXPECT_EQ(searchText("needle\nneedle\nneedle\n", q.expression(), 2).size(), 2);
}

TEST(SearchQuery, ErrorsForNothingAndBadExpressions)
{
    SearchQuery q;
    EXPECT_FALSE(q.error().isEmpty());
    q.text = "(unclosed";
    EXPECT_TRUE(q.error().isEmpty()); // plain text: the parenthesis is literal
    q.mode = SearchQuery::Regex;
    EXPECT_TRUE(q.error().startsWith("Invalid regular expression"));
    q.text = "ok+";
    EXPECT_TRUE(q.error().isEmpty());
}

TEST(NamePatterns, IncludeAndExclude)
{
    struct Case {
        QString patterns, name;
        bool accepted;
    };
    const QList<Case> cases = {
        {"", "anything.bin", true},
        {"*.py", "a.py", true},
        {"*.py", "a.pyc", false},
        {"*.py", "A.PY", true},
        {"*.py, *.txt", "notes.txt", true},
        {"*.py;*.txt", "notes.md", false},
        {"!*.pyc", "a.pyc", false},
        {"!*.pyc", "a.py", true},
        {"*.py !test_*", "test_a.py", false},
        {"*.py !test_*", "a.py", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NamePatterns(c.patterns).accepts(c.name), c.accepted)
            << c.patterns.toStdString() << " / " << c.name.toStdString();
}

class FileSearchTest : public ::testing::Test
{
protected:
    void SetUp() override { ruva_test::app(); }
    QString file(const QString &rel, const QByteArray &bytes)
    {
        writeFile(dir.filePath(rel), bytes);
        return QDir::cleanPath(dir.filePath(rel));
    }
    QTemporaryDir dir;
};

TEST_F(FileSearchTest, WalksInViewOrderSkippingHiddenBinaryAndFilteredFiles)
{
    const QString b = file("b.py", "needle\n");
    const QString a = file("A.py", "x\nneedle\n");
    const QString sub = file("sub/c.py", "needle\n");
    file("sub/c.pyc", "needle\n");
    file(".hidden/d.py", "needle\n");
    file(".e.py", "needle\n");
    file("bin.py", QByteArray("needle\0\1\2", 9));
    file("none.py", "nothing here\n");
    ASSERT_TRUE(QFile::link(dir.filePath("sub"), dir.filePath("zlink")));

    SearchQuery q;
    q.text = "needle";
    FileSearch search(dir.path(), q, NamePatterns("!*.pyc"));
    QStringList found;
    int files = -1;
    bool stopped = true;
    QObject::connect(&search, &FileSearch::batch, [&](const QVector<FileHits> &batch) {
        for (const FileHits &f : batch)
            found << QStringLiteral("%1:%2").arg(QDir(dir.path()).relativeFilePath(f.path))
                         .arg(f.lines.first().line);
    });
    QObject::connect(&search, &FileSearch::done, [&](int n, bool, bool s) {
        files = n;
        stopped = s;
    });
    search.start();
    ASSERT_TRUE(ruva_test::waitFor([&] { return files >= 0; }));
    // Files before folders, names ignoring case; the link to a folder is not followed.
    EXPECT_EQ(found, QStringList({"A.py:2", "b.py:1", "sub/c.py:1"}));
    EXPECT_EQ(files, 5); // A, b, bin, none, sub/c
    EXPECT_FALSE(stopped);
    (void)a, (void)b, (void)sub;
}

TEST_F(FileSearchTest, StopEndsASearchThatRuns)
{
    for (int i = 0; i < 300; ++i)
        file(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0')), "needle\n");
    SearchQuery q;
    q.text = "needle";
    FileSearch search(dir.path(), q, NamePatterns());
    int batches = 0, files = -1;
    bool stopped = false;
    // Asked to stop on the worker's own thread right after its first batch, so the search is
    // certainly still running when the request comes.
    QObject::connect(
        &search, &FileSearch::batch, &search,
        [&](const QVector<FileHits> &) {
            ++batches;
            search.stop();
        },
        Qt::DirectConnection);
    QObject::connect(&search, &FileSearch::done, [&](int n, bool, bool s) {
        files = n;
        stopped = s;
    });
    search.start();
    ASSERT_TRUE(ruva_test::waitFor([&] { return files >= 0; }));
    EXPECT_TRUE(stopped);
    EXPECT_LT(files, 300);
    EXPECT_LE(batches, 2); // the first, and what was pending when it stopped
}
