/*
 * Wraps a KernelSession in a console widget. The constructor picks a configuration, connects each
 * session signal either to writing text or to re-emitting it with the shell as argument, and then
 * starts the kernel with the settings that finishKernelInfo completes. Typed commands, code
 * blocks, debugger words and process control first put the cursor at the edit line and then go to
 * the session. Once the session reports the broker lost, editing keys, pastes and drops are
 * refused, and the widget is kept read-only. A script restart on a remote target reads the file
 * here and runs its code at the new kernel's first prompt.
 */
#include "core/shell/pythonshell.h"

#include "core/app.h"
#include "core/kernel/kernelprotocol.h"
#include "core/kernel/remotekernel.h"
#include "core/shell/shellstackwidget.h"
#include "core/toolcontract.h"
#include "util/config.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

#include <QAction>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>

namespace ruva
{

KernelInfo finishKernelInfo(const kel::Dict &info, const QString &scriptFile)
{
    // Both keys are set on every call, so a value already in `info` for either key never reaches
    // the kernel; scriptFile becomes "" when no script is given.
    KernelInfo out(*kel::copy(info));
    out.set("scriptFile", scriptFile.toStdString());
    QString projectPath;
    // Without a file browser tool, projectPath stays "".
    if (auto *browser = toolAs<FileBrowserTool>(toolids::fileBrowser))
        projectPath = browser->getAddToPythonPath();
    out.set("projectPath", projectPath.toStdString());
    return out;
}

namespace
{

// The keys of the program's restart command as the user has mapped them, "" when unmapped or
// without a shell stack.
QString restartKeys()
{
    ShellStackWidget *stack = app().shells;
    if (!stack)
        return QString();
    // The first action whose menuPath property is "shell__restart" decides; an action without a
    // shortcut also gives "".
    for (QAction *action : stack->shellActions())
        if (action->property("menuPath").toString() == QLatin1String("shell__restart"))
            return action->shortcut().toString(QKeySequence::NativeText);
    return QString();
}

} // namespace

PythonShell::PythonShell(QWidget *parent, kel::DictPtr info)
    : BaseShell(parent), _session(std::make_unique<KernelSession>())
{
    // Falls back to a default KernelInfo when there is no config, shellConfigs2 is not a list, the
    // list is empty or its first entry is not a dict.
    if (!info) {
        kel::DictPtr cfg = app().config();
        kel::Value configs = cfg ? cfg->get("shellConfigs2") : kel::Value();
        if (configs.isList() && !configs.toList()->empty() && configs.toList()->front().isDict())
            info = configs.toList()->front().toDict();
        else
            info = std::make_shared<kel::Dict>(KernelInfo());
    }
    _info = info;

    KernelSession *session = _session.get();
    // The limit is read from the document each time the session asks, so a later change to
    // maximumBlockCount applies without reconnecting.
    session->setLineLimit([this] { return long(document()->maximumBlockCount()); });
    connect(session, &KernelSession::outputReady, this, &PythonShell::_writeOutput);
    connect(session, &KernelSession::echoReady, this, [this](const QString &text) {
        write(text, 1, QString(), QLatin1String(channelName(KernelChannel::StrmEcho)));
    });
    connect(session, &KernelSession::promptReady, this, [this](const QString &text) {
        write(text, 2, QString(), QLatin1String(channelName(KernelChannel::StrmPrompt)));
    });
    connect(session, &KernelSession::promptShown, this, [this] { emit promptShown(this); });
    connect(session, &KernelSession::introduced, this, &PythonShell::_onIntroduced);
    connect(session, &KernelSession::stateChanged, this, [this] { emit stateChanged(this); });
    connect(session, &KernelSession::debugStateChanged, this,
            [this] { emit debugStateChanged(this); });
    connect(session, &KernelSession::kernelDied, this,
            [this](const QString &why) { emit kernelDied(this, why); });
    connect(session, &KernelSession::connectionLost, this, &PythonShell::_onConnectionLost);
    connect(session, &KernelSession::interruptUnanswered, this,
            &PythonShell::_onInterruptUnanswered);
    connect(session, &KernelSession::closed, this, [this] { emit shellClosed(this); });
    connect(session, &KernelSession::clearScreenRequested, this, &BaseShell::clearScreen);
    connect(session, &KernelSession::openFileRequested, this,
            [](const QString &path, int line) {
                if (EditorLink *link = editorLink())
                    link->openFile(path, line);
            });

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &PythonShell::_showContextMenu);

