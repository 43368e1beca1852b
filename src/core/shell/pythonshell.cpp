#include "core/shell/pythonshell.h"

#include "core/app.h"
#include "core/kernel/kernelmanager.h"
#include "core/kernel/kernelprotocol.h"
#include "core/kernel/valueconversion.h"
#include "core/toolcontract.h"
#include "util/config.h"

#include <QRegularExpression>

#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

namespace ruva
{

namespace
{

// Output goes to the console in pieces as large as the poll's remaining time allows, judged by
// what a line has cost so far: each piece costs the console a fixed amount besides its lines
// (scroll bar, cursor, the prompt's highlighting), which a flood should pay seldom. A piece
// holds at least MinPieceLines and at most MaxPieceLines lines, and as many rows of
// BytesPerLine characters; the bound keeps a slow moment from freezing the window and one
// piece within what the highlighter takes at once.
constexpr long MinPieceLines = 256;
constexpr long MaxPieceLines = 1500;
constexpr size_t BytesPerLine = 80;

// How long closing a shell waits for its last word (TERM) to leave: a broker that reads
// nothing must not freeze the window.
constexpr double CloseFlushSeconds = 0.5;

long lineBreaks(const std::string &s)
{
    long n = 0;
    for (const char *p = s.data(), *end = p + s.size();
         (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))); ++p)
        ++n;
    return n;
}

QString qs(const std::string &s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

QStringList textList(const tavik::Value *v)
{
    QStringList out;
    if (!v || !v->is_sequence())
        return out;
    for (const tavik::Value &item : v->items())
        if (item.is_string())
            out << qs(item.as_string());
    return out;
}

void logLine(const QString &text)
{
    std::cout << text.toStdString() << std::endl;
}

} // namespace

KernelInfo finishKernelInfo(const kel::Dict &info, const QString &scriptFile)
{
    KernelInfo out(*kel::copy(info));
    out.set("scriptFile", scriptFile.toStdString());
    QString projectPath;
    if (auto *browser = toolAs<FileBrowserTool>(toolids::fileBrowser))
        projectPath = browser->getAddToPythonPath();
    out.set("projectPath", projectPath.toStdString());
    return out;
}

PythonShell::PythonShell(QWidget *parent, kel::DictPtr info) : BaseShell(parent)
{
    if (!info) {
        kel::DictPtr cfg = app().config();
        kel::Value configs = cfg ? cfg->get("shellConfigs2") : kel::Value();
        if (configs.isList() && !configs.toList()->empty() && configs.toList()->front().isDict())
            info = configs.toList()->front().toDict();
        else
            info = std::make_shared<kel::Dict>(KernelInfo());
    }
    _info = info;

    connect(&_timer, &QTimer::timeout, this, &PythonShell::poll);
    _timer.start(IdleInterval);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &PythonShell::_showContextMenu);

    if (EditorLink *link = editorLink())
        _breakPointsLink =
            connect(link, &EditorLink::breakPointsChanged, this, &PythonShell::sendBreakPoints);
    // A console without a broker stays read-only, wherever the cursor goes.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (_connectionLost)
            setReadOnly(true);
    });
    // A file name that cannot be opened only stays selected in the console.
    connect(this, &BaseShell::fileLinkActivated, this, [](const QString &path, int line) {
        if (EditorLink *link = editorLink())
            link->openFile(path, line, true);
    });

    resetVariables();
    connectToKernel(*_info);
}

PythonShell::~PythonShell()
{
    // A shell deleted without closeShell() still ends its kernel.
    if (!_closing && !_connectionLost && _context && !_context->connections().empty()) {
        try {
            _channels->ctrl_broker->send(tavik::Value("TERM"));
            _context->flush(CloseFlushSeconds);
        } catch (const std::exception &) {
            // The broker went meanwhile; it cleans itself up.
        }
    }
    _closing = true;
    _timer.stop();
    if (_context)
        _context->close();
}

void PythonShell::resetVariables()
{
    setReadOnly(false);
    _state.clear();
    _debugState = tavik::Value();
    _version.clear();
    _keywords.clear();
    _softKeywords.clear();
    _builtins.clear();
    _startup_info = tavik::Value();
    _start_time = 0;
    _importAttempts.clear();
    _death.reset();
    _stateAtReset.clear();
    if (_channels) {
        const tavik::Value v = _channels->stat_interpreter->recv();
        if (v.is_string())
            _stateAtReset = qs(v.as_string());
    }
    emit stateChanged(this);
}

