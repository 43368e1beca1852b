#include "util/childprocess.h"

#include <unistd.h>

namespace ruva
{

RedirectedProcess::RedirectedProcess(int outFd, QObject *parent) : QProcess(parent), _outFd(outFd)
{
}

void RedirectedProcess::setupChildProcess()
{
    // Runs in the child between fork and exec: only async-signal-safe calls here.
    ::dup2(_outFd, STDOUT_FILENO);
    ::dup2(_outFd, STDERR_FILENO);
}

} // namespace ruva
