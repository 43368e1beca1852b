/*
 * Reports uncaught C++ exceptions on standard error, in the text built by formatExceptionReport. A
 * terminate handler, installed by installExceptHook, covers exceptions that escape everything,
 * then aborts; MyApp::notify catches those thrown from event handlers and lets the loop continue.
 * On glibc and Apple platforms type names are demangled and stack frames come from backtrace;
 * elsewhere the raw type name is used and the frame list is empty.
 */
#include "launcher/excepthook.h"

#include "core/commandline.h"
#include "util/logging.h"

#include <QFileOpenEvent>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <typeinfo>

#if defined(__GLIBC__) || defined(__APPLE__)
#include <cxxabi.h>
#include <execinfo.h>
#define RUVA_HAVE_BACKTRACE 1
#endif

namespace ruva
{

namespace
{

QString typeName(const std::type_info &info)
{
#ifdef RUVA_HAVE_BACKTRACE
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free; a nonzero status means it
    // failed.
    char *name = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    if (status == 0 && name) {
        QString result = QString::fromUtf8(name);
        std::free(name);
        return result;
    }
#endif
    return QString::fromUtf8(info.name());
}

[[noreturn]] void onTerminate()
{
    QString type = QStringLiteral("unknown"), message;
    // Non-null only when terminate was reached with an exception in flight.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrowing is the only way to learn the exception's type and message.
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            type = typeName(typeid(e));
            message = QString::fromUtf8(e.what());
        } catch (...) {
            type = QStringLiteral("unknown exception");
        }
    } else {
        type = QStringLiteral("terminate");
        message = QStringLiteral("called without an active exception");
    }
    // A skip of 1 drops onTerminate's own frame as well as currentStackFrames'.
    ruva_excepthook(type, message, currentStackFrames(1));
    std::cerr.flush();
    // A terminate handler must not return.
    std::abort();
}

} // namespace

QString formatExceptionReport(const QString &type, const QString &message,
                              const QStringList &frames)
{
    QString text = QStringLiteral("Uncaught exception occurred: %1: %2\n").arg(type, message);
    for (const QString &frame : frames)
        text += QStringLiteral("  ") + frame + QLatin1Char('\n');
    text += QLatin1Char('\n');
    return text;
}

void ruva_excepthook(const QString &type, const QString &message, const QStringList &frames)
{
    std::cerr << formatExceptionReport(type, message, frames).toStdString() << std::flush;
}

QStringList currentStackFrames(int skip)
{
    QStringList frames;
#ifdef RUVA_HAVE_BACKTRACE
    // At most 64 frames are recorded; deeper stacks are cut off.
    void *addresses[64];
    const int n = backtrace(addresses, 64);
    char **symbols = backtrace_symbols(addresses, n);
    if (symbols) {
        // Index 0 is currentStackFrames itself, so with skip 1 the list starts at index 2.
        for (int i = skip + 1; i < n; ++i)
            frames << QString::fromUtf8(symbols[i]);
        std::free(symbols);
    }
#else
    Q_UNUSED(skip)
#endif
    return frames;
}

void installExceptHook()
{
    std::set_terminate(onTerminate);
}

MyApp::MyApp(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool MyApp::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        // No frames: the stack has already unwound to here.
        ruva_excepthook(typeName(typeid(e)), QString::fromUtf8(e.what()), QStringList());
    } catch (...) {
        ruva_excepthook(QStringLiteral("unknown exception"), QString(), QStringList());
    }
    // Returning false marks the event as unhandled while the event loop goes on.
    return false;
}

bool MyApp::event(QEvent *event)
{
#if defined(Q_OS_MACOS)
    if (event->type() == QEvent::FileOpen) {
        const QString file = static_cast<QFileOpenEvent *>(event)->file();
        if (!file.isEmpty() && file != QLatin1String("ruva")) {
            const QString reply = handle_cmd_args(QStringList{file});
            // When no command server of ours is running, the reply is logged and the process exits
            // with status 0.
            if (!is_our_server_running()) {
                logLine(reply);
                std::exit(0);
            }
        }
    }
#endif
    return QApplication::event(event);
}

} // namespace ruva
