#pragma once
// EditorTabs: the widget in the centre of the main window. It owns every open document
// (RuvaEditor, through its FileItem), shows them as tabs of a FileTabWidget with the
// find/replace bar underneath, and implements the file commands. It keeps the main file,
// the pinned files and the tab history, gathers the breakpoints of all editors for the
// shells, shows the debugger's current lines, saves and restores the open files in the
// configuration, and keeps crash-recovery copies of unsaved documents.
// While it lives it is ruva::app().editors.

#include "util/kel.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QKeyEvent;
class QTimer;

namespace ruva
{

class AutosaveStore;
class FileItem;
class FileTabWidget;
class FindReplaceWidget;
class RuvaEditor;

// Document key (file name, or "<tmp {}>") -> ascending enabled breakpoint lines from 1.
using BreakPointMap = QMap<QString, QList<int>>;

// A message box about a document: text "<action> file:\n<id>", the question below it and a
// button per option (standard ones where the name is standard). Returns the chosen option,
// or an empty text when the box was closed otherwise.
QString simpleDialog(FileItem *item, const QString &action, const QString &question,
                     const QStringList &options, const QString &defaultOption);

class EditorTabs : public QWidget
{
    Q_OBJECT
public:
    explicit EditorTabs(QWidget *parent = nullptr);
    ~EditorTabs() override;

    FileTabWidget *tabs() const { return _tabs; }
    FindReplaceWidget *findReplace() const { return _findReplace; }

    // The current editor.
    RuvaEditor *getCurrentEditor() const;
    // The main file's editor.
    RuvaEditor *getMainEditor() const;
    // All editors in tab order. The text of a restored tab that was never shown waits
    // outside its document (RuvaEditor::isLoaded() says so); the editor's readers put it in
    // first, and its session entry, modified state and line count need none of it.
    QList<RuvaEditor *> editors() const;
    FileItem *itemOf(RuvaEditor *editor) const;

    FileItem *newFile();
    void openFile();
    void openDir();
    // Null when the name is empty or the file cannot be opened (shown unless ignoreFail).
    FileItem *loadFile(const QString &filename, bool updateTabs = true, bool ignoreFail = false);
    // The last item loaded, or null.
    FileItem *loadDir(const QString &path);
    void reloadFile(RuvaEditor *editor = nullptr);
    // Opens (or shows) a file, puts the cursor on `line` (from 1; none when 0) and gives the
    // editor the focus. With a column, selects `length` characters from it; without one
    // (-1), the whole line, so that the eye finds it. Null when the file could not be opened.
    RuvaEditor *openAt(const QString &path, int line, int column = -1, int length = 0);

    // Without an editor: the current one. A document without a file goes to save-as.
    bool saveFile(RuvaEditor *editor = nullptr, const QString &filename = QString());
    // The tab at `index` (a negative index means none).
    bool saveFile(int index);
    bool saveFileAs(RuvaEditor *editor = nullptr, bool saveCopyAs = false);
    bool saveFileCopy(RuvaEditor *editor, const QString &filename);
    // Save-as, then the old file goes, unless the new name denotes the same file.
    bool renameFile(RuvaEditor *editor = nullptr);
    void saveAllFiles();

    enum SaveAnswer { Cancelled = 0, NothingToSave = 1, Saved = 2, Discarded = 3 };
    int askToSaveFileIfDirty(RuvaEditor *editor);

    // -1 when there was nothing to close; 0 when the document stays; otherwise the tab was
    // closed (1 nothing to save or a pinned file confirmed, 2 saved, 3 discarded).
    int closeFile(RuvaEditor *editor = nullptr);
    int closeFile(int index);
    void closeAllFiles();
    // Whether the window may close: asks to save every dirty document; removes no tab.
    bool closeAll();

    // Without an editor: rebuilds the whole map.
    void updateBreakPoints(RuvaEditor *editor = nullptr);
    const BreakPointMap &breakPoints() const { return _breakPoints; }
    // (file name, line) pairs from the outermost to the current frame; empty for none.
    void setDebugLineIndicators(const QList<QPair<QString, int>> &pairs);

    void saveEditorState();
    // The file that was current is opened at once, the others in the following event-loop
    // turns (restoreFinished() when all are there). Saving the state, closing all and the
    // recovery offer first open whatever is still waiting.
    void restoreEditorState();
    bool isRestoring() const { return _restoring(); }
    void finishRestore();

    // The tab context menu; `setIndex` is told the tab under the mouse before it pops up.
    void addContextMenu(QMenu *menu, std::function<void(int)> setIndex = {});

    // Control+Tab and Control+Shift+Tab show the tab history switcher.
    bool processKeyPressFromMainWindow(QKeyEvent *event);

    // Crash recovery. startAutosave() keeps copies of dirty documents a few seconds after
    // their last edit (default folder: the one in the user's data folder); the copies go
    // when a document is saved or closed. offerRecovery() asks about the documents that an
    // earlier run left behind and opens the chosen ones dirty; nothing is asked when there
    // are none. autosaveCleanExit() removes this run's copies when the window closes.
    bool startAutosave(const QString &folder = QString());
    void offerRecovery();
    void autosaveCleanExit();
    void setAutosaveDelay(int ms) { _autosaveDelay = ms; }
    AutosaveStore *autosaveStore() const { return _autosave.get(); }
    // Writes the copies of every pending dirty document now.
    void autosaveNow();

public slots:
    void onCurrentChanged();
    // Opens dropped files and folders.
    void openUrls(const QList<QUrl> &urls);

signals:
    void breakPointsChanged(const ruva::BreakPointMap &map);
    void currentChanged();
    void parserDone();
    void fileTabsChanged();
    void restoreFinished();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct RestoreEntry {
        QString name;
        kel::List entry;
        QStringList words;
        QPointer<FileItem> item;
        bool done = false;
    };
    bool _restoring() const;
    FileItem *_restoreOne(RestoreEntry &entry);
    void _restoreNext();
    void _finishRestore();

    FileItem *_loadFile(const QString &name, bool updateTabs, bool ignoreFail, bool deferText);
    FileItem *_findEditorOfFile(const QString &path) const;
    // Before `editor` saves to `filename`: when another tab holds that file, asks to close it.
    // False when the user declined.
    bool _takeOverFile(RuvaEditor *editor, const QString &filename);
    FileItem *_addEditor(RuvaEditor *editor, bool updateTabs);
    QString _startFolder() const;
    void _watchForAutosave(RuvaEditor *editor);
    void _autosaveEditor(RuvaEditor *editor);
    void _dropAutosave(RuvaEditor *editor);

    FileTabWidget *_tabs = nullptr;
    FindReplaceWidget *_findReplace = nullptr;
    QString _lastpath;
    BreakPointMap _breakPoints;
    int _saveHookId = 0;

    std::vector<RestoreEntry> _restoreFiles;
    QStringList _restoreHistory; // oldest first
    QPointer<FileItem> _restoreShown;
    bool _restoreBusy = false;

    std::unique_ptr<AutosaveStore> _autosave;
    int _autosaveDelay = 5000;
    // The user was told that a recovery copy failed; said again only after one succeeded.
    bool _autosaveFailureTold = false;
    QMap<RuvaEditor *, QString> _autosavedIds; // the id each editor's copy is kept under
};

} // namespace ruva

Q_DECLARE_METATYPE(ruva::BreakPointMap)
