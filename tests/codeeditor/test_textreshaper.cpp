/*
 * Tests TextReshaper, which rewraps text to a given width by packing words onto each line. A
 * leading comment marker is repeated on each continuation line, and a bullet's continuation lines
 * are indented to match. Blank lines and more-indented lines start new paragraphs, and a paragraph
 * separator character is joined as a space.
 */
#include "codeeditor/textutils.h"

#include <gtest/gtest.h>

using namespace codeeditor;

TEST(TextReshaper, Examples)
{
    struct Case {
        int width;
        QString input;
        QStringList expected;
    };
    // At width 20, "aaa bbb ccc ddd eee" is 19 characters. Adding " fff" would make 23, so fff
    // starts the next line.
    const Case cases[] = {
        {20, "aaa bbb ccc ddd eee fff ggg", {"aaa bbb ccc ddd eee", "fff ggg"}},
        {10, "aaaa bbbbbb cc", {"aaaa bbbbbb", "cc"}},
        {10, "aaaa bbbb cc", {"aaaa bbbb", "cc"}},
        {20,
         "    # one two three four five six seven",
         {"    # one two three", "    # four five six", "    # seven"}},
        {20,
         "  * alpha beta gamma delta epsilon\n    zeta eta",
         {"  * alpha beta gamma", "    delta epsilon", "    zeta eta"}},
        {10, "verylongwordhere x", {"verylongwordhere", "x"}},
        {20, "one two\n\nthree", {"one two", "", "three"}},
        {30, "  # one two\n\nthree", {"  # one two", "    ", "three"}},
        {30, "a b\n  c d", {"a b", "  c d"}},
        {30, "a  b", {"a  b"}},
        {30, QString("a b\u2029c d"), {"a b c d"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextReshaper::reshapeText(c.input, c.width).split('\n'), c.expected)
            << c.input.toStdString();
}

TEST(TextReshaper, PushAndPopIncrementally)
{
    // Pushed lines join into one paragraph with runs of spaces collapsed, as in "aaa bbb   " plus
    // "ccc". popLines hands back the finished lines and empties the buffer, so the second pop is
    // empty.
    TextReshaper r(20);
    r.pushLine("aaa bbb   ");
    r.pushLine("ccc");
    EXPECT_EQ(r.popLines(), QStringList({"aaa bbb ccc"}));
    EXPECT_EQ(r.popLines(), QStringList());
}
