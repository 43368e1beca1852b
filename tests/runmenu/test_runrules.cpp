// The rules of the run commands on real parsed documents: which lines form a cell and what
// its name is, and which assignment target "print the result" appends.

#include "codeeditor/base.h"
#include "codeeditor/codeeditor.h"
#include "codeeditor/highlighter.h"
#include "core/app.h"
#include "core/toolcontract.h"
#include "core/window/runcommands.h"
#include "core/window/toolsmenu.h"

#include "support/testapp.h"

#include <QTextBlock>

#include <memory>

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

struct Doc {
    // The parser is set before the text so the text is highlighted as that language, and flush
    // finishes parsing at once so every line's tokens exist. highlighter() is checked because it
    // can be null.
    explicit Doc(const QString &text, const char *parser = "python3")
    {
        editor.setParser(QString::fromLatin1(parser));
        editor.setPlainText(text);
        if (editor.highlighter())
            editor.highlighter()->flush();
    }
    QString range(const CellRange &c) const
    {
        QTextCursor cur(editor.document());
        cur.setPosition(c.start);
        cur.setPosition(c.end, QTextCursor::KeepAnchor);
        // selectedText returns line breaks as U+2029, the paragraph separator; they become \n to
        // compare with the expected code.
        return cur.selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
    }
    QApplication *qapp = ruva_test::app(); // before the widget
    codeeditor::CodeEditor editor;
};

struct CellCase {
    const char *what;
    const char *text;
    int line; // the cursor's line, from 0
    // Whether findCell returns a cell at all; when false, the remaining fields are unused.
    bool runs;
    // The first line of the cell's code, counted from 0.
    int firstLine;
    const char *code;
    const char *name;
    // An empty parser means plain text: separators are then found by the line's text, without
    // tokens.
    const char *parser = "python3";
};

// Three cells: ## setup, # %% plot and a nameless #%% one, the last ending at the document's end
// without a newline.
const char *const twoCells = "## setup\n"     // 0
                             "a = 1\n"        // 1
                             "b = 2\n"        // 2
                             "# %% plot\n"    // 3
                             "print(a + b)\n" // 4
                             "#%%\n"          // 5
                             "c = 3";         // 6

// Each case pins a rule. A cursor on a separator takes the cell below it, and a separator with
// nothing after it gives no cell. Names longer than 17 characters keep 17 and add ..., so a name
// of thirty-one letters becomes a name of thirty-... With tokens, ## inside strings or after code
// is no separator, while plain text goes by the line alone.
const CellCase cellCases[] = {
    {"inside the first cell", twoCells, 2, true, 1, "a = 1\nb = 2", "setup"},
    {"on the separator line itself", twoCells, 3, true, 4, "print(a + b)", "plot"},
    {"last cell runs to the end", twoCells, 6, true, 6, "c = 3", ""},
    {"no separator above: from line 0", "x = 1\ny = 2\n## next\nz = 3", 1, true, 0, "x = 1\ny = 2",
     ""},
    {"separator on the last line", "x = 1\n## end", 1, false, 0, "", ""},
    {"two separators in a row: empty cell", "## a\n## b\nx = 1", 0, true, 1, "", "a"},
    {"long name cut to 17 and ...", "## a name of thirty-one letters\nx = 1", 1, true, 1, "x = 1",
     "a name of thirty-..."},
    {"indented separator", "if 1:\n    ## inner\n    x = 1", 2, true, 2, "    x = 1", "inner"},
    {"## inside a multi-line string is no separator",
     "## top\ns = '''\n## not a cell\n'''\nprint(s)", 4, true, 1,
     "s = '''\n## not a cell\n'''\nprint(s)", "top"},
    {"## inside a one-line string is no separator", "## top\ns = '## no'\nt = 1", 2, true, 1,
     "s = '## no'\nt = 1", "top"},
    {"separator after code on a line is none", "## top\nx = 1  ## note\ny = 2", 2, true, 1,
     "x = 1  ## note\ny = 2", "top"},
    {"plain text: separators by the line's text", "a\n  # %% two\nb", 2, true, 2, "b", "two", ""},
    {"plain text: a ## line inside quotes still counts", "'''\n## x\n'''", 2, true, 2, "'''", "x",
     ""},
};

