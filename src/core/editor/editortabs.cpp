/*
 * Manages the editor area: a FileTabWidget of FileItems, each wrapping a RuvaEditor, with a
 * find/replace bar below it. Opening goes through _loadFile, which reuses any tab already showing
 * the same file (by id or device and inode) and otherwise adds a new item through _addEditor.
 * Saving and closing run through the question dialogs here and keep the rule that two tabs never
 * hold one file. Every editor's breakpoints are collected into _breakPoints, keyed by filename or
 * name, and reported through breakPointsChanged. The widget registers itself with the application
 * and the parser when built and unregisters when destroyed.
 */
#include "core/editor/editortabs.h"

#include "core/app.h"
#include "core/editor/autosave.h"
#include "core/editor/codeparser.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "core/editor/findreplacewidget.h"
#include "core/memorytrim.h"
#include "core/editor/histlist.h"
#include "core/editor/ruvaeditor.h"
#include "core/messagebox.h"
#include "core/toolcontract.h"
#include "util/config.h"
#include "util/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace ruva
{

namespace
{

// Translation context that tre uses for every text in this file.
const char *const CONTEXT = "editor";

QString tre(const char *text)
{
    return QCoreApplication::translate(CONTEXT, text);
}

// The four button texts of the save questions, translatable as one text.
QStringList buttonTexts()
{
    // The four labels come from one translatable string, in the order close, discard, cancel,
    // save; callers index them 0 to 3 in that order, so a translation that does not split into
    // four falls back to English.
    QStringList pieces = tre("Close, Discard, Cancel, Save").split(QLatin1Char(','));
    for (QString &p : pieces)
        p = p.trimmed();
    if (pieces.size() != 4) {
        logLine(QStringLiteral("error in translation for close, discard, cancel, save."));
        pieces = QStringList{"Close", "Discard", "Cancel", "Save"};
    }
    return pieces;
}

QMessageBox::StandardButton standardButton(const QString &option)
{
    // Keys are lowercase, so the lookup lowercases the option first.
    static const QMap<QString, QMessageBox::StandardButton> names = {
        {"ok", QMessageBox::Ok},
        {"open", QMessageBox::Open},
        {"save", QMessageBox::Save},
        {"cancel", QMessageBox::Cancel},
        {"close", QMessageBox::Close},
        {"discard", QMessageBox::Discard},
        {"apply", QMessageBox::Apply},
        {"reset", QMessageBox::Reset},
        {"restoredefaults", QMessageBox::RestoreDefaults},
        {"help", QMessageBox::Help},
        {"saveall", QMessageBox::SaveAll},
        {"yes", QMessageBox::Yes},
        {"yestoall", QMessageBox::YesToAll},
        {"no", QMessageBox::No},
        {"notoall", QMessageBox::NoToAll},
        {"abort", QMessageBox::Abort},
        {"retry", QMessageBox::Retry},
        {"ignore", QMessageBox::Ignore},
    };
    // An unknown name gives NoButton, which makes simpleDialog use custom buttons instead.
    return names.value(option.toLower(), QMessageBox::NoButton);
}

// Stats of a path, for telling whether two names denote the same file.
struct FileStat {
    bool ok = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

FileStat statOf(const QString &path)
{
    FileStat s;
    // Names starting with '<' are not real paths and are not stat'ed, so ok stays false.
    if (path.isEmpty() || path.startsWith(QLatin1Char('<')))
        return s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.ok = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
    }
    return s;
}

bool sameFile(const FileStat &a, const FileStat &b)
{
    // Two failed stats never match, so unnamed or missing files are never the same file.
    return a.ok && b.ok && a.dev == b.dev && a.ino == b.ino;
}

QString normCase(const QString &path)
{
#ifdef Q_OS_WIN
    // On Windows, separators and case are normalised before comparing; elsewhere the path is
    // compared as it is.
    return QDir::toNativeSeparators(path).toLower();
#else
    return path;
#endif
}

QString openFilter()
{
    // Filters joined with ";;" in the form the Qt file dialogs expect.
    return QStringList{"Python (*.py *.pyw)", "Pyrex (*.pyi *.pyx *.pxd)", "C (*.c *.h *.cpp *.c++)",
                       "All (*)"}
        .join(QStringLiteral(";;"));
}

QString saveFilter()
{
    return QStringList{"Python (*.py *.pyw)", "Pyrex (*.pyi *.pyx *.pxd)", "C (*.c *.h *.cpp)",
                       "All (*.*)"}
        .join(QStringLiteral(";;"));
}

// The find bar works on the base editor type, whose document is the bare one: it gets the
// editor with the whole text in.
codeeditor::CodeEditor *withWholeText(RuvaEditor *editor)
{
    // A null editor is returned as null.
    if (editor)
        editor->document();
    return editor;
}

} // namespace

QString simpleDialog(FileItem *item, const QString &action, const QString &question,
                     const QStringList &options, const QString &defaultOption)
{
    QWidget *parent = app().mainWidget();
    const QString title = QStringLiteral("Ruva");
    // Example: action "Closing" gives "Closing file:\n<id>\n\n<question>"; without an item the id
    // line is empty.
    const QString text = action + QStringLiteral(" file:\n") + (item ? item->id() : QString()) +
                         QStringLiteral("\n\n") + question;
    bool allStandard = true;
    QMessageBox::StandardButtons buttons;
    for (const QString &o : options) {
        const QMessageBox::StandardButton b = standardButton(o);
        allStandard = allStandard && b != QMessageBox::NoButton;
        buttons |= b;
    }
    // When every option names a standard button, the standard box is used and the clicked button
    // is mapped back to the first option with that name; a translated label that matches no name
    // switches to custom buttons.
    if (allStandard) {
        const QMessageBox::StandardButton chosen =
            ask::message(parent, QMessageBox::Question, title, text, buttons,
                         standardButton(defaultOption));
        for (const QString &o : options)
            if (standardButton(o) == chosen)
                return o;
        return QString();
    }
    int defaultIndex = 0;
    // The last case-insensitive match wins, and index 0 is the default when none matches.
    for (int i = 0; i < options.size(); ++i)
        if (options[i].compare(defaultOption, Qt::CaseInsensitive) == 0)
            defaultIndex = i;
    const int chosen =
        ask::choice(parent, QMessageBox::Question, title, text, options, defaultIndex, -1);
    // Any index outside the options, such as -1, gives an empty string, which callers treat as
    // cancel.
    return chosen >= 0 && chosen < options.size() ? options[chosen] : QString();
}

EditorTabs::EditorTabs(QWidget *parent) : QWidget(parent)
{
    // Registered by name so the BreakPointMap of breakPointsChanged can travel through queued
    // connections.
    qRegisterMetaType<BreakPointMap>("ruva::BreakPointMap");
    _tabs = new FileTabWidget(this);
    connect(_tabs, &QTabWidget::tabCloseRequested, this, [this](int i) { closeFile(i); });
    connect(_tabs, &QTabWidget::currentChanged, this, &EditorTabs::onCurrentChanged);
    // A double click on a tab saves that file, and a double click on the empty bar opens a new
    // file.
    connect(_tabs->compactTabBar(), &CompactTabBar::tabDoubleClicked, this,
            [this](int i) { saveFile(i); });
    connect(_tabs->compactTabBar(), &CompactTabBar::barDoubleClicked, this,
            [this] { newFile(); });
    connect(_tabs, &FileTabWidget::fileTabsChanged, this, &EditorTabs::fileTabsChanged);


    _findReplace = new FindReplaceWidget(this);
    // The find bar asks for its editors through these callbacks each time, so it always sees the
    // current set of tabs.
    _findReplace->setEditorSource(
        [this]() -> codeeditor::CodeEditor * { return withWholeText(getCurrentEditor()); },
        [this] {
            QList<codeeditor::CodeEditor *> all;
            for (RuvaEditor *e : editors())
                all << withWholeText(e);
            return all;
        });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_tabs, 1);
    layout->addWidget(_findReplace, 0);
    layout->setSpacing(0);
    const int margin = int(config()->getPath("view.widgetMargin", 0).intOr(0));
    layout->setContentsMargins(margin, margin, margin, margin);
    setAcceptDrops(true);

    app().editors.set(this);
    // The parser's done signal is queued, so parserDone runs from the event loop, not inside the
    // parser's call.
    if (CodeParser *parser = app().parser.get()) {
        parser->setEditors(this);
        connect(parser->notifier(), &ParserNotifier::parserDone, this, &EditorTabs::parserDone,
                Qt::QueuedConnection);
    }
    // The hook id is kept so the destructor can remove the hook before this object goes away.
    _saveHookId = addSaveConfigHook([this] { saveEditorState(); });
}

