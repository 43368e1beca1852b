/*
 * Connects a shell to one kernel through a broker: `start` picks a local or remote launch, and
 * `connectToBroker` builds the context and channels and registers the output streams with the
 * poller. From then on, a QTimer drives `poll`, which hands out buffered output, handles one
 * action message and then reads the interpreter status. Status words map to the State enum through
 * `stateOf`, and every state move goes through `_changeState`, so `canChange` decides which
 * transitions take. Once the session is lost or closing, the timer stops and sends, requests and
 * restarts do nothing. An interrupt arms a single-shot watch that emits `interruptUnanswered` if
 * the kernel stays busy.
 */
#include "core/kernel/kernelsession.h"

#include "core/app.h"
#include "core/kernel/kernelmanager.h"
#include "core/kernel/remotekernel.h"
#include "core/ruvalogging.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdint>

namespace ruva
{

namespace
{

using S = KernelSession::State;

// How long ending a session waits for its last word (TERM) to leave: a broker that reads
// nothing must not freeze the window.
constexpr double EndFlushSeconds = 0.5;

QString qs(const std::string &s)
{
    // Decodes with the explicit length, so NUL bytes inside the text do not cut it short.
    return QString::fromUtf8(s.data(), int(s.size()));
}

// Keeps only the string items of a sequence; a null or non-sequence value gives an empty list.
QStringList textList(const tavik::Value *v)
{
    QStringList out;
    if (!v || !v->is_sequence())
        return out;
    for (const tavik::Value &item : v->items())
        if (item.is_string())
            out << qs(item.as_string());
    return out;
}

// The state a status word puts a running session in.
S stateOf(KernelStatus status)
{
    // None, and any word not listed, falls through to Starting.
    switch (status.word()) {
    case KernelStatus::Ready:
    case KernelStatus::More:
        return S::Ready;
    case KernelStatus::Busy:
    case KernelStatus::VeryBusy:
        return S::Busy;
    case KernelStatus::Debug:
        return S::Debugging;
    case KernelStatus::Dead:
        return S::Dead;
    case KernelStatus::None:
        break;
    }
    return S::Starting;
}

} // namespace

bool KernelSession::canChange(State from, State to)
{
    // Staying counts as no change, so `_changeState` returns false and callers such as `close` and
    // `_lose` run only once.
    if (from == to)
        return false;
    switch (from) {
    case S::Starting:
        return true;
    case S::Ready:
    case S::Busy:
    case S::Debugging:
        // A restart starts over from any of them.
        return true;
    case S::Dead:
        // The next kernel follows: a restart passes through the death of the kernel it ends.
        return true;
    // Lost can only move to Closing, and Closing is final, so a close or a loss after closing does
    // nothing.
    case S::Lost:
        return to == S::Closing;
    case S::Closing:
        return false;
    }
    return false;
}

const char *KernelSession::stateName(State state)
{
    switch (state) {
    case S::Starting:
        return "starting";
    case S::Ready:
        return "ready";
    case S::Busy:
        return "busy";
    case S::Debugging:
        return "debugging";
    case S::Dead:
        return "dead";
    case S::Lost:
        return "lost";
    case S::Closing:
        return "closing";
    }
    // Only reached for a value outside the enum.
    return "";
}

KernelSession::KernelSession(QObject *parent) : QObject(parent)
{
    // The timer runs from construction, but `poll` returns early until channels exist.
    connect(&_timer, &QTimer::timeout, this, &KernelSession::poll);
    _timer.start(IdleInterval);
    _interruptWatch.setSingleShot(true);
    _interruptWatch.setInterval(InterruptAnswerMs);
    connect(&_interruptWatch, &QTimer::timeout, this, &KernelSession::_onInterruptWatchEnded);
}

KernelSession::~KernelSession()
{
    // `close` already ran `_end`, and `_lose` already closed the context, so neither needs ending
    // again here.
    if (_state != S::Closing && _state != S::Lost)
        _end();
    _timer.stop();
    if (_context)
        _context->close();
}

bool KernelSession::_changeState(State to)
{
    // On a refused move the state stays as it was and the caller learns it from the result.
    if (!canChange(_state, to))
        return false;
    _state = to;
    return true;
}

void KernelSession::_reset()
{
    _status = KernelStatus();
    _debugState = tavik::Value();
    _version.clear();
    _keywords.clear();
    _softKeywords.clear();
    _builtins.clear();
    _startupInfo = tavik::Value();
    _startTime = 0;
    _death.reset();
    _forgetInterrupt();
    // Remembers the word still waiting on the interpreter channel, usually the last one from the
    // kernel being replaced; without channels it is None.
    _statusAtReset = _channels ? KernelStatus::fromValue(_channels->stat_interpreter->recv())
                               : KernelStatus();
    // From Starting this is refused and the state stays, but stateChanged is still emitted.
    _changeState(S::Starting);
    emit stateChanged();
}

// ---- start

void KernelSession::start(const KernelInfo &info)
{
    if (RemoteTarget::fromInfo(info).isRemote())
        startRemote(info);
    else
        startLocal(info);
}

void KernelSession::startRemote(const KernelInfo &info)
{
    // An empty problem means the target is usable; the launch itself then goes through the same
    // path as a local one.
    const QString problem = RemoteTarget::fromInfo(info).problem();
    if (!problem.isEmpty()) {
        _lose(problem);
        return;
    }
    startLocal(info);
}

void KernelSession::startLocal(const KernelInfo &info)
{
    // The manager is the launcher's; a session made before it (or in a test) creates it.
    KernelManager *manager = app().localKernelManager.get();
    // Parented to the application object, so it outlives this session.
    if (!manager)
        manager = new KernelManager(QCoreApplication::instance());
    int port = 0;
    try {
        // The manager returns the broker's port; a throw leaves the session lost with the
        // exception text.
        port = manager->createKernel(info);
    } catch (const std::exception &e) {
        _lose(QString::fromUtf8(e.what()));
        return;
    }
    // A port of 5555, for example, gives "localhost:5555".
    connectToBroker("localhost:" + std::to_string(port));
}

void KernelSession::connectToBroker(const std::string &address)
{
    _context = tavik::Context::create();
    _channels = std::make_unique<ShellChannels>(_context);
    _poller.setStreams({{channelName(KernelChannel::StrmOut), _channels->strm_out},
                        {channelName(KernelChannel::StrmErr), _channels->strm_err},
                        {channelName(KernelChannel::StrmEcho), _channels->strm_echo},
                        {channelName(KernelChannel::StrmRaw), _channels->strm_raw},
                        {channelName(KernelChannel::StrmBroker), _channels->strm_broker},
                        {channelName(KernelChannel::StrmPrompt), _channels->strm_prompt}});
    // Bound through `_tracker`, so the handler is dropped before the members it uses.
    _channels->stat_startup->received.bind(_tracker, this, &KernelSession::_onStartup,
                                           "KernelSession._onStartup");
    try {
        // If connecting throws, the session is lost and no closed handler is ever bound.
        _brokerConnection = _context->connect(address);
    } catch (const std::exception &e) {
        _lose(QString::fromUtf8(e.what()));
        return;
    }
    // Any close of the broker connection, whatever its reason, makes the session lost.
    _brokerConnection->closed.bind(_tracker, this, &KernelSession::_onConnectionClosed,
                                   "KernelSession._onConnectionClosed");
}

void KernelSession::_onStartup(tavik::BaseChannel::Ptr)
{
    // Start-up messages that arrive after a loss or close are ignored.
    if (!_channels || _state == S::Lost || _state == S::Closing)
        return;
    const tavik::Value info = _channels->stat_startup->recv();
    _startupInfo = info;
    // Milliseconds to seconds with a fraction: 12345 ms gives 12.345.
    _startTime = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    const tavik::Value *version = info.is_map() ? info.find(tavik::Value("version")) : nullptr;
    // The broker's own start-up entry (the configuration it was given) has no version.
    bool introducedNow = false;
    // Only the first two parts are joined: (3, 11, 4) gives "3.11", and a non-integer part is
    // written as its repr.
    if (version && version->is_tuple() && version->size() >= 1) {
        const auto &parts = version->items();
        QStringList numbers;
        for (size_t i = 0; i < parts.size() && i < 2; ++i)
            numbers << (parts[i].is_int() ? QString::number(parts[i].as_int())
                                          : qs(parts[i].repr()));
        _version = numbers.join(QLatin1Char('.'));
        introducedNow = true;
    }
    // A list is replaced only when its entry is present and is a list; otherwise the value from
    // before stays, which after `_reset` is empty.
    if (info.is_map()) {
        const tavik::Value *kw = info.find(tavik::Value("keywords"));
        if (kw && kw->is_list())
            _keywords = textList(kw);
        const tavik::Value *skw = info.find(tavik::Value("softkeywords"));
        if (skw && skw->is_list())
            _softKeywords = textList(skw);
        const tavik::Value *bi = info.find(tavik::Value("builtins"));
        if (bi && bi->is_list())
            _builtins = textList(bi);
    }
    // `introduced` fires only for a message that carried a version, while `stateChanged` fires for
    // every start-up message.
    if (introducedNow)
        emit introduced();
    emit stateChanged();
}

// ---- what the kernel said

QString KernelSession::startupText(const char *key) const
{
    const tavik::Value *v = _startupInfo.is_map() ? _startupInfo.find(tavik::Value(key)) : nullptr;
    return v && v->is_string() ? qs(v->as_string()) : QString();
}

int KernelSession::debugMode() const
{
    const tavik::Value *mode =
        _debugState.is_map() ? _debugState.find(tavik::Value("debugmode")) : nullptr;
    // A missing or non-integer "debugmode" reads as 0.
    return mode && mode->is_int() ? int(mode->as_int()) : 0;
}

QString KernelSession::workingDirectory() const
{
    if (!_channels)
        return QStringLiteral("?");
    const tavik::Value v = _channels->stat_cd->recv();
    // An empty or non-string directory reads as "?", like having no channels.
    return v.is_string() && !v.as_string().empty() ? qs(v.as_string()) : QStringLiteral("?");
}

void KernelSession::_readStatus()
{
    const KernelStatus status = KernelStatus::fromValue(_channels->stat_interpreter->recv());
    // A "Dead" left over from before a restart is no death, also once the new kernel has
    // introduced itself but not yet said its first status.
    if (status == KernelStatus::Dead && status == _statusAtReset && !_death.reported())
        return;
    // A kernel that never started gives no version, but its death must still show.
    if (_version.isEmpty() && status != KernelStatus::Dead)
        return;
    // Only a changed word is applied, so the death and state signals fire once per change.
    if (status != _status)
        _applyStatus(status);
    // The debug state is read only once the kernel has introduced itself.
    if (_version.isEmpty())
        return;
    const tavik::Value debug = _channels->stat_debug->recv();
    if (debug != _debugState) {
        _debugState = debug;
        emit debugStateChanged();
    }
}

void KernelSession::_applyStatus(KernelStatus status)
{
    // `died` is true only on the step into Dead, so a repeated Dead word announces nothing more.
    const bool died = status == KernelStatus::Dead && _status != KernelStatus::Dead;
    _status = status;
    // A None word updates `_status` but leaves the state alone.
    if (!status.isNone())
        _changeState(stateOf(status));
    // Any live word clears the remembered reset status, so a later Dead after the new kernel has
    // run counts as a real death.
    if (status != KernelStatus::Dead)
        _statusAtReset = KernelStatus::None;
    if (died) {
        _forgetInterrupt();
        // The broker's report (already waiting) is handed out before the death is announced.
        _drainAll();
        emit kernelDied(_death.reported() ? _death.report()
                                          : tr("The kernel process ended."));
    }
    emit stateChanged();
}

void KernelSession::_handleAction(const tavik::Value &action)
{
    // A non-string action is matched by its repr.
    const QString text = action.is_string() ? qs(action.as_string()) : qs(action.repr());
    if (text == QLatin1String("cls")) {
        emit clearScreenRequested();
        return;
    }
    if (text.startsWith(QLatin1String("open "))) {
        QStringList parts = text.split(QLatin1Char(' '));
        parts.removeFirst();
        int line = 0;
        bool isNumber = false;
        if (!parts.isEmpty()) {
            const int n = parts.first().toInt(&isNumber);
            if (isNumber) {
                line = n;
                parts.removeFirst();
            }
        }
        emit openFileRequested(parts.join(QLatin1Char(' ')), line);
        return;
    }
    print(QStringLiteral("Unknown action: %1").arg(text));
}

// ---- what goes to the kernel

void KernelSession::_publish(const tavik::PubChannel::Ptr &channel, const tavik::Value &value,
                             const char *what)
{
    // A send that throws is printed as a message rather than passed on to the caller.
    if (!_channels || _state == S::Lost || _state == S::Closing)
        return;
    try {
        channel->send(value);
    } catch (const std::exception &e) {
        print(QStringLiteral("Could not send %1: %2")
                  .arg(QLatin1String(what), QString::fromUtf8(e.what())));
    }
}

void KernelSession::sendCommand(const QString &text)
{
    if (_channels)
        _publish(_channels->ctrl_command, tavik::Value(text.toStdString()), "command");
}

void KernelSession::sendCode(const CodeMessage &message)
{
    if (_channels)
        _publish(_channels->ctrl_code, message.toValue(), "code");
}

void KernelSession::sendBreakPoints(const QMap<QString, QList<int>> &breaks)
{
    if (!_channels || _state == S::Lost || _state == S::Closing)
        return;
    // For example {"doc1": [3, 7]} maps a document id to a list of integer lines.
    tavik::Value map = tavik::Value::map();
    for (auto it = breaks.begin(); it != breaks.end(); ++it) {
        std::vector<tavik::Value> lines;
        for (int line : it.value())
            lines.emplace_back(line);
        map.set(tavik::Value(it.key().toStdString()), tavik::Value::list(std::move(lines)));
    }
    // Send errors are swallowed silently here, unlike in `_publish`.
    try {
        _channels->stat_breakpoints->send(map);
    } catch (const std::exception &) {
        // Closed while shutting down.
    }
}

void KernelSession::interrupt()
{
    if (!_channels)
        return;
    // The INT word goes out even when the state rules out the watch below.
    _publish(_channels->ctrl_broker, tavik::Value("INT"), "to the broker");
    // Timed from the first of several interrupts, so pressing again does not put the notice
    // off; once it was given, further interrupts wait for the next prompt.
    const bool running = _state == S::Ready || _state == S::Busy || _state == S::Debugging;
    // The watch starts only for a live kernel, only if it is not already running, and only while
    // the notice is still unsaid.
    if (running && !_interruptWatch.isActive() && !_interruptUnansweredSaid)
        _interruptWatch.start();
}

void KernelSession::_onInterruptWatchEnded()
{
    // A kernel at a prompt, dead or gone has answered in its way; only busy code is stuck.
    if (_state != S::Busy || _interruptUnansweredSaid)
        return;
    // The flag stays set until `_forgetInterrupt` runs, that is, at the next prompt, death or end.
    _interruptUnansweredSaid = true;
    emit interruptUnanswered();
}

void KernelSession::_forgetInterrupt()
{
    _interruptWatch.stop();
    _interruptUnansweredSaid = false;
}

void KernelSession::pause()
{
    if (_channels)
        _publish(_channels->ctrl_broker, tavik::Value("PAUSE"), "to the broker");
}

void KernelSession::terminate()
{
    if (_channels)
        _publish(_channels->ctrl_broker, tavik::Value("TERM"), "to the broker");
}

void KernelSession::restart(const KernelInfo &info)
{
    // No restart is possible once the session is lost or closing.
    if (!_channels || _state == S::Lost || _state == S::Closing)
        return;
    // The request is "RESTART", a line break, then the kernel configuration text.
    _publish(_channels->ctrl_broker, tavik::Value("RESTART\n" + info.tostring()),
             "to the broker");
    // Resetting after the send lets `_statusAtReset` take the old kernel's last word still waiting
    // on the channel.
    _reset();
}

tavik::Future::Ptr KernelSession::request(const char *method, tavik::Value args)
{
    // Lost, closing or a throwing call all give null, so callers must check the result.
    if (!_channels || _state == S::Lost || _state == S::Closing)
        return nullptr;
    try {
        return _channels->reqp_introspect->call(method, std::move(args));
    } catch (const std::exception &) {
        return nullptr;
    }
}

// ---- the end

void KernelSession::_end()
{
    // TERM is sent only while a connection exists; the flush waits at most EndFlushSeconds.
    if (_context && !_context->connections().empty()) {
        try {
            _channels->ctrl_broker->send(tavik::Value("TERM"));
            _context->flush(EndFlushSeconds);
        } catch (const std::exception &) {
            // The broker went meanwhile; it cleans itself up.
        }
    }
    if (_context)
        _context->close();
    _timer.stop();
    _forgetInterrupt();
}

void KernelSession::close()
{
    // Read before `_changeState` overwrites it: a lost session's context is already closed, so
    // `_end` is skipped.
    const bool lost = _state == S::Lost;
    if (!_changeState(S::Closing))
        return;
    if (!lost)
        _end();
    emit closed();
}

void KernelSession::_onConnectionClosed(tavik::Connection::Ptr, std::string reason)
{
    _lose(qs(reason));
}

void KernelSession::_lose(const QString &reason)
{
    // Runs once, and never after close, since Closing refuses the move.
    if (!_changeState(S::Lost))
        return;
    // The context closes before draining, so only what is already buffered gets handed out.
    if (_context)
        _context->close();
    // What arrived before the connection closed is still handed out, in order.
    _drainAll();
    _timer.stop();
    _forgetInterrupt();
    // Set directly rather than through `_applyStatus`, so a loss emits `connectionLost` but not
    // `kernelDied`.
    _status = KernelStatus::Dead;
    emit connectionLost(reason);
    emit stateChanged();
}

// ---- output

void KernelSession::setPollingEnabled(bool on)
{
    _pollingEnabled = on;
    // The timer restarts only for a live session; a lost or closing session keeps it stopped even
    // when polling is enabled.
    if (on && _state != S::Closing && _state != S::Lost)
        _timer.start();
    else
        _timer.stop();
}

void KernelSession::poll()
{
    if (!_channels || _state == S::Lost || _state == S::Closing)
        return;
    QElapsedTimer clock;
    clock.start();
    bool busy = false;
    // Stays 0 unless `_handOut` runs during this poll.
    _lastPollCount = 0;

    OutputBatch batch = _poller.take(ShellPoller::MaxBatch);
    if (!batch.empty()) {
        busy = true;
        _handOut(std::move(batch), clock, _pollBudgetMs);
    }

    // At most one action is handled per poll, and the call does not wait.
    const tavik::Value action = _channels->strm_action->recv(tavik::NO_WAIT);
    if (!action.is_null()) {
        busy = true;
        _handleAction(action);
    }

    // Output still waiting in the write buffer is handed out by the next poll as soon as the
    // event loop has had its turn (painting, keys), so a flood is not slowed by the timer.
    // Until a starting kernel has introduced itself the session waits for its first prompt:
    // look often.
    const bool starting = _state == S::Starting;
    // Buffered output gives 0 ms; otherwise activity in this poll or a starting kernel gives
    // BusyInterval (10 ms), and anything else gives IdleInterval (100 ms).
    const int interval = _poller.buffered() > 0 ? 0 : busy || starting ? BusyInterval : IdleInterval;
    if (_timer.interval() != interval)
        _timer.setInterval(interval);

    // Status comes after output, so text received before a status change reaches the view first.
    _readStatus();
}

void KernelSession::_drainAll()
{
    // A budget of 0 lifts the time bound in `_handOut`, so the clock is never consulted and each
    // take empties the poller until nothing is left.
    for (OutputBatch b = _poller.take(SIZE_MAX); !b.empty(); b = _poller.take(SIZE_MAX))
        _handOut(std::move(b), QElapsedTimer(), 0);
}

} // namespace ruva
