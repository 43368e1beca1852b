/*
 * Forwards to the editor component's named deferred-call queue, with the arguments swapped.
 */
#include "core/calllater.h"

namespace ruva
{

void callLater(std::function<void()> callback, const QString &name)
{
    codeeditor::callLaterNamed(name, std::move(callback));
}

} // namespace ruva