class CellFinder : public ::testing::TestWithParam<CellCase>
{
};

} // namespace

TEST_P(CellFinder, FindsTheCellAroundTheLine)
{
    const CellCase &c = GetParam();
    Doc doc(QString::fromUtf8(c.text), c.parser);
    // Tokens are used only for python parsers, matching the plain-text cases' empty parser.
    const bool tokens = QString::fromLatin1(c.parser).startsWith("python");
    const std::optional<CellRange> cell = findCell(doc.editor.document(), c.line, tokens);
    ASSERT_EQ(cell.has_value(), c.runs);
    if (!c.runs)
        return;
    EXPECT_EQ(cell->firstLine, c.firstLine);
    EXPECT_EQ(doc.range(*cell), QString::fromUtf8(c.code));
    EXPECT_EQ(cell->name, QString::fromUtf8(c.name));
}

INSTANTIATE_TEST_SUITE_P(Cells, CellFinder, ::testing::ValuesIn(cellCases),
                         [](const ::testing::TestParamInfo<CellCase> &info) {
                             // Test names come from the descriptions, with every character outside
                             // A-Z, a-z and 0-9 turned into _, so the descriptions must stay
                             // distinct.
                             QString n = QString::fromUtf8(info.param.what);
                             n.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return n.toStdString();
                         });

// The table's rules: augmented operators like +=, **= and @= count, but == and <= do not. A
// trailing comma is dropped, only the first statement on a line is looked at, and an unbalanced
// bracket gives no target.
TEST(AssignmentTarget, FromTheLineTokens)
{
    const struct {
        const char *line;
        const char *left; // nullptr: none
    } cases[] = {
        {"total += 1", "total"},
        {"p.x, p.y = 1, 2", "p.x, p.y"},
        {"grid[i][j] = 0", "grid[i][j]"},
        {"first, = values", "first"},
        {"y = f(x)", "y"},
        {"d['k'] **= 2", "d['k']"},
        {"m @= n", "m"},
        {"k == 2", nullptr},
        {"42", nullptr},
        {"g(n=1)", nullptr},
        {"k=2", nullptr},
        {"a <= b", nullptr},
        {"a = 1; b = 2", "a"},
        {"x; y = 1", nullptr},
        {"f(a)[0] = 1", "f(a)[0]"},
        {"(a = 1", nullptr},
        {") = 1", nullptr},
    };
    for (const auto &c : cases) {
        Doc doc(QString::fromUtf8(c.line));
        const std::optional<QString> left =
            findLeftResultInTokens(tokenTextsOf(doc.editor.document()->firstBlock()));
        if (c.left) {
            ASSERT_TRUE(left.has_value()) << c.line;
            EXPECT_EQ(*left, QString::fromUtf8(c.left)) << c.line;
        } else {
            EXPECT_FALSE(left.has_value()) << c.line << " -> " << left->toStdString();
        }
    }
}

TEST(MatchingBracket, NestedAndMismatched)
{
    // Splits on spaces into plain Text tokens, so each bracket is its own token and the indexes
    // below count words.
    auto tokensOf = [](const char *text) {
        TokenTexts t;
        for (const QString &s : QString::fromUtf8(text).split(' '))
            t.append({codeeditor::TokenKind::Text, s});
        return t;
    };
    // From an opening bracket's index it returns the index of its matching closer: 6 here, past
    // the nested pairs [ ] and { }. A wrong closer, a missing closer or a start that is not an
    // opener gives nullopt.
    EXPECT_EQ(skipNestedTokens(tokensOf("( [ x ] { } )"), 0), std::optional<int>(6));
    EXPECT_EQ(skipNestedTokens(tokensOf("a ( b ) c"), 1), std::optional<int>(3));
    EXPECT_EQ(skipNestedTokens(tokensOf("( ]"), 0), std::nullopt);
    EXPECT_EQ(skipNestedTokens(tokensOf("( ( )"), 0), std::nullopt);
    EXPECT_EQ(skipNestedTokens(tokensOf(") x"), 0), std::nullopt);
}