void PythonShell::connectToKernel(const kel::Dict &info)
{
    _context = tavik::Context::create();
    _channels = std::make_unique<ShellChannels>(_context);
    _poller.setStreams({{channelName(KernelChannel::StrmOut), _channels->strm_out},
                        {channelName(KernelChannel::StrmErr), _channels->strm_err},
                        {channelName(KernelChannel::StrmEcho), _channels->strm_echo},
                        {channelName(KernelChannel::StrmRaw), _channels->strm_raw},
                        {channelName(KernelChannel::StrmBroker), _channels->strm_broker},
                        {channelName(KernelChannel::StrmPrompt), _channels->strm_prompt}});
    _channels->stat_startup->received.bind(_tracker, this, &PythonShell::_onStartup,
                                           "PythonShell._onStartup");

    // The manager is the launcher's; a shell made before it (or in a test) creates it.
    KernelManager *manager = app().localKernelManager.get();
    if (!manager)
        manager = new KernelManager(QCoreApplication::instance());
    try {
        const int port = manager->createKernel(finishKernelInfo(info));
        _brokerConnection = _context->connect("localhost:" + std::to_string(port));
    } catch (const std::exception &e) {
        _lostConnection(QString::fromUtf8(e.what()));
        return;
    }
    _brokerConnection->closed.bind(_tracker, this, &PythonShell::_onConnectionClosed,
                                   "PythonShell._onConnectionClosed");
    if (EditorLink *link = editorLink())
        link->updateBreakPoints();
}

QString PythonShell::get_kernel_cd() const
{
    if (!_channels)
        return QStringLiteral("?");
    const tavik::Value v = _channels->stat_cd->recv();
    return v.is_string() && !v.as_string().empty() ? qs(v.as_string()) : QStringLiteral("?");
}

int PythonShell::debugMode() const
{
    const tavik::Value *mode =
        _debugState.is_map() ? _debugState.find(tavik::Value("debugmode")) : nullptr;
    return mode && mode->is_int() ? int(mode->as_int()) : 0;
}

QString PythonShell::startupText(const char *key) const
{
    const tavik::Value *v =
        _startup_info.is_map() ? _startup_info.find(tavik::Value(key)) : nullptr;
    return v && v->is_string() ? qs(v->as_string()) : QString();
}

void PythonShell::_onStartup(tavik::BaseChannel::Ptr)
{
    if (!_channels)
        return;
    const tavik::Value info = _channels->stat_startup->recv();
    _startup_info = info;
    _start_time = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    const tavik::Value *version = info.is_map() ? info.find(tavik::Value("version")) : nullptr;
    if (version && version->is_tuple() && version->size() >= 1) {
        const auto &parts = version->items();
        const int64_t major = parts[0].is_int() ? parts[0].as_int() : 0;
        setParser(major < 3 ? QStringLiteral("python2") : QStringLiteral("python3"));
        QStringList numbers;
        for (size_t i = 0; i < parts.size() && i < 2; ++i)
            numbers << (parts[i].is_int() ? QString::number(parts[i].as_int())
                                          : qs(parts[i].repr()));
        _version = numbers.join(QLatin1Char('.'));
    }
    if (info.is_map()) {
        const tavik::Value *kw = info.find(tavik::Value("keywords"));
        if (kw && kw->is_list())
            _keywords = textList(kw);
        const tavik::Value *skw = info.find(tavik::Value("softkeywords"));
        if (skw && skw->is_list())
            _softKeywords = textList(skw);
        const tavik::Value *bi = info.find(tavik::Value("builtins"));
        if (bi && bi->is_list())
            _builtins = textList(bi);
    }
    emit stateChanged(this);
}

// ---- polling

void PythonShell::setPollingEnabled(bool on)
{
    _pollingEnabled = on;
    if (on && !_closing && !_connectionLost)
        _timer.start();
    else
        _timer.stop();
}

