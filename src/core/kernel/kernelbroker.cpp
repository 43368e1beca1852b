/*
 * Runs one kernel process for the shells connected to a tavik context and relays its state to
 * them. startKernel binds the kernel connection and publishes the kernel info. It then calls back
 * an external shell, starts ssh for a remote host, or spawns a local child whose console output a
 * StreamReader collects. A timer drives mainLoopIter, which polls the child, steps any
 * KernelTerminator and handles commands from the control channel. Every death, whether a failed
 * start, an exit or a kill, goes through _onKernelDied, which reports to the shells, resets the
 * process state and restarts when a restart was asked for; _reset(true) tears everything down
 * once, guarded by _destroyed.
 */
#include "core/kernel/kernelbroker.h"

#include "core/kernel/kernelmanager.h"
#include "core/kernel/kernelprotocol.h"
#include "core/kernel/kernelterminator.h"
#include "core/kernel/remotekernel.h"
#include "core/kernel/streamreader.h"
#include "core/kernel/valueconversion.h"
#include "tavik/platform_socket.h"
#include "util/childprocess.h"
#include "util/folders.h"
#include "util/platform.h"

#include <QDir>
#include <QRandomGenerator>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace ruva
{

namespace
{

// Walks up the parent chain at most 8 steps and stops at pid 1 or below. For example, peer 4321
// whose parent is 4300 matches ancestor 4300 on the second step.
bool isSameOrDescendant(long pid, long ancestor)
{
    for (int depth = 0; pid > 1 && depth < 8; ++depth) {
        if (pid == ancestor)
            return true;
        pid = platform::parentProcessId(pid);
    }
    return false;
}

// Sends one line to a listener of this user on 127.0.0.1; raises with the reason on failure.
void sendLineToLocalPort(int port, const std::string &line, double timeout)
{
    if (port <= 0 || port > 65535)
        throw std::runtime_error("Invalid callback port " + std::to_string(port));
    namespace net = tavik::net;
    int fd = net::open_tcp();
    if (fd < 0)
        throw std::runtime_error("socket: " + net::error_text(net::last_error()));
    // Closes the socket on every way out, including each throw below.
    struct Closer {
        int fd;
        ~Closer() { net::close_socket(fd); }
    } closer{fd};
    // Non-blocking, so that both connect and send can be bounded by the timeout instead of
    // hanging.
    net::set_blocking(fd, false);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        const int error = net::last_error();
        // A non-blocking connect normally reports pending. The socket becoming writable within the
        // timeout ends the wait, and the socket's pending error then tells whether the connect
        // succeeded.
        if (!net::is_connect_pending(error))
            throw std::runtime_error("connect: " + net::error_text(error));
        if (!tavik::can_send(fd, timeout))
            throw std::runtime_error("connect: timed out");
        const int err = net::pending_error(fd);
        if (err != 0)
            throw std::runtime_error("connect: " + net::error_text(err));
    }
    // The line tells where the kernel port is; only a listener of this user may learn it.
    if (!tavik::peer_is_trusted(fd))
        throw std::runtime_error("The callback port " + std::to_string(port) +
                                 " does not belong to this user");
    size_t done = 0;
    // One deadline covers all of the sending, however many partial writes it takes.
    const double deadline = tavik::now() + timeout;
    while (done < line.size()) {
        const long n = net::send_bytes(fd, line.data() + done, line.size() - done);
        const int error = n < 0 ? net::last_error() : 0;
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (net::is_would_block(error) || net::is_interrupted(error))) {
            // With a full send buffer, the wait is only for the time left before the deadline.
            if (tavik::now() > deadline || !tavik::can_send(fd, deadline - tavik::now()))
                throw std::runtime_error("send: timed out");
        } else {
            throw std::runtime_error("send: " + net::error_text(error));
        }
    }
    // Shutting down the sending side lets the listener see the end of the stream after the line.
    net::shutdown_sending(fd);
}

} // namespace