    // The handle is kept so that closeShell() can cut it; until then every breakpoint change of
    // the editor goes to this kernel.
    if (EditorLink *link = editorLink())
        _breakPointsLink =
            connect(link, &EditorLink::breakPointsChanged, this, &PythonShell::sendBreakPoints);
    // A console without a broker stays read-only, wherever the cursor goes.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // Re-applied on every cursor move, so read-only is restored even if something else turns
        // it off after the broker is lost.
        if (_session->isLost())
            setReadOnly(true);
    });
    // A file name that cannot be opened only stays selected in the console.
    connect(this, &BaseShell::fileLinkActivated, this, &PythonShell::_openFileLink);

    // The start comes after all connections, so signals that the session sends while starting
    // already reach this shell.
    _start(*_info);
}

// The session ends its kernel itself when the shell goes without closeShell().
PythonShell::~PythonShell() = default;

void PythonShell::_openFileLink(const QString &path, int line)
{
    // Example: host "srv" and path "srv:/home/a.py" give the local path "/home/a.py". Without a
    // host, or for a path lacking that prefix, the editor opens the path as it is.
    const QString host = RemoteTarget::fromInfo(KernelInfo(*_info)).host;
    const QString prefix = host + QLatin1Char(':');
    if (host.isEmpty() || !path.startsWith(prefix)) {
        if (EditorLink *link = editorLink())
            link->openFile(path, line, true);
        return;
    }
    const QString local = path.mid(prefix.size());
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
        return; // not on this machine: the name only stays selected
    // The local file's SHA-256 in hex must equal, as a string, the kernel's fileDigest reply for
    // the same path.
    const std::string digest =
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
    const tavik::Future::Ptr future =
        _session->request("fileDigest", tavik::Value::tuple({tavik::Value(local.toStdString())}));
    if (!future)
        return;
    // The reply can arrive after the shell is gone; the QPointer turns to null then and the
    // callback does nothing.
    QPointer<PythonShell> self(this);
    future->add_done_callback([self, local, line, digest](tavik::Future::Ptr f) {
        // A cancelled or failed request, a reply that is not a string, or a different digest
        // leaves the link unopened without any message.
        if (!self || f->cancelled() || f->exception(0) || !f->result(0).is_string() ||
            f->result(0).as_string() != digest)
            return;
        if (EditorLink *link = editorLink())
            link->openFile(local, line, true);
    });
}

void PythonShell::_start(const kel::Dict &info)
{
    _session->start(finishKernelInfo(info));
    // Breakpoints are refreshed only when the broker was not lost while starting.
    if (_session->isLost())
        return;
    if (EditorLink *link = editorLink())
        link->updateBreakPoints();
}

void PythonShell::_onIntroduced()
{
    // Example: version "3.11" gives major 3 and the python3 parser; "2.7" gives python2, and so
    // does an empty version, because toInt() returns 0.
    const int major = version().section(QLatin1Char('.'), 0, 0).toInt();
    setParser(major < 3 ? QStringLiteral("python2") : QStringLiteral("python3"));
}

void PythonShell::_writeOutput(KernelChannel stream, const QString &text, int reservedRows)
{
    const bool dark = app().flags.darkSyntax.load();
    QString color;
    // Other channels pass an empty color to write().
    if (stream == KernelChannel::StrmBroker)
        color = dark ? QStringLiteral("#fff") : QStringLiteral("#000");
    else if (stream == KernelChannel::StrmRaw)
        color = dark ? QStringLiteral("#bbb") : QStringLiteral("#888888");
    else if (stream == KernelChannel::StrmErr)
        color = QStringLiteral("#f00");
    write(text, 0, color, QLatin1String(channelName(stream)), reservedRows);
}

// ---- commands

void PythonShell::executeCommand(const QString &text)
{
    ensureCursorAtEditLine();
    _session->sendCommand(text);
}

