// The session's output pacing: how much of a flood one poll hands to the view.

#include "core/kernel/kernelsession.h"

#include "core/memorytrim.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace ruva
{

namespace
{

// Output goes to the view in pieces as large as the poll's remaining time allows, judged by
// what a line has cost so far: each piece costs the console a fixed amount besides its lines
// (scroll bar, cursor, the prompt's highlighting), which a flood should pay seldom. A piece
// holds at least MinPieceLines and at most MaxPieceLines lines, and as many rows of
// BytesPerLine characters; the bound keeps a slow moment from freezing the window and one
// piece within what the highlighter takes at once.
constexpr long MinPieceLines = 256;
constexpr long MaxPieceLines = 1500;
constexpr size_t BytesPerLine = 80;

long lineBreaks(const std::string &s)
{
    long n = 0;
    for (const char *p = s.data(), *end = p + s.size();
         (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))); ++p)
        ++n;
    return n;
}

QString qs(const std::string &s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

} // namespace

void KernelSession::_handOut(OutputBatch batch, const QElapsedTimer &clock, int budgetMs)
{
    std::vector<std::string> &msgs = batch.messages;
    const ChannelSpec *spec = findChannel(batch.stream);
    if (!spec)
        return;
    const KernelChannel stream = spec->id;

    if (stream == KernelChannel::StrmPrompt) {
        _lastPollCount = int(msgs.size());
        _forgetInterrupt();
        emit promptReady(qs(msgs.back()));
        emit stateChanged();
        emit promptShown();
        // The command's output (perhaps a large one) is through.
        releaseFreeMemorySoon();
        return;
    }
    if (stream == KernelChannel::StrmEcho) {
        _lastPollCount = int(msgs.size());
        std::string all;
        for (const std::string &m : msgs)
            all += m;
        emit echoReady(qs(all));
        return;
    }

    const long maxLines = _lineLimit ? _lineLimit() : 0;
    if (maxLines > 0) {
        // A flood: when this batch alone fills the console, what follows on the same stream
        // pushes its lines out again, so read on while this stream has the oldest output and
        // keep only the lines that will remain. Order is unchanged, memory stays bounded (the
        // kernel still waits while the channel is full) and nothing doomed is handed out.
        long breaks = keepLastingLines(msgs, maxLines);
        while (breaks > maxLines && _poller.buffered() == 0 &&
               (budgetMs <= 0 || clock.elapsed() < budgetMs)) {
            OutputBatch more = _poller.takeMoreOf(batch.stream);
            if (more.empty())
                break;
            std::move(more.messages.begin(), more.messages.end(), std::back_inserter(msgs));
            breaks = keepLastingLines(msgs, maxLines);
        }
    }
    const size_t n = msgs.size();
    long remaining = 0;
    for (const std::string &m : msgs)
        remaining += lineBreaks(m);

    // Handed out in pieces of bounded size, so that a poll can stop once its time is up; what
    // is left goes back to the write buffer, in front.
    size_t i = 0;
    int written = 0;
    while (i < n) {
        long pieceLines = MaxPieceLines;
        if (budgetMs > 0) {
            const double leftNs = double(budgetMs) * 1e6 - double(clock.nsecsElapsed());
            pieceLines = std::clamp(long(leftNs / _nsPerLine), MinPieceLines, MaxPieceLines);
        }
        const size_t pieceBytes = size_t(pieceLines) * BytesPerLine;
        std::string text;
        long textBreaks = 0;
        while (i < n) {
            std::string &m = msgs[i];
            const long b = lineBreaks(m);
            if (!text.empty() &&
                (text.size() + m.size() > pieceBytes || textBreaks + b > pieceLines))
                break;
            if (text.empty() && (m.size() > pieceBytes || b > pieceLines)) {
                const size_t cut = cutPosition(m, pieceBytes, pieceLines);
                text = m.substr(0, cut);
                m.erase(0, cut);
                textBreaks = lineBreaks(text);
                break;
            }
            text += m;
            textBreaks += b;
            ++i;
            ++written;
        }
        remaining -= textBreaks;
        QElapsedTimer pieceClock;
        pieceClock.start();
        const QString piece = qs(text);
        if (stream == KernelChannel::StrmBroker)
            _death.addBrokerText(piece);
        emit outputReady(stream, piece,
                         maxLines > 0 ? int(std::min<long>(remaining, INT_MAX)) : 0);
        // Small pieces say more about the fixed cost than about the lines.
        const long weight = std::max(textBreaks, long(text.size() / BytesPerLine));
        if (weight >= 64) {
            const double ns = double(pieceClock.nsecsElapsed()) / double(weight);
            _nsPerLine = std::clamp((_nsPerLine + ns) / 2, 200.0, 1e6);
        }
        if (i < n && budgetMs > 0 && clock.elapsed() >= budgetMs)
            break;
    }
    _lastPollCount = written;
    if (i < n)
        _poller.giveBack({batch.stream,
                          {std::make_move_iterator(msgs.begin() + long(i)),
                           std::make_move_iterator(msgs.end())}});
}

} // namespace ruva