// The timer is bound here but only started by startKernelIfConnected or startKernel.
KernelBroker::KernelBroker(KernelManager *manager, const KernelInfo &info, const QString &name)
    : QObject(manager), _manager(manager), _originalInfo(info), _info(info), _name(name),
      _context(tavik::Context::create())
{
    _timer.bind(_tracker, this, &KernelBroker::mainLoopIter, "KernelBroker.mainLoopIter");
}

KernelBroker::~KernelBroker()
{
    // Set first so that _reset(true) does not call deleteLater on an object already being
    // destroyed.
    _dying = true;
    _timer.stop();
    if (!_destroyed)
        _reset(true);
}

int KernelBroker::hostConnectionForIDE(const std::string &address)
{
    // The caller gets the bound connection's port1, for the IDE to connect to.
    auto conn = _context->bind(address + ":RUVA+256", 256, "ide");
    return conn->port1();
}

void KernelBroker::startKernelIfConnected(double timeout)
{
    // In the Deadline state, mainLoopIter starts the kernel at the first connection, or falls back
    // to None once _deadline has passed.
    _processKind = ProcessKind::Deadline;
    _deadline = tavik::now() + timeout;
    // Look for the shell often until it is there: the kernel starts the moment it connects.
    _timer.start(0.01);
}

void KernelBroker::_makeChannels()
{
    using K = KernelChannel;
    const ProtocolSide side = ProtocolSide::Broker;
    _strm_broker = makeChannel<tavik::PubChannel>(_context, K::StrmBroker, side);
    _strm_raw = makeChannel<tavik::PubChannel>(_context, K::StrmRaw, side);
    _strm_prompt = makeChannel<tavik::PubChannel>(_context, K::StrmPrompt, side);
    _ctrl_broker = makeChannel<tavik::SubChannel>(_context, K::CtrlBroker, side);
    _stat_startup = makeChannel<tavik::StateChannel>(_context, K::StatStartup, side);
    _stat_interpreter = makeChannel<tavik::StateChannel>(_context, K::StatInterpreter, side);
    _reqp_introspect = makeChannel<tavik::ReqChannel>(_context, K::ReqpIntrospect, side);
}

void KernelBroker::_closeChannels()
{
    // Every channel is closed before any pointer is dropped; null ones are skipped, so this also
    // works before the first start.
    for (tavik::BaseChannel::Ptr ch : std::initializer_list<tavik::BaseChannel::Ptr>{
             _strm_broker, _strm_raw, _strm_prompt, _ctrl_broker, _stat_startup, _stat_interpreter,
             _reqp_introspect})
        if (ch)
            ch->close();
    _strm_broker.reset();
    _strm_raw.reset();
    _strm_prompt.reset();
    _ctrl_broker.reset();
    _stat_startup.reset();
    _stat_interpreter.reset();
    _reqp_introspect.reset();
}

void KernelBroker::startKernel()
{
    // Each start gets fresh channels, so nothing queued for an earlier kernel reaches the new one.
    _closeChannels();
    _makeChannels();
    // Published before any launch, with the info as changed by any restart overrides.
    _stat_startup->send(kelToTavik(static_cast<const kel::Dict &>(_info)));

    int port = 0;
    try {
        // Bound before any launch, because every route below needs its port.
        _kernelCon = _context->bind("localhost:RUVA", 256, "kernel");
        port = _kernelCon->port1();
        _remote = false;
        // Exactly one of three routes runs: an external shell is told the port, ssh is started for
        // a remote host, or a local child is started.
        if (_info.get("externalshell_callbackport").truthy())
            _callBackExternal(port);
        else if (RemoteTarget::fromInfo(_info).isRemote())
            _startRemote(port);
        else
            _startChild(port);
    } catch (const std::exception &e) {
        // Clearing the restart flag keeps _onKernelDied from starting again straight into the same
        // failure.
        _pending_restart = false;
        _processKind = ProcessKind::None;
        _onKernelDied(e.what());
        return;
    }

    // The kernel sends keep-alive packages; half a second of silence means it is stuck.
    _kernelCon->set_timeout(0.5);
    _kernelCon->closed.bind(_tracker, this, &KernelBroker::_onConnectionClosed,
                            "KernelBroker._onConnectionClosed");
    _kernelCon->timedout.bind(_tracker, this, &KernelBroker::_onConnectionTimedOut,
                              "KernelBroker._onConnectionTimedOut");
    // Polling at 0.2 s from here on; the Deadline wait used 0.01 s.
    _timer.start(0.2);
    _pending_restart = false;
}

