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
    // Only while the write buffer is empty and `stream` holds the oldest waiting output: the
    // messages of `stream` that may be read now, in order (at most `max`; the rest goes to the
    // write buffer). Empty otherwise.
    OutputBatch takeMoreOf(const std::string &stream, size_t max = MaxBatch);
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

// Drops from the front of `messages` every line that at least `maxLines` + 1 later line
// breaks push out of a console keeping `maxLines` lines (whole lines only; a message may be
// cut after a line break). The format switches of the dropped lines are carried over to the
// front of the kept ones. Returns the line breaks left.
long keepLastingLines(std::vector<std::string> &messages, long maxLines);

// Line breaks in a text.
long countLineBreaks(const std::string &text);

// Where to cut `text` so that the head holds at most `maxBytes` bytes and `maxBreaks` line
// breaks: after a line break when there is one, else at a character boundary. Always > 0 for
// a non-empty text.
size_t cutPosition(const std::string &text, size_t maxBytes, long maxBreaks);

} // namespace ruva
