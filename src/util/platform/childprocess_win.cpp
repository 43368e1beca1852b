#include "util/childprocess.h"

#include <windows.h>

#include <io.h>

namespace ruva
{

RedirectedProcess::RedirectedProcess(int outFd, QObject *parent) : QProcess(parent), _outFd(outFd)
{
    setCreateProcessArgumentsModifier([this](QProcess::CreateProcessArguments *args) {
        const HANDLE out = reinterpret_cast<HANDLE>(::_get_osfhandle(_outFd));
        if (out == INVALID_HANDLE_VALUE)
            return;
        // Made inheritable for this child; its owner closes our copy right after the start.
        ::SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        args->startupInfo->dwFlags |= STARTF_USESTDHANDLES;
        args->startupInfo->hStdOutput = out;
        args->startupInfo->hStdError = out;
        args->inheritHandles = TRUE;
        args->flags |= CREATE_NEW_PROCESS_GROUP;
    });
}

void RedirectedProcess::setupChildProcess() {}

} // namespace ruva