void KernelBroker::_startChild(int port)
{
    const QProcessEnvironment env = getEnvFromKernelInfo(_info);
    const KernelCommand cmd = getProgramFromKernelInfo(_info, port, env);

    // fds[0] is read by the StreamReader; fds[1] becomes the process's console output.
    int fds[2];
    QString pipeError;
    if (!platform::makePipe(fds, &pipeError))
        throw std::runtime_error("pipe: " + pipeError.toStdString());
    // The kernel must not load the DLLs found beside this program.
    platform::resetDllSearchFolder();
    auto *proc = new RedirectedProcess(fds[1], this);
    proc->setStandardOutputFile(QProcess::nullDevice());
    proc->setStandardErrorFile(QProcess::nullDevice());
    proc->setProcessEnvironment(env);
    proc->setWorkingDirectory(folders().ruvaDir);
    proc->setProgram(cmd.program);
    proc->setArguments(cmd.arguments);
    proc->start(QIODevice::ReadWrite);
    const bool started = proc->waitForStarted(10000);
    // The parent's copy of the write end is closed once the child holds it, so only the child side
    // keeps the pipe open.
    platform::closeDescriptor(fds[1]);
    // On failure nothing is kept: the process is killed and deleted and the read end closed,
    // before the error reaches startKernel's catch.
    if (!started) {
        const QString error = proc->errorString();
        proc->kill();
        proc->waitForFinished(1000);
        delete proc;
        platform::closeDescriptor(fds[0]);
        throw std::runtime_error((cmd.program + QStringLiteral(": ") + error).toStdString());
    }
    _process = proc;
    _processKind = ProcessKind::Child;
    // Assigned only after a successful start, so _process never holds a process that failed to
    // launch.
    _streamReader = std::make_unique<StreamReader>(fds[0], _strm_raw);
}

void KernelBroker::_startRemote(int port)
{
    const RemoteTarget target = RemoteTarget::fromInfo(_info);
    const QString problem = target.problem();
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    const KernelPackage &package = installedKernelPackage();
    if (package.tar.isEmpty())
        throw std::runtime_error("The kernel package is missing from this installation.");

    // 8 random 32-bit words make a 32-byte key, which is passed on as 64 hex characters.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray key =
        QByteArray(reinterpret_cast<const char *>(words), int(sizeof words)).toHex();
    // The kernel connection is given the same key that ssh receives below.
    _kernelCon->set_key(key.toStdString());
    // A port taken over there makes ssh give up at once (ExitOnForwardFailure); another is
    // tried then.
    const int remotePort = int(QRandomGenerator::system()->bounded(20000, 60000));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const KernelCommand cmd = sshKernelCommand(target, port, remotePort, package.hash,
                                               env.value(QStringLiteral("RUVA_SSH_CONFIG")));

    int fds[2];
    QString pipeError;
    if (!platform::makePipe(fds, &pipeError))
        throw std::runtime_error("pipe: " + pipeError.toStdString());
    auto *proc = new RedirectedProcess(fds[1], this);
    proc->setStandardOutputFile(QProcess::nullDevice());
    proc->setStandardErrorFile(QProcess::nullDevice());
    proc->setProcessEnvironment(env);
    proc->setWorkingDirectory(QDir::homePath());
    proc->setProgram(cmd.program);
    proc->setArguments(cmd.arguments);
    proc->start(QIODevice::ReadWrite);
    const bool started = proc->waitForStarted(10000);
    platform::closeDescriptor(fds[1]);
    if (!started) {
        const QString error = proc->errorString();
        delete proc;
        platform::closeDescriptor(fds[0]);
        throw std::runtime_error((cmd.program + QStringLiteral(": ") + error).toStdString());
    }
    // The key goes on ssh's standard input, never on a command line that others over there
    // could read.
    proc->write(key + '\n');
    _process = proc;
    _processKind = ProcessKind::Child;
    _remote = true;
    // A shared atomic flag: the reader's callback sets it when the request line arrives, and
    // mainLoopIter takes it with exchange, so each request sends the package at most once.
    auto wanted = std::make_shared<std::atomic<bool>>(false);
    _packageWanted = wanted;
    const std::string request = std::string(PackageRequestLine) + "\n";
    _streamReader = std::make_unique<StreamReader>(
        fds[0], _strm_raw, [wanted, request](const std::string &line) {
            // Only an exact match of the request line, newline included, counts; every other line
            // returns false.
            if (line != request)
                return false;
            *wanted = true;
            return true;
        });
}