void PythonShell::poll()
{
    if (!_channels)
        return;
    QElapsedTimer clock;
    clock.start();
    bool busy = false;
    _lastPollCount = 0;

    OutputBatch batch = _poller.take(ShellPoller::MaxBatch);
    if (!batch.empty()) {
        busy = true;
        _writeBatch(std::move(batch), clock);
    }

    const tavik::Value action = _channels->strm_action->recv(tavik::NO_WAIT);
    if (!action.is_null()) {
        busy = true;
        _handleAction(action);
    }

    // Output still waiting in the write buffer is written by the next poll as soon as the
    // event loop has had its turn (painting, keys), so a flood is not slowed by the timer.
    // Until a starting kernel has introduced itself the shell waits for its first prompt:
    // look often.
    const bool starting = _version.isEmpty() && _state != QLatin1String("Dead");
    const int interval = _poller.buffered() > 0 ? 0 : busy || starting ? BusyInterval : IdleInterval;
    if (_timer.interval() != interval)
        _timer.setInterval(interval);

    _readStatus();
}

void PythonShell::_writeBatch(OutputBatch batch, const QElapsedTimer &clock)
{
    const QString stream = QString::fromStdString(batch.stream);
    std::vector<std::string> &msgs = batch.messages;

    if (batch.stream == channelName(KernelChannel::StrmPrompt)) {
        _lastPollCount = int(msgs.size());
        write(qs(msgs.back()), 2, QString(), stream);
        emit stateChanged(this);
        emit promptShown(this);
        return;
    }
    if (batch.stream == channelName(KernelChannel::StrmEcho)) {
        _lastPollCount = int(msgs.size());
        std::string all;
        for (const std::string &m : msgs)
            all += m;
        write(qs(all), 1, QString(), stream);
        return;
    }

    const bool dark = app().flags.darkSyntax.load();
    QString color;
    if (batch.stream == channelName(KernelChannel::StrmBroker))
        color = dark ? QStringLiteral("#fff") : QStringLiteral("#000");
    else if (batch.stream == channelName(KernelChannel::StrmRaw))
        color = dark ? QStringLiteral("#bbb") : QStringLiteral("#888888");
    else if (batch.stream == channelName(KernelChannel::StrmErr))
        color = QStringLiteral("#f00");

    const long maxLines = document()->maximumBlockCount();
    if (maxLines > 0) {
        // A flood: when this batch alone fills the console, what follows on the same stream
        // pushes its lines out again, so read on while this stream has the oldest output and
        // keep only the lines that will remain. Order is unchanged, memory stays bounded (the
        // kernel still waits while the channel is full) and nothing doomed is inserted.
        long breaks = keepLastingLines(msgs, maxLines);
        while (breaks > maxLines && _poller.buffered() == 0 &&
               (_pollBudgetMs <= 0 || clock.elapsed() < _pollBudgetMs)) {
            OutputBatch more = _poller.takeMoreOf(batch.stream);
            if (more.empty())
                break;
            std::move(more.messages.begin(), more.messages.end(), std::back_inserter(msgs));
            breaks = keepLastingLines(msgs, maxLines);
        }
    }
    const size_t n = msgs.size();
    long remaining = 0;
    for (const std::string &m : msgs)
        remaining += lineBreaks(m);

    // Written in pieces of bounded size, so that a poll can stop once its time is up; what is
    // left goes back to the write buffer, in front.
    size_t i = 0;
    int written = 0;
    while (i < n) {
        long pieceLines = MaxPieceLines;
        if (_pollBudgetMs > 0) {
            const double leftNs = double(_pollBudgetMs) * 1e6 - double(clock.nsecsElapsed());
            pieceLines = std::clamp(long(leftNs / _nsPerLine), MinPieceLines, MaxPieceLines);
        }
        const size_t pieceBytes = size_t(pieceLines) * BytesPerLine;
        std::string text;
        long textBreaks = 0;
        while (i < n) {
            std::string &m = msgs[i];
            const long b = lineBreaks(m);
            if (!text.empty() &&
                (text.size() + m.size() > pieceBytes || textBreaks + b > pieceLines))
                break;
            if (text.empty() && (m.size() > pieceBytes || b > pieceLines)) {
                const size_t cut = cutPosition(m, pieceBytes, pieceLines);
                text = m.substr(0, cut);
                m.erase(0, cut);
                textBreaks = lineBreaks(text);
                break;
            }
            text += m;
            textBreaks += b;
            ++i;
            ++written;
        }
        remaining -= textBreaks;
        QElapsedTimer pieceClock;
        pieceClock.start();
        _writeOutput(text, color, stream, maxLines > 0 ? remaining : 0);
        // Small pieces say more about the fixed cost than about the lines.
        const long weight = std::max(textBreaks, long(text.size() / BytesPerLine));
        if (weight >= 64) {
            const double ns = double(pieceClock.nsecsElapsed()) / double(weight);
            _nsPerLine = std::clamp((_nsPerLine + ns) / 2, 200.0, 1e6);
        }
        if (i < n && _pollBudgetMs > 0 && clock.elapsed() >= _pollBudgetMs)
            break;
    }
    _lastPollCount = written;
    if (i < n)
        _poller.giveBack({batch.stream,
                          {std::make_move_iterator(msgs.begin() + long(i)),
                           std::make_move_iterator(msgs.end())}});
}

