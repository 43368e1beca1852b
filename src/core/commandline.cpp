#include "core/commandline.h"

#include "core/app.h"
#include "core/calllater.h"
#include "core/commandrequest.h"
#include "core/editor/editortabs.h"
#include "core/shell/shellstackwidget.h"
#include "core/window/mainwindow.h"
#include "tavik/misc.h"
#include "tavik/peer_owner.h"
#include "util/logging.h"
#include "util/pyliteral.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ruva
{

namespace
{

const char *const ADDRESS = "localhost:ruvaserver";

// How long a second start waits for the reply once the first instance has taken the
// connection: a busy instance answers late, and giving up opens a second window.
constexpr double ReplyTimeout = 5.0;

// The server of this process. `g_server` is used on the main thread only; the server
// thread reads `g_current` to tell whether this process still has a server.
std::unique_ptr<Server> g_server;
std::atomic<Server *> g_current{nullptr};
std::mutex g_errorLock;
QString g_error;

void setServerError(const QString &text)
{
    std::lock_guard<std::mutex> lock(g_errorLock);
    g_error = text;
}

std::string rstripped(const std::string &s)
{
    const size_t e = s.find_last_not_of(" \t\r\n\v\f");
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// A server at the address is ours to talk to: nobody listens there, or this user does.
// The port is the same for every user of the machine, and a request carries file names.
bool listenerIsOurs(const std::string &address)
{
    const auto owner = tavik::listener_owner(tavik::split_address(address).port);
    return owner == tavik::ListenerOwner::Nobody || owner == tavik::ListenerOwner::ThisUser;
}

// Closing a window that is still being built (deferred calls may run while its constructor
// waits on events) would be undone when it is shown; wait until it is shown.
void closeMainWindow(int attemptsLeft)
{
    MainWindow *main = app().main;
    if (!main)
        return;
    if (!main->isVisible() && attemptsLeft > 0) {
        QTimer::singleShot(100, [attemptsLeft] { closeMainWindow(attemptsLeft - 1); });
        return;
    }
    main->close();
}

// Files asked for before the window can open them wait here until it serves requests
// (serve_waiting_requests); they would be lost otherwise. Guarded by g_waitingLock, which is
// held while an action is handed to callLater so that the order of the requests is kept.
std::mutex g_waitingLock;
bool g_serving = false;
std::vector<std::pair<std::function<void()>, QString>> g_waiting;

void whenServing(std::function<void()> action, const QString &name)
{
    std::lock_guard<std::mutex> lock(g_waitingLock);
    if (g_serving || app().editors)
        callLater(std::move(action), name);
    else
        g_waiting.emplace_back(std::move(action), name);
}

void openInEditors(const QString &filename)
{
    EditorTabs *editors = app().editors;
    if (!editors)
        return;
    if (QFileInfo(filename).isDir())
        editors->loadDir(filename);
    else
        editors->loadFile(filename);
}

} // namespace

std::string commandServerAddress()
{
    const QByteArray env = qgetenv("RUVA_SERVER_ADDRESS");
    return env.isEmpty() ? std::string(ADDRESS) : env.toStdString();
}

// --- the server

Server::Server(const std::string &address) : tavik::RequestServer(address) {}

Server::~Server()
{
    // The base waits for the loop only after this object is gone; a request must not be
    // handled by a half-destroyed server.
    shutdown();
    join();
}

void Server::shutdown()
{
    _stopping = true;
    stop();
}

std::string Server::handle_request(const std::string &request)
{
    const CommandRequest parsed = CommandRequest::parse(request);
    const std::string &req = parsed.line;
    std::string reply;
    try {
        reply = handle_command(parsed.command, parsed.arg);
    } catch (const std::exception &e) {
        reply = "Error handling request " + pythonRepr(req) + ":\n" + e.what();
        callLater([reply] { logLine(QString::fromStdString(reply)); },
                  "print command server error");
        return reply;
    }
    callLater(
        [req, reply] {
            logLine(QStringLiteral("Request: ") + QString::fromStdString(req) +
                    QStringLiteral("\nReply: ") + QString::fromStdString(reply));
        },
        "print command server reply");
    return reply;
}

std::string Server::handle_command(const std::string &command, const std::string &arg)
{
    if (command.empty())
        return "empty command?";
    if (command == "testerr") {
        // Exercises the error path; integer division by zero would not raise in this language.
        throw std::domain_error("division by zero");
    }
    if (command == "stopserver") {
        Server *ours = g_current.load();
        if (!ours)
            return "error " + command;
        ours->shutdown();
        return "Stopped the server";
    }
    if (command == "echo")
        return "echo " + pythonRepr(arg);
    if (command == "open") {
        if (arg.empty())
            return "The open command requires a filename.";
        const QString file = QString::fromStdString(arg);
        whenServing([file] { openInEditors(file); }, QStringLiteral("open file"));
        return "Opened file " + pythonRepr(arg);
    }
    if (command == "new") {
        if (!app().editors)
            throw std::runtime_error("There are no editor tabs yet.");
        callLater(
            [] {
                if (EditorTabs *editors = app().editors)
                    editors->newFile();
            },
            "new file");
        return "Created new file";
    }
    if (command == "close") {
        if (!app().main)
            throw std::runtime_error("There is no main window yet.");
        callLater([] { closeMainWindow(300); }, "close Ruva");
        return "Closing Ruva";
    }
    if (command == "startexternalshell") {
        const kel::DictPtr info = CommandRequest::externalShellInfo(arg);
        if (!info)
            return "invalid arguments";
        if (!app().shells)
            throw std::runtime_error("There is no shell stack yet.");
        callLater(
            [info] {
                if (ShellStackWidget *shells = app().shells)
                    shells->addShell(info);
            },
            "start external shell");
        return "ok";
    }
    // Anything else names a file, spaces and all.
    const std::string filename = rstripped(command + " " + arg);
    const QString file = QString::fromStdString(filename);
    whenServing([file] { openInEditors(file); }, QStringLiteral("open file"));
    return "Try opening file " + pythonRepr(filename);
}

// --- this process's server

bool start_our_server()
{
    if (g_server)
        return true;
    setServerError(QString());
    try {
        auto server = std::make_unique<Server>(commandServerAddress());
        server->start();
        g_current = server.get();
        g_server = std::move(server);
        return true;
    } catch (const std::exception &e) {
        setServerError(QString::fromUtf8(e.what()));
        return false;
    }
}

void serve_waiting_requests()
{
    std::lock_guard<std::mutex> lock(g_waitingLock);
    g_serving = true;
    for (auto &waiting : g_waiting)
        callLater(std::move(waiting.first), waiting.second);
    g_waiting.clear();
}

bool is_our_server_running()
{
    return g_server && !g_server->isStopping();
}

QString server_error()
{
    std::lock_guard<std::mutex> lock(g_errorLock);
    return g_error;
}

void stop_our_server()
{
    {
        // A later server of this process waits for its own window again.
        std::lock_guard<std::mutex> lock(g_waitingLock);
        g_serving = false;
        g_waiting.clear();
    }
    if (!is_our_server_running()) {
        // A server stopped by request still holds its thread.
        g_current = nullptr;
        g_server.reset();
        return;
    }
    try {
        g_current = nullptr;
        g_server->shutdown();
        try {
            // Wakes the accept loop at once instead of at its next quarter second; a loop
            // that already ended has closed its port, which is just as good.
            tavik::do_request(g_server->host() + ":" + std::to_string(g_server->port()),
                              "stopserver", 0.1);
        } catch (const std::exception &) {
        }
        g_server.reset();
        logLine(QStringLiteral("Stopped our command server."));
    } catch (const std::exception &e) {
        g_server.reset();
        logLine(QStringLiteral("Failed to stop command server:\n") + QString::fromUtf8(e.what()));
    }
}

// --- the client side

bool is_ruva_server_running()
{
    try {
        const std::string address = commandServerAddress();
        if (!listenerIsOurs(address))
            return false;
        const auto reply = tavik::do_request(address, "echo", 0.2);
        return reply && reply->compare(0, 4, "echo") == 0;
    } catch (const std::exception &) {
        return false;
    }
}

QStringList commandLineRequests(const QStringList &arguments)
{
    QStringList args;
    for (const QString &a : arguments) {
        if (!a.startsWith(QLatin1String("--")))
            args << a;
    }
#ifdef Q_OS_MACOS
    if (!args.isEmpty() && args.first().startsWith(QLatin1String("-psn_")))
        args.removeFirst();
#endif
    args.erase(std::remove_if(args.begin(), args.end(),
                              [](const QString &a) { return a.trimmed().isEmpty(); }),
               args.end());
    if (args.isEmpty())
        return {};
    static const QStringList commands{
        QStringLiteral("echo"),  QStringLiteral("open"),       QStringLiteral("new"),
        QStringLiteral("close"), QStringLiteral("stopserver"), QStringLiteral("startexternalshell"),
        QStringLiteral("testerr")};
    if (commands.contains(args.first()) && !QFileInfo::exists(args.first()))
        return {args.join(QLatin1Char(' ')).trimmed()};
    // One request per file, each an absolute path: the first instance runs in another
    // folder, and a path never reads as one of the commands above.
    QStringList requests;
    for (const QString &a : args)
        requests << QDir::cleanPath(QDir::current().absoluteFilePath(a));
    return requests;
}

QString handle_cmd_args(const QStringList &arguments)
{
    const QStringList requests = commandLineRequests(arguments);
    if (requests.isEmpty())
        return QString();
    const std::string address = commandServerAddress();
    QStringList replies;
    try {
        if (!listenerIsOurs(address)) {
            logLine(QStringLiteral("The command server's port belongs to another user; "
                                   "the command line is not handed over."));
            return QString();
        }
        for (const QString &request : requests) {
            // Raises at once when nobody listens; an instance that took the connection gets
            // a few seconds to answer.
            const auto reply = tavik::do_request(address, request.toStdString(), ReplyTimeout);
            if (!reply)
                throw std::runtime_error("Socket error while receiving the reply.");
            const std::string text = rstripped(*reply);
            if (text.empty()) {
                if (replies.isEmpty()) {
                    // Empty but not null: the server did not answer in time.
                    return QStringLiteral("");
                }
                throw std::runtime_error("No reply to the request " + pythonRepr(request.toStdString()));
            }
            replies << QString::fromStdString(text);
        }
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Could not process command line args:\n") +
                QString::fromUtf8(e.what()));
        // What was handed over already is open in the first instance.
        if (replies.isEmpty())
            return QString();
    }
    return replies.join(QLatin1Char('\n'));
}

} // namespace ruva
