// The stream writer on a plain document: terminal behaviour, chunks split anywhere, streams
// that share a line, cutting of long lines and skipping lines that the document drops.

#include "core/shell/shellwriter.h"
#include "support/testapp.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <map>
#include <random>

using ruva::ShellWriter;

namespace
{

// The character the writer puts at the end of each row it cuts from a long line; the tests look
// for it as the last character of a block, and dump() shows it as "~".
const QChar kMarker(ShellWriter::SHORTENED_LINE_MARKER);

// A document written the way the console writes output: one writer per stream; a stream
// keeps its left limit while it is the last one that wrote.
struct Term {
    // Receives the output of every stream; maximum block counts are set on it directly in the
    // skipping test.
    QTextDocument doc;
    // One cursor is shared by all streams, so each write continues where the previous one, of any
    // stream, left off.
    QTextCursor cursor{&doc};
    // operator[] creates a writer the first time a stream name is used; it then keeps that
    // stream's state between chunks, such as a held-back carriage return or an unfinished escape
    // sequence.
    std::map<QString, ShellWriter> writers;
    // Together with lastLimit, decides whether the next write may reuse the previous left limit.
    QString lastStream;
    std::optional<int> lastLimit;
    // Empty format handed to every writeText call; it is the format that a reset (ESC[0m) or
    // ESC[39m returns to.
    QTextCharFormat defaultFormat;

    Term() { ruva_test::app(); }

    void write(const QString &text, const QString &stream = QStringLiteral("out"))
    {
        // The limit is passed on only if the same stream wrote last. Another stream starts with no
        // limit, so its erasing begins at the cursor: out "abc", err "XY", then out "\b\b\b\b\bZ"
        // gives "abcXYZ".
        std::optional<int> limit;
        if (stream == lastStream)
            limit = lastLimit;
        // The limit that writeText returns is kept for the next write of this same stream.
        lastLimit = writers[stream].writeText(cursor, limit, text, defaultFormat);
        lastStream = stream;
    }

    QString text() const { return doc.toPlainText(); }

    // The text with each change of format written as {bold,light,italic,underline,colour};
    // "{}" is the default format. A cut's marker shows as "~".
    QString dump() const
    {
        QString out;
        QString current;
        // A "\n" goes before every block but the first, so output ending in a line feed ends the
        // dump with "\n" (the ProgressBar case expects "100%\n").
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            if (b != doc.begin())
                out += QLatin1Char('\n');
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const QTextCharFormat f = frag.charFormat();
                QStringList parts;
                // Only the Bold and Light weights are tagged; any other weight adds nothing to the
                // description.
                if (f.fontWeight() == QFont::Bold)
                    parts << "b";
                if (f.fontWeight() == QFont::Light)
                    parts << "l";
                if (f.fontItalic())
                    parts << "i";
                if (f.fontUnderline())
                    parts << "u";
                // A colour is named only when the format sets a foreground brush; the default
                // format sets none, so a reset dumps as "{}".
                if (f.hasProperty(QTextFormat::ForegroundBrush))
                    parts << f.foreground().color().name();
                const QString desc = parts.join(QLatin1Char(','));
                QString t = frag.text();
                t.replace(kMarker, QLatin1Char('~'));
                // A tag is written only when the description changes and the fragment has text
                // other than markers. A fragment holding only a marker therefore neither adds a
                // tag nor changes current. Because current starts empty, default-format text at
                // the very start gets no "{}".
                if (desc != current && !t.remove(QLatin1Char('~')).isEmpty()) {
                    out += QLatin1Char('{') + desc + QLatin1Char('}');
                    current = desc;
                }
                out += frag.text().replace(kMarker, QLatin1Char('~'));
            }
        }
        return out;
    }
};

// name becomes the gtest name of the case, and chunks are written in order, each to its own
// stream.
struct WriteCase {
    const char *name;
    std::vector<std::pair<QString, QString>> chunks; // (stream, text)
    QString expected;                               // as Term::dump() shows it
};

