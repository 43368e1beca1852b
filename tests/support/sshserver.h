#pragma once
// A real OpenSSH server for one test run: /usr/sbin/sshd on a free 127.0.0.1 port with a host
// key and a client key made for the run, and a client configuration (given to ssh with -F
// through RUVA_SSH_CONFIG) so that nothing in the user's own ~/.ssh is read or changed.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace ruva_test
{

class SshServer
{
public:
    // Host aliases of the client configuration.
    static constexpr const char *Host = "ruva-test";           // logs in with the run's key
    static constexpr const char *UnknownKeyHost = "ruva-test-stranger"; // a key it does not know
    static constexpr const char *NobodyHost = "ruva-test-nobody";  // a port nobody listens on

    SshServer();
    ~SshServer();
    SshServer(const SshServer &) = delete;
    SshServer &operator=(const SshServer &) = delete;

    // Empty when the server runs; else what went wrong.
    const QString &error() const { return _error; }
    int port() const { return _port; }
    QString clientConfig() const;
    // The far side's cache folder (XDG_CACHE_HOME of every session of this server).
    QString farCache() const;
    // Processes started through this server (their environment carries its marker), found in
    // /proc; the server itself is not among them.
    std::vector<long> farProcesses() const;
    // The value of RUVA_TEST_FAR_SIDE in every session of this server.
    const QString &marker() const { return _marker; }
    // Sets RUVA_SSH_CONFIG for the kernels started from now on.
    void useForKernels() const;

private:
    QString _path(const char *name) const;
    bool _run(const QString &program, const QStringList &args);

    QTemporaryDir _dir;
    QProcess _sshd;
    QString _error;
    QString _marker;
    int _port = 0;
};

} // namespace ruva_test
