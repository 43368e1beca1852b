// Finding tools in the two tool folders: which entries are tools, their names and
// summaries from the first 50 lines, the order, and duplicates.

#include "toolfixture.h"

#include "support/testapp.h"
#include "tools/tooldescription.h"
#include "tools/toolmanager.h"

#include <gtest/gtest.h>

using namespace ruva::tools;
using tools_test::ToolFolders;

namespace
{

// One file to write before discovery. The path is relative to the chosen folder and may name a
// subfolder, as a package's "Pkg/__init__.py" does.
struct File {
    bool user; // in the user's folder, else the program's
    const char *path;
    QByteArray content;
};

struct DiscoveryCase {
    const char *title;
    std::vector<File> files;
    // One "moduleName|id|name|summary" per description, in list order.
    QStringList expected;
};

QByteArray lines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "# filler\n";
    return text;
}

// Without a usable tool_name, the name falls back to the module name ("c|c|c|plain words"), and a
// missing summary leaves the last field empty. Quote stripping works as follows: '"Both"' loses
// its single quotes and then its double quotes, giving Both, while "'Kept'" loses only its double
// quotes. Trailing spaces and a carriage return are dropped.
std::vector<DiscoveryCase> discoveryCases()
{
    // Keys must match whole: in "longer", tool_name_x and tool_summary_long are ignored while the
    // tool_name above them is taken. In "duplicates", Dup.py (user) and dup.py (program) both
    // lower-case to the id dup and are both listed, the program's first.
    return {
        {"string literal name, quoted summary",
         {{false, "alpha.py", "tool_name = \"Alpha tool\"\ntool_summary = 'Does a things.'\n"}},
         {"alpha|alpha|Alpha tool|Does a things."}},
        {"single quotes go first, then double quotes",
         {{false, "a.py", "tool_summary = '\"Both\"'  \r\n"},
          {false, "b.py", "tool_summary = \"'Kept'\"\n"},
          {false, "c.py", "tool_summary =   plain words\n"}},
         {"a|a|a|Both", "b|b|b|'Kept'", "c|c|c|plain words"}},
        {"translate form, escapes, a comment after the name",
         {{false, "t.py", "tool_name = translate(\"ctx\", \"Trans\")\n"},
          {false, "u.py", "tool_name=translate( 'ctx' , 'It\\'s' ) # note\n"},
          {false, "v.py", "tool_name = 'Echo'  # the name\n"}},
         {"t|t|Trans|", "u|u|It's|", "v|v|Echo|"}},
        {"name on line 50 counts, on line 51 not",
         {{false, "fifty.py", lines(49) + "tool_name = 'Fifty'\n"},
          {false, "late.py", lines(50) + "tool_name = 'Late'\n"}},
         {"fifty|fifty|Fifty|", "late|late|late|"}},
        {"lines that are not metadata",
         {{false, "indented.py", "  tool_name = 'No'\n"},
          {false, "noequals.py", "tool_name 'No'\n"},
          {false, "call.py", "tool_name = make_name()\n"},
          {false, "empty.py", "tool_name = ''\n"},
          {false, "longer.py", "tool_name = 'Yes'\ntool_name_x = 'No'\ntool_summary_long = No\n"},
          {false, "tab.py", "\ttool_summary = No\n"}},
         {"call|call|call|", "empty|empty|empty|", "indented|indented|indented|",
          "longer|longer|Yes|", "noequals|noequals|noequals|", "tab|tab|tab|"}},
        {"module names are lower-cased into ids",
         {{false, "MyTool.py", "tool_name = 'Mine'\n"}},
         {"MyTool|mytool|Mine|"}},
        {"packages with an initialisation file",
         {{false, "Pkg/__init__.py", "tool_name = 'Package'\ntool_summary = In a package.\n"},
          {false, "Pkg/helper.py", "tool_name = 'Not me'\n"},
          {false, "notapkg/helper.py", "tool_name = 'Not me either'\n"}},
         {"Pkg|pkg|Package|In a package."}},
        {"entries that are not tools",
         {{false, "x__.py", "tool_name = 'X'\n"},
          {false, "__init__.py", "tool_name = 'Init'\n"},
          {false, "__main__.py", ""},
          {false, "ruvaFileBrowser.py", "tool_name = 'Stale'\n"},
          {false, "notes.txt", "tool_name = 'Text'\n"},
          {false, "kept.py", ""}},
         {"kept|kept|kept|"}},
        {"sorted by id across both folders",
         {{true, "b.py", ""}, {false, "c.py", ""}, {false, "a.py", ""}},
         {"a|a|a|", "b|b|b|", "c|c|c|"}},
        {"duplicates listed both, the program's first",
         {{true, "Dup.py", "tool_name = 'User copy'\n"},
          {false, "dup.py", "tool_name = 'Program copy'\n"}},
         {"dup|dup|Program copy|", "Dup|dup|User copy|"}},
        {"a file that is not UTF-8 is left out",
         {{false, "bad.py", "tool_name = '\xff\xfe'\n"}, {false, "good.py", ""}},
         {"good|good|good|"}},
    };
}

