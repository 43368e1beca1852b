/*
 * Escalates the stopping of a kernel through its broker. Each step records the next action and a
 * deadline, and `next` acts only once that deadline has passed, so it must be called repeatedly.
 * TERM asks the kernel to terminate and schedules an interrupt 0.5 s later; interrupts then repeat
 * every 0.1 s until the count reaches 5, then a kill follows. The previous action decides the
 * wording of `getMessage`.
 */
#include "core/kernel/kernelterminator.h"

#include "core/kernel/kernelbroker.h"
#include "core/kernel/tavikheaders.h"

namespace ruva
{

KernelTerminator::KernelTerminator(KernelBroker *broker, std::string reason, std::string action,
                                   double timeout)
    : _broker(broker), _reason(std::move(reason))
{
    _do(action, timeout);
}

void KernelTerminator::_do(const std::string &action, double delay)
{
    _prev_action = _next_action;
    _next_action = action;
    _timeout = tavik::now() + delay;
    // With no delay the action runs at once, so the constructor can act immediately.
    if (delay <= 0.0)
        next();
}

void KernelTerminator::next()
{
    if (tavik::now() < _timeout)
        return;
    const std::string action = _next_action;
    if (action == "TERM") {
        _broker->requestKernel("terminate");
        _do("INT", 0.5);
    } else if (action == "INT") {
        ++_count;
        if (_count < 5) {
            _broker->requestKernel("interrupt");
            _do("INT", 0.1);
        } else {
            _do("KILL", 0.0);
        }
    } else if (action == "KILL") {
        _broker->killKernel();
        // A deadline this far away means later calls to `next` do nothing.
        _do("NOTHING", 9999999999999999.0);
    }
}

std::string KernelTerminator::actionText(const std::string &prevAction)
{
    if (prevAction.empty())
        return "exited";
    if (prevAction == "TERM")
        return "terminated";
    if (prevAction == "INT")
        return "terminated (after interrupting)";
    if (prevAction == "KILL")
        return "killed";
    return "stopped for unknown reason";
}

std::string KernelTerminator::getMessage(const std::string &what) const
{
    // For example, "Kernel" with TERM and reason "on request" gives "Kernel terminated on
    // request.".
    return what + " " + actionText(_prev_action) + " " + _reason + ".";
}

} // namespace ruva