EditorTabs::~EditorTabs()
{
    removeSaveConfigHook(_saveHookId);
    app().editors.clear(this);
    // The documents go first, while the handlers they may still call find this whole.
    delete _tabs;
    _tabs = nullptr;
    // The parser is detached only while it still points at this object, not at a newer EditorTabs.
    if (CodeParser *parser = app().parser.get())
        if (parser->notifier()->editors() == this)
            parser->setEditors(nullptr);
    app().editors.clear(this);
}

RuvaEditor *EditorTabs::getCurrentEditor() const
{
    FileItem *it = _tabs->currentItem();
    // Null when no tab is current.
    return it ? it->editor() : nullptr;
}

RuvaEditor *EditorTabs::getMainEditor() const
{
    FileItem *it = _tabs->mainItem();
    return it ? it->editor() : nullptr;
}

QList<RuvaEditor *> EditorTabs::editors() const
{
    QList<RuvaEditor *> list;
    for (FileItem *it : _tabs->items())
        if (it->editor())
            list << it->editor();
    return list;
}

FileItem *EditorTabs::itemOf(RuvaEditor *editor) const
{
    // A null editor finds nothing, even if some item has no editor.
    for (FileItem *it : _tabs->items())
        if (editor && it->editor() == editor)
            return it;
    return nullptr;
}

