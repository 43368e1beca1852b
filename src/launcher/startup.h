#pragma once
// The program's entry and start-up sequence: environment, single instance,
// folders, configuration and themes, error report, stream capture, application
// object, language and main window, then the event loop.

#include "util/kel.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace ruva
{

// What the executable's main() calls. With --test among the arguments (and not
// already a test child) it runs the test launcher, else the program.
// `sourceDir` is the source tree of a development build (resource fallback).
int launcherMain(int argc, char **argv, const QString &sourceDir);

// What `ruva --help` and `ruva --version` print.
QString usageText();
QString versionText();

// Where the test launcher puts log.txt: the executable's folder, or for an installed
// program (whose folder is a system folder) the user's data folder; empty when that
// cannot be made.
QString testLogFolder(const QString &exe);

// The test launcher: empties log.txt in `logFolder` (or, when there is none or it cannot
// be written, makes a new private file in the temp folder), points RUVA_LOG at it and runs
// the program with the single argument --test as a child process.
int runTestLauncher(const QString &executable, const QString &logFolder);

// Both halves of the start-up sequence; returns the exit status.
int runProgram(int argc, char **argv, const QString &sourceDir);

// First half, before the application object exists. Returns true to go on; false
// when the process is to end with `*exitCode` (another instance answered).
bool startFirstHalf(const QStringList &arguments, const QString &exeDir, const QString &sourceDir,
                    int *exitCode);

// Second half: capture, process locale, application object, language, main
// window, test timer, event loop.
int start(int &argc, char **argv);

// Shows the problems noted while starting (util/startupnotes.h) together in one warning box
// over `parent`, through the question seam; nothing when there were none. Returns how many
// it showed.
int showStartupProblems(QWidget *parent);

// Sets QT_AUTO_SCREEN_SCALE_FACTOR and QT_XCB_GL_INTEGRATION (each unless set) and
// QT_MAC_WANTS_LAYER.
void prepareQtEnvironment();

// Once the first window exists: removes what prepareQtEnvironment set only
// for this process (QT_XCB_GL_INTEGRATION), so that kernels do not inherit it.
void clearProgramOnlyEnvironment();

// QT_SCREEN_SCALE_FACTORS from the configured scale factor; left alone when the
// value is not a usable number. Returns the text set, or a null text.
QString applyScaleFactor(const kel::Value &value);

// Replaces this process by a new run of `program` with `arguments` (after the program
// name); returns only when that failed.
void restartProcess(const QString &program, const QStringList &arguments);

// The absolute path of the running executable.
QString executablePath(const char *argv0);

} // namespace ruva
