/*
 * Entry point: forwards the arguments and the build-time source folder (empty when undefined) to
 * launcherMain.
 */
#include "launcher/startup.h"

#ifndef RUVA_SOURCE_DIR
#define RUVA_SOURCE_DIR ""
#endif

int main(int argc, char **argv)
{
    return ruva::launcherMain(argc, argv, QString::fromUtf8(RUVA_SOURCE_DIR));
}
