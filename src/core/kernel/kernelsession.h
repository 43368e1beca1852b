#pragma once
// KernelSession: a shell's connection to its kernel, without any widget.

#include "core/kernel/kerneldeath.h"
#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelprotocol.h"
#include "core/kernel/shellpoller.h"
#include "core/kernel/tavikheaders.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace ruva
{

// One kernel behind one broker, as a shell sees it. The session owns the messaging context,
// the shell side's channels, the broker connection, the output poller and the death watch.
// It polls the output streams (every 100 ms when idle, 10 ms while output flows) and hands the
// output to its view in the order it was sent, in pieces sized so that a poll stays within its
// time budget; it follows the interpreter's status and debug state; it sends commands, code,
// breakpoints and process control, and asks the kernel questions (`request`). Its state moves
// only through the transitions `canChange` allows.
class KernelSession : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Starting,  // no kernel has introduced itself yet (also after a restart)
        Ready,     // at a prompt ("Ready" or "More")
        Busy,      // running code ("Busy" or "Very busy")
        Debugging, // stopped in the debugger
        Dead,      // the kernel process ended; a restart starts another
        Lost,      // the broker connection closed: nothing more is sent or read
        Closing,   // closed by the program
    };
    static constexpr int StateCount = 7;

    // Whether the session may go from one state to another (staying is no change).
    static bool canChange(State from, State to);
    static const char *stateName(State state);

    explicit KernelSession(QObject *parent = nullptr);
    // Ends the kernel unless the session was closed or lost; emits nothing.
    ~KernelSession() override;

    // Starts the kernel `info` asks for: on this machine, or on its remote host.
    void start(const KernelInfo &info);
    // Asks the program's kernel manager for a local broker running a kernel with `info`, then
    // connects to it. A failure leaves the session lost.
    void startLocal(const KernelInfo &info);
    // The same for a configuration with a remote host: the local broker runs the kernel there
    // through ssh. A destination ssh cannot be given leaves the session lost, saying why.
    void startRemote(const KernelInfo &info);
    // Connects to a broker that runs (or will run) the kernel, at "host:port".
    void connectToBroker(const std::string &address);

    State state() const { return _state; }
    // The last status word the kernel published; None before it has introduced itself, Dead
    // once the broker connection is lost.
    KernelStatus status() const { return _status; }
    bool isLost() const { return _state == State::Lost; }
    bool isClosing() const { return _state == State::Closing; }

    // What the kernel said about itself at start-up.
    const tavik::Value &startupInfo() const { return _startupInfo; }
    // A text entry of the start-up information ("gui", "ipython"), "" when absent.
    QString startupText(const char *key) const;
    // "3.11" once the kernel has reported, "" before.
    const QString &version() const { return _version; }
    const QStringList &keywords() const { return _keywords; }
    const QStringList &softKeywords() const { return _softKeywords; }
    const QStringList &builtins() const { return _builtins; }
    // Seconds since the epoch at which the start-up information arrived (0 before).
    double startTime() const { return _startTime; }
    // The last debug state (a map with "debugmode", "index", "frames"), null before any.
    const tavik::Value &debugState() const { return _debugState; }
    // 0 off, 1 on, 2 stopped.
    int debugMode() const;
    // The kernel's working directory; "?" when it cannot tell.
    QString workingDirectory() const;

    // A line (or lines) typed at the prompt, as the kernel reads them.
    void sendCommand(const QString &text);
    void sendCode(const CodeMessage &message);
    // Document id -> ascending 1-based lines of its breakpoints.
    void sendBreakPoints(const QMap<QString, QList<int>> &breaks);
    // Also watches whether the interrupt takes: see `interruptUnanswered`.
    void interrupt();
    void pause();
    void terminate();
    // The broker starts a new kernel with `info`; the session starts over.
    void restart(const KernelInfo &info);
    // Ends the kernel and the broker connection, then emits `closed`.
    void close();

    // Asks the kernel on "reqp-introspect". Null when it cannot be asked (lost, closed, or the
    // request could not be sent).
    tavik::Future::Ptr request(const char *method, tavik::Value args);

    // How many lines the view keeps (0: all), asked at each poll: output that later lines
    // would push out again is dropped before it is handed over.
    void setLineLimit(std::function<long()> limit) { _lineLimit = std::move(limit); }

    // The timer slot: output, actions and status.
    void poll();
    // For tests and benchmarks: stop the poll timer to drive poll() by hand; bound the time a
    // poll spends handing out output (0: no bound); what the last poll handed out.
    void setPollingEnabled(bool on);
    void setPollTimeBudget(int ms) { _pollBudgetMs = ms; }
    int lastPollMessageCount() const { return _lastPollCount; }
    int pollInterval() const { return _timer.interval(); }
    size_t writeBufferSize() const { return _poller.buffered(); }
    // For tests and benchmarks that play with the channels themselves.
    ShellChannels *channels() const { return _channels.get(); }

    // How long an interrupt may go without a prompt before `interruptUnanswered`.
    static constexpr int InterruptAnswerMs = 3000;
    // Whether an interrupt is waiting for its prompt.
    bool awaitingInterruptAnswer() const { return _interruptWatch.isActive(); }

    static constexpr int IdleInterval = 100;
    static constexpr int BusyInterval = 10;
    static constexpr int PollTimeBudgetMs = 20;