void EditorTabs::onCurrentChanged()
{
    emit currentChanged();
}

FileItem *EditorTabs::_addEditor(RuvaEditor *editor, bool updateTabs)
{
    // The item takes the editor, and the tab widget takes the item; a breakpoint change refreshes
    // only this editor's entry.
    auto *item = new FileItem(editor);
    connect(editor, &codeeditor::CodeEditorBase::breakPointsChanged, this,
            [this, editor] { updateBreakPoints(editor); });
    connect(editor, &RuvaEditor::urlsDropped, this, &EditorTabs::openUrls);
    connect(editor, &RuvaEditor::reloaded, this, &EditorTabs::onCurrentChanged);
    _watchForAutosave(editor);
    _tabs->addItem(item, updateTabs);
    return item;
}

FileItem *EditorTabs::newFile()
{
    RuvaEditor *editor = createEditor(_tabs);
    // Starts unmodified, so closing it untouched asks no question.
    editor->setModified(false);
    FileItem *item = _addEditor(editor, true);
    _tabs->setCurrentItem(item);
    editor->setFocus();
    return item;
}

QString EditorTabs::_startFolder() const
{
    QString start;
    if (RuvaEditor *e = getCurrentEditor())
        if (!e->filename().isEmpty())
            start = QFileInfo(e->filename()).absolutePath();
    // The current file's folder comes first, then _lastpath; an empty result lets the dialog pick
    // its own folder.
    if (start.isEmpty())
        start = _lastpath;
    if (start.isEmpty() || !QFileInfo(start).isDir())
        return QString();
    return start;
}

void EditorTabs::openFile()
{
    const QStringList files = ask::openFileNames(
        this, tre("Select one or more files to open"), _startFolder(), openFilter());
    FileItem *last = nullptr;
    for (const QString &f : files)
        if (FileItem *item = loadFile(f))
            last = item;
    // The user chose these files to work in them: typing goes to the last one, wherever the
    // focus was before the dialog (the window gives it to the editor once active again).
    if (last && last->editor())
        last->editor()->setFocus();
}

void EditorTabs::openDir()
{
    const QString dir = ask::folder(this, tre("Select a directory to open"), _startFolder());
    if (!dir.isEmpty())
        loadDir(dir);
}

FileItem *EditorTabs::_findEditorOfFile(const QString &path) const
{
    // The path is stat'ed once; each tab's file is stat'ed as it is compared.
    const FileStat s1 = statOf(path);
    for (FileItem *it : _tabs->items()) {
        // An exact id match covers names such as '<...>' that stat cannot check.
        if (it->id() == path)
            return it;
        if (!s1.ok)
            continue;
        if (!sameFile(s1, statOf(it->filename())))
            continue;
#ifdef Q_OS_WIN
        // When stat gives no device or inode, identical zeros would match every such file, so the
        // normalised names must agree as well.
        if (s1.dev == 0 && s1.ino == 0 && normCase(path) != normCase(it->filename()))
            continue;
#endif
        return it;
    }
    return nullptr;
}