// Turns each literal "ESC" into the 0x1b character. Expected strings also pass through it, so an
// unparsed sequence compares as the real escape character on both sides.
QString esc(const char *s)
{
    return QString::fromUtf8(s).replace(QLatin1String("ESC"), QString(QChar(0x1b)));
}

// Every text goes to the "out" stream, after esc.
std::vector<std::pair<QString, QString>> out(std::initializer_list<const char *> texts)
{
    std::vector<std::pair<QString, QString>> chunks;
    for (const char *t : texts)
        chunks.emplace_back(QStringLiteral("out"), esc(t));
    return chunks;
}

class WriterCases : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(WriterCases, ShowsWhatATerminalShows)
{
    const WriteCase &c = GetParam();
    Term term;
    for (const auto &[stream, text] : c.chunks)
        term.write(text, stream);
    // The expected text goes through esc as well, which is why "OtherSequenceIsText" can expect
    // the raw sequence back.
    EXPECT_EQ(term.dump().toStdString(), esc(c.expected.toUtf8().constData()).toStdString());
}

// Worked cases: tab stops fall every 8 columns, so "abcde" (column 5) pads with 3 spaces and
// "abcdefgh" (column 8) with a full 8. A vertical tab breaks the line but keeps the column: "ab"
// then two of them gives two breaks and 2 spaces before "c". In "aESC[1mb\b\bc" the two backspaces
// erase "b" and "a" across the bold switch, leaving bold "c". In the last two cases the limit of
// "out" sits after err's "pre", so neither backspaces nor a carriage return reach it.
INSTANTIATE_TEST_SUITE_P(
    Edges, WriterCases,
    ::testing::Values(
        WriteCase{"CarriageReturnOverwrites", out({"abc\rxy"}), "xy"},
        WriteCase{"HeldBackCarriageReturnBeforeLineFeed", out({"abc\r", "\nd"}), "abc\nd"},
        WriteCase{"CarriageReturnLineFeedInOneChunk", out({"abc\r\ndef"}), "abc\ndef"},
        WriteCase{"HeldBackCarriageReturnRunOverwrites", out({"abc\r\r", "x"}), "x"},
        WriteCase{"LoneCarriageReturnAtTheEndKeepsTheLine", out({"abc\r"}), "abc"},
        WriteCase{"ProgressBar", out({"10%\r", "20%\r", "100%\n"}), "100%\n"},
        WriteCase{"BackspacesErase", out({"abc\b\bX"}), "aX"},
        WriteCase{"BackspaceErasesWhatAnEarlierChunkShowed", out({"abc\b\bX", "\b"}), "a"},
        WriteCase{"BackspacesStopAtTheStartOfALaterLine", out({"ab\ncd\b\b\b\bX"}), "ab\nX"},
        WriteCase{"BackspacesPassOverFormatSwitches", out({"aESC[1mb\b\bc"}), "{b}c"},
        WriteCase{"TabAtColumnFive", out({"abcde\tX"}), "abcde   X"},
        WriteCase{"TabAtATabStop", out({"abcdefgh\tX"}), "abcdefgh        X"},
        WriteCase{"TwoVerticalTabs", out({"ab\x0b\x0b" "c"}), "ab\n\n  c"},
        WriteCase{"VerticalTabRunSplitOverChunks", out({"ab\x0b", "\x0b" "c"}), "ab\n\n  c"},
        WriteCase{"EmptyChunkKeepsAHeldBackCarriageReturn", out({"abc\r", "", "x"}), "x"},
        WriteCase{"EmptyChunkKeepsAHeldBackEscape", out({"aESC", "", "[1mX"}), "a{b}X"},
        WriteCase{"OtherLineBreaks", out({"a\u2028b\u2029c"}), "a\nb\nc"},
        WriteCase{"BoldRedThenReset", out({"ESC[1;31mredESC[0m normal"}),
                  "{b,#dc322f}red{} normal"},
        WriteCase{"SequenceSplitOverChunks", out({"ESC[1;3", "1mredESC[0m normal"}),
                  "{b,#dc322f}red{} normal"},
        WriteCase{"SplitRightAfterTheEscape", out({"aESC", "[1mX"}), "a{b}X"},
        WriteCase{"FormatLastsOverChunks", out({"ESC[3mit", "alic"}), "{i}italic"},
        WriteCase{"CarriageReturnKeepsTheFormat", out({"ESC[31mab\rc"}), "{#dc322f}c"},
        WriteCase{"OffSwitches", out({"ESC[1;3;4maESC[22;23;24mb"}), "{b,i,u}a{}b"},
        WriteCase{"LightWeight", out({"ESC[2ma"}), "{l}a"},
        WriteCase{"DefaultForeground", out({"ESC[32mgESC[39md"}), "{#859900}g{}d"},
        WriteCase{"UnsupportedParameterIsConsumed", out({"ESC[5mxESC[41my"}), "xy"},
        WriteCase{"OtherSequenceIsText", out({"ESC[2Kx"}), "ESC[2Kx"},
        WriteCase{"UnfinishedSequenceThatNeverCompletes", out({"aESC[", "xyz"}), "aESC[xyz"},
        WriteCase{"EscapeBeforeLineBreak", out({"aESC[\nb"}), "aESC[\nb"},
        // Streams sharing a line never erase each other's text.
        WriteCase{"StreamsDoNotEraseEachOther",
                  {{"out", "abc"}, {"err", "XY"}, {"out", "\b\b\b\b\bZ"}}, "abcXYZ"},
        WriteCase{"CarriageReturnOfAnotherStreamStaysRight",
                  {{"out", "12\r"}, {"err", "ab"}, {"out", "x"}}, "12abx"},
        WriteCase{"StreamKeepsItsLimitWhileItWrites",
                  {{"err", "pre"}, {"out", "abc"}, {"out", "\b\b\b\b\b\bZ"}}, "preZ"},
        WriteCase{"CarriageReturnStopsAtTheLimit",
                  {{"err", "pre"}, {"out", "abc"}, {"out", "\rxy"}}, "prexy"}),
    [](const ::testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

TEST(ShellWriter, ParseFormat)
{
    QTextCharFormat def;
    def.setForeground(QColor("#123456"));
    // parseFormat returns the new format and the number of characters it consumed; "ESC[1;34m" is
    // 7 characters (escape, '[', '1', ';', '3', '4', 'm'), and "rest" is left alone.
    auto [f, n] = ShellWriter::parseFormat(esc("ESC[1;34mrest"), std::nullopt, def);
    ASSERT_TRUE(f);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(f->fontWeight(), QFont::Bold);
    EXPECT_EQ(f->foreground().color().name(), "#268bd2");
    // With the previous format passed as the base, 39 restores only the foreground of def
    // (#123456) and keeps bold from f.
    auto [g, m] = ShellWriter::parseFormat(esc("ESC[39m"), f, def);
    ASSERT_TRUE(g);
    EXPECT_EQ(m, 5);
    EXPECT_EQ(g->foreground().color().name(), "#123456");
    EXPECT_EQ(g->fontWeight(), QFont::Bold);
    // No leading escape, an empty parameter list, an empty parameter, a missing final 'm', a
    // non-digit, '(' instead of '[', or a leading space: each gives no format and 0 consumed.
    for (const char *bad : {"x", "ESC[m", "ESC[1;m", "ESC[1", "ESC[a1m", "ESC(1m", " ESC[1m"}) {
        auto [h, k] = ShellWriter::parseFormat(esc(bad), std::nullopt, def);
        EXPECT_FALSE(h) << bad;
        EXPECT_EQ(k, 0) << bad;
    }
}

TEST(ShellWriter, SplitStringIntoChunks)
{
    // With both sizes 3, ten characters split into head "abc", the full chunks "def" and "ghi",
    // and the remainder "j".
    auto s = ShellWriter::splitStringIntoChunks("abcdefghij", 3, 3);
    EXPECT_EQ(s.head, "abc");
    EXPECT_EQ(s.chunks, QStringList({"def", "ghi"}));
    EXPECT_EQ(s.rest, "j");
    // A text shorter than the first size stays whole in head, with no chunks and an empty rest.
    s = ShellWriter::splitStringIntoChunks("ab", 5, 3);
    EXPECT_EQ(s.head, "ab");
    EXPECT_TRUE(s.chunks.isEmpty());
    EXPECT_TRUE(s.rest.isEmpty());
}

TEST(ShellWriter, LongLineIsCutIntoRowsUntilAShortLineArrives)
{
    Term term;
    const QString longLine(3000, QLatin1Char('x'));
    // The line of 3000 is cut into 80-character rows: 37 × 80 = 2960 characters, with 40 left for
    // the last row. The short line switches cutting off, so the 100 y's stay in one block.
    term.write(longLine + "\nshort\n" + QString(100, QLatin1Char('y')) + "\n");
    const QStringList blocks = term.text().split(QLatin1Char('\n'));
    // 37 full rows and one of 40 for the long line; the short line switches cutting off.
    ASSERT_EQ(blocks.size(), 38 + 3);
    for (int i = 0; i < 37; ++i) {
        EXPECT_EQ(blocks[i].size(), 81) << i;
        EXPECT_EQ(blocks[i].back(), kMarker) << i;
    }
    EXPECT_EQ(blocks[37], QString(40, QLatin1Char('x')));
    EXPECT_EQ(blocks[38], "short");
    EXPECT_EQ(blocks[39], QString(100, QLatin1Char('y')));
    QString joined = term.text();
    // Removing each marker and its line break joins the rows back into the original long line,
    // which shows that cutting only inserted markers and breaks.
    joined.remove(QString(kMarker) + QLatin1Char('\n'));
    EXPECT_TRUE(joined.startsWith(longLine + "\nshort"));
}

TEST(ShellWriter, LongLineStartedBeforeCuttingIsCutFromItsStart)
{
    Term term;
    // A chunk of 1000 with no line feed is not cut yet.
    term.write(QString(1000, QLatin1Char('a')));
    EXPECT_FALSE(term.text().contains(kMarker));
    term.write(QString(100, QLatin1Char('b')));
    const QStringList blocks = term.text().split(QLatin1Char('\n'));
    ASSERT_EQ(blocks.size(), 14);
    EXPECT_EQ(blocks[11], QString(80, QLatin1Char('a')) + kMarker);
    EXPECT_EQ(blocks[12], QString(40, QLatin1Char('a')) + QString(40, QLatin1Char('b')) + kMarker);
    EXPECT_EQ(blocks[13], QString(60, QLatin1Char('b')));
}

// Lines that the document would drop at once are skipped; what remains is the same.
TEST(ShellWriter, LinesBeyondTheMaximumAreSkipped)
{
    QString text;
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("line %1 ESC[3%2mcolourESC[0m\n").arg(i).arg(i % 8);
    text += QStringLiteral("tail ");
    // esc runs after the text is built, so the "ESC" in the template becomes the escape character.
    text = esc(text.toUtf8().constData());

    Term whole, piecewise;
    whole.doc.setMaximumBlockCount(50);
    piecewise.doc.setMaximumBlockCount(50);
    whole.write("old\nlines\nbefore ");
    piecewise.write("old\nlines\nbefore ");
    whole.write(text);
    // Splitting yields the 500 lines plus "tail "; each line gets its line feed back, except the
    // tail.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("tail")))
            piecewise.write(line);
        else
            piecewise.write(line + QLatin1Char('\n'));
    }
    EXPECT_EQ(whole.doc.blockCount(), 50);
    EXPECT_EQ(whole.dump(), piecewise.dump());
    EXPECT_TRUE(whole.text().startsWith("line 451 "));
    // The writer's state followed the skipped lines: the format and the left limit are right.
    whole.write(esc("\b\b\b\b\b\bESC[1mX"));
    EXPECT_TRUE(whole.dump().endsWith("{b}X")) << whole.dump().right(30).toStdString();
}

// The same output split at any place gives the same document, text and formats.
class Chunking : public ::testing::TestWithParam<int>
{
protected:
    // Sample 0 mixes control characters and formats, 2 is plain lines of chosen lengths, and any
    // other value builds the long-line sample below.
    static QString sample(int which)
    {
        if (which == 0) {
            return esc("Hello\tworld\r\nprog 10%\rprog 20%\rprog 100%\n"
                       "ESC[1;31mredESC[0m normESC[3malESC[0m\nab\x0b" "cd\n"
                       "abc\b\bX\bESC[2KzESC[5mqESC[4;32mgreenESC[39;24m done\r\n"
                       "ESC[1mESC[0mESCxESC[\n end\u2028more\b\b\b\b\b\bzz\r\r\nlast");
        }
        if (which == 2) {
            // Plain lines around the limits of cutting: cut, not cut, and switched off again.
            // (Not a line of exactly 81 while cutting: a chunk that ends just before its line
            // feed has cut it already, as it might grow.)
            QString s;
            for (int length : {3, 1025, 82, 80, 1024, 500, 2100, 300, 40, 0, 1200, 7})
                s += QString(length, QChar('a' + length % 26)) + QLatin1Char('\n');
            return s + QStringLiteral("end");
        }
        QString s;
        for (int i = 0; i < 1500; ++i)
            s += (i % 97 == 0) ? esc("ESC[3%1m").arg(i % 8) : QString(QChar('a' + i % 26));
        s += esc("\tESC[0m\nshort\n");
        for (int i = 0; i < 2000; ++i)
            s += (i % 131 == 5) ? QStringLiteral("\t") : QString(QChar('A' + i % 26));
        s += QStringLiteral("\n") + QString(100, QLatin1Char('q')) + QStringLiteral("\nend");
        return s;
    }

    // cuts must be ascending positions. Each piece between consecutive cuts is one chunk and the
    // text after the last cut is the final one, so empty cuts write the text in a single chunk.
    static QString writeChunks(const QString &text, const std::vector<int> &cuts)
    {
        Term term;
        int from = 0;
        for (int cut : cuts) {
            term.write(text.mid(from, cut - from));
            from = cut;
        }
        term.write(text.mid(from));
        return term.dump();
    }
};

TEST_P(Chunking, TwoChunksAtEveryPosition)
{
    const QString text = sample(GetParam());
    const QString whole = writeChunks(text, {});
    // Every split point from 1 to size − 1 is checked against the single-chunk result.
    for (int p = 1; p < text.size(); ++p)
        ASSERT_EQ(writeChunks(text, {p}).toStdString(), whole.toStdString()) << "split at " << p;
}

TEST_P(Chunking, RandomChunkings)
{
    const QString text = sample(GetParam());
    const QString whole = writeChunks(text, {});
    // A fixed seed per sample makes a failing round reproducible.
    std::mt19937 rng(1234 + GetParam());
    for (int round = 0; round < 200; ++round) {
        std::vector<int> cuts;
        // Odd rounds use gaps of 1 to 5, splitting escapes, CR LF pairs and tabs often; even
        // rounds use gaps of up to 120.
        std::uniform_int_distribution<int> gap(1, round % 2 ? 5 : 120);
        for (int p = gap(rng); p < text.size(); p += gap(rng))
            cuts.push_back(p);
        ASSERT_EQ(writeChunks(text, cuts).toStdString(), whole.toStdString()) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, Chunking, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == 0   ? std::string("ControlsAndFormats")
                                    : info.param == 1 ? std::string("LongLines")
                                                      : std::string("PlainLines");
                         });

} // namespace