namespace
{

// A tool manager with three tools, two of them of the same name, as the Tools menu sees it.
class ThreeTools : public ToolHost
{
public:
    QWidget *getTool(const QString &) const override { return nullptr; }
    void cleanUpTools() override {}
    QList<ToolEntry> toolEntries() override
    {
        // Two tools share the name Logger; each entry's last field says whether that id is loaded.
        return {{"ruvafilebrowser", "File browser", "", loaded.contains("ruvafilebrowser")},
                {"ruvalogger", "Logger", "", loaded.contains("ruvalogger")},
                {"userlogger", "Logger", "", loaded.contains("userlogger")}};
    }
    void loadTool(const QString &id, const QString &) override
    {
        // Loading and closing emit toolInstanceChange, the signal the menu rebuilds on.
        loaded << id;
        emit toolInstanceChange();
    }
    void closeTool(const QString &id) override
    {
        loaded.removeAll(id);
        emit toolInstanceChange();
    }
    QStringList getLoadedTools() const override { return loaded; }
    void reloadTools() override { ++reloads; }
    // Starts with only ruvalogger loaded, the one item checked at first.
    QStringList loaded{"ruvalogger"};
    int reloads = 0;
};

} // namespace

TEST(ToolsMenuItems, FollowTheToolManager)
{
    ruva_test::app();
    ThreeTools tools;
    // Registered as the tool host; cleared after the inner scope has destroyed the menu.
    app().toolHost.set(&tools);
    {
        std::unique_ptr<ToolsMenu> menu(makeMenu<ToolsMenu>(nullptr));
        auto item = [&](const char *key) { return menu->commands().action(key); };
        // Keyed by tool id: the two tools named alike are both there, under their own names.
        ASSERT_TRUE(item("tools__ruvafilebrowser") && item("tools__ruvalogger") &&
                    item("tools__userlogger"));
        EXPECT_EQ(item("tools__ruvalogger")->text(), "Logger");
        EXPECT_EQ(item("tools__userlogger")->text(), "Logger");
        EXPECT_FALSE(item("tools__ruvafilebrowser")->isChecked());
        EXPECT_TRUE(item("tools__ruvalogger")->isChecked());
        EXPECT_FALSE(item("tools__userlogger")->isChecked());

        // Triggering an unchecked item loads that tool by its id.
        item("tools__userlogger")->trigger();
        EXPECT_EQ(tools.loaded, QStringList({"ruvalogger", "userlogger"}));
        item("tools__ruvafilebrowser")->trigger();
        EXPECT_EQ(tools.loaded, QStringList({"ruvalogger", "userlogger", "ruvafilebrowser"}));
        // Rebuilt on the change: the new item shows the tool loaded.
        EXPECT_TRUE(ruva_test::waitFor(
            [&] {
                return item("tools__ruvafilebrowser") &&
                       item("tools__ruvafilebrowser")->isChecked();
            },
            5000));
        item("tools__reload_tools")->trigger();
        EXPECT_EQ(tools.reloads, 1);
    }
    app().toolHost.clear(&tools);

    // Without a tool manager there is only the (disabled) reload item.
    std::unique_ptr<ToolsMenu> bare(makeMenu<ToolsMenu>(nullptr));
    EXPECT_FALSE(bare->commands().action("tools__reload_tools")->isEnabled());
    // With no host the menu holds the reload item alone.
    EXPECT_EQ(bare->commands().keys(), QStringList({"tools__reload_tools"}));
}