RuvaEditor *EditorTabs::openAt(const QString &path, int line, int column, int length)
{
    FileItem *item = loadFile(path);
    RuvaEditor *editor = item ? item->editor() : nullptr;
    if (!editor)
        return nullptr;
    if (line > 0) {
        editor->gotoLine(line);
        QTextCursor cursor = editor->textCursor();
        cursor.movePosition(QTextCursor::StartOfBlock);
        if (column < 0) {
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        } else {
            // A block's length includes its separator. Example: "abcdef" gives blockEnd 6, and
            // column 4 with length 5 selects the two characters from 4 to 6.
            const int blockEnd = cursor.block().length() - 1;
            column = std::min(column, blockEnd);
            cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor,
                                std::max(0, std::min(length, blockEnd - column)));
        }
        editor->setTextCursor(cursor);
        editor->centerCursor();
    }
    editor->setFocus();
    return editor;
}

FileItem *EditorTabs::loadFile(const QString &name, bool updateTabs, bool ignoreFail)
{
    return _loadFile(name, updateTabs, ignoreFail, false);
}

FileItem *EditorTabs::_loadFile(const QString &name, bool updateTabs, bool ignoreFail,
                                bool deferText)
{
    if (name.isEmpty())
        return nullptr;
    QString filename = name;
    // Names starting with '<' are kept as given; real paths become absolute and cleaned so that
    // the lookup by id matches.
    if (!filename.startsWith(QLatin1Char('<')))
        filename = QDir::cleanPath(QFileInfo(filename).absoluteFilePath());

    // An already open file is only made current, and a different spelling of it is logged.
    if (FileItem *existing = _findEditorOfFile(filename)) {
        _tabs->setCurrentItem(existing);
        if (!existing->filename().isEmpty() &&
            normCase(filename) != normCase(existing->filename()))
            logLine(QStringLiteral("File '") + filename + QStringLiteral("' already open as '") +
                    existing->filename() + QStringLiteral("'"));
        return existing;
    }

    RuvaEditor *editor = nullptr;
    try {
        editor = createEditor(_tabs, filename, deferText);
    } catch (const OpenCancelled &) {
        return nullptr; // the user chose not to open it
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Error loading file: ") + QString::fromUtf8(e.what()));
        // ignoreFail only suppresses the dialog; the error is still logged.
        if (!ignoreFail)
            ask::warning(this, tre("Error loading file"), QString::fromUtf8(e.what()));
        return nullptr;
    }
    FileItem *item = _addEditor(editor, updateTabs);
    // With updateTabs false, as loadDir passes, the new tab is not made current.
    if (updateTabs)
        _tabs->setCurrentItem(item);
    _lastpath = QFileInfo(editor->filename()).absolutePath();
    return item;
}

FileItem *EditorTabs::loadDir(const QString &path)
{
    const QString dir = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(dir).isDir()) {
        logLine(QStringLiteral("ERROR loading dir: the specified directory does not exist!"));
        return nullptr;
    }
    QString setting = QString::fromStdString(
        config()->getPath("advanced.fileExtensionsToLoadFromDir", "").stringOr(""));
    // Commas, semicolons and spaces all separate extensions, and leading dots are stripped.
    // Example: "py, .pyx;h" gives ".py", ".pyx" and ".h"; an empty setting loads nothing.
    setting.replace(QLatin1Char(','), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(' '));
    QStringList extensions;
    for (QString piece : setting.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        piece = piece.trimmed();
        while (piece.startsWith(QLatin1Char('.')))
            piece.remove(0, 1);
        extensions << QStringLiteral(".") + piece.trimmed();
    }

    FileItem *last = nullptr;
    // Tab updates are off while many files load, and they are turned on again and the items
    // refreshed even when an exception passes through.
    _tabs->setUpdatesEnabled(false);
    try {
        const QStringList entries =
            QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QString &entry : entries) {
            const int dot = entry.lastIndexOf(QLatin1Char('.'));
            // The extension is taken from the last dot and compared exactly: "a.tar.gz" gives
            // ".gz", and a file with no dot is skipped.
            if (dot < 0 || !extensions.contains(entry.mid(dot)))
                continue;
            if (FileItem *it = loadFile(QDir(dir).filePath(entry), false))
                last = it;
        }
    } catch (...) {
        _tabs->setUpdatesEnabled(true);
        _tabs->updateItems();
        throw;
    }
    _tabs->setUpdatesEnabled(true);
    _tabs->updateItems();
    return last;
}

