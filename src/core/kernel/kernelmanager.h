#pragma once
// Creates and tracks the kernel brokers of the program.

#include "core/kernel/kernelinfo.h"

#include <QObject>
#include <QString>

#include <string>
#include <vector>

namespace ruva
{

class KernelBroker;

// The program's kernel manager (`localKernelManager`): a shell asks it for a broker and gets
// the local port to which its messaging context connects; the broker then starts the kernel.
// It owns its brokers; a broker leaves the list when it has cleaned itself up.
class KernelManager : public QObject
{
    Q_OBJECT
public:
    explicit KernelManager(QObject *parent = nullptr);
    ~KernelManager() override;

    // Returns the port on which the new broker waits for the shell.
    int createKernel(const KernelInfo &info, const QString &name = QString());
    // Each broker's info in settings-notation form, with its name as `name`.
    std::vector<std::string> getKernelList() const;
    // Ends every kernel (terminate request, interrupts, kill) and cleans every broker up.
    void terminateAll();

    const std::vector<KernelBroker *> &kernels() const { return _kernels; }

    // For the brokers.
    void removeBroker(KernelBroker *broker);

private:
    std::vector<KernelBroker *> _kernels;
};

// The name used in the design of the environment.
using Kernelmanager = KernelManager;

} // namespace ruva
