/*
 * Builds everything a remote kernel start needs: a reproducible tar of the kernel's Python sources
 * with a short content hash, an ssh command line, and a reading of ssh's last output lines as a
 * user-facing failure. The remote part of the command is a quoted `sh -c` call of RemoteScript.
 * That script gets the package hash, interpreter, port and UnpackCode as positional arguments and
 * reads the key line. When the folder named by the hash lacks start.py, it prints the request line
 * and runs UnpackCode on what is sent back. installedKernelPackage supplies the hash given to
 * sshKernelCommand, and remoteFailure is used once ssh has ended.
 */
#include "core/kernel/remotekernel.h"

#include "util/folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>

namespace ruva
{

namespace
{

// Run by the far side's own shell, the package's hash, the interpreter, the port and the
// unpacking code as its arguments, the launch prefix after them. Written without line breaks
// or "!" so that any login shell passes it on to sh unchanged. An interpreter that is not
// there is reported, except behind a launch prefix, which may provide it (conda run); the
// package is then unpacked by the host's python3.
const char *const RemoteScript =
    "c=\"${XDG_CACHE_HOME:-$HOME/.cache}/ruva\"; d=\"$c/kernel-$1\"; exe=$2; port=$3; "
    "unpack=$4; shift 4; py=$exe; "
    "if command -v \"$exe\" >/dev/null 2>&1; then :; "
    "elif [ $# -gt 0 ] && command -v python3 >/dev/null 2>&1; then py=python3; "
    "else echo \"ruva: no interpreter at $exe\" >&2; exit 127; fi; "
    "IFS= read -r key || exit 1; "
    "if [ -f \"$d/ruvakernel/start.py\" ]; then :; else echo RUVA-SEND-PACKAGE; "
    "\"$py\" -c \"$unpack\" \"$d\" || exit 1; fi; "
    "RUVA_KERNEL_KEY=$key; export RUVA_KERNEL_KEY; "
    "exec \"$@\" \"$exe\" \"$d/ruvakernel/start.py\" \"$port\"";

// Unpacks the package (its size on a line, then the tar) into a new folder beside the cache
// folder, then moves it into place: a start that breaks off leaves no half package behind.
const char *const UnpackCode =
    "import io,os,shutil,sys,tarfile,tempfile;"
    "d=sys.argv[1];p=os.path.dirname(d);os.makedirs(p,exist_ok=True);"
    "n=int(sys.stdin.buffer.readline());b=sys.stdin.buffer.read(n);"
    "t=tempfile.mkdtemp(dir=p);"
    "tarfile.open(fileobj=io.BytesIO(b)).extractall(t,"
    "**({'filter':'data'} if hasattr(tarfile,'data_filter') else {}));"
    "os.path.isdir(d) or os.rename(t,d);shutil.rmtree(t,True)";

// Letters, digits and the listed punctuation leave a shell word unquoted; any other character
// makes posixQuoted quote the whole word.
bool isPlainWordChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           std::strchr("_-./:=@%+,", char(u)) != nullptr;
}

// Writes `value` as zero-padded octal from the right, and higher digits that do not fit are
// dropped. For example, width 8 and 0644 give "0000644" followed by a NUL.
void putOctal(char *field, size_t width, quint64 value)
{
    // width - 1 digits and a NUL, as ustar wants.
    for (size_t i = width - 1; i-- > 0;) {
        field[i] = char('0' + (value & 7));
        value >>= 3;
    }
    field[width - 1] = '\0';
}

void appendTarEntry(QByteArray &out, const QByteArray &name, const QByteArray &data)
{
    // Zeroed first, so every field that is not set below (link name, owner names, prefix) reads as
    // empty.
    char header[512];
    std::memset(header, 0, sizeof header);
    std::memcpy(header, name.constData(), size_t(std::min<int>(name.size(), 100)));
    // Mode 0644, with owner and group id 0, for every entry.
    putOctal(header + 100, 8, 0644);
    putOctal(header + 108, 8, 0);
    putOctal(header + 116, 8, 0);
    putOctal(header + 124, 12, quint64(data.size()));
    putOctal(header + 136, 12, 0); // a fixed time: the same files give the same archive
    // Type flag '0': a regular file.
    header[156] = '0';
    // Magic "ustar" with its NUL, then version "00", without a NUL.
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    // ustar sums the header with the checksum field counted as eight spaces.
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : header)
        sum += c;
    // Six octal digits and a NUL go at 148..154, and the space at 155 completes the field.
    putOctal(header + 148, 7, sum);
    header[155] = ' ';
    out.append(header, sizeof header);
    out.append(data);
    // Pads the data to the next 512-byte block, so 700 bytes get 324 zeros and 1024 bytes get
    // none.
    out.append(QByteArray((512 - data.size() % 512) % 512, '\0'));
}