void KernelBroker::_sendPackage()
{
    // Only a running remote start has an ssh standard input to write the package to.
    if (!_process || !_remote)
        return;
    const KernelPackage &package = installedKernelPackage();
    _publishBroker("Sending the kernel package to " + _info.text("remoteHost").toStdString() +
                   " (" + std::to_string(package.tar.size() / 1024) + " kB).\n");
    // The size line goes first, so the receiver knows how many bytes follow. A 2560000-byte tar is
    // announced as 2560000 and reported to the shells as 2500 kB.
    _process->write(QByteArray::number(package.tar.size()) + '\n');
    _process->write(package.tar);
}

void KernelBroker::_callBackExternal(int port)
{
    const kel::Value v = _info.get("externalshell_callbackport");
    // A string port is trimmed and parsed, so " 5000\n" gives 5000; text that is not a number
    // gives 0, which sendLineToLocalPort rejects.
    const int cbport = static_cast<int>(
        v.isString() ? QString::fromStdString(v.toString()).trimmed().toInt() : v.intOr(0));
    const std::string line =
        std::to_string(port) + " " + pythonQuoted(kernelStartScript().toStdString()) + "\n";
    // A failure throws to startKernel, which reports it as the kernel's death.
    sendLineToLocalPort(cbport, line, 1.0);
    // There is no process object here; only the connection's peer identifies the kernel.
    _processKind = ProcessKind::External;
}

bool KernelBroker::_childExited()
{
    // No process counts as exited.
    if (!_process)
        return true;
    if (_process->state() != QProcess::NotRunning)
        _process->waitForFinished(0); // takes note of an exit without waiting
    return _process->state() == QProcess::NotRunning;
}

int KernelBroker::_childExitCode() const
{
    // For example, a crash with code 9 gives -9, and a normal exit with 3 gives 3.
    if (!_process)
        return 0;
    // A signal's number is given negated, as the kernel's users know it.
    return _process->exitStatus() == QProcess::CrashExit ? -_process->exitCode()
                                                         : _process->exitCode();
}

long KernelBroker::kernelPid() const
{
    // The peer id is read only while the kernel connection is up; otherwise it is 0.
    const long peer = _kernelCon && _kernelCon->is_connected() ? _kernelCon->pid2() : 0;
    if (_processKind == ProcessKind::External)
        return peer > 0 ? peer : 0;
    if (_processKind != ProcessKind::Child || !_process)
        return 0;
    const long child = static_cast<long>(_process->processId());
    // The peer of a remote kernel names a process of another machine.
    if (_remote)
        return child;
    // The peer names its own process id; it is only believed for our child or its offspring
    // (an interpreter started through a wrapper).
    if (peer > 0 && child > 0 && isSameOrDescendant(peer, child))
        return peer;
    return child;
}

void KernelBroker::terminate(const std::string &reason, const std::string &action, double timeout)
{
    // The old terminator is destroyed before the new one is built, so a second call starts over
    // with the new reason, action and timeout.
    _terminator.reset();
    _terminator = std::make_unique<KernelTerminator>(this, reason, action, timeout);
}

void KernelBroker::requestKernel(const std::string &method, const tavik::Value &kwargs)
{
    // Before the first start or after a reset there is no channel, and the request is dropped.
    // Send errors are printed, never thrown.
    if (!_reqp_introspect)
        return;
    try {
        _reqp_introspect->call(method, tavik::Value::tuple(), kwargs);
    } catch (const std::exception &e) {
        tavik::print_line("Could not send " + method + " request to the kernel: " + e.what());
    }
}

