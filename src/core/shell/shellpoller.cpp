/*
 * Buffers a shell's stream output and hands it out in batches. take() reads from the channels only
 * when the write buffer is empty: it notes the stream name of the channel returned by
 * tavik::select_sub_channel and stores every value received from it as a string. Batches of at
 * most `max` messages then come from that buffer, and giveBack() puts unwritten messages back at
 * its front. The free functions count line breaks, trim a batch to the lines a console keeps, and
 * find a cut point inside one long text.
 */
#include "core/shell/shellpoller.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ruva
{

void ShellPoller::setStreams(std::vector<Stream> streams)
{
    // Clearing first drops any buffered output of the previous streams.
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
    // New output is read only once the buffer is empty, so older buffered messages always leave
    // first.
    if (_buffer.empty() && !_channels.empty()) {
        tavik::SubChannel::Ptr ch = tavik::select_sub_channel(_channels);
        // No channel ready: the batch is empty.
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
    // Example: with 300 buffered and max 256, 256 leave now and the next take returns the other 44
    // without reading.
    const size_t n = std::min(max, _buffer.size());
    batch.messages.reserve(n);
    std::move(_buffer.begin(), _buffer.begin() + n, std::back_inserter(batch.messages));
    _buffer.erase(_buffer.begin(), _buffer.begin() + n);
    return batch;
}

OutputBatch ShellPoller::takeMoreOf(const std::string &stream, size_t max)
{
    OutputBatch batch;
    // Adds more only when nothing is buffered and the selected channel belongs to `stream`;
    // otherwise the caller gets an empty batch and writes what it holds first.
    if (!_buffer.empty() || _channels.empty())
        return batch;
    tavik::SubChannel::Ptr ch = tavik::select_sub_channel(_channels);
    if (!ch)
        return batch;
    for (const Stream &s : _streams)
        if (s.channel == ch && s.name != stream)
            return batch; // another stream's output is older
    return take(max);
}

void ShellPoller::giveBack(OutputBatch rest)
{
    // An empty rest is ignored, so the buffer's stream name is not overwritten.
    if (rest.empty())
        return;
    // Only the buffer's own stream can come back: nothing new is read while it holds any.
    _bufferStream = rest.stream;
    _buffer.insert(_buffer.begin(), std::make_move_iterator(rest.messages.begin()),
                   std::make_move_iterator(rest.messages.end()));
}

long countLineBreaks(const std::string &s)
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

long keepLastingLines(std::vector<std::string> &messages, long maxLines)
{
    long total = 0;
    for (const std::string &m : messages)
        total += countLineBreaks(m);
    // A maxLines of 0 or less means no limit. One break more than maxLines is kept. Example: 10
    // breaks in [4, 6] with maxLines 3 gives drop 6; the first message goes whole (drop 2), and
    // the second loses everything up to its second break.
    if (maxLines <= 0 || total <= maxLines + 1)
        return total;
    long drop = total - maxLines - 1;
    size_t first = 0;
    for (; first < messages.size() && drop > 0; ++first) {
        std::string &m = messages[first];
        const long breaks = countLineBreaks(m);
        if (breaks < drop) {
            drop -= breaks;
            continue;
        }
        size_t pos = 0;
        for (long k = 0; k < drop; ++k)
            pos = m.find('\n', pos) + 1;
        m.erase(0, pos);
        // A message whose text ended with its last dropped break is removed entirely.
        if (m.empty())
            ++first;
        drop = 0;
        break;
    }
    messages.erase(messages.begin(), messages.begin() + long(first));
    return maxLines + 1;
}

size_t cutPosition(const std::string &text, size_t maxBytes, long maxBreaks)
{
    // Example: "a\nb\nc\n" with maxBytes 100 and maxBreaks 2 has 3 breaks, so the cut is after the
    // second, at 4.
    if (text.size() <= maxBytes && countLineBreaks(text) <= maxBreaks)
        return text.size();
    size_t lastBreak = 0; // just after the last line break seen
    long breaks = 0;
    for (size_t pos = text.find('\n'); pos != std::string::npos && pos < maxBytes;
         pos = text.find('\n', pos + 1)) {
        lastBreak = pos + 1;
        if (++breaks >= maxBreaks)
            break;
    }
    if (lastBreak > 0)
        return lastBreak;
    // One long line: cut at a character boundary (not inside a UTF-8 sequence).
    size_t pos = std::min(maxBytes, text.size());
    // Backs off UTF-8 continuation bytes. The result is at least 1, so every cut makes progress.
    while (pos > 1 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        --pos;
    return std::max<size_t>(pos, 1);
}

} // namespace ruva