// True when any line contains any of the parts as a substring; false for no lines.
bool containsAny(const std::vector<std::string> &lines, std::initializer_list<const char *> parts)
{
    for (const std::string &line : lines)
        for (const char *part : parts)
            if (line.find(part) != std::string::npos)
                return true;
    return false;
}

} // namespace

// Quotes the text in single quotes, writing each quote inside it as '\'' (close, escaped quote,
// reopen): it's becomes 'it'\''s'. An empty text becomes '', so it still counts as one word.
QString posixQuoted(const QString &text)
{
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), isPlainWordChar))
        return text;
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        if (c == QLatin1Char('\''))
            out += QStringLiteral("'\\''");
        else
            out += c;
    }
    return out + QLatin1Char('\'');
}

// ---- the target

RemoteTarget RemoteTarget::fromInfo(const KernelInfo &info)
{
    RemoteTarget t;
    // Host and interpreter are trimmed, and blank prefix lines are dropped, so a trailing newline
    // adds no empty argument.
    t.host = info.text("remoteHost").trimmed();
    t.exe = info.text("remoteExe").trimmed();
    for (const QString &line : info.text("launchPrefix").split(QLatin1Char('\n'))) {
        const QString arg = line.trimmed();
        if (!arg.isEmpty())
            t.prefix << arg;
    }
    return t;
}

QString RemoteTarget::interpreter() const
{
    return exe.isEmpty() ? QStringLiteral("python3") : exe;
}

QString RemoteTarget::problem() const
{
    // ssh would take a leading "-" for an option of its own.
    if (host.startsWith(QLatin1Char('-')))
        return QStringLiteral("The remote host \"%1\" cannot start with \"-\".").arg(host);
    // Any space or control character rejects the host, and the first rule met gives the message.
    for (QChar c : host)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return QStringLiteral("The remote host \"%1\" cannot contain spaces or control "
                                  "characters.")
                .arg(host);
    // Prefix and interpreter only go into the remote command through posixQuoted, so spaces are
    // allowed there and only control characters are refused.
    QStringList words = prefix;
    words << exe;
    for (const QString &part : words)
        for (QChar c : part)
            if (c.category() == QChar::Other_Control)
                return QStringLiteral("The interpreter and the launch prefix cannot contain "
                                      "control characters.");
    return QString();
}

// ---- the package

