#pragma once
// A child process whose standard output and error both go into a descriptor of ours (one end
// of a pipe read by a thread of ours: QProcess's own pipes are read on the main thread only).
// On Windows the child also gets a process group of its own, so that a console break meant
// for it does not reach this program.

#include <QProcess>

namespace ruva
{

class RedirectedProcess : public QProcess
{
public:
    RedirectedProcess(int outFd, QObject *parent);

protected:
    void setupChildProcess() override;

private:
    int _outFd;
};

} // namespace ruva
