// Snippet files and placeholders, without widgets: the file form reads back what was
// written, and an expansion fills in the placeholders, indents and places the cursor.

#include "tools/ruvasnippets/snippet.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace ruva::tools;

TEST(SnippetFile, ReadsBackWhatWasWritten)
{
    const Snippet cases[] = {
        {"fori", "fori", "A loop.", "for ${1:i} in range(${2:n}):\n    $0"},
        {"two_lines_of_help", "", "First line.\nhelp: not a key", "x"},
        {"empty", "", "", ""},
        {"trailing", "tr", "", "a\n\n"}, // blank lines at the end are the snippet's own
    };
    QTemporaryDir dir;
    for (const Snippet &s : cases) {
        EXPECT_EQ(snippets::parse(s.name, snippets::format(s)), s) << s.name.toStdString();
        snippets::writeSnippet(dir.path(), s);
    }
    const QList<Snippet> read = snippets::readFolder(dir.path());
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read[0], cases[2]); // sorted by name
    EXPECT_EQ(read[1], cases[0]);

    // A file without the separator is all text; CR LF files read like LF files.
    EXPECT_EQ(snippets::parse("raw", "trigger: x\r\nprint()\r\n").text, "trigger: x\nprint()");
    EXPECT_EQ(snippets::parse("t", "Trigger:  tt \r\n---\r\nbody\r\n").trigger, "tt");

    EXPECT_THROW(snippets::writeSnippet(dir.path(), {"not valid", "", "", ""}),
                 std::runtime_error);
    for (const char *bad : {"", "1abc", "a-b", "a.b", "SNIP.x"})
        EXPECT_FALSE(snippets::isValidName(bad)) << bad;
}

TEST(SnippetFile, ExpansionFillsPlaceholdersAndPlacesTheCursor)
{
    const struct {
        const char *text;
        const char *indent;
        const char *expanded;
        const char *selected; // the text selected afterwards
        int cursor;           // where the selection ends
    } cases[] = {
        {"for ${1:i} in range(${2:n}):\n    $0", "  ", "for i in range(n):\n      ", "i", 5},
        // The lowest number comes first, wherever it stands.
        {"${2:b} ${1:a}", "", "b a", "a", 3},
        {"print($1)$0", "", "print()", "", 6},
        {"x = 1$0\ny", "    ", "x = 1\n    y", "", 5},
        {"no placeholders", "", "no placeholders", "", 15},
        {"cost: $$5 and $x and ${y}", "", "cost: $5 and $x and ${y}", "", 24},
        {"${1:multi\nline}", "\t", "multi\n\tline", "multi\n\tline", 11},
        {"$1 ${1:again}", "", " again", "", 0}, // the first occurrence counts
    };
    for (const auto &c : cases) {
        const Expansion e = snippets::expand(c.text, c.indent);
        EXPECT_EQ(e.text, c.expanded) << c.text;
        EXPECT_EQ(e.text.mid(e.selectionStart, e.selectionEnd - e.selectionStart), c.selected)
            << c.text;
        EXPECT_EQ(e.selectionEnd, c.cursor) << c.text;
    }
}

TEST(SnippetFile, InsertedAsOneUndoStepWithTheLinesIndentation)
{
    QTextDocument doc;
    doc.setPlainText("def f():\n    fori");
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    snippets::insertExpansion(cursor, 4, "for ${1:i} in x:\n    $0");
    EXPECT_EQ(doc.toPlainText(), "def f():\n    for i in x:\n        ");
    EXPECT_EQ(cursor.selectedText(), "i");
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), "def f():\n    fori");
}
