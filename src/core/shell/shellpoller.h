#pragma once
// Takes a shell's output from its stream channels in the order in which it was sent.

#include "core/kernel/tavikheaders.h"

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace ruva
{

// Messages of one stream, taken together.
struct OutputBatch {
    std::string stream; // the channel name, such as "strm-out"
    std::vector<std::string> messages;

    bool empty() const { return messages.empty(); }
};

// Drains a shell's output channels in send order across streams: each take chooses the
// stream whose oldest waiting message is the oldest of all and takes from it every message
// older than anything waiting on the others. At most `max` messages leave per take; the rest
// waits in the write buffer, which is emptied before anything new is read, so order is kept
// and a full channel queue still holds back a fast printer (sync mode). The poller knows
// nothing of widgets: the shell writes a batch and may give back what it had no time for.
class ShellPoller
{
public:
    static constexpr size_t MaxBatch = 256;

    struct Stream {
        std::string name;
        tavik::SubChannel::Ptr channel;
    };

    void setStreams(std::vector<Stream> streams);
    // Forgets the streams and the write buffer.
    void clear();

    // The next batch: from the write buffer when it holds messages, else from the channels.
    // Empty when nothing waits.
    OutputBatch take(size_t max = MaxBatch);
    // Puts the unwritten end of a batch back in front of the write buffer.
    void giveBack(OutputBatch rest);

    size_t buffered() const { return _buffer.size(); }
    const std::string &bufferedStream() const { return _bufferStream; }

private:
    std::vector<Stream> _streams;
    std::vector<tavik::SubChannel::Ptr> _channels;
    std::string _bufferStream;
    std::deque<std::string> _buffer;
};

// Where to start writing `messages[begin..]` when the console keeps only its last `maxLines`
// lines: every message that ends more than `maxLines` line breaks before the end of the
// batch would be dropped by the console at once, so it is not worth inserting. It errs on
// the side of keeping, so what remains on screen is unchanged.
size_t firstLastingMessage(const std::vector<std::string> &messages, size_t begin,
                           long maxLines);

} // namespace ruva
