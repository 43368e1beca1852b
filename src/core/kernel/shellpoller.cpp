#include "core/kernel/shellpoller.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <utility>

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

OutputBatch ShellPoller::takeMoreOf(const std::string &stream, size_t max)
{
    OutputBatch batch;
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
    if (rest.empty())
        return;
    // Only the buffer's own stream can come back: nothing new is read while it holds any.
    _bufferStream = rest.stream;
    _buffer.insert(_buffer.begin(), std::make_move_iterator(rest.messages.begin()),
                   std::make_move_iterator(rest.messages.end()));
}

namespace
{

// What the format sequences of a text (escape, "[", numbers separated by ";", "m") leave in
// force, as the stream writer applies them: a reset to the default format, then the last
// weight, italic, underline and colour switch. Carried over to the text after it as one
// sequence with the same effect.
class FormatSwitches
{
public:
    // The first `end` bytes of a text; a sequence that they end in the middle of is read on
    // with the next text.
    void scan(const std::string &text, size_t end)
    {
        if (!_unfinished.empty()) {
            const std::string joined = std::exchange(_unfinished, std::string()) + text;
            return scan(joined, joined.size() - text.size() + end);
        }
        for (size_t i = text.find('\x1b'); i < end; i = text.find('\x1b', i + 1)) {
            std::vector<int> params;
            size_t j = i + 1;
            if (j < end && text[j] != '[')
                continue;
            ++j;
            bool complete = false;
            while (j < end && std::isdigit(static_cast<unsigned char>(text[j]))) {
                int value = 0;
                while (j < end && std::isdigit(static_cast<unsigned char>(text[j])))
                    value = std::min(value * 10 + (text[j++] - '0'), 1000000);
                params.push_back(value);
                if (j < end && text[j] == ';') {
                    ++j;
                    continue;
                }
                complete = j < end && text[j] == 'm';
                break;
            }
            if (complete) {
                for (int p : params)
                    _apply(p);
            } else if (j >= end) {
                _unfinished = text.substr(i, end - i);
                return;
            }
        }
    }

    // Empty when the text switched nothing.
    std::string sequence() const
    {
        std::string params = _reset ? "0" : "";
        for (int p : {_weight, _italic, _underline, _colour})
            if (p >= 0)
                params += (params.empty() ? "" : ";") + std::to_string(p);
        return params.empty() ? std::string() : "\x1b[" + params + "m";
    }

private:
    void _apply(int p)
    {
        if (p == 0) {
            _reset = true;
            _weight = _italic = _underline = _colour = -1;
        } else if (p == 1 || p == 2 || p == 22) {
            _weight = p;
        } else if (p == 3 || p == 23) {
            _italic = p;
        } else if (p == 4 || p == 24) {
            _underline = p;
        } else if ((p >= 30 && p <= 37) || p == 39) {
            _colour = p;
        }
    }

    std::string _unfinished;
    bool _reset = false;
    int _weight = -1, _italic = -1, _underline = -1, _colour = -1;
};

} // namespace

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
    if (maxLines <= 0 || total <= maxLines + 1)
        return total;
    long drop = total - maxLines - 1;
    // The dropped text ends with a line break, so no format sequence is cut in two.
    FormatSwitches switches;
    size_t first = 0;
    for (; first < messages.size() && drop > 0; ++first) {
        std::string &m = messages[first];
        const long breaks = countLineBreaks(m);
        if (breaks < drop) {
            switches.scan(m, m.size());
            drop -= breaks;
            continue;
        }
        size_t pos = 0;
        for (long k = 0; k < drop; ++k)
            pos = m.find('\n', pos) + 1;
        switches.scan(m, pos);
        m.erase(0, pos);
        if (m.empty())
            ++first;
        drop = 0;
        break;
    }
    messages.erase(messages.begin(), messages.begin() + long(first));
    // The kept lines keep the colours that the dropped ones switched on.
    const std::string carried = switches.sequence();
    if (!carried.empty()) {
        if (messages.empty())
            messages.push_back(carried);
        else
            messages.front().insert(0, carried);
    }
    return maxLines + 1;
}

size_t cutPosition(const std::string &text, size_t maxBytes, long maxBreaks)
{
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
    while (pos > 1 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        --pos;
    return std::max<size_t>(pos, 1);
}

} // namespace ruva
