/*
 * Runs a private OpenSSH server for one test and writes the client files that reach it. The
 * constructor works in order: it makes three ed25519 keys in a temporary folder, authorizes only
 * the client key, writes sshd_config, known_hosts and ssh_config with three host aliases, starts
 * sshd in the foreground and waits until its port accepts connections. Any failure stores a
 * message in _error and returns early, so callers must check error() before using the server.
 * Every session gets the run's marker through SetEnv, which farProcesses looks for in /proc, and
 * the destructor stops sshd, killing it if it does not end.
 */
#include "support/sshserver.h"

#include "support/testapp.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace ruva_test
{

namespace
{

// Replaces the whole file with the UTF-8 text; returns false only when the file cannot be opened.
bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.toUtf8());
    return true;
}

// An unreadable file gives an empty string, which leaves the known_hosts line without a key.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Port 0 lets the system pick a free port; the probe closes on return, so the port is free again
// but nobody listens on it. Returns 0 when listening fails.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

SshServer::SshServer()
{
    // Every file below lives in this folder, so nothing else can go on without it.
    if (!_dir.isValid()) {
        _error = QStringLiteral("no temporary folder");
        return;
    }
    const QString sshd = QStringLiteral("/usr/sbin/sshd");
    if (!QFile::exists(sshd)) {
        _error = QStringLiteral("/usr/sbin/sshd is missing (Debian's openssh-server)");
        return;
    }
    // As root, sshd wants its privilege separation folder.
    if (::geteuid() == 0)
        QDir().mkpath(QStringLiteral("/run/sshd"));
    // The host key is the server's, the client key is authorized and the stranger key is not. An
    // empty -N passphrase keeps ssh from prompting, and a failed ssh-keygen has already set _error
    // through _run.
    for (const char *key : {"host_key", "client_key", "stranger_key"})
        if (!_run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"),
                                                 QStringLiteral("ed25519"), QStringLiteral("-N"),
                                                 QString(), QStringLiteral("-f"), _path(key)}))
            return;
    // Only the client key's public half is authorized, so a login with the stranger key is
    // refused.
    QFile::copy(_path("client_key.pub"), _path("authorized_keys"));
    QDir().mkpath(farCache());
    // A fresh value per server, so farProcesses finds this server's sessions and not those of
    // another run.
    _marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _port = freePort();
    // A second free port that nothing will open, for the NobodyHost alias.
    const int nobodyPort = freePort();
    const passwd *pw = ::getpwuid(::geteuid());
    // Falls back to root when the effective user has no passwd entry.
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");

    // StrictModes no skips sshd's ownership and permission checks on these files, and with PAM,
    // passwords and keyboard-interactive off only keys can log in. SetEnv puts the marker and the
    // far cache folder into every session.
    const QString serverConfig =
        QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\n"
                       "PidFile %4\nStrictModes no\nPermitRootLogin yes\nUsePAM no\n"
                       "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                       "AllowTcpForwarding yes\nSetEnv RUVA_TEST_FAR_SIDE=%5 XDG_CACHE_HOME=%6\n"
                       "LogLevel ERROR\n")
            .arg(_port)
            .arg(_path("host_key"), _path("authorized_keys"), _path("sshd.pid"), _marker,
                 farCache());
    const QString hostKey = readText(_path("host_key.pub")).section(QLatin1Char(' '), 0, 1);
    const QString knownHosts = QStringLiteral("[127.0.0.1]:%1 %2\n").arg(_port).arg(hostKey);
    // Each alias fixes host, port, user, key and known_hosts file; IdentitiesOnly and
    // IdentityAgent none keep agent and default keys out, and StrictHostKeyChecking yes makes an
    // unknown host key fail instead of being added.
    auto hostEntry = [&](const char *alias, int port, const QString &key) {
        return QStringLiteral("Host %1\n  HostName 127.0.0.1\n  Port %2\n  User %3\n"
                              "  IdentityFile %4\n  IdentitiesOnly yes\n  IdentityAgent none\n"
                              "  UserKnownHostsFile %5\n  GlobalKnownHostsFile /dev/null\n"
                              "  StrictHostKeyChecking yes\n  ConnectTimeout 10\n\n")
            .arg(QLatin1String(alias))
            .arg(port)
            .arg(user, key, _path("known_hosts"));
    };
    // Host and UnknownKeyHost reach the same server with different keys; NobodyHost uses the port
    // nothing listens on.
    const QString clientConfigText = hostEntry(Host, _port, _path("client_key")) +
                                     hostEntry(UnknownKeyHost, _port, _path("stranger_key")) +
                                     hostEntry(NobodyHost, nobodyPort, _path("client_key"));
    if (!writeText(_path("sshd_config"), serverConfig) ||
        !writeText(_path("known_hosts"), knownHosts) ||
        !writeText(clientConfig(), clientConfigText)) {
        _error = QStringLiteral("cannot write the configuration");
        return;
    }

    // Merged channels let the readAll below return what sshd wrote to stderr with -e.
    _sshd.setProcessChannelMode(QProcess::MergedChannels);
    // -D keeps sshd in the foreground, so this QProcess is the server itself and can terminate it.
    _sshd.start(sshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                       _path("sshd_config")});
    if (!_sshd.waitForStarted(5000)) {
        _error = QStringLiteral("sshd did not start: ") + _sshd.errorString();
        return;
    }
    // Up once it accepts connections on its port.
    const bool listening = waitFor(
        [this] {
            // An exited sshd also ends the wait early; the state check after the loop tells that
            // case apart.
            if (_sshd.state() != QProcess::Running)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(_port));
            // Each attempt waits at most 200 ms, so the 10 s budget allows about fifty attempts.
            return probe.waitForConnected(200);
        },
        10000);
    if (!listening || _sshd.state() != QProcess::Running)
        _error = QStringLiteral("sshd is not listening: ") +
                 QString::fromLocal8Bit(_sshd.readAll());
}

SshServer::~SshServer()
{
    // Terminate first, kill after 3 s, then wait again so the process is reaped before the folder
    // goes.
    if (_sshd.state() != QProcess::NotRunning) {
        _sshd.terminate();
        if (!_sshd.waitForFinished(3000))
            _sshd.kill();
        _sshd.waitForFinished(3000);
    }
}

QString SshServer::_path(const char *name) const
{
    return _dir.filePath(QLatin1String(name));
}

bool SshServer::_run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // A time-out, a crash or a non-zero exit code each count as failure.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // The program's merged output plus QProcess's own error text, for a message that says why.
        _error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()) +
                 p.errorString();
        return false;
    }
    return true;
}

QString SshServer::clientConfig() const
{
    return _path("ssh_config");
}

QString SshServer::farCache() const
{
    return _path("far-cache");
}

std::vector<long> SshServer::farProcesses() const
{
    std::vector<long> found;
    const QByteArray needle = "RUVA_TEST_FAR_SIDE=" + _marker.toUtf8();
    // Only the numeric entries of /proc are processes; entries whose environ cannot be opened,
    // such as other users' processes, are skipped.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const long pid = entry.toLong(&isPid);
        if (!isPid)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        // environ holds NUL-separated NAME=value entries; only an exact match of the whole entry
        // counts, and the break adds each pid once.
        for (const QByteArray &item : environ.readAll().split('\0'))
            if (item == needle) {
                found.push_back(pid);
                break;
            }
    }
    return found;
}

void SshServer::useForKernels() const
{
    // Set in this process's environment, so only processes started after this call inherit it.
    qputenv("RUVA_SSH_CONFIG", clientConfig().toLocal8Bit());
}

} // namespace ruva_test