void KernelBroker::killKernel()
{
    const long pid = kernelPid();
    if (pid > 0)
        platform::killProcess(pid);
    // When the peer was a descendant of the child, the wrapper child has another pid and is killed
    // as well.
    if (_processKind == ProcessKind::Child && _process && _process->processId() != pid)
        _process->kill();
}

void KernelBroker::_publishBroker(const std::string &text)
{
    if (_strm_broker)
        _strm_broker->send(tavik::Value(text));
}

void KernelBroker::_interrupt(bool pause)
{
    if (_processKind == ProcessKind::None) {
        _publishBroker("Cannot interrupt: process is dead.\n");
        return;
    }
    // A kernel on another machine (or on Windows) is asked to interrupt its own main thread.
    if (_remote) {
        // A pause only adds a signum entry to the request's arguments.
        requestKernel("interrupt",
                      pause ? tavik::Value::map({{"signum", 8}}) : tavik::Value::map());
        return;
    }
#ifdef Q_OS_WIN
    requestKernel("interrupt", pause ? tavik::Value::map({{"signum", 8}}) : tavik::Value::map());
#else
    // Locally the signal goes to kernelPid, which is the interpreter itself when it is a known
    // descendant of the child.
    const long pid = kernelPid();
    if (pid > 0)
        platform::sendSignal(pid, pause ? platform::ProcessSignal::Pause
                                        : platform::ProcessSignal::Interrupt);
#endif
}

void KernelBroker::_handleCommand(const std::string &command)
{
    if (command == "INT") {
        _interrupt(false);
    } else if (command == "PAUSE") {
        _interrupt(true);
    } else if (command == "TERM") {
        // TERM while a termination is already running is ignored, so the running sequence does not
        // start over.
        if (_processKind == ProcessKind::None)
            _publishBroker("Cannot terminate: process is dead.\n");
        else if (!isTerminating())
            terminate("by user");
    } else if (command.compare(0, 7, "RESTART") == 0) {
        if (_processKind == ProcessKind::External) {
            _publishBroker("Cannot restart an external shell.\n");
            return;
        }
        _pending_restart = true;
        // Forward-failure retries are counted afresh for each restart.
        _forwardRetries = 0;
        // Overrides apply to a copy of the original info, so an earlier restart's overrides do not
        // carry over. A falsy value is stored as an empty string; if parsing fails, the original
        // info is used unchanged.
        KernelInfo info(static_cast<const kel::Dict &>(*kel::copy(_originalInfo)));
        try {
            const kel::DictPtr given = kel::loads(command.substr(7));
            for (const auto &item : given->items())
                info.set(item.first, item.second.truthy() ? item.second : kel::Value(""));
        } catch (const std::exception &e) {
            tavik::print_line(std::string("Restart with the original configuration: ") + e.what());
        }
        _info = info;
        // With no process the kernel starts at once. Otherwise the termination, whether new or
        // already running, ends in _onKernelDied, which starts the kernel again because
        // _pending_restart is set.
        if (_processKind == ProcessKind::None)
            startKernel();
        else if (!isTerminating())
            terminate("for restart");
    }
}

