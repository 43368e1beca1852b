#pragma once
// The broker between one shell and its kernel process.

#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelprotocol.h"
#include "core/kernel/tavikheaders.h"

#include <QObject>
#include <QPointer>
#include <QProcess>

#include <atomic>
#include <memory>
#include <string>

namespace ruva
{

class KernelManager;
class KernelTerminator;
class StreamReader;

// Owns everything about one kernel process: builds its command and environment from the
// shell's configuration, starts it, relays messages between the shell's context and the
// kernel's (both connect to the broker's own context), forwards the process's console output,
// watches whether it lives, carries out the shell's commands on "ctrl-broker" (INT, PAUSE,
// TERM, RESTART) and reports a kernel's death to the shell. A 0.2 s loop on the main thread
// drives it. Once it has neither a process nor a shell, it cleans itself up and is deleted.
class KernelBroker : public QObject
{
    Q_OBJECT
public:
    // What `_process` holds.
    enum class ProcessKind { None, Deadline, External, Child };

    KernelBroker(KernelManager *manager, const KernelInfo &info, const QString &name = QString());
    ~KernelBroker() override;

    // Hosts the connection for the shell's context; returns the bound port.
    int hostConnectionForIDE(const std::string &address = "localhost");
    // Starts the kernel as soon as the shell has connected; gives up after `timeout` seconds.
    void startKernelIfConnected(double timeout = 10.0);
    void startKernel();
    void terminate(const std::string &reason = "by user", const std::string &action = "TERM",
                   double timeout = 0.0);
    bool isTerminating() const { return static_cast<bool>(_terminator); }
    void mainLoopIter();

    const QString &name() const { return _name; }
    const KernelInfo &info() const { return _info; }
    ProcessKind processKind() const { return _processKind; }
    // The kernel process's id, when there is one to signal (0 otherwise); for a kernel on
    // another machine, the local ssh process.
    long kernelPid() const;
    // The kernel runs on another machine, through ssh.
    bool isRemote() const { return _remote; }
    // Drives a termination for closing down until the kernel has ended, then cleans up.
    void terminateForClosingDown();
    // The same in steps, so that several kernels end at the same time: ask the kernel to
    // end, let the termination go on while it is still running, then clean up.
    void beginClosingDown();
    bool closingDownPending();
    void finishClosingDown();

    // The manager is going; the broker must not report to it any more.
    void forgetManager() { _manager = nullptr; }

    // Used by the terminator.
    void requestKernel(const std::string &method,
                       const tavik::Value &kwargs = tavik::Value::map());
    void killKernel();

private:
    void _makeChannels();
    void _closeChannels();
    void _startChild(int port);
    // Runs the kernel on another machine through the system's ssh, which forwards a port on
    // the far side's loopback to `port`; the kernel proves itself with a key sent on ssh's
    // standard input, so nobody else who reaches that port over there gets in.
    void _startRemote(int port);
    void _sendPackage();
    // The death report of a remote kernel, from ssh's exit and last lines.
    void _describeRemoteDeath(KernelDeathReport &report, bool asked);
    void _callBackExternal(int port);
    bool _childExited();
    int _childExitCode() const;
    // Reports the death with the process's exit, or with `error` when it could not be run.
    void _onKernelDied(const std::string &error);
    void _reset(bool destroy);
    void _onConnectionClosed(tavik::Connection::Ptr conn, std::string reason);
    void _onConnectionTimedOut(tavik::Connection::Ptr conn, bool timedout);
    void _handleCommand(const std::string &command);
    void _interrupt(bool pause);
    void _publishBroker(const std::string &text);

    KernelManager *_manager;
    KernelInfo _originalInfo;
    KernelInfo _info;
    QString _name;
    tavik::Context::Ptr _context;
    tavik::Connection::Ptr _kernelCon;
    ProcessKind _processKind = ProcessKind::None;
    double _deadline = 0.0;
    QPointer<QProcess> _process;
    std::unique_ptr<KernelTerminator> _terminator;
    std::unique_ptr<StreamReader> _streamReader;
    bool _pending_restart = false;
    bool _hadClients = false;
    bool _resumePending = false; // the kernel's silence ended; "Busy" is due
    bool _destroyed = false;
    bool _dying = false;
    bool _remote = false;
    int _forwardRetries = 0; // starts again after a far-side port was taken
    // Set by the output reader when the far side asks for the kernel package.
    std::shared_ptr<std::atomic<bool>> _packageWanted;
    double _connectionLostAt = 0.0; // when the kernel's connection closed, while it may exit
    tavik::Timer _timer{0.2, false};

    tavik::PubChannel::Ptr _strm_broker, _strm_raw, _strm_prompt;
    tavik::SubChannel::Ptr _ctrl_broker;
    tavik::StateChannel::Ptr _stat_startup, _stat_interpreter;
    tavik::ReqChannel::Ptr _reqp_introspect;

    // Last: handlers bound through it die before the members they use.
    tavik::Tracker _tracker;
};

} // namespace ruva
