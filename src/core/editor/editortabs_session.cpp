// The editor tabs' session in the configuration, and the crash-recovery copies.

#include "core/editor/editortabs.h"

#include "core/app.h"
#include "core/dialogs/messagebox.h"
#include "core/editor/autosave.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "core/editor/ruvaeditor.h"
#include "util/config.h"

#include <QMenu>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <iostream>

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
    kel::Dict &cfg = *config();

    kel::List state;
    FileItem *main = _tabs->mainItem();
    for (FileItem *it : _tabs->items()) {
        if (it->filename().isEmpty() || !it->editor())
            continue;
        RuvaEditor *e = it->editor();
        kel::List entry{it->filename().toStdString(), e->textCursor().position(),
                        e->verticalScrollBar()->value()};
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

void EditorTabs::restoreEditorState()
{
    const kel::Value stored = config()->getPath("state.editorState2");
    const kel::ListPtr entries = stored.isList() ? stored.toList() : kel::ListPtr();
    if (!entries || entries->empty()) {
        newFile();
        return;
    }
    QList<FileItem *> loaded;
    for (const kel::Value &v : *entries) {
        if (!v.isList())
            continue;
        const kel::List &entry = *v.toList();
        if (entry.empty() || !entry[0].isString())
            continue;
        const QString name = QString::fromStdString(entry[0].toString());
        if (name.isEmpty() || !QFileInfo(name).exists())
            continue;
        QStringList words;
        for (const kel::Value &w : entry)
            if (w.isString())
                words << QString::fromStdString(w.toString());
        if (entry.size() >= 2 && entry[1].isString() && entry[1].toString() == "hist") {
            for (FileItem *it : loaded)
                if (it->filename() == QFileInfo(name).absoluteFilePath() ||
                    it->filename() == name) {
                    _tabs->setCurrentItem(it);
                    break;
                }
            continue;
        }
        FileItem *item = loadFile(name, true, true);
        if (!item || !item->editor())
            continue;
        loaded << item;
        try {
            RuvaEditor *e = item->editor();
            if (entry.size() >= 3 && entry[1].isNumber() && entry[2].isNumber()) {
                QTextCursor c = e->textCursor();
                const int pos = int(entry[1].toInt());
                c.setPosition(qBound(0, pos, e->document()->characterCount() - 1));
                e->setTextCursor(c);
                // The scroll range is only known once the editor has laid out its text.
                const int scroll = int(entry[2].toInt());
                e->verticalScrollBar()->setValue(scroll);
                QPointer<RuvaEditor> guarded(e);
                QTimer::singleShot(0, e, [guarded, scroll] {
                    if (guarded && guarded->verticalScrollBar()->value() != scroll)
                        guarded->verticalScrollBar()->setValue(scroll);
                });
            }
        } catch (const std::exception &err) {
            std::cout << "Could not set position for " << name.toStdString() << " " << err.what()
                      << std::endl;
        }
        if (words.contains(QStringLiteral("main")))
            _tabs->setMainFile(item->id());
        if (words.contains(QStringLiteral("pinned")))
            item->setPinned(true);
    }
    if (loaded.isEmpty())
        newFile();
    _tabs->updateItems();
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
        if (e->document()->isModified())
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
    connect(editor->document(), &QTextDocument::contentsChanged, timer, [this, timer] {
        if (_autosave)
            timer->start(_autosaveDelay);
    });
    connect(editor->document(), &QTextDocument::modificationChanged, this,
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
    if (!editor->document()->isModified()) {
        _dropAutosave(editor);
        return;
    }
    const QString id = editor->id();
    const QString previous = _autosavedIds.value(editor);
    if (!previous.isEmpty() && previous != id)
        _autosave->remove(previous);
    AutosaveEncoding enc;
    enc.lineEndings = editor->lineEndings();
    enc.useBom = editor->useBom();
    if (_autosave->save(id, editor->filename(), editor->toPlainText(), enc))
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
        if (e->document()->isModified())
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
        QTextCursor c(editor->document());
        c.beginEditBlock();
        c.select(QTextCursor::Document);
        c.insertText(e.text);
        c.endEditBlock();
        if (!e.encoding.lineEndings.isEmpty())
            editor->setLineEndings(e.encoding.lineEndings);
        editor->setUseBom(e.encoding.useBom);
        editor->document()->setModified(true);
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