void KernelBroker::mainLoopIter()
{
    if (_destroyed)
        return;
    const bool hasProcess = _processKind != ProcessKind::None;
    const bool hasKernelCon = _kernelCon && _kernelCon->is_connected();
    const size_t connections = _context->connection_count();
    // The kernel's own connection is not a client: while it is up, more than one connection is
    // needed to count clients.
    const bool hasClients = connections > (hasKernelCon ? 1u : 0u);

    // With nothing running and nobody connected, the broker destroys itself.
    if (!hasProcess && !hasClients) {
        _reset(true);
        return;
    }
    if (_processKind == ProcessKind::Deadline) {
        // Any connection counts as the shell having arrived.
        if (connections > 0) {
            _hadClients = true; // the shell is there
            startKernel();
        } else if (tavik::now() > _deadline)
            _processKind = ProcessKind::None;
        return;
    }
    if (_processKind == ProcessKind::Child) {
        if (_childExited()) {
            _onKernelDied(std::string());
            return;
        }
        if (_packageWanted && _packageWanted->exchange(false))
            _sendPackage();
        // _connectionLostAt is set by _onConnectionClosed; a child that has not exited half a
        // second after its connection closed is killed.
        if (_connectionLostAt > 0.0 && !isTerminating() &&
            tavik::now() - _connectionLostAt >= 0.5)
            terminate("because connection was lost", "KILL");
        // Each tick advances the terminator by one step.
        if (_terminator)
            _terminator->next();
    } else if (_processKind == ProcessKind::None && _terminator) {
        // A terminator left over when nothing runs is dropped.
        _terminator.reset();
    }

    // A shell that went away without saying so leaves nobody to use the kernel.
    if (hasClients)
        _hadClients = true;
    else if (_hadClients && _processKind == ProcessKind::Child && !isTerminating())
        terminate("because connection was lost");

    if (_resumePending && _stat_interpreter) {
        // Traffic came back. Said at the next tick rather than at once: the packages that
        // ended the silence may hold the kernel's own new state (such as "Ready"), relayed
        // to the shell as they arrive, and "Busy" must not come after it.
        _resumePending = false;
        // Only a VeryBusy left by the timeout is replaced; any other state the kernel sent in the
        // meantime stands.
        const tavik::Value current = _stat_interpreter->recv();
        if (KernelStatus::fromValue(current) == KernelStatus::VeryBusy)
            _stat_interpreter->send(tavik::Value(statusText(KernelStatus::Busy)));
    }

    if (_ctrl_broker) {
        // Taken first: a restart replaces the channel.
        const std::vector<tavik::Value> commands = _ctrl_broker->recv_all();
        for (const auto &c : commands) {
            // Stops handling commands once the broker has been torn down.
            if (_destroyed)
                return;
            if (c.is_string())
                _handleCommand(c.as_string());
        }
    }
}

void KernelBroker::_onConnectionClosed(tavik::Connection::Ptr conn, std::string)
{
    // Closings of other connections, such as shells, are ignored here.
    if (_destroyed || conn != _kernelCon)
        return;
    // A kernel closes its connection as the last step of its exit: give the process half a
    // second to end by itself (then it is reported as an exit, with its code) before it is
    // taken for hung and killed.
    if (isTerminating())
        return;
    // A child's exit can be watched, so only the time of loss is noted and mainLoopIter acts half
    // a second later.
    if (_processKind == ProcessKind::Child) {
        if (_connectionLostAt == 0.0)
            _connectionLostAt = tavik::now();
    } else {
        // An external kernel has no process to watch, so it is terminated at once, with KILL and a
        // 0.5 s timeout.
        terminate("because connection was lost", "KILL", 0.5);
    }
}

void KernelBroker::_onConnectionTimedOut(tavik::Connection::Ptr conn, bool timedout)
{
    if (_destroyed || conn != _kernelCon || !_stat_interpreter)
        return;
    // A timeout marks VeryBusy at once; resumed traffic only sets _resumePending for
    // mainLoopIter's next tick.
    _resumePending = !timedout;
    if (timedout)
        _stat_interpreter->send(tavik::Value(statusText(KernelStatus::VeryBusy)));
}

