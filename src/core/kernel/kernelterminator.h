#pragma once
// Escalating termination of a kernel: a polite request, then interrupts, then killing.

#include <string>

namespace ruva
{

class KernelBroker;

// Carries out one termination of its broker's kernel. Each action is due at a time; `next()`,
// called from the broker's loop, performs the due action, which schedules the following one:
// "TERM" (the terminate request) -> "INT" after 0.5 s -> four interrupt requests 0.1 s apart
// -> "KILL" -> "NOTHING". A delay of 0 performs the action at once.
class KernelTerminator
{
public:
    KernelTerminator(KernelBroker *broker, std::string reason = "by user",
                     std::string action = "TERM", double timeout = 0.0);

    void next();
    // "{what} {action text} {reason}." after the previous action.
    std::string getMessage(const std::string &what) const;

    const std::string &prevAction() const { return _prev_action; }
    const std::string &nextAction() const { return _next_action; }
    const std::string &reason() const { return _reason; }
    int count() const { return _count; }

    // The action text of a previous action ("" -> "exited", "TERM" -> "terminated", ...).
    static std::string actionText(const std::string &prevAction);

private:
    void _do(const std::string &action, double delay);

    KernelBroker *_broker;
    std::string _reason;
    std::string _prev_action;
    std::string _next_action;
    double _timeout = 0.0;
    int _count = 0;
};

} // namespace ruva
