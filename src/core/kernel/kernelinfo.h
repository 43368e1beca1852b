#pragma once
// One shell configuration (`KernelInfo`) and what is derived from it to start a kernel: the
// command, the program with its arguments, and the kernel's environment.

#include "util/kel.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>

namespace ruva
{

class KernelInfoError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// A shell configuration: a Dict with the fields name, exe, gui, pythonPath, projectPath,
// scriptFile, startDir, startupScript, argv and environ (defaults first, in this order),
// plus whatever else the given data carries (ipython, externalshell_callbackport). Values
// that are empty or false are stored as "".
class KernelInfo : public kel::Dict
{
public:
    KernelInfo();
    explicit KernelInfo(const kel::Dict &data);
    // Settings-notation text.
    explicit KernelInfo(const std::string &text);
    explicit KernelInfo(const char *text) : KernelInfo(std::string(text)) {}
    // Null gives the defaults, a text is parsed, a Dict is copied; any other kind raises
    // KernelInfoError("Kernel info should be a string or nold struct, not {}").
    explicit KernelInfo(const kel::Value &data);

    std::string tostring() const;
    // The text of a key, or "" when it is missing or not a text.
    QString text(const std::string &key) const;

private:
    void _fill(const kel::Dict &data);
};

// The folder of the running executable, or the folder holding the application bundle.
QString executableDirectory();
// ruvakernel/start.py in the installation folder.
QString kernelStartScript();

// What an empty exe stands for, given the folders of a PATH: "python" when it is found
// there (or the PATH is empty), else "python3" when that is found, else "python".
QString defaultInterpreter(const QStringList &path);

// The command as text: the executable (quoted when it has spaces; an empty exe looked up on
// this process's PATH), the quoted start script and the port.
QString getCommandFromKernelInfo(const KernelInfo &info, int port);

// What is really started: no shell is involved, so quotes, spaces and shell characters in
// paths mean nothing special. A bare program name is looked up on the PATH of `env`.
struct KernelCommand {
    QString program;
    QStringList arguments;
};
KernelCommand getProgramFromKernelInfo(const KernelInfo &info, int port,
                                       const QProcessEnvironment &env);

// The kernel's environment, built from `base` (this process's environment by default).
QProcessEnvironment
getEnvFromKernelInfo(const KernelInfo &info,
                     const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment());

// Expands $NAME and ${NAME} (and %NAME% on Windows) from `env`; unknown references and
// anything else, such as $(cmd), stay as written. Nothing is ever run.
QString expandEnvReferences(const QString &text, const QProcessEnvironment &env);

// For a packaged program: drops the package's own folders from the library path, the Qt
// variables and PATH, so that the kernel does not load the program's bundled libraries.
void removePackagedPaths(QProcessEnvironment &env, const QString &prefix);

// A text as a single-quoted literal of the kernel's language.
std::string pythonQuoted(const std::string &text);

} // namespace ruva
