#pragma once
// Small helpers offered to tools: crude version parsing and opening a folder in
// the system's file manager.

#include <QString>
#include <QStringList>

#include <vector>

namespace ruva
{

// The integers formed by the digits that directly follow each dot of "." + text:
// "1.10rc2.3" gives 1, 10, 3 (a component starting with a letter gives nothing).
std::vector<int> parse_version_crudely(const QString &text);

// The program and arguments that open `folder` (selecting `fileName` on Windows
// when it exists there) on the system `os` ("linux", "macos", "windows", other).
// An empty program means nothing is to be run.
struct OpenCommand {
    QString program;
    QStringList arguments;
    QString nativeArguments; // Windows: the raw command-line tail
};
OpenCommand directoryOpenCommand(const QString &folder, const QString &fileName, const QString &os);

// The current system's name for directoryOpenCommand.
QString currentOsName();

// Opens the folder in the file manager and waits for the started program to
// return; nothing happens when the folder does not exist.
void open_directory_outside_ruva(const QString &folder, const QString &fileName = QString());

} // namespace ruva
