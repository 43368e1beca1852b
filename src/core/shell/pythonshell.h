#pragma once
// The shell the user works in: a console connected to its own kernel through a broker.

#include "core/kernel/kernelinfo.h"
#include "core/kernel/tavikheaders.h"
#include "core/shell/baseshell.h"
#include "core/shell/editorlink.h"
#include "core/shell/kerneldeath.h"
#include "core/shell/shellpoller.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

namespace ruva
{

class ShellChannels;
class CallTipObject;
class AutoCompObject;

// A copy of `info` to start a kernel with: `scriptFile` set to the given file (or ""), and
// `projectPath` to the file browser's folder for the module search path (or "" without it).
KernelInfo finishKernelInfo(const kel::Dict &info, const QString &scriptFile = QString());

// A console whose commands run in a kernel process. On creation it asks the program's kernel
// manager for a broker, connects its own messaging context to it and from then on polls the
// kernel's output streams (every 100 ms when idle, 10 ms while output flows), writes them in
// the order they were sent, follows the interpreter's status and debug state, and answers
// call tips and completion by asking the kernel. Interrupt, pause, restart and terminate go
// to the broker. A dead kernel leaves the shell usable for a restart; a lost broker leaves it
// read-only.
class PythonShell : public BaseShell
{
    Q_OBJECT
public:
    // `info` null: the first configuration of shellConfigs2 (the very entry, so later edits
    // apply at the next restart), or the defaults when there is none.
    explicit PythonShell(QWidget *parent = nullptr, kel::DictPtr info = nullptr);
    ~PythonShell() override;

    kel::DictPtr info() const { return _info; }
    void connectToKernel(const kel::Dict &info);
    void resetVariables();

    // The kernel's working directory; "?" when it cannot tell.
    QString get_kernel_cd() const;
    // The last status word ("Ready", "More", "Busy", "Very busy", "Debug", "Dead"), "" before.
    const QString &state() const { return _state; }
    // The last debug state (a map with "debugmode", "index", "frames"), null before any.
    const tavik::Value &debugState() const { return _debugState; }
    int debugMode() const;
    // "3.11" once the kernel has reported, "" before.
    const QString &version() const { return _version; }
    const QStringList &keywords() const { return _keywords; }
    const QStringList &softKeywords() const { return _softKeywords; }
    const QStringList &builtins() const { return _builtins; }
    const tavik::Value &startupInfo() const { return _startup_info; }
    // A text entry of the start-up information ("gui", "ipython"), "" when absent.
    QString startupText(const char *key) const;
    // Seconds since the epoch at which the start-up information arrived (0 before).
    double startTime() const { return _start_time; }
    // The broker connection was lost: the console is read-only for good.
    bool isConnectionLost() const { return _connectionLost; }

    void executeCommand(const QString &text) override;
    // A block of code from a document. Without `lineno` it is a whole file: line 0 and the
    // file name as cell name. `lineno` counts from 0.
    void executeCode(const QString &text, const QString &fname,
                     std::optional<int> lineno = std::nullopt,
                     std::optional<QString> cellName = std::nullopt, bool changeDir = false);
    void sendBreakPoints(const BreakPointMap &breaks);
    // "DB {word}" to the kernel's debugger: START, NEXT, STEP, RETURN, CONTINUE, STOP, or
    // "JUMP {line}".
    void debugCommand(const QString &word);
    // Makes the 1-based stack frame the current one.
    void debugFrame(int index);

    void processCallTip(std::shared_ptr<CallTipObject> cto) override;
    void processAutoComp(std::shared_ptr<AutoCompObject> aco) override;

    void interrupt();
    void pause();
    // Restarts the kernel with the configuration as it is now; with a script file the new
    // kernel runs it as a script.
    void restart(const QString &scriptFile = QString());
    void terminate();
    // Ends the kernel and the broker connection; the shell stack removes the shell on
    // `shellClosed`.
    void closeShell();

    // The timer slot.
    void poll();

    // For tests and benchmarks: stop the poll timer to drive poll() by hand; bound the time a
    // poll spends writing (0: no bound); what the last poll wrote.
    void setPollingEnabled(bool on);
    void setPollTimeBudget(int ms) { _pollBudgetMs = ms; }
    int lastPollMessageCount() const { return _lastPollCount; }
    int pollInterval() const { return _timer.interval(); }
    size_t writeBufferSize() const { return _poller.buffered(); }
    ShellChannels *channels() const { return _channels.get(); }

    static constexpr int IdleInterval = 100;
    static constexpr int BusyInterval = 10;
    static constexpr int PollTimeBudgetMs = 20;

signals:
    void stateChanged(ruva::PythonShell *shell);
    void debugStateChanged(ruva::PythonShell *shell);
    // A new prompt was written (also the empty prompt of a dead kernel).
    void promptShown(ruva::PythonShell *shell);
    // The kernel process ended; `why` in plain words.
    void kernelDied(ruva::PythonShell *shell, const QString &why);
    // The broker connection closed; the console is now read-only.
    void connectionLost(ruva::PythonShell *shell, const QString &reason);
    // closeShell() ran: take the shell out of the stack.
    void shellClosed(ruva::PythonShell *shell);
    // The user asked for the context menu at a global position (already 3 pixels down).
    void contextMenuRequested(ruva::PythonShell *shell, const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void _onStartup(tavik::BaseChannel::Ptr channel);
    void _onConnectionClosed(tavik::Connection::Ptr connection, std::string reason);
    void _lostConnection(const QString &reason);
    void _writeBatch(OutputBatch batch, const QElapsedTimer &clock);
    void _writeOutput(const std::string &text, const QString &color, const QString &stream,
                      long reservedRows);
    void _handleAction(const tavik::Value &action);
    void _readStatus();
    void _setState(const QString &state);
    void _publishCommand(const QString &text);
    void _publishBroker(const std::string &text);
    void _showContextMenu(const QPoint &pos);
    void _askCallTip(std::shared_ptr<CallTipObject> cto);
    void _askAutoComp(std::shared_ptr<AutoCompObject> aco);
    bool _tryAutoImport(const std::shared_ptr<AutoCompObject> &aco);
    bool _isCurrentControl(QWidget *control) const;

    kel::DictPtr _info;
    tavik::Context::Ptr _context;
    std::unique_ptr<ShellChannels> _channels;
    tavik::Connection::Ptr _brokerConnection;
    QTimer _timer;
    ShellPoller _poller;
    KernelDeathWatch _death;
    QMetaObject::Connection _breakPointsLink;

    QString _state;
    QString _stateAtReset; // the channel's status word when the variables were reset
    tavik::Value _debugState;
    QString _version;
    QStringList _keywords, _softKeywords, _builtins;
    tavik::Value _startup_info;
    double _start_time = 0;
    std::shared_ptr<CallTipObject> _currentCTO;
    std::shared_ptr<AutoCompObject> _currentACO;
    QStringList _importAttempts;

    bool _connectionLost = false;
    bool _closing = false;
    bool _pollingEnabled = true;
    int _pollBudgetMs = PollTimeBudgetMs;
    int _lastPollCount = 0;
    // What writing one line of output has cost recently (sizes the pieces of a flood).
    double _nsPerLine = 20000;

    // Last: handlers bound through it die before the members they use.
    tavik::Tracker _tracker;
};

} // namespace ruva
