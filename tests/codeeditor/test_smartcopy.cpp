/*
 * Checks copy, cut and paste on selections. A selection that spans several lines and starts inside
 * a line's indentation is widened to begin at column 0, while a selection on a single line is
 * copied as it is. In the marked text, ^ is the anchor and | is the cursor.
 */
#include "editor_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace codeeditor;
using namespace testing_editor;

TEST(SmartCopy, MultiLineSelectionFromIndentationCopiesWholeFirstLine)
{
    auto editor = makeEditor();
    // The selection starts at column 4 of an 8-space indent. The copy begins at column 0, so all 8
    // spaces go to the clipboard, and the widened start is offset 4, just past "a\nb\n".
    setMarkedText(*editor, "a\nb\n    ^    x = 1\n        y = 2\n        z|\nc");
    editor->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "        x = 1\n        y = 2\n        z");
    // The extended selection is shown.
    EXPECT_EQ(editor->textCursor().selectionStart(), 4);

    // Pasted at column 8 of an empty line: the line's indentation goes first.
    setMarkedText(*editor, "q\n        |\nr");
    editor->paste();
    EXPECT_EQ(markedText(*editor), "q\n        x = 1\n        y = 2\n        z|\nr");

    // The line holds 4 spaces, yet the result holds the block's own 8. pasteAndSelect then selects
    // from column 0 to the end of the block, with the cursor at the start.
    setMarkedText(*editor, "q\n    |\nr");
    editor->pasteAndSelect();
    EXPECT_EQ(markedText(*editor), "q\n|        x = 1\n        y = 2\n        z^\nr");
}

TEST(SmartCopy, SingleLineSelectionIsCopiedAsIs)
{
    auto editor = makeEditor();
    // A single-line selection gains no indentation, so only "ab" goes to the clipboard and is
    // pasted after the two spaces.
    setMarkedText(*editor, "    ^ab|c\n");
    editor->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ab");
    setMarkedText(*editor, "  |");
    editor->paste();
    EXPECT_EQ(markedText(*editor), "  ab|");
}

TEST(SmartCopy, CutRemovesOnlyWhatWasSelected)
{
    auto editor = makeEditor();
    // The clipboard gets the widened text, but cut deletes only from the original anchor at column
    // 4. The line's first four spaces stay.
    setMarkedText(*editor, "    ^    x\n    y|\nz");
    editor->cut();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "        x\n    y");
    EXPECT_EQ(markedText(*editor), "    |\nz");
    // On a read-only editor, cut leaves the text unchanged.
    editor->setReadOnly(true);
    setMarkedText(*editor, "^ab|");
    editor->cut();
    EXPECT_EQ(editor->toPlainText(), "ab");
}
