// A child process for the file editor tests: saves a file without administrator rights, or
// keeps a document in the crash-recovery store and waits to be killed.

#include "core/editor/autosave.h"
#include "core/editor/fileio.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("save-unprivileged")) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 3;
        try {
            ruva::writeFileAtomic(args[2], args[3].toLatin1());
        } catch (const ruva::FileIOError &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
        return 0;
    }
    if (args.size() == 6 && args[1] == QLatin1String("autosave")) {
        ruva::AutosaveStore store(args[2]);
        if (!store.start() || !store.save(args[3], args[4], args[5], {"utf-8", "\r\n", true}))
            return 2;
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    return 1;
}