void KernelBroker::_onKernelDied(const std::string &error)
{
    KernelDeathReport report;
    // A connection still waiting means the kernel never connected; otherwise the message depends
    // on whether, and how, a terminator acted.
    if (_kernelCon && _kernelCon->is_waiting())
        report.message = "The process failed to start.";
    else if (!_terminator)
        report.message = "Kernel process exited.";
    else if (_terminator->prevAction().empty())
        report.message = "The kernel process exited.";
    else
        report.message = _terminator->getMessage("Kernel process");

    // With neither an error nor a crash, only the code is set and the cause keeps its default.
    if (!error.empty()) {
        report.cause = KernelDeathReport::Cause::Error;
        report.error = error;
    } else if (_process && _process->exitStatus() == QProcess::CrashExit) {
        report.cause = KernelDeathReport::Cause::Signal;
        report.code = _process->exitCode();
    } else {
        report.code = _childExitCode();
    }

    // The last console output (such as an interpreter's complaint) goes before the report,
    // and, when the kernel ended on its own and not cleanly, into it: the shell can then say
    // why without the user searching the console.
    if (_streamReader) {
        // Gives the reader up to half a second to drain the pipe, so the last lines are complete.
        _streamReader->waitFinished(0.5);
        const bool asked = _terminator && !_terminator->prevAction().empty();
        // Lines are attached only when no terminator had acted and the end was not a clean exit
        // with code 0.
        if (!asked && (report.cause != KernelDeathReport::Cause::ExitCode || report.code != 0))
            report.lastLines = _streamReader->lastLines(5);
        if (_remote) {
            const RemoteTarget target = RemoteTarget::fromInfo(_info);
            const bool connected = _kernelCon && !_kernelCon->is_waiting();
            const RemoteFailure failure =
                remoteFailure(target, report.code, report.cause == KernelDeathReport::Cause::Signal,
                              _streamReader->lastLines(5), connected);
            // A failed ssh forward is retried up to 3 times, each with a new random port and
            // without a report. _reset(false) keeps the channels and the broker itself.
            if (failure.kind == RemoteFailure::ForwardFailed && _forwardRetries < 3) {
                ++_forwardRetries;
                _reset(false);
                startKernel();
                return;
            }
            // A kernel killed because its connection closed was lost with the connection.
            if (failure.kind != RemoteFailure::None && (!asked || _connectionLostAt > 0.0)) {
                report.message = failure.message;
                report.lastLines = _streamReader->lastLines(5);
            }
        }
    }

    // Reported only while some connection is open; the flush waits at most 2 s.
    if (_context->connection_count() > 0 && _strm_broker) {
        _strm_broker->send(tavik::Value(report.text()));
        _strm_prompt->send(tavik::Value("\b"));
        _stat_interpreter->send(tavik::Value(statusText(KernelStatus::Dead)));
        try {
            _context->flush(2.0);
        } catch (const std::exception &) {
            // A shell that does not read is not waited for.
        }
    }
    _reset(false);
    // A restart asked for during the termination starts here, after the old state is gone.
    if (_pending_restart)
        startKernel();
}

void KernelBroker::_reset(bool destroy)
{
    // The connection is closed first. The process then gets 300 ms to end on its own before it is
    // killed and waited on for up to 2 s.
    if (_kernelCon)
        _kernelCon->close();
    _kernelCon.reset();
    if (_process) {
        if (_process->state() != QProcess::NotRunning && !_process->waitForFinished(300)) {
            _process->kill();
            _process->waitForFinished(2000);
        }
        _process->deleteLater();
    }
    _process = nullptr;
    _processKind = ProcessKind::None;
    _terminator.reset();
    _streamReader.reset();
    _resumePending = false;
    _connectionLostAt = 0.0;

    // Everything above runs on each death; the rest runs only once, when destroying.
    if (!destroy || _destroyed)
        return;
    _destroyed = true;
    _timer.unbind();
    _timer.stop();
    // The broker is unregistered from the manager before its channels and context close.
    if (_manager)
        _manager->removeBroker(this);
    _closeChannels();
    _context->close();
    if (!_dying)
        deleteLater();
}

void KernelBroker::terminateForClosingDown()
{
    // Blocks until closingDownPending turns false, sleeping 20 ms and pumping tavik events each
    // round, then destroys the broker.
    beginClosingDown();
    while (closingDownPending()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        tavik::process_events(tavik::NO_WAIT);
    }
    finishClosingDown();
}

void KernelBroker::beginClosingDown()
{
    if (!_destroyed)
        terminate("for closing down");
}

bool KernelBroker::closingDownPending()
{
    // Only a child whose connection is still up keeps closing down pending; anything else finishes
    // at once. Each pending check also steps the terminator.
    const bool pending = !_destroyed && _kernelCon && _kernelCon->is_connected() &&
                         _processKind == ProcessKind::Child && !_childExited();
    if (pending && _terminator)
        _terminator->next();
    return pending;
}

void KernelBroker::finishClosingDown()
{
    if (!_destroyed)
        _reset(true);
}

} // namespace ruva