void EditorTabs::reloadFile(RuvaEditor *editor)
{
    if (!editor)
        editor = getCurrentEditor();
    // Temporary "<tmp" documents and unnamed ones have no file to reload from.
    if (!editor || editor->name().startsWith(QLatin1String("<tmp")) || editor->filename().isEmpty())
        return;
    if (editor->isModified()) {
        // "Keep this version" (index 1) is the default, and closing the box counts as keeping it
        // too.
        const int chosen = ask::choice(
            this, QMessageBox::Question, tre("Reload file with unsaved changes?"),
            tre("Do you want to reload file\n\"%1\"\nand lose unsaved changes?")
                .arg(editor->filename()),
            {tre("Reload"), tre("Keep this version")}, 1, 1);
        if (chosen != 0)
            return;
    }
    try {
        editor->reload();
    } catch (const std::exception &e) {
        // The document stays; without its file it is the only copy of the text.
        logLine(QStringLiteral("Error loading file: ") + QString::fromUtf8(e.what()));
        editor->checkFileGone();
        ask::warning(this, tre("Error loading file"), QString::fromUtf8(e.what()));
    }
    _tabs->updateItems();
}

bool EditorTabs::saveFile(int index)
{
    if (index < 0)
        return false;
    FileItem *it = _tabs->getItemAt(index);
    // A negative index or a tab without an editor gives false.
    return it && it->editor() ? saveFile(it->editor()) : false;
}

bool EditorTabs::saveFile(RuvaEditor *editor, const QString &name)
{
    if (!editor)
        editor = getCurrentEditor();
    if (!editor)
        return false;
    // An empty name means the editor's own file; with none at all the save-as dialog takes over.
    const QString filename = name.isEmpty() ? editor->filename() : name;
    if (filename.isEmpty())
        return saveFileAs(editor);
    // This runs before writing, so another tab showing the target is closed first or the save
    // stops.
    if (!_takeOverFile(editor, filename))
        return false;
    bool written = false;
    try {
        written = editor->save(filename);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Error saving file: ") + QString::fromUtf8(e.what()));
        ask::warning(this, tre("Error saving file"), QString::fromUtf8(e.what()));
        return false;
    }
    _tabs->updateItems();
    // False when the user kept a file that another program changed (nothing written).
    return written;
}

bool EditorTabs::_takeOverFile(RuvaEditor *editor, const QString &filename)
{
    FileItem *other = _findEditorOfFile(QDir::cleanPath(QFileInfo(filename).absoluteFilePath()));
    // The editor's own tab is no conflict, as when saving to the name it already has.
    if (!other || other == itemOf(editor))
        return true;
    // Two tabs never hold one file: closing either would take the other's text along, and
    // saving one would silently undo the other's changes.
    QString text = tre("The file\n\"%1\"\nis open in another tab. Close that tab and save this "
                       "document in its place?")
                       .arg(other->filename());
    if (other->dirty())
        text += tre("\nThe other tab has unsaved changes, which will be lost.");
    const int chosen = ask::choice(this, QMessageBox::Warning, tre("File is open in another tab"),
                                   text, {tre("Close it and save"), tre("Cancel")}, 1, 1);
    if (chosen != 0)
        return false;
    // The other tab's autosave is dropped before its tab goes.
    if (RuvaEditor *e = other->editor())
        _dropAutosave(e);
    _tabs->removeTab(other);
    // The removed tab's breakpoints must leave the map.
    updateBreakPoints();
    return true;
}

bool EditorTabs::renameFile(RuvaEditor *editor)
{
    if (!editor)
        editor = getCurrentEditor();
    if (!editor)
        return false;
    const QString old = editor->filename();
    if (!saveFileAs(editor))
        return false;
    // Only a real move removes the old name. A case-only change on a file system that ignores
    // case, or a new name that links to the old file, names the very file just written.
    if (!old.isEmpty() && editor->filename() != old &&
        !sameFile(statOf(old), statOf(editor->filename())))
        QFile::remove(old);
    return true;
}