void PythonShell::_writeOutput(const std::string &text, const QString &color, const QString &stream,
                               long reservedRows)
{
    const QString t = qs(text);
    if (stream == QLatin1String(channelName(KernelChannel::StrmBroker)))
        _death.addBrokerText(t);
    write(t, 0, color, stream, int(std::min<long>(reservedRows, INT_MAX)));
}

void PythonShell::_handleAction(const tavik::Value &action)
{
    const QString text = action.is_string() ? qs(action.as_string()) : qs(action.repr());
    if (text == QLatin1String("cls")) {
        clearScreen();
        return;
    }
    if (text.startsWith(QLatin1String("open "))) {
        QStringList parts = text.split(QLatin1Char(' '));
        parts.removeFirst();
        int line = 0;
        bool isNumber = false;
        if (!parts.isEmpty()) {
            const int n = parts.first().toInt(&isNumber);
            if (isNumber) {
                line = n;
                parts.removeFirst();
            }
        }
        const QString file = parts.join(QLatin1Char(' '));
        if (EditorLink *link = editorLink())
            link->openFile(file, line);
        return;
    }
    logLine(QStringLiteral("Unknown action: %1").arg(text));
}

void PythonShell::_readStatus()
{
    const tavik::Value stateValue = _channels->stat_interpreter->recv();
    const QString state = stateValue.is_string() ? qs(stateValue.as_string()) : QString();
    if (_version.isEmpty()) {
        // A kernel that never started gives no version, but its death must still show; a
        // "Dead" left over from before a restart must not.
        const bool freshDeath = state == QLatin1String(statusText(KernelStatus::Dead)) &&
                                (state != _stateAtReset || _death.reported());
        if (!freshDeath)
            return;
    }
    if (state != _state)
        _setState(state);
    if (_version.isEmpty())
        return;
    const tavik::Value debug = _channels->stat_debug->recv();
    if (debug != _debugState) {
        _debugState = debug;
        emit debugStateChanged(this);
    }
}

void PythonShell::_setState(const QString &state)
{
    const bool died = state == QLatin1String(statusText(KernelStatus::Dead)) &&
                      _state != QLatin1String(statusText(KernelStatus::Dead));
    _state = state;
    if (died) {
        // The broker's report (already waiting) is written before the death is announced.
        for (OutputBatch b = _poller.take(SIZE_MAX); !b.empty(); b = _poller.take(SIZE_MAX)) {
            QElapsedTimer unbounded;
            const int budget = _pollBudgetMs;
            _pollBudgetMs = 0;
            _writeBatch(std::move(b), unbounded);
            _pollBudgetMs = budget;
        }
        const QString summary =
            _death.reported() ? _death.report() : tr("The kernel process ended.");
        emit kernelDied(this, summary);
    }
    emit stateChanged(this);
}

// ---- commands

void PythonShell::_publishCommand(const QString &text)
{
    if (!_channels || _connectionLost)
        return;
    try {
        _channels->ctrl_command->send(tavik::Value(text.toStdString()));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Could not send command: %1").arg(QString::fromUtf8(e.what())));
    }
}

void PythonShell::_publishBroker(const std::string &text)
{
    if (!_channels || _connectionLost)
        return;
    try {
        _channels->ctrl_broker->send(tavik::Value(text));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Could not reach the broker: %1").arg(QString::fromUtf8(e.what())));
    }
}

void PythonShell::executeCommand(const QString &text)
{
    ensureCursorAtEditLine();
    _publishCommand(text);
}

void PythonShell::executeCode(const QString &textIn, const QString &fname,
                              std::optional<int> lineno, std::optional<QString> cellName,
                              bool changeDir)
{
    QString text = textIn;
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
    int minIndent = 99;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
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
    msg.hasCellName = cellName.has_value();
    if (cellName)
        msg.cellName = cellName->toStdString();
    msg.changeDir = changeDir;

    ensureCursorAtEditLine();
    if (!_channels || _connectionLost)
        return;
    try {
        _channels->ctrl_code->send(msg.toValue());
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Could not send code: %1").arg(QString::fromUtf8(e.what())));
    }
}