// Parameterised over DiscoveryCase; each case builds its own folders and manager inside the test
// body.
class Discovery : public ::testing::TestWithParam<DiscoveryCase>
{
};

TEST_P(Discovery, FindsAndNamesTools)
{
    // Called first so the application object exists before any folder or manager is made.
    ruva_test::app();
    const DiscoveryCase &c = GetParam();
    ToolFolders folders;
    // Each file goes into the user or the program folder according to its flag; both folders start
    // empty.
    for (const File &f : c.files)
        folders.add(f.user ? folders.user() : folders.program(), QString::fromUtf8(f.path),
                    f.content);
    ToolManager manager;
    // both() lists the program folder before the user folder, which is what puts the program's
    // copy of a duplicate id first.
    manager.setToolFolders(folders.both());
    QStringList got;
    for (const ToolDescription &d : manager.getToolInfo()) {
        // Written in the same moduleName|id|name|summary form as the expected strings; description
        // carries the summary.
        got << QStringList{d.moduleName, d.id, d.name, d.description}.join('|');
        // Discovery only describes tools; no instance exists until one is loaded.
        EXPECT_TRUE(d.instance.isNull());
    }
    EXPECT_EQ(got, c.expected) << c.title;
}

INSTANTIATE_TEST_SUITE_P(Cases, Discovery, ::testing::ValuesIn(discoveryCases()));

// A folder that does not exist and an empty entry add nothing and raise no error. For two tools
// with the same id, the order of the folders decides which comes first, not whether a folder is
// the user's or the program's: here the program folder is listed first, so its dup.py is info[0].
TEST(DiscoveryFolders, MissingFoldersHoldNoToolsAndTheUserFolderIsSecond)
{
    ruva_test::app();
    ToolFolders folders;
    folders.add(folders.user(), "dup.py", "");
    folders.add(folders.program(), "dup.py", "");
    ToolManager manager;
    manager.setToolFolders({folders.program() + "/nothing", "", folders.program(), folders.user()});
    const QList<ToolDescription> &info = manager.getToolInfo();
    ASSERT_EQ(info.size(), 2);
    EXPECT_TRUE(info[0].modulePath.startsWith(folders.program()));
    EXPECT_TRUE(info[1].modulePath.startsWith(folders.user()));
}

// Reads the repository's own tools folder. It checks that every shipped descriptor has a
// registered class, and that the logger's descriptor gives a name and a non-empty summary.
TEST(DiscoveryFolders, TheRepositoryDescribesTheLogger)
{
    ruva_test::app();
    ToolManager manager;
    manager.setToolFolders({QStringLiteral(RUVA_SOURCE_DIR "/tools")});
    const QList<ToolDescription> &info = manager.getToolInfo();
    // Every descriptor in the program's folder has a class built in.
    for (const ToolDescription &d : info)
        EXPECT_TRUE(toolClasses().find(d.id).has_value()) << d.id.toStdString();
    auto logger = std::find_if(info.begin(), info.end(),
                               [](const ToolDescription &d) { return d.id == "ruvalogger"; });
    ASSERT_NE(logger, info.end());
    EXPECT_EQ(logger->name, "Logger");
    EXPECT_FALSE(logger->description.isEmpty());
}

} // namespace