bool EditorTabs::saveFileAs(RuvaEditor *editor, bool saveCopyAs)
{
    if (!editor)
        editor = getCurrentEditor();
    if (!editor)
        return false;
    QString start;
    // An existing file offers its own name, but only while its folder still exists.
    if (!editor->filename().isEmpty()) {
        start = editor->filename();
        if (!QFileInfo(QFileInfo(start).absolutePath()).isDir())
            start.clear();
    } else {
        QString folder = _lastpath;
        // An unnamed file starts in the file browser's save folder, else in _lastpath, else at
        // home.
        if (auto *browser = toolAs<FileBrowserTool>(toolids::fileBrowser))
            folder = browser->getDefaultSavePath();
        if (folder.isEmpty())
            folder = QDir::homePath();
        if (QFileInfo(folder).isDir())
            start = folder;
    }
    QString filename;
    for (;;) {
        filename = ask::saveFileName(this, tre("Select the file to save to"), start, saveFilter());
        if (filename.isEmpty())
            return false;
        const QString last = QFileInfo(filename).fileName();
        // A name without a dot gets ".py". Example: "script" becomes "script.py", and if that
        // exists the question below is asked, and Cancel opens the dialog again at that name.
        if (last.isEmpty() || last.contains(QLatin1Char('.')))
            break;
        filename += QStringLiteral(".py");
        // The dialog asked about the name as typed, not about this one.
        if (!QFileInfo::exists(filename))
            break;
        const int chosen = ask::choice(
            this, QMessageBox::Warning, tre("File already exists"),
            tre("The file\n\"%1\"\nalready exists. Do you want to replace it?").arg(filename),
            {tre("Replace"), tre("Cancel")}, 1, 1);
        if (chosen == 0)
            break;
        start = filename;
    }
    // A copy leaves the editor's own file name unchanged.
    if (saveCopyAs)
        return saveFileCopy(editor, filename);
    const QString oldId = editor->id();
    const bool ok = saveFile(editor, filename);
    // The breakpoint map is keyed by file, so it is rebuilt when the name changes.
    if (editor->id() != oldId)
        updateBreakPoints();
    return ok;
}