signals:
    // The kernel introduced itself with its version, keywords and builtins (stateChanged
    // follows).
    void introduced();
    // The status, the state or the start-up information changed.
    void stateChanged();
    void debugStateChanged();
    // Output of "strm-out", "strm-err", "strm-raw" or "strm-broker" to write. `reservedRows`:
    // line breaks of the same flood that will follow it.
    void outputReady(ruva::KernelChannel stream, const QString &text, int reservedRows);
    // Lines the kernel echoes as if typed.
    void echoReady(const QString &text);
    // A new prompt to show (empty for a dead kernel); `promptShown` follows once the status
    // that came with it is out.
    void promptReady(const QString &text);
    void promptShown();
    // The kernel asked to clear the console, or to open a file (line 0: none).
    void clearScreenRequested();
    void openFileRequested(const QString &path, int line);
    // An interrupt brought no prompt within InterruptAnswerMs and the kernel is still busy:
    // the running code does not answer interrupts (C code that never checks for signals, or a
    // stopped process). Said once until the kernel shows a prompt again, however often the
    // user interrupts meanwhile.
    void interruptUnanswered();
    // The kernel process ended; `why` in plain words.
    void kernelDied(const QString &why);
    // The broker connection closed.
    void connectionLost(const QString &reason);
    // close() ran.
    void closed();

private:
    void _reset();
    bool _changeState(State to);
    void _onStartup(tavik::BaseChannel::Ptr channel);
    void _onConnectionClosed(tavik::Connection::Ptr connection, std::string reason);
    void _lose(const QString &reason);
    void _readStatus();
    void _applyStatus(KernelStatus status);
    void _handleAction(const tavik::Value &action);
    void _publish(const tavik::PubChannel::Ptr &channel, const tavik::Value &value,
                  const char *what);
    // The last word to the broker, waiting a moment for it to leave; then the context closes.
    void _end();
    // Hands out everything the poller holds, without a time bound.
    void _drainAll();
    void _handOut(OutputBatch batch, const QElapsedTimer &clock, int budgetMs);
    void _onInterruptWatchEnded();
    // A prompt, a death or the end of the session: a pending interrupt has its answer.
    void _forgetInterrupt();

    tavik::Context::Ptr _context;
    std::unique_ptr<ShellChannels> _channels;
    tavik::Connection::Ptr _brokerConnection;
    QTimer _timer;
    ShellPoller _poller;
    KernelDeathWatch _death;

    State _state = State::Starting;
    KernelStatus _status;
    // The channel's status when the session started over: a "Dead" left from the kernel
    // before a restart is no new death.
    KernelStatus _statusAtReset;
    tavik::Value _debugState;
    QString _version;
    QStringList _keywords, _softKeywords, _builtins;
    tavik::Value _startupInfo;
    double _startTime = 0;

    QTimer _interruptWatch;
    // Told the view since the last prompt that the code does not answer interrupts.
    bool _interruptUnansweredSaid = false;

    std::function<long()> _lineLimit;
    bool _pollingEnabled = true;
    int _pollBudgetMs = PollTimeBudgetMs;
    int _lastPollCount = 0;
    // What handing out one line of output has cost recently (sizes the pieces of a flood).
    double _nsPerLine = 20000;

    // Last: handlers bound through it die before the members they use.
    tavik::Tracker _tracker;
};

} // namespace ruva
