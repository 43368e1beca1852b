#pragma once
// What the soak run measures of its own process and what it looks for when it ends: memory,
// open handles, processes that carry its mark, files left in a folder. Linux only (/proc).

#include <QString>
#include <QStringList>

#include <vector>

namespace ruva_soak
{

struct ProcessSample {
    long rssKb = 0;       // resident set (VmRSS)
    long heapKb = 0;      // heap in use by malloc (small blocks and mapped ones)
    long heapTotalKb = 0; // heap held from the system by malloc
    int fds = 0;          // open file descriptors, sockets included
    int sockets = 0;
    int threads = 0;
};

ProcessSample sampleProcess();

// Processes other than this one whose environment holds `variable=value` (what every child of
// the run inherits), as "pid command" texts.
QStringList markedProcesses(const QString &variable, const QString &value);

// Every file and folder below `folder`, as paths relative to it.
QStringList entriesBelow(const QString &folder);

} // namespace ruva_soak