void PythonShell::sendBreakPoints(const BreakPointMap &breaks)
{
    if (!_channels || _connectionLost)
        return;
    tavik::Value map = tavik::Value::map();
    for (auto it = breaks.begin(); it != breaks.end(); ++it) {
        std::vector<tavik::Value> lines;
        for (int line : it.value())
            lines.emplace_back(line);
        map.set(tavik::Value(it.key().toStdString()), tavik::Value::list(std::move(lines)));
    }
    try {
        _channels->stat_breakpoints->send(map);
    } catch (const std::exception &) {
        // Closed while shutting down.
    }
}

void PythonShell::debugCommand(const QString &word)
{
    executeCommand(QStringLiteral("DB %1\n").arg(word));
}

void PythonShell::debugFrame(int index)
{
    executeCommand(QStringLiteral("DB FRAME %1\n").arg(index));
}

// ---- process control

void PythonShell::interrupt()
{
    ensureCursorAtEditLine();
    _publishBroker("INT");
}

void PythonShell::pause()
{
    ensureCursorAtEditLine();
    _publishBroker("PAUSE");
}

void PythonShell::terminate()
{
    ensureCursorAtEditLine();
    _publishBroker("TERM");
}

void PythonShell::restart(const QString &scriptFile)
{
    resetShellWriters();
    ensureCursorAtEditLine();
    _publishBroker("RESTART\n" + finishKernelInfo(*_info, scriptFile).tostring());
    resetVariables();
}

void PythonShell::closeShell()
{
    if (_closing)
        return;
    _closing = true;
    disconnect(_breakPointsLink);
    if (_context && !_context->connections().empty()) {
        try {
            _channels->ctrl_broker->send(tavik::Value("TERM"));
            _context->flush(CloseFlushSeconds);
        } catch (const std::exception &) {
            // The broker went meanwhile; it cleans itself up.
        }
    }
    if (_context)
        _context->close();
    emit shellClosed(this);
    _timer.stop();
    disconnect(&_timer, nullptr, this, nullptr);
    disconnect(this, &QWidget::customContextMenuRequested, this, &PythonShell::_showContextMenu);
}

void PythonShell::_onConnectionClosed(tavik::Connection::Ptr, std::string reason)
{
    if (_closing || _connectionLost)
        return;
    _lostConnection(qs(reason));
}

void PythonShell::_lostConnection(const QString &reason)
{
    _connectionLost = true;
    if (_context)
        _context->close();
    // What arrived before the connection closed is still shown, in order.
    for (OutputBatch b = _poller.take(SIZE_MAX); !b.empty(); b = _poller.take(SIZE_MAX)) {
        QElapsedTimer unbounded;
        const int budget = _pollBudgetMs;
        _pollBudgetMs = 0;
        _writeBatch(std::move(b), unbounded);
        _pollBudgetMs = budget;
    }
    _timer.stop();
    // The report goes after what the user had typed.
    moveCursorsToEnd();
    write(QStringLiteral("\n\n") + tr("Lost connection with broker:\n") + reason +
          QStringLiteral("\n\n"));
    setReadOnly(true);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    _state = QLatin1String(statusText(KernelStatus::Dead));
    emit connectionLost(this, reason);
    emit stateChanged(this);
}

void PythonShell::keyPressEvent(QKeyEvent *event)
{
    if (_connectionLost) {
        const int key = event->key();
        const bool edits = !event->text().isEmpty() || key == Qt::Key_Backspace ||
                           key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter;
        if (edits && !event->matches(QKeySequence::Copy) &&
            !event->matches(QKeySequence::SelectAll)) {
            event->accept();
            return;
        }
        BaseShell::keyPressEvent(event);
        setReadOnly(true);
        return;
    }
    BaseShell::keyPressEvent(event);
}

bool PythonShell::canInsertFromMimeData(const QMimeData *source) const
{
    return !_connectionLost && BaseShell::canInsertFromMimeData(source);
}

void PythonShell::insertFromMimeData(const QMimeData *source)
{
    if (!_connectionLost)
        BaseShell::insertFromMimeData(source);
}

void PythonShell::_showContextMenu(const QPoint &pos)
{
    emit contextMenuRequested(this, mapToGlobal(pos + QPoint(0, 3)));
}

} // namespace ruva