void PythonShell::executeCode(const QString &textIn, const QString &fname,
                              std::optional<int> lineno, std::optional<QString> cellName,
                              bool changeDir)
{
    QString text = textIn;
    // Tabs become four spaces before the indentation is measured, so tab-indented lines are
    // compared by the same rule as space-indented ones.
    text.replace(QLatin1Char('\t'), QStringLiteral("    "));
    if (text.isEmpty())
        text = QStringLiteral(" ");
    if (!lineno) {
        lineno = 0;
        cellName = fname;
    }

    static const QRegularExpression notSpace(QStringLiteral("[^ ]"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    int lastCodeLine = 0;
    // 99 is a sentinel: it survives the loop only when no line has code, and is then reset to 0.
    int minIndent = 99;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // The text left of the first '#' decides whether a line counts; with no '#', indexOf gives
        // -1 and left() keeps the whole line. Blank and comment-only lines set neither the
        // indentation nor the last code line.
        const QString code = line.left(line.indexOf(QLatin1Char('#')));
        if (!code.contains(notSpace))
            continue;
        lastCodeLine = i;
        int indent = 0;
        while (indent < line.size() && line[indent] == QLatin1Char(' '))
            ++indent;
        minIndent = std::min(minIndent, indent);
    }
    if (minIndent == 99)
        minIndent = 0;
    QStringList kept;
    // Lines after the last code line are dropped. A line that lacks the common indentation, such
    // as a less-indented comment, loses all its leading spaces. Example: "    x = 1", "  # c", "
    // y = 2" give indentation 4 and "x = 1", "# c", "y = 2". When no line has code, only the first
    // line is sent.
    for (int i = 0; i <= lastCodeLine && i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.left(minIndent) == QString(minIndent, QLatin1Char(' ')))
            kept << line.mid(minIndent);
        else {
            int k = 0;
            while (k < line.size() && line[k] == QLatin1Char(' '))
                ++k;
            kept << line.mid(k);
        }
    }

    CodeMessage msg;
    msg.source = kept.join(QLatin1Char('\n')).toStdString();
    msg.fname = fname.toStdString();
    msg.lineno = *lineno;
    // A separate flag, so that the receiver can tell an absent cell name from an empty one.
    msg.hasCellName = cellName.has_value();
    if (cellName)
        msg.cellName = cellName->toStdString();
    msg.changeDir = changeDir;

    ensureCursorAtEditLine();
    _session->sendCode(msg);
}

void PythonShell::sendBreakPoints(const BreakPointMap &breaks)
{
    _session->sendBreakPoints(breaks);
}

void PythonShell::debugCommand(const QString &word, const QString &argument)
{
    executeCommand(
        QString::fromStdString(debuggerCommand(word.toStdString(), argument.toStdString())));
}

void PythonShell::debugFrame(int index)
{
    // The index goes to the debugger's FRAME command unchanged.
    debugCommand(QStringLiteral("FRAME"), QString::number(index));
}

// ---- process control

void PythonShell::interrupt()
{
    ensureCursorAtEditLine();
    _session->interrupt();
}

void PythonShell::pause()
{
    ensureCursorAtEditLine();
    _session->pause();
}

void PythonShell::terminate()
{
    ensureCursorAtEditLine();
    _session->terminate();
}

void PythonShell::restart(const QString &scriptFile)
{
    // Writers and cursor are reset even when the restart is then refused.
    resetShellWriters();
    ensureCursorAtEditLine();
    // A lost broker or a shell being closed cannot restart.
    if (_session->isLost() || _session->isClosing())
        return;
    setReadOnly(false);
    // Cleared so the new kernel may again try each auto-import line that _tryAutoImport has
    // already sent once.
    _importAttempts.clear();
    // A local kernel gets the script path in scriptFile; a remote one gets the script's code
    // instead.
    if (!scriptFile.isEmpty() && RemoteTarget::fromInfo(KernelInfo(*_info)).isRemote()) {
        _restartWithCode(scriptFile);
        return;
    }
    _session->restart(finishKernelInfo(*_info, scriptFile));
}

