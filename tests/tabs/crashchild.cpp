// A run of the editor tabs that ends by SIGKILL: it opens a file and a new document,
// edits both, waits until their recovery copies exist, says READY and waits to be killed.
// Arguments: the autosave folder and the file to open.

#include "core/editor/autosave.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include <QMenu>

#include "core/editor/ruvaeditor.h"

#include "support/tempconfig.h"

#include <QApplication>
#include <QTimer>

#include <iostream>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 3)
        return 2;
    ruva_test::TempConfig config;
    ruva::EditorTabs tabs;
    if (!tabs.startAutosave(QString::fromLocal8Bit(argv[1])))
        return 3;
    ruva::FileItem *file = tabs.loadFile(QString::fromLocal8Bit(argv[2]));
    if (!file)
        return 4;
    file->editor()->moveCursor(QTextCursor::Start);
    file->editor()->insertPlainText(QStringLiteral("edited = True\n"));
    tabs.newFile()->editor()->insertPlainText(QStringLiteral("scratch = 42\n"));

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (tabs.autosaveStore()->savedIds().size() == 2) {
            poll.stop();
            std::cout << "READY" << std::endl;
        }
    });
    poll.start(50);
    return application.exec();
}
