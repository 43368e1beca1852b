#pragma once
// What it takes to run a kernel on another machine over the system's ssh: the remote part of
// a shell configuration, the kernel package as sent there, the ssh command, and what ssh's
// failures mean to the user.

#include "core/kernel/kernelinfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace ruva
{

// The text as one word of a POSIX shell's command line (single-quoted where needed).
QString posixQuoted(const QString &text);

// The remote part of a shell configuration: `remoteHost` (an ssh destination as the user
// writes it for ssh: an alias of ~/.ssh/config, user@host, ...), `remoteExe` (the interpreter
// on that host) and `launchPrefix` (arguments run before the interpreter, one per line).
struct RemoteTarget {
    QString host;
    QString exe;
    QStringList prefix;

    static RemoteTarget fromInfo(const KernelInfo &info);
    bool isRemote() const { return !host.isEmpty(); }
    // The interpreter to run ("python3" when none is configured).
    QString interpreter() const;
    // Why the destination cannot be handed to ssh, "" when it can.
    QString problem() const;
};

// The kernel package as it is sent to another machine: a tar archive of the ruvakernel folder
// and a hash of its content, which names the folder it is kept in over there, so a changed
// package goes to a new folder and an unchanged one is reused.
struct KernelPackage {
    QByteArray tar;
    QString hash;
};
// Reads `ruvaDir`/ruvakernel (Python sources only); an empty package when it is missing.
KernelPackage makeKernelPackage(const QString &ruvaDir);
// The package of this installation, made once.
const KernelPackage &installedKernelPackage();

// The line the far side prints when it needs the package; it then reads its size on a line of
// its own and that many bytes.
constexpr const char *PackageRequestLine = "RUVA-SEND-PACKAGE";

// The ssh command that runs a kernel on the target: batch mode (nothing asks for a password),
// a forward from `remotePort` on the far side's loopback to `localPort` on ours, and a remote
// command in which every argument is quoted. The far side first reads the kernel's key from
// the standard input (a line), then, when the package is missing, asks for it. `sshConfig`
// (optional) is given to ssh with -F.
KernelCommand sshKernelCommand(const RemoteTarget &target, int localPort, int remotePort,
                               const QString &packageHash, const QString &sshConfig = QString());

// What went wrong with a remote kernel, in the user's words, from ssh's exit and its last lines
// of output; `connected`: the kernel had connected before. Empty when ssh said nothing that
// tells (the kernel ended by itself).
struct RemoteFailure {
    enum Kind { None, Unreachable, AuthRefused, HostKey, NoInterpreter, ForwardFailed, Dropped };
    Kind kind = None;
    std::string message;
};
RemoteFailure remoteFailure(const RemoteTarget &target, int exitCode, bool crashed,
                            const std::vector<std::string> &lastLines, bool connected);

} // namespace ruva
