#pragma once
// The shell the user works in: a console connected to its own kernel through a broker.

#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelsession.h"
#include "core/kernel/tavikheaders.h"
#include "core/shell/baseshell.h"
#include "core/shell/editorlink.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace ruva
{

class CallTipObject;
class AutoCompObject;

// A copy of `info` to start a kernel with: `scriptFile` set to the given file (or ""), and
// `projectPath` to the file browser's folder for the module search path (or "" without it).
KernelInfo finishKernelInfo(const kel::Dict &info, const QString &scriptFile = QString());

// The console of a kernel session: it starts a session with a kernel behind a local broker,
// writes what the session hands it (the streams in the order they were sent, prompts, the
// broker's reports), sends what is typed, and answers call tips and completion by asking the
// kernel. A dead kernel leaves the shell usable for a restart; a lost broker leaves it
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
    // The kernel session this console shows; other parts of the program ask the kernel
    // through it.
    KernelSession *session() const { return _session.get(); }

    // The kernel's working directory; "?" when it cannot tell.
    QString get_kernel_cd() const { return _session->workingDirectory(); }
    // The last status word; None before the kernel has introduced itself.
    KernelStatus state() const { return _session->status(); }
    // The last debug state (a map with "debugmode", "index", "frames"), null before any.
    const tavik::Value &debugState() const { return _session->debugState(); }
    int debugMode() const { return _session->debugMode(); }
    // "3.11" once the kernel has reported, "" before.
    const QString &version() const { return _session->version(); }
    const QStringList &keywords() const { return _session->keywords(); }
    const QStringList &softKeywords() const { return _session->softKeywords(); }
    const QStringList &builtins() const { return _session->builtins(); }
    const tavik::Value &startupInfo() const { return _session->startupInfo(); }
    // A text entry of the start-up information ("gui", "ipython"), "" when absent.
    QString startupText(const char *key) const { return _session->startupText(key); }
    // Seconds since the epoch at which the start-up information arrived (0 before).
    double startTime() const { return _session->startTime(); }
    // The broker connection was lost: the console is read-only for good.
    bool isConnectionLost() const { return _session->isLost(); }

    void executeCommand(const QString &text) override;
    // A block of code from a document. Without `lineno` it is a whole file: line 0 and the
    // file name as cell name. `lineno` counts from 0.
    void executeCode(const QString &text, const QString &fname,
                     std::optional<int> lineno = std::nullopt,
                     std::optional<QString> cellName = std::nullopt, bool changeDir = false);
    void sendBreakPoints(const BreakPointMap &breaks);
    // A command to the kernel's debugger: START, NEXT, STEP, RETURN, CONTINUE, STOP, or
    // JUMP with the line as argument.
    void debugCommand(const QString &word, const QString &argument = QString());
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
    void _start(const kel::Dict &info);
    void _writeOutput(ruva::KernelChannel stream, const QString &text, int reservedRows);
    void _onIntroduced();
    void _onConnectionLost(const QString &reason);
    // Run as script on a remote kernel: a restart, then the file's code.
    void _restartWithCode(const QString &scriptFile);
    // Opens a file named in the output; a file of a remote kernel's machine ("host:/path")
    // only when this machine has the same path with the same content.
    void _openFileLink(const QString &path, int line);
    void _onInterruptUnanswered();
    void _showContextMenu(const QPoint &pos);
    void _askCallTip(std::shared_ptr<CallTipObject> cto);
    void _askAutoComp(std::shared_ptr<AutoCompObject> aco);
    bool _tryAutoImport(const std::shared_ptr<AutoCompObject> &aco);
    bool _isCurrentControl(QWidget *control) const;

    kel::DictPtr _info;
    std::unique_ptr<KernelSession> _session;
    QMetaObject::Connection _breakPointsLink;

    std::shared_ptr<CallTipObject> _currentCTO;
    std::shared_ptr<AutoCompObject> _currentACO;
    QStringList _importAttempts;
};

} // namespace ruva
