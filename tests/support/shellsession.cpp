/*
 * Test fixture that owns a kernel manager and a shell stack widget, and adds Python shells that
 * are waited on until their kernels are ready. Destruction closes the shells and terminates the
 * kernels before freeing the widget and then the manager.
 */
#include "support/shellsession.h"

#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelmanager.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "support/testapp.h"
#include "util/folders.h"

namespace ruva_test
{

kel::DictPtr pythonShellConfig(const char *name)
{
    auto info = std::make_shared<ruva::KernelInfo>();
    info->set("name", name);
    info->set("exe", "/usr/bin/python3");
    info->set("gui", "None");
    // The kernel runs from the source tree; keep it free of compiled files.
    info->set("environ", "PYTHONDONTWRITEBYTECODE=1\n");
    return info;
}

ShellSession::ShellSession()
{
    app();
    // The source directory is used only when no ruva folder is set, so an existing setting is
    // kept.
    if (ruva::folders().ruvaDir.isEmpty())
        ruva::folders().ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
    _manager = std::make_unique<ruva::KernelManager>();
    _stack = std::make_unique<ruva::ShellStackWidget>();
}

ShellSession::~ShellSession()
{
    // Shells are closed and kernels terminated while both objects still exist; the widget is freed
    // before the manager.
    _stack->closeAllShells();
    _manager->terminateAll();
    _stack.reset();
    _manager.reset();
}

ruva::PythonShell *ShellSession::addReadyShell(const char *name)
{
    ruva::PythonShell *shell = _stack->addShell(pythonShellConfig(name));
    // Waits up to 30 s; on a timeout it gives nullptr, and the shell stays in the stack until the
    // destructor closes it.
    const bool ready = waitFor([&] { return shell->state() == ruva::KernelStatus::Ready; }, 30000);
    return ready ? shell : nullptr;
}

} // namespace ruva_test
