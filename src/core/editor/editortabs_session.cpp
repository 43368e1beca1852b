// The editor tabs' session in the configuration, and the crash-recovery copies.

#include "core/editor/editortabs.h"

#include "core/app.h"
#include "core/messagebox.h"
#include "core/editor/autosave.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "core/editor/findreplacewidget.h"
#include "core/editor/ruvaeditor.h"
#include "util/config.h"
#include "util/logging.h"

#include <QMenu>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

namespace ruva
{

namespace
{

QString tre(const char *text)
{
    return QCoreApplication::translate("editor", text);
}

} // namespace

void EditorTabs::saveEditorState()
{
    finishRestore(); // files still waiting to be opened belong to the session
    kel::Dict &cfg = *config();
    if (_findReplace) {
        cfg.setPath("state.find_matchCase", _findReplace->matchCase());
        cfg.setPath("state.find_regExp", _findReplace->regExp());
        cfg.setPath("state.find_wholeWord", _findReplace->wholeWord());
        cfg.setPath("state.find_autoHide", _findReplace->autoHide());
        cfg.setPath("state.find_show", _findReplace->isVisibleTo(this));
    }

    kel::List state;
    FileItem *main = _tabs->mainItem();
    for (FileItem *it : _tabs->items()) {
        if (it->filename().isEmpty() || !it->editor())
            continue;
        // Read without putting a restored tab's waiting text into its document.
        const RuvaEditor::SessionEntry e = it->editor()->sessionEntry();
        kel::List entry{it->filename().toStdString(), e.cursor, e.scroll};
        if (it->pinned())
            entry.push_back("pinned");
        if (it == main)
            entry.push_back("main");
        state.push_back(kel::Value(entry));
    }
    const QList<FileItem *> hist = _tabs->getItemHistory();
    for (int i = hist.size() - 1; i >= 0; --i)
        if (!hist[i]->filename().isEmpty())
            state.push_back(kel::Value(kel::List{hist[i]->filename().toStdString(), "hist"}));
    cfg.setPath("state.editorState2", kel::Value(state));
}

namespace
{

// The position, pin and main marks of one restored file.
void applyEntry(FileTabWidget *tabs, FileItem *item, const kel::List &entry,
                const QStringList &words)
{
    try {
        RuvaEditor *e = item->editor();
        if (entry.size() >= 3 && entry[1].isNumber() && entry[2].isNumber())
            e->restorePosition(int(entry[1].toInt()), int(entry[2].toInt()));
    } catch (const std::exception &err) {
        logLine(QStringLiteral("Could not set position for ") + item->filename() +
                QStringLiteral(" ") + QString::fromUtf8(err.what()));
    }
    if (words.contains(QStringLiteral("main")))
        tabs->setMainFile(item->id());
    if (words.contains(QStringLiteral("pinned")))
        item->setPinned(true);
}

} // namespace

void EditorTabs::restoreEditorState()
{
    const kel::Value stored = config()->getPath("state.editorState2");
    const kel::ListPtr entries = stored.isList() ? stored.toList() : kel::ListPtr();
    _restoreFiles.clear();
    _restoreHistory.clear();
    if (entries) {
        for (const kel::Value &v : *entries) {
            if (!v.isList())
                continue;
            const kel::List &entry = *v.toList();
            if (entry.empty() || !entry[0].isString())
                continue;
            const QString name = QString::fromStdString(entry[0].toString());
            if (name.isEmpty() || !QFileInfo(name).exists())
                continue;
            if (entry.size() >= 2 && entry[1].isString() && entry[1].toString() == "hist") {
                _restoreHistory << QDir::cleanPath(QFileInfo(name).absoluteFilePath());
                continue;
            }
            RestoreEntry r;
            r.name = name;
            r.entry = entry;
            for (const kel::Value &w : entry)
                if (w.isString())
                    r.words << QString::fromStdString(w.toString());
            _restoreFiles.push_back(std::move(r));
        }
    }

    // The file that ends up current is loaded and shown first; the others follow one per
    // event-loop turn, each put in its place in the row, so that a large session does not
    // hold up the window.
    FileItem *shown = nullptr;
    for (int i = _restoreHistory.size() - 1; i >= 0 && !shown; --i)
        for (RestoreEntry &r : _restoreFiles)
            if (!r.done && QDir::cleanPath(QFileInfo(r.name).absoluteFilePath()) ==
                               _restoreHistory[i]) {
                shown = _restoreOne(r);
                break;
            }
    for (int i = int(_restoreFiles.size()) - 1; i >= 0 && !shown; --i)
        if (!_restoreFiles[i].done)
            shown = _restoreOne(_restoreFiles[i]);
    if (shown)
        _tabs->setCurrentItem(shown);
    else if (_tabs->count() == 0)
        newFile();
    _restoreShown = shown;
    _tabs->updateItems();
    // The shown file gets its first paint and highlighting before the others start.
    if (_restoring())
        QTimer::singleShot(50, this, &EditorTabs::_restoreNext);
    else
        _finishRestore();
}

bool EditorTabs::_restoring() const
{
    for (const RestoreEntry &r : _restoreFiles)
        if (!r.done)
            return true;
    return false;
}

FileItem *EditorTabs::_restoreOne(RestoreEntry &r)
{
    r.done = true;
    // Loading may ask (a very large file); the list must not change under this call.
    // The text goes into the document when the tab is first shown.
    _restoreBusy = true;
    FileItem *item = _loadFile(r.name, false, true, true);
    _restoreBusy = false;
    if (!item || !item->editor())
        return nullptr;
    r.item = item;
    applyEntry(_tabs, item, r.entry, r.words);
    // In the stored order: right after the nearest earlier file that is open.
    int target = 0;
    for (const RestoreEntry &before : _restoreFiles) {
        if (&before == &r)
            break;
        if (before.item) {
            const int i = _tabs->indexOf(before.item);
            if (i >= 0)
                target = i + 1;
        }
    }
    const int now = _tabs->indexOf(item);
    if (now >= 0 && now != target && target < _tabs->count())
        _tabs->tabBar()->moveTab(now, target);
    return item;
}

void EditorTabs::_restoreNext()
{
    if (_restoreBusy) {
        QTimer::singleShot(0, this, &EditorTabs::_restoreNext);
        return;
    }
    for (RestoreEntry &r : _restoreFiles)
        if (!r.done) {
            _restoreOne(r);
            _tabs->updateItems();
            break;
        }
    if (_restoring())
        QTimer::singleShot(0, this, &EditorTabs::_restoreNext);
    else
        _finishRestore();
}

void EditorTabs::finishRestore()
{
    if (!_restoring() || _restoreBusy)
        return;
    for (RestoreEntry &r : _restoreFiles)
        if (!r.done)
            _restoreOne(r);
    _finishRestore();
}

void EditorTabs::_finishRestore()
{
    if (_restoreFiles.empty() && _restoreHistory.isEmpty())
        return;
    // The tab history in its old order, the most recent file current; unless the user has
    // moved on meanwhile, whose choice stays.
    QList<FileItem *> history;
    for (int i = _restoreHistory.size() - 1; i >= 0; --i)
        for (const RestoreEntry &r : _restoreFiles)
            if (r.item && QDir::cleanPath(QFileInfo(r.name).absoluteFilePath()) ==
                              _restoreHistory[i] &&
                !history.contains(r.item.data()))
                history << r.item.data();
    FileItem *current = _tabs->currentItem();
    const bool untouched = !_restoreShown || current == _restoreShown;
    if (untouched && !history.isEmpty())
        _tabs->setCurrentItem(history.first());
    _tabs->setItemHistory(history);
    _restoreFiles.clear();
    _restoreHistory.clear();
    _restoreShown = nullptr;
    _tabs->updateItems();
    emit restoreFinished();
}

// --- crash recovery

bool EditorTabs::startAutosave(const QString &folder)
{
    _autosave = std::make_unique<AutosaveStore>(folder);
    if (!_autosave->start()) {
        _autosave.reset();
        return false;
    }
    for (RuvaEditor *e : editors())
        if (e->isModified())
            _autosaveEditor(e);
    return true;
}

void EditorTabs::_watchForAutosave(RuvaEditor *editor)
{
    auto *timer = new QTimer(editor);
    timer->setSingleShot(true);
    timer->setObjectName(QStringLiteral("autosaveTimer"));
    QPointer<RuvaEditor> guarded(editor);
    connect(timer, &QTimer::timeout, this, [this, guarded] {
        if (guarded)
            _autosaveEditor(guarded);
    });
    connect(editor, &QPlainTextEdit::textChanged, timer, [this, timer] {
        if (_autosave)
            timer->start(_autosaveDelay);
    });
    connect(editor, &QPlainTextEdit::modificationChanged, this,
            [this, guarded](bool modified) {
                // Saved, reloaded or undone to the state on disk: the copy is not needed.
                if (!modified && guarded)
                    _dropAutosave(guarded);
            });
    connect(editor, &QObject::destroyed, this, [this, editor] { _autosavedIds.remove(editor); });
}

void EditorTabs::_autosaveEditor(RuvaEditor *editor)
{
    if (!_autosave || !editor)
        return;
    if (!editor->isModified()) {
        _dropAutosave(editor);
        return;
    }
    const QString id = editor->id();
    const QString previous = _autosavedIds.value(editor);
    AutosaveEncoding enc;
    enc.lineEndings = editor->lineEndings();
    enc.useBom = editor->useBom();
    // The text as the file would get it, all of it even while a restored tab was never shown.
    if (!_autosave->save(id, editor->filename(), editor->fileText(), enc)) {
        // The previous copy stays until a new one is in. The user hears of it once, not at
        // every pause in typing, until a copy succeeds again.
        if (!_autosaveFailureTold) {
            _autosaveFailureTold = true;
            ask::warning(this, tre("Recovery copy failed"),
                         tre("Could not keep a recovery copy of \"%1\":\n%2\n\nUntil this "
                             "works again, a crash loses the changes made since; saving the "
                             "file keeps them.")
                             .arg(editor->name(), _autosave->lastError()));
        }
        return;
    }
    _autosaveFailureTold = false;
    if (!previous.isEmpty() && previous != id)
        _autosave->remove(previous);
    _autosavedIds.insert(editor, id);
}

void EditorTabs::_dropAutosave(RuvaEditor *editor)
{
    if (QTimer *t = editor->findChild<QTimer *>(QStringLiteral("autosaveTimer"),
                                                  Qt::FindDirectChildrenOnly))
        t->stop();
    const QString id = _autosavedIds.take(editor);
    if (_autosave && !id.isEmpty())
        _autosave->remove(id);
}

void EditorTabs::autosaveNow()
{
    for (RuvaEditor *e : editors())
        if (e->isModified())
            _autosaveEditor(e);
}

void EditorTabs::autosaveCleanExit()
{
    if (_autosave)
        _autosave->cleanExit();
    _autosave.reset();
    _autosavedIds.clear();
}

void EditorTabs::offerRecovery()
{
    finishRestore();
    if (!_autosave || !_autosave->hasLeftovers())
        return;
    const QList<AutosaveEntry> left = _autosave->leftovers();
    QStringList lines;
    for (const AutosaveEntry &e : left) {
        const QString where = e.originalPath.isEmpty() ? e.name : e.originalPath;
        lines << QStringLiteral("%1  (%2)").arg(
                     where, QLocale().toString(e.time.toLocalTime(), QLocale::ShortFormat));
    }
    const QString text =
        tre("Ruva did not close properly last time. These documents had unsaved changes:\n\n"
            "%1\n\nRestore them? They open with their unsaved changes; nothing is written to "
            "disk until you save.")
            .arg(lines.join(QLatin1Char('\n')));
    const int chosen =
        ask::choice(this, QMessageBox::Question, tre("Restore unsaved documents"), text,
                    {tre("Restore"), tre("Discard"), tre("Decide later")}, 0, 2);
    if (chosen == 1) {
        _autosave->discardLeftovers();
        return;
    }
    if (chosen != 0)
        return; // kept for the next start

    FileItem *first = nullptr;
    for (const AutosaveEntry &e : left) {
        RuvaEditor *editor = nullptr;
        if (!e.originalPath.isEmpty() && QFileInfo(e.originalPath).isFile()) {
            FileItem *open = _findEditorOfFile(e.originalPath);
            // An open document with changes of its own is not overwritten: the copy opens
            // as a new document beside it.
            if (!open || !open->dirty()) {
                if (FileItem *it = open ? open : loadFile(e.originalPath, true, true))
                    editor = it->editor();
            }
        }
        if (!editor)
            editor = newFile()->editor();
        // One edit step, so that undo goes back to the text on disk.
        editor->setFileText(e.text);
        editor->moveCursor(QTextCursor::Start);
        if (!e.encoding.lineEndings.isEmpty())
            editor->setLineEndings(e.encoding.lineEndings);
        editor->setUseBom(e.encoding.useBom);
        editor->setModified(true);
        if (!first)
            first = itemOf(editor);
        // This run's copy exists before the old one goes.
        _autosaveEditor(editor);
    }
    _autosave->discardLeftovers();
    _tabs->updateItems();
    if (first)
        _tabs->setCurrentItem(first);
}

} // namespace ruva
