// The text that waits outside a document and goes into it in pieces.

#include "core/editor/pendingtext.h"
#include "support/testapp.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace ruva;

// In steps or at once, the document ends with the whole text, nothing to undo, and the
// modified state that loading gave or that was set while it filled.
TEST(PendingText, FillsInStepsToTheWholeTextOutsideTheUndoHistory)
{
    ruva_test::app();
    // Four runs: the modified state given to hold, crossed with a setModified call made between
    // two fills; the final check expects the two ORed together.
    for (const bool heldModified : {false, true}) {
        for (const bool setMeanwhile : {false, true}) {
            SCOPED_TRACE(testing::Message() << "held " << heldModified << ", set meanwhile "
                                            << setMeanwhile);
            QTextDocument doc;
            PendingText pending;
            pending.hold(QStringLiteral("a\nbb\nccc"), heldModified);
            EXPECT_TRUE(pending.isUntouched());
            EXPECT_EQ(pending.lineCount(), 3);

            // endOfLines(0, 1) is 1, the end of "a" before its break, so only the first line goes
            // in.
            pending.fillTo(&doc, pending.endOfLines(0, 1));
            EXPECT_EQ(doc.toPlainText(), QStringLiteral("a"));
            EXPECT_TRUE(pending.isPending());
            EXPECT_FALSE(pending.isUntouched());
            if (setMeanwhile)
                doc.setModified(true);
            // startOfLine(2) is 2, and one line from there ends at 4, so the document grows to
            // "a\nbb".
            pending.fillTo(&doc, pending.endOfLines(pending.startOfLine(2), 1));
            EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\nbb"));
            pending.fillTo(&doc, 1); // already in
            EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\nbb"));

            pending.fillAll(&doc);
            EXPECT_FALSE(pending.isPending());
            EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\nbb\nccc"));
            EXPECT_FALSE(doc.isUndoAvailable());
            EXPECT_EQ(doc.isModified(), heldModified || setMeanwhile);
            // A second fillAll with nothing left pending changes nothing.
            pending.fillAll(&doc);
            EXPECT_EQ(doc.toPlainText(), QStringLiteral("a\nbb\nccc"));
        }
    }
    // Holding an empty text leaves nothing pending.
    PendingText empty;
    empty.hold(QString(), false);
    EXPECT_FALSE(empty.isPending());
}

TEST(PendingText, FindsLineEndsAndStarts)
{
    PendingText pending;
    pending.hold(QStringLiteral("a\nbb\nccc"), false);
    struct Case {
        int at, lines, end;
    };
    // Ends stop before the line break: from 0, two lines end at 4, after "bb"; asking for 9 of the
    // 3 lines stops at 8, the text's length; from 8, already the end, the result stays 8.
    for (const Case &c : {Case{0, 0, 0}, Case{0, 1, 1}, Case{0, 2, 4}, Case{0, 3, 8},
                          Case{0, 9, 8}, Case{2, 1, 4}, Case{5, 1, 8}, Case{8, 1, 8}})
        EXPECT_EQ(pending.endOfLines(c.at, c.lines), c.end) << c.at << " " << c.lines;
    // A position on a line break belongs to the line it ends: 1 and 4 give 0 and 2, and 7, inside
    // "ccc", gives 5.
    for (const auto &[at, start] : {std::pair{0, 0}, {1, 0}, {2, 2}, {4, 2}, {7, 5}})
        EXPECT_EQ(pending.startOfLine(at), start) << at;
}