void PythonShell::_restartWithCode(const QString &scriptFile)
{
    // The far side has no such file: the new kernel gets the script's code once it is at its
    // first prompt (the old one may still show a prompt of its own before it ends).
    QFile file(scriptFile);
    // An unreadable script stops here before any restart, so the old kernel keeps running.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString code = QString::fromUtf8(file.readAll());
    _session->restart(finishKernelInfo(*_info, QString()));
    // Shared handles let each lambda disconnect itself, so each one fires once. Waiting for
    // `introduced` before listening for promptShown skips a prompt from the old kernel.
    auto introduced = std::make_shared<QMetaObject::Connection>();
    auto prompted = std::make_shared<QMetaObject::Connection>();
    *introduced = connect(_session.get(), &KernelSession::introduced, this,
                          [this, introduced, prompted, code, scriptFile] {
                              disconnect(*introduced);
                              *prompted = connect(this, &PythonShell::promptShown, this,
                                                  [this, prompted, code, scriptFile] {
                                                      disconnect(*prompted);
                                                      // No line number: executeCode treats the text as a
                                                      // whole file with scriptFile as cell name.
                                                      executeCode(code, scriptFile);
                                                  });
                          });
}

void PythonShell::closeShell()
{
    // A second call does nothing once the session is closing.
    if (_session->isClosing())
        return;
    // Breakpoint updates and context-menu requests stop before the session closes.
    disconnect(_breakPointsLink);
    _session->close();
    disconnect(this, &QWidget::customContextMenuRequested, this, &PythonShell::_showContextMenu);
}

void PythonShell::_onConnectionLost(const QString &reason)
{
    // The report goes after what the user had typed.
    moveCursorsToEnd();
    // With a mapped restart shortcut the message names the keys; otherwise it points to the Shell
    // menu.
    const QString keys = restartKeys();
    const QString how =
        keys.isEmpty()
            ? tr("Use Restart in the Shell menu to open a new shell with the same configuration.")
            : tr("Press %1 to open a new shell with the same configuration.").arg(keys);
    write(QStringLiteral("\n\n") + tr("Lost connection with broker:\n") + reason +
          QStringLiteral("\n\n") + how + QStringLiteral("\n\n"));
    // Read-only after writing, because the message itself must still go in; the scroll then shows
    // its end.
    setReadOnly(true);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    emit connectionLost(this, reason);
}

void PythonShell::_onInterruptUnanswered()
{
    const QString keys = restartKeys();
    const QString how = keys.isEmpty()
                            ? tr("Use Restart in the Shell menu to terminate the kernel and "
                                 "start a new one; this shell keeps its history and "
                                 "configuration.")
                            : tr("Press %1 to terminate the kernel and start a new one; this "
                                 "shell keeps its history and configuration.")
                                  .arg(keys);
    QString text = tr("The running code does not respond to interrupts.") + QLatin1Char('\n') +
                   how + QLatin1Char('\n');
    // Below a line the code left unfinished, not glued to it.
    if (!cursor1().atBlockStart())
        text.prepend(QLatin1Char('\n'));
    // The broker's color is used, which is white or black depending on the dark-syntax flag.
    _writeOutput(KernelChannel::StrmBroker, text, 0);
}

void PythonShell::keyPressEvent(QKeyEvent *event)
{
    if (_session->isLost()) {
        const int key = event->key();
        // Any key that yields text, plus Backspace, Delete, Return and Enter, counts as an edit.
        // Copy and Select All are let through because their key events also carry text.
        const bool edits = !event->text().isEmpty() || key == Qt::Key_Backspace ||
                           key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter;
        if (edits && !event->matches(QKeySequence::Copy) &&
            !event->matches(QKeySequence::SelectAll)) {
            event->accept();
            return;
        }
        // Navigation and the like still work, but read-only is applied again afterwards.
        BaseShell::keyPressEvent(event);
        setReadOnly(true);
        return;
    }
    BaseShell::keyPressEvent(event);
}

bool PythonShell::canInsertFromMimeData(const QMimeData *source) const
{
    // Drops and pastes are refused once the broker is lost.
    return !_session->isLost() && BaseShell::canInsertFromMimeData(source);
}

void PythonShell::insertFromMimeData(const QMimeData *source)
{
    if (!_session->isLost())
        BaseShell::insertFromMimeData(source);
}

void PythonShell::_showContextMenu(const QPoint &pos)
{
    emit contextMenuRequested(this, mapToGlobal(pos + QPoint(0, 3)));
}

} // namespace ruva
