#include "core/shell/shellpoller.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ruva
{

void ShellPoller::setStreams(std::vector<Stream> streams)
{
    clear();
    _streams = std::move(streams);
    for (const Stream &s : _streams)
        _channels.push_back(s.channel);
}

void ShellPoller::clear()
{
    _streams.clear();
    _channels.clear();
    _buffer.clear();
    _bufferStream.clear();
}

OutputBatch ShellPoller::take(size_t max)
{
    OutputBatch batch;
    if (_buffer.empty() && !_channels.empty()) {
        tavik::SubChannel::Ptr ch = tavik::select_sub_channel(_channels);
        if (!ch)
            return batch;
        for (const Stream &s : _streams)
            if (s.channel == ch)
                _bufferStream = s.name;
        for (tavik::Value &v : ch->recv_selected())
            _buffer.push_back(v.is_string() ? v._take_string() : v.repr());
    }
    if (_buffer.empty())
        return batch;
    batch.stream = _bufferStream;
    const size_t n = std::min(max, _buffer.size());
    batch.messages.reserve(n);
    std::move(_buffer.begin(), _buffer.begin() + n, std::back_inserter(batch.messages));
    _buffer.erase(_buffer.begin(), _buffer.begin() + n);
    return batch;
}

void ShellPoller::giveBack(OutputBatch rest)
{
    if (rest.empty())
        return;
    // Only the buffer's own stream can come back: nothing new is read while it holds any.
    _bufferStream = rest.stream;
    _buffer.insert(_buffer.begin(), std::make_move_iterator(rest.messages.begin()),
                   std::make_move_iterator(rest.messages.end()));
}

static long countLineBreaks(const std::string &s)
{
    long n = 0;
    const char *p = s.data();
    const char *end = p + s.size();
    while ((p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p))))) {
        ++n;
        ++p;
    }
    return n;
}

size_t firstLastingMessage(const std::vector<std::string> &messages, size_t begin, long maxLines)
{
    if (maxLines <= 0)
        return begin;
    long after = 0; // line breaks in the messages after index i
    for (size_t i = messages.size(); i > begin; --i) {
        if (after > maxLines)
            return i; // message i-1 ends more than maxLines breaks before the end
        after += countLineBreaks(messages[i - 1]);
    }
    return begin;
}

} // namespace ruva
