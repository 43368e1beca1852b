#pragma once
// A real shell stack with its kernel manager, for tests that need a current shell: the
// kernels run /usr/bin/python3 with the kernel package from the source tree.

#include "util/kel.h"

#include <memory>

namespace ruva
{
class KernelManager;
class PythonShell;
class ShellStackWidget;
} // namespace ruva

namespace ruva_test
{

// A shell configuration for the system's python3.
kel::DictPtr pythonShellConfig(const char *name);

class ShellSession
{
public:
    ShellSession();
    ~ShellSession();
    ShellSession(const ShellSession &) = delete;
    ShellSession &operator=(const ShellSession &) = delete;

    ruva::ShellStackWidget *stack() const { return _stack.get(); }
    // Adds a shell and waits until its kernel is at its prompt (null when it never got there).
    ruva::PythonShell *addReadyShell(const char *name = "python3");

private:
    std::unique_ptr<ruva::KernelManager> _manager;
    std::unique_ptr<ruva::ShellStackWidget> _stack;
};

} // namespace ruva_test