bool EditorTabs::saveFileCopy(RuvaEditor *editor, const QString &filename)
{
    if (!editor)
        editor = getCurrentEditor();
    if (!editor || filename.isEmpty())
        return false;
    try {
        editor->saveCopy(filename);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Error saving file: ") + QString::fromUtf8(e.what()));
        ask::warning(this, tre("Error saving file"), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void EditorTabs::saveAllFiles()
{
    finishRestore();
    // Unnamed editors open the save-as dialog, one after another.
    for (RuvaEditor *e : editors())
        saveFile(e);
}

int EditorTabs::askToSaveFileIfDirty(RuvaEditor *editor)
{
    // A file deleted by another program leaves its text only here: that is worth a question.
    if (editor)
        editor->checkFileGone();
    // Result is NothingToSave, Cancelled, Saved or Discarded; a save that fails or is declined
    // counts as Cancelled.
    if (!editor || !editor->isModified())
        return NothingToSave;
    const QStringList t = buttonTexts(); // close, discard, cancel, save
    // Discard, Cancel and Save are offered, with Save as the default.
    const QString chosen = simpleDialog(itemOf(editor), tre("Closing"), tre("Save modified file?"),
                                        {t[1], t[2], t[3]}, t[3]);
    if (chosen.isEmpty())
        return Cancelled;
    if (chosen == t[3])
        return saveFile(editor) ? Saved : Cancelled;
    if (chosen == t[1])
        return Discarded;
    return Cancelled;
}

int EditorTabs::closeFile(int index)
{
    if (index < 0)
        return -1;
    FileItem *it = _tabs->getItemAt(index);
    return it && it->editor() ? closeFile(it->editor()) : -1;
}

int EditorTabs::closeFile(RuvaEditor *editor)
{
    if (!editor)
        editor = getCurrentEditor();
    FileItem *item = itemOf(editor);
    if (!item) {
        updateBreakPoints();
        return -1;
    }
    int result = askToSaveFileIfDirty(editor);
    // For a pinned file, the answer here replaces the save answer: 1 for Close and 0 otherwise;
    // the tab is removed only if that value differs from Cancelled.
    if (result != Cancelled && item->pinned()) {
        const QStringList t = buttonTexts();
        const QString chosen =
            simpleDialog(item, tre("Closing pinned"),
                         tre("Are you sure you want to close this pinned file?"), {t[0], t[2]},
                         t[2]);
        result = !chosen.isEmpty() && chosen == t[0] ? 1 : 0;
    }
    if (result != Cancelled) {
        _dropAutosave(editor);
        // By identity: another tab may hold a file of the same name.
        _tabs->removeTab(item);
        releaseFreeMemorySoon();
    }
    // The map is updated on every path, including when the editor has no tab.
    updateBreakPoints();
    return result;
}

void EditorTabs::closeAllFiles()
{
    finishRestore();
    // QPointers to all editors are taken first, since closing deletes editors and changes the
    // list; any editor already gone is null and skipped.
    const QList<QPointer<RuvaEditor>> snapshot = [this] {
        QList<QPointer<RuvaEditor>> l;
        for (RuvaEditor *e : editors())
            l << e;
        return l;
    }();
    for (const QPointer<RuvaEditor> &e : snapshot)
        if (e)
            closeFile(e.data());
}

bool EditorTabs::closeAll()
{
    finishRestore();
    // Only asks; it closes nothing, and it stops at the first Cancelled.
    for (RuvaEditor *e : editors())
        if (askToSaveFileIfDirty(e) == Cancelled)
            return false;
    return true;
}

void EditorTabs::updateBreakPoints(RuvaEditor *editor)
{
    QList<RuvaEditor *> visit;
    if (editor) {
        visit << editor;
    } else {
        // Without an editor the map is rebuilt from scratch, which also drops the entries of tabs
        // that are gone.
        _breakPoints.clear();
        visit = editors();
    }
    for (RuvaEditor *e : visit) {
        const QString key = e->filename().isEmpty() ? e->name() : e->filename();
        if (key.isEmpty())
            continue;
        // The lines are sorted, and an empty list removes the key instead of storing nothing.
        QList<int> lines = e->breakPoints();
        std::sort(lines.begin(), lines.end());
        if (lines.isEmpty())
            _breakPoints.remove(key);
        else
            _breakPoints.insert(key, lines);
    }
    emit breakPointsChanged(_breakPoints);
}

void EditorTabs::setDebugLineIndicators(const QList<QPair<QString, int>> &pairs)
{
    QList<QPair<QString, int>> normalised;
    for (const auto &p : pairs)
        normalised << qMakePair(normCase(p.first), p.second);
    for (RuvaEditor *e : editors()) {
        const QString key = normCase(e->filename().isEmpty() ? e->name() : e->filename());
        // Every editor is cleared first; the second argument is true only for the pair equal to
        // the list's last one.
        e->setDebugLineIndicator(0);
        for (const auto &p : normalised)
            if (p.first == key)
                e->setDebugLineIndicator(p.second, p == normalised.last());
    }
}

void EditorTabs::addContextMenu(QMenu *menu, std::function<void(int)> setIndex)
{
    if (!menu)
        return;
    menu->setObjectName(QStringLiteral("EditorTabMenu"));
    QTabBar *bar = _tabs->tabBar();
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu may be deleted before the bar asks for it again, so the guarded pointer is checked
    // before each popup.
    QPointer<QMenu> guarded(menu);
    connect(bar, &QWidget::customContextMenuRequested, this,
            [bar, guarded, setIndex](const QPoint &pos) {
                // setIndex also receives -1 when no tab is under the point; the menu opens at the
                // tab's bottom-left corner.
                const int index = bar->tabAt(pos);
                if (setIndex)
                    setIndex(index);
                if (index >= 0 && guarded)
                    guarded->popup(bar->mapToGlobal(bar->tabRect(index).bottomLeft()));
            });
}

void EditorTabs::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry URLs are accepted, so dropEvent always gets URLs.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void EditorTabs::dropEvent(QDropEvent *event)
{
    openUrls(event->mimeData()->urls());
}

void EditorTabs::openUrls(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // Non-local URLs give an empty path and are skipped, as are paths that are neither a file
        // nor a folder.
        if (path.isEmpty())
            continue;
        if (info.isFile())
            loadFile(path);
        else if (info.isDir())
            loadDir(path);
    }
}

bool EditorTabs::processKeyPressFromMainWindow(QKeyEvent *event)
{
    // Other keys return false, so the main window handles them itself.
    if (!HistList::isSwitchKey(event))
        return false;
    HistList hist(this, event);
    if (hist.isValid())
        hist.exec();
    // The key is consumed even when the list is not valid, and focus returns to the current
    // editor.
    if (RuvaEditor *e = getCurrentEditor())
        e->setFocus();
    return true;
}

} // namespace ruva
