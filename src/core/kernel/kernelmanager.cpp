#include "core/kernel/kernelmanager.h"

#include "core/app.h"
#include "core/kernel/kernelbroker.h"
#include "core/kernel/tavikembedder.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ruva
{

KernelManager::KernelManager(QObject *parent) : QObject(parent)
{
    // The brokers' timers and handlers run through the Qt event loop.
    TavikEmbedder::ensure();
    app().localKernelManager.set(this);
}

KernelManager::~KernelManager()
{
    app().localKernelManager.clear(this);
    terminateAll();
    // Brokers that already cleaned up wait for their deferred deletion, which now happens as
    // children of this object, after its list is gone.
    for (KernelBroker *broker : findChildren<KernelBroker *>(QString(), Qt::FindDirectChildrenOnly))
        broker->forgetManager();
}

int KernelManager::createKernel(const KernelInfo &info, const QString &name)
{
    const QString brokerName =
        name.isEmpty() ? QStringLiteral("kernel %1").arg(_kernels.size() + 1) : name;
    auto *broker = new KernelBroker(this, info, brokerName);
    _kernels.push_back(broker);
    int port = 0;
    try {
        port = broker->hostConnectionForIDE();
    } catch (...) {
        removeBroker(broker);
        delete broker;
        throw;
    }
    broker->startKernelIfConnected();
    return port;
}

std::vector<std::string> KernelManager::getKernelList() const
{
    std::vector<std::string> out;
    for (KernelBroker *broker : _kernels) {
        KernelInfo info(static_cast<const kel::Dict &>(broker->info()));
        info.set("name", broker->name().toStdString());
        out.push_back(info.tostring());
    }
    return out;
}

void KernelManager::terminateAll()
{
    // Every kernel is asked first and they end side by side: closing with several shells
    // takes as long as the slowest kernel, not the sum of them.
    const std::vector<KernelBroker *> snapshot = _kernels;
    auto listed = [this](KernelBroker *broker) {
        return std::find(_kernels.begin(), _kernels.end(), broker) != _kernels.end();
    };
    for (KernelBroker *broker : snapshot)
        if (listed(broker))
            broker->beginClosingDown();
    for (;;) {
        bool pending = false;
        for (KernelBroker *broker : snapshot)
            if (listed(broker) && broker->closingDownPending())
                pending = true;
        if (!pending)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        tavik::process_events(tavik::NO_WAIT);
    }
    for (KernelBroker *broker : snapshot)
        if (listed(broker))
            broker->finishClosingDown();
}

void KernelManager::removeBroker(KernelBroker *broker)
{
    _kernels.erase(std::remove(_kernels.begin(), _kernels.end(), broker), _kernels.end());
}

} // namespace ruva