KernelPackage makeKernelPackage(const QString &ruvaDir)
{
    // Starts with an empty tar and hash, which is what a missing folder returns.
    KernelPackage package;
    const QDir root(ruvaDir);
    const QString folder = root.filePath(QStringLiteral("ruvakernel"));
    if (!QFileInfo(folder).isDir())
        return package;
    QStringList names;
    // Names are relative to ruvaDir and so start with "ruvakernel/", which matches the path
    // $d/ruvakernel/start.py that the script checks.
    QDirIterator it(folder, {QStringLiteral("*.py")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << root.relativeFilePath(it.next());
    // Sorting makes the archive and the hash independent of the order in which the directory is
    // listed.
    names.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &name : names) {
        if (name.contains(QLatin1String("__pycache__")))
            continue;
        QFile file(root.filePath(name));
        // Unreadable files are left out without notice, and so are those over-long names.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = file.readAll();
        const QByteArray utf8 = name.toUtf8();
        if (utf8.size() > 99)
            continue; // ustar's name field; the package has no such names
        appendTarEntry(package.tar, utf8, data);
        // The name, a NUL, the decimal size and a NUL are hashed before each file's bytes, so
        // where one file ends and the next begins is part of the hash.
        hash.addData(utf8 + '\0' + QByteArray::number(data.size()) + '\0');
        hash.addData(data);
    }
    package.tar.append(QByteArray(1024, '\0'));
    package.hash = QString::fromLatin1(hash.result().toHex().left(16));
    return package;
}

const KernelPackage &installedKernelPackage()
{
    // A function-local static is built on the first call, and changes to the folder after that are
    // not seen.
    static const KernelPackage package = makeKernelPackage(folders().ruvaDir);
    return package;
}

// ---- the command

KernelCommand sshKernelCommand(const RemoteTarget &target, int localPort, int remotePort,
                               const QString &packageHash, const QString &sshConfig)
{
    // "ruva" becomes $0 and the next four words become $1..$4, so after the script's `shift 4` the
    // prefix is left as "$@". Every word is quoted because ssh joins the remote words into one
    // string that the far side's shell parses again.
    QStringList words = {QStringLiteral("sh"), QStringLiteral("-c"),
                         QString::fromLatin1(RemoteScript), QStringLiteral("ruva"), packageHash,
                         target.interpreter(), QString::number(remotePort),
                         QString::fromLatin1(UnpackCode)};
    words += target.prefix;
    QStringList quoted;
    for (const QString &word : words)
        quoted << posixQuoted(word);

    KernelCommand cmd;
    const QString ssh = QStandardPaths::findExecutable(QStringLiteral("ssh"));
    // When ssh is not found on PATH now, the bare name is left for process start to resolve.
    cmd.program = ssh.isEmpty() ? QStringLiteral("ssh") : ssh;
    if (!sshConfig.isEmpty())
        cmd.arguments << QStringLiteral("-F") << sshConfig;
    // -T gives no terminal and -e none turns off the escape character, so the key line and the tar
    // pass on stdin unchanged. ExitOnForwardFailure makes a failed -R end ssh, which remoteFailure
    // reports. "--" ends the options before the host.
    cmd.arguments << QStringLiteral("-T") << QStringLiteral("-e") << QStringLiteral("none")
                  << QStringLiteral("-o") << QStringLiteral("BatchMode=yes")
                  << QStringLiteral("-o") << QStringLiteral("ExitOnForwardFailure=yes")
                  << QStringLiteral("-o") << QStringLiteral("ServerAliveInterval=15")
                  << QStringLiteral("-o") << QStringLiteral("LogLevel=ERROR")
                  << QStringLiteral("-R")
                  << QStringLiteral("127.0.0.1:%1:127.0.0.1:%2").arg(remotePort).arg(localPort)
                  << QStringLiteral("--") << target.host << quoted.join(QLatin1Char(' '));
    return cmd;
}

// ---- failures

RemoteFailure remoteFailure(const RemoteTarget &target, int exitCode, bool crashed,
                            const std::vector<std::string> &lastLines, bool connected)
{
    const std::string host = target.host.toStdString();
    RemoteFailure f;
    // Order matters: the script's own message comes first, then forwarding, host key and login.
    // Network errors count only before a connection. Exit 255 is ssh's own error code: after a
    // connection it means dropped, before one it means unreachable. Anything else leaves kind None
    // and an empty message, for example exit 127 without the script's line.
    if (containsAny(lastLines, {"ruva: no interpreter at"})) {
        f.kind = RemoteFailure::NoInterpreter;
        f.message = "There is no Python interpreter at \"" + target.interpreter().toStdString() +
                    "\" on " + host + ".";
    } else if (containsAny(lastLines, {"remote port forwarding failed"})) {
        f.kind = RemoteFailure::ForwardFailed;
        f.message = "The connection back from " + host + " could not be set up.";
    } else if (containsAny(lastLines, {"Host key verification failed", "HOST IDENTIFICATION"})) {
        f.kind = RemoteFailure::HostKey;
        f.message = "The host key of " + host +
                    " is not known or has changed: connect once with ssh in a terminal to "
                    "check and accept it.";
    } else if (containsAny(lastLines, {"Permission denied", "Too many authentication failures",
                                       "no mutual signature"})) {
        f.kind = RemoteFailure::AuthRefused;
        f.message = "The login to " + host +
                    " was refused. Nothing here asks for a password: set up a key or an agent "
                    "(ssh-add) for this host.";
    } else if (!connected &&
               containsAny(lastLines,
                           {"Could not resolve hostname", "Connection refused",
                            "Connection timed out", "No route to host", "Network is unreachable",
                            "Name or service not known", "connect to host",
                            "Connection closed by"})) {
        f.kind = RemoteFailure::Unreachable;
        f.message = "Could not reach the host " + host + ".";
    } else if (connected && (crashed || exitCode == 255)) {
        f.kind = RemoteFailure::Dropped;
        f.message = "The connection to " + host + " dropped.";
    } else if (!connected && exitCode == 255) {
        f.kind = RemoteFailure::Unreachable;
        f.message = "ssh could not connect to " + host + ".";
    }
    return f;
}

} // namespace ruva
