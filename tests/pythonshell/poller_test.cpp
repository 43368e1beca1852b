// The poller on the shell's channels of a real kernel behind a real broker: send order
// across streams, bounded batches and the write buffer.

#include "shellside.h"

#include "core/kernel/kernelmanager.h"
#include "core/kernel/shellpoller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace ruva;

namespace
{

class Poller : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        manager = std::make_unique<KernelManager>();
        shell = std::make_unique<ShellSide>(manager->createKernel(testInfo()));
        ASSERT_TRUE(shell->waitReady()) << shell->text({"raw", "broker", "err"});
        poller.setStreams({{"strm-out", shell->out},
                           {"strm-err", shell->err},
                           {"strm-echo", shell->echo},
                           {"strm-raw", shell->raw},
                           {"strm-broker", shell->broker},
                           {"strm-prompt", shell->prompt}});
    }
    void TearDown() override
    {
        poller.clear();
        manager->terminateAll();
        shell.reset();
        manager.reset();
    }

    // Sends a command and lets its output gather in the channels without taking it: the
    // kernel's prompts (one for each line of the command) come after all of it.
    void runAndGather(const std::string &cmd, size_t outMessages)
    {
        shell->command->send(tavik::Value(cmd));
        const size_t lines = size_t(std::count(cmd.begin(), cmd.end(), '\n'));
        ASSERT_TRUE(pumpUntil([&] { return shell->prompt->pending() >= lines; }))
            << shell->prompt->pending();
        ASSERT_GE(shell->out->pending(), outMessages);
    }

    std::unique_ptr<KernelManager> manager;
    std::unique_ptr<ShellSide> shell;
    ShellPoller poller;
};

TEST_F(Poller, StreamsComeInSendOrderAndErrorsInterleave)
{
    runAndGather("import sys\nfor i in range(4):\n print('o%d' % i, flush=True); "
                 "print('e%d' % i, file=sys.stderr, flush=True)\n\n",
                 4);
    std::string seen;
    while (true) {
        OutputBatch b = poller.take();
        if (b.empty())
            break;
        for (const std::string &m : b.messages)
            if (b.stream == "strm-out" || b.stream == "strm-err")
                seen += (b.stream == "strm-out" ? "O:" : "E:") + m;
    }
    EXPECT_EQ(seen, "O:o0\nE:e0\nO:o1\nE:e1\nO:o2\nE:e2\nO:o3\nE:e3\n");
}

TEST_F(Poller, ThousandMessagesLeaveInBatchesOf256AndTheBufferGoesFirst)
{
    // Without sync mode the kernel does not wait, so all 1000 messages gather.
    shell->out->set_sync_mode(false);
    runAndGather("for i in range(1000): print(i, end='', flush=True)\n\n", 1000);
    std::vector<size_t> sizes;
    std::string all;
    OutputBatch b = poller.take();
    while (!b.empty() && b.stream != "strm-out") // the echo of the command
        b = poller.take();
    ASSERT_EQ(b.stream, "strm-out");
    // Half of the first batch was not written: it comes back first.
    OutputBatch rest{b.stream, {b.messages.begin() + 128, b.messages.end()}};
    b.messages.resize(128);
    for (const auto &m : b.messages)
        all += m;
    poller.giveBack(rest);
    sizes.push_back(128);
    for (b = poller.take(); !b.empty(); b = poller.take()) {
        if (b.stream != "strm-out")
            continue;
        sizes.push_back(b.messages.size());
        for (const auto &m : b.messages)
            all += m;
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{128, 256, 256, 256, 104}));
    std::string expected;
    for (int i = 0; i < 1000; ++i)
        expected += std::to_string(i);
    EXPECT_EQ(all, expected);
}

TEST(LastingLines, OnlyLinesThatStayInTheConsoleAreKept)
{
    struct Case {
        std::vector<std::string> in;
        long maxLines;
        std::vector<std::string> out;
    };
    const std::vector<Case> cases = {
        // Three lines kept (plus one for the line the console is on): whole messages go.
        {{"1\n", "2\n", "3\n", "4\n", "5\n", "6\n"}, 3, {"3\n", "4\n", "5\n", "6\n"}},
        // A message is cut after a line break; an unfinished last line counts for nothing.
        {{"a\nb\nc\n", "d\ne\nf"}, 2, {"c\n", "d\ne\nf"}},
        // The start of a line that stays is never dropped with its message.
        {{"a\nb", "c\nd\n", "e\n"}, 2, {"b", "c\nd\n", "e\n"}},
        // The format switches of dropped lines go in front of the kept ones, summed up: the
        // last of each kind after the last reset.
        {{"\x1b[31mred\n", "a\n", "b\n", "c\n"}, 2, {"\x1b[31ma\n", "b\n", "c\n"}},
        {{"\x1b[1mA\n\x1b[3;32mB\nC\n", "D\n"}, 1, {"\x1b[1;3;32mC\n", "D\n"}},
        {{"\x1b[31;4mA\n\x1b[0;1mB\n\x1b[22;39mC\n", "D\n", "E\n"}, 1,
         {"\x1b[0;22;39mD\n", "E\n"}},
        // A sequence split over two dropped messages counts; other sequences and unsupported
        // parameters carry nothing.
        {{"\x1b[3", "3mA\n", "B\n", "C\n", "D\n"}, 2, {"\x1b[33mB\n", "C\n", "D\n"}},
        {{"\x1b[2K\x1b[5m\x1b[31A\n", "B\n", "C\n"}, 1, {"B\n", "C\n"}},
        // Nothing to drop, or no limit.
        {{"a\n", "b\n"}, 5, {"a\n", "b\n"}},
        {{"a\n", "b\n", "c\n"}, 0, {"a\n", "b\n", "c\n"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> msgs = c.in;
        keepLastingLines(msgs, c.maxLines);
        EXPECT_EQ(msgs, c.out) << ::testing::PrintToString(c.in);
    }
}

TEST(LastingLines, PiecesEndAfterALineBreakOrOnACharacterBoundary)
{
    EXPECT_EQ(cutPosition("ab\ncd\nef\n", 100, 2), 6u);
    EXPECT_EQ(cutPosition("ab\ncd\nef\n", 7, 10), 6u);
    EXPECT_EQ(cutPosition("short", 100, 10), 5u);
    // "é" is two bytes: a cut never falls between them.
    EXPECT_EQ(cutPosition("aé", 2, 10), 1u);
}

} // namespace
