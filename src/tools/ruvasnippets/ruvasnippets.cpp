/*
 * Hosts the snippets tool: a list of the snippets read from a folder, a pane with the selected
 * snippet's help and expansion, and buttons and a context menu to add, edit, delete and insert
 * snippets. The folder comes from the configuration or the app data directory, and starter
 * snippets are written into it when it does not exist. A file system watcher on the folder and on
 * each snippet file restarts a 200 ms single-shot timer, so a burst of changes ends in one reload
 * that rereads the folder and keeps the selection. Snippets expand in editors either as SnipWord
 * plus a dot plus a name through autocompletion, or as a bare trigger word followed by Tab, caught
 * by an application-wide event filter.
 */
#include "tools/ruvasnippets/ruvasnippets.h"

#include "codeeditor/extensions/autocompletion.h"
#include "core/editor/editortabs.h"
#include "core/editor/ruvaeditor.h"
#include "core/messagebox.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/locale.h"
#include "util/logging.h"
#include "util/tooltiptext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ruva::tools
{

namespace
{

QString tr_(const char *text)
{
    return translate("ruvasnippets", QString::fromUtf8(text));
}

QString snippetsFolder()
{
    // A configured non-empty string wins; otherwise the folder is "snippets" under the app data
    // directory.
    const kel::Value configured = config()->getPath("tools.ruvasnippets.folder");
    if (configured.isString() && !QString::fromStdString(configured.stringOr("")).isEmpty())
        return QString::fromStdString(configured.stringOr(""));
    return QDir(folders().appDataDir).filePath(QStringLiteral("snippets"));
}

// The editor that shows `doc`: the owner found through the document's parents, else the
// focused text editor when it shows that document.
QPlainTextEdit *editorOf(const QTextDocument *doc)
{
    // The first QPlainTextEdit among the parents decides: it is returned only when it shows this
    // very document, and otherwise null is returned without trying the focused widget.
    for (QObject *o = doc ? doc->parent() : nullptr; o; o = o->parent())
        if (auto *edit = qobject_cast<QPlainTextEdit *>(o))
            return edit->document() == doc ? edit : nullptr;
    auto *focused = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    return focused && focused->document() == doc ? focused : nullptr;
}

// The identifier just before the cursor, with "SNIP." in front when it is there.
struct WordBefore {
    QString word;
    bool snipPrefix = false;
    bool afterDot = false; // an attribute ("x.word"), which a trigger must not expand
    int length = 0;        // characters to replace
};

// Matches at the end of the text before the cursor in the current block: an optional dot, then an
// identifier not preceded by a letter, digit or underscore. For a cursor after "x = " followed by
// SnipWord, a dot and "fori", the word is "fori" and the prefix is preceded by a space, so
// snipPrefix is set and length grows from 4 by the prefix size. For "obj.fori" the dot makes
// afterDot true instead.
WordBefore wordBefore(const QTextCursor &cursor)
{
    // A word glued to digits before it ("1fori") is no word of its own.
    static const QRegularExpression re(
        QStringLiteral("(\\.?)(?<![A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_]*)$"));
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    WordBefore w;
    const QRegularExpressionMatch m = re.match(before);
    if (!m.hasMatch())
        return w;
    w.word = m.captured(2);
    w.length = w.word.size();
    if (!m.captured(1).isEmpty()) {
        const QString prefix = RuvaSnippets::SnipWord + QLatin1Char('.');
        // The head runs up to and including the captured dot, because capturedStart(0) is the
        // dot's position.
        const QString head = before.left(m.capturedStart(0) + 1);
        // The prefix counts only at the line start or after a character that is not a letter,
        // digit or underscore, so a longer identifier that merely ends in SnipWord is treated as
        // an attribute.
        if (head.endsWith(prefix) &&
            (head.size() == prefix.size() || !(head.at(head.size() - prefix.size() - 1).isLetterOrNumber() ||
                                              head.at(head.size() - prefix.size() - 1) == '_'))) {
            w.snipPrefix = true;
            w.length += prefix.size();
        } else {
            w.afterDot = true;
        }
    }
    return w;
}

} // namespace

RuvaSnippets::RuvaSnippets(QWidget *parent) : QWidget(parent), _folder(snippetsFolder())
{
    // Starter snippets are written only when the folder is missing. A failure is logged, and the
    // tool goes on with whatever readFolder finds.
    if (!QFileInfo::exists(_folder)) {
        // A first start: a few snippets to show what they look like.
        try {
            for (const Snippet &s : snippets::starterSnippets())
                snippets::writeSnippet(_folder, s);
        } catch (const std::exception &e) {
            logLine(QStringLiteral("Could not create the snippets folder ") + _folder +
                    QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 2, 2, 0);
    auto button = [&](const char *icon, const char *text, auto slot) {
        auto *b = new QToolButton(this);
        b->setIcon(app().icons.value(QString::fromLatin1(icon)));
        b->setText(tr_(text));
        b->setToolTip(tr_(text));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("add", "Add", [this] { addSnippet(); });
    // Edit and Delete act on the current list item and do nothing when none is selected.
    button("application_edit", "Edit", [this] {
        if (!currentName().isEmpty())
            editSnippet(currentName());
    });
    button("page_delete", "Delete", [this] {
        if (!currentName().isEmpty())
            deleteSnippet(currentName());
    });
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    _list = new QTreeWidget(splitter);
    _list->setColumnCount(2);
    _list->setHeaderLabels({tr_("Name"), tr_("Trigger")});
    _list->setRootIsDecorated(false);
    _list->setUniformRowHeights(true);
    _list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    _help = new QTextBrowser(splitter);
    _help->setOpenLinks(false);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    connect(_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        _showHelp(item ? item->text(0) : QString());
    });
    connect(_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { insertSnippet(item->text(0)); });
    connect(_list, &QWidget::customContextMenuRequested, this, &RuvaSnippets::_onContextMenu);

    // The watcher only restarts the timer, so a save that touches the folder and a file in one go
    // leads to a single reload.
    _watcher = new QFileSystemWatcher(this);
    _reloadTimer = new QTimer(this);
    _reloadTimer->setSingleShot(true);
    _reloadTimer->setInterval(200);
    connect(_reloadTimer, &QTimer::timeout, this, &RuvaSnippets::reload);
    connect(_watcher, &QFileSystemWatcher::directoryChanged, _reloadTimer,
            QOverload<>::of(&QTimer::start));
    connect(_watcher, &QFileSystemWatcher::fileChanged, _reloadTimer,
            QOverload<>::of(&QTimer::start));

    reload();
    // The filter is on the whole application so that Tab in any RuvaEditor is seen; the destructor
    // removes it again.
    qApp->installEventFilter(this);
}

RuvaSnippets::~RuvaSnippets()
{
    qApp->removeEventFilter(this);
}

std::optional<QStringList> RuvaSnippets::getAutocompleteNames(const QString &name)
{
    // Only SnipWord itself gets an answer, listing every snippet name; nullopt is returned for any
    // other name.
    if (name != SnipWord)
        return std::nullopt;
    QStringList names;
    for (const Snippet &s : _snippets)
        names << s.name;
    return names;
}

// With a selection nothing happens. After the SnipWord prefix the word is looked up by name, and
// otherwise by trigger. A word after another dot never expands.
void RuvaSnippets::applyAutoCompletion(QTextCursor &cursor)
{
    if (cursor.hasSelection())
        return;
    const WordBefore w = wordBefore(cursor);
    if (w.snipPrefix) {
        if (const std::optional<Snippet> s = snippet(w.word))
            _expandAndPlace(cursor, w.length, s->text);
    } else if (!w.afterDot) {
        if (const std::optional<Snippet> s = snippetForTrigger(w.word))
            _expandAndPlace(cursor, w.length, s->text);
    }
}

bool RuvaSnippets::isSnipName(const QString &fullName)
{
    const QString prefix = SnipWord + QLatin1Char('.');
    return fullName.startsWith(prefix) && snippet(fullName.mid(prefix.size())).has_value();
}

void RuvaSnippets::showHelpForSnip(const QString &fullName)
{
    if (!isSnipName(fullName))
        return;
    // Drops SnipWord and the dot that follows it, leaving the snippet name.
    setCurrentName(fullName.mid(SnipWord.size() + 1));
}

std::optional<Snippet> RuvaSnippets::snippet(const QString &name) const
{
    for (const Snippet &s : _snippets)
        if (s.name == name)
            return s;
    return std::nullopt;
}

std::optional<Snippet> RuvaSnippets::snippetForTrigger(const QString &word) const
{
    // Since the word is never empty past this check, snippets without a trigger can never match.
    if (word.isEmpty())
        return std::nullopt;
    for (const Snippet &s : _snippets)
        if (s.trigger == word)
            return s;
    return std::nullopt;
}

// Returns true only when text was replaced; the Tab filter consumes the key only in that case.
bool RuvaSnippets::expandTrigger(QTextCursor &cursor)
{
    if (cursor.hasSelection())
        return false;
    const WordBefore w = wordBefore(cursor);
    if (w.afterDot || w.snipPrefix)
        return false;
    const std::optional<Snippet> s = snippetForTrigger(w.word);
    if (!s)
        return false;
    _expandAndPlace(cursor, w.length, s->text);
    return true;
}

// The cursor as left by insertExpansion is set on the editor that shows the document, when one is
// found.
void RuvaSnippets::_expandAndPlace(QTextCursor &cursor, int length, const QString &text)
{
    snippets::insertExpansion(cursor, length, text);
    if (QPlainTextEdit *edit = editorOf(cursor.document()))
        edit->setTextCursor(cursor);
}

void RuvaSnippets::saveSnippet(const Snippet &snippet)
{
    // writeSnippet may throw; the reload and the selection happen only after a successful write.
    snippets::writeSnippet(_folder, snippet);
    reload();
    setCurrentName(snippet.name);
}

void RuvaSnippets::reload()
{
    const QString current = currentName();
    // The selection is kept by name. If that snippet is gone, setCurrentName finds no item and
    // only refreshes the help.
    _snippets = snippets::readFolder(_folder);
    _fillList();
    setCurrentName(current);
    _watch();
}

void RuvaSnippets::_watch()
{
    // All file paths are removed and then re-added for the current snippets, so deleted files stop
    // being watched; the folder is added only once.
    if (!_watcher->files().isEmpty())
        _watcher->removePaths(_watcher->files());
    if (!QFileInfo::exists(_folder))
        return;
    if (!_watcher->directories().contains(_folder))
        _watcher->addPath(_folder);
    QStringList files;
    for (const Snippet &s : _snippets)
        files << snippets::filePath(_folder, s.name);
    if (!files.isEmpty())
        _watcher->addPaths(files);
}

void RuvaSnippets::_fillList()
{
    // Blocking signals keeps the clear and refill from firing currentItemChanged for each item;
    // reload shows the help afterwards through setCurrentName.
    const QSignalBlocker block(_list);
    _list->clear();
    for (const Snippet &s : _snippets) {
        auto *item = new QTreeWidgetItem(_list, {s.name, s.trigger});
        // When a snippet has no help, the list's tooltip shows its raw text instead.
        const QString tip = s.help.isEmpty() ? s.text : s.help;
        item->setToolTip(0, plainToolTip(tip));
        item->setToolTip(1, plainToolTip(tip));
    }
}

QString RuvaSnippets::currentName() const
{
    QTreeWidgetItem *item = _list->currentItem();
    return item ? item->text(0) : QString();
}

void RuvaSnippets::setCurrentName(const QString &name)
{
    // Matches column 0 exactly, so "for" does not select "fori".
    const QList<QTreeWidgetItem *> found = _list->findItems(name, Qt::MatchExactly, 0);
    if (!found.isEmpty()) {
        _list->setCurrentItem(found.first());
        _list->scrollToItem(found.first());
    }
    // Shown also when the item was current already (the help may have changed on disk).
    _showHelp(currentName());
}

QString RuvaSnippets::helpText() const
{
    return _help->toPlainText();
}

void RuvaSnippets::_showHelp(const QString &name)
{
    const std::optional<Snippet> s = snippet(name);
    if (!s) {
        _help->setHtml(QStringLiteral("<p>%1</p>")
                           .arg(tr_("Type SNIP. in the editor to insert a snippet, or a "
                                    "snippet's trigger word followed by Tab.")
                                    .toHtmlEscaped()));
        return;
    }
    QString html = QStringLiteral("<p><b>%1</b>").arg(s->name.toHtmlEscaped());
    if (!s->trigger.isEmpty())
        html += QStringLiteral(" &nbsp; %1 <code>%2</code>")
                    .arg(tr_("trigger:").toHtmlEscaped(), s->trigger.toHtmlEscaped());
    html += QStringLiteral("</p>");
    if (!s->help.isEmpty())
        html += QStringLiteral("<p>%1</p>")
                    .arg(s->help.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    // The pane shows the expanded text, as insertion would produce it.
    html += QStringLiteral("<pre>%1</pre>").arg(snippets::expand(s->text).text.toHtmlEscaped());
    _help->setHtml(html);
}

void RuvaSnippets::addSnippet()
{
    bool ok = false;
    const QString name =
        ask::text(this, tr_("New snippet"),
                  tr_("Name of the snippet (letters, digits and underscores):"), QString(), &ok)
            .trimmed();
    if (!ok || name.isEmpty())
        return;
    // The checks run in order: cancel or empty, invalid name, duplicate name. Only then is the
    // file written.
    if (!snippets::isValidName(name)) {
        ask::warning(this, tr_("New snippet"),
                     tr_("A snippet name is made of letters, digits and underscores and does "
                         "not start with a digit."));
        return;
    }
    if (snippet(name)) {
        ask::warning(this, tr_("New snippet"), tr_("There is a snippet of that name already."));
        return;
    }
    // A new snippet starts with placeholder text and is opened in the editor right after it is
    // written.
    Snippet s{name, QString(), tr_("What the snippet is for."),
              QStringLiteral("${1:text}$0")};
    try {
        saveSnippet(s);
    } catch (const std::exception &e) {
        ask::warning(this, tr_("New snippet"),
                     tr_("Could not write the snippet:") + QLatin1Char(' ') +
                         QString::fromUtf8(e.what()));
        return;
    }
    editSnippet(name);
}

void RuvaSnippets::editSnippet(const QString &name)
{
    if (!snippet(name))
        return;
    EditorTabs *editors = app().editors.get();
    if (!editors) {
        logLine(QStringLiteral("Cannot edit snippet ") + name +
                QStringLiteral(": there is no editor"));
        return;
    }
    // Saving the opened file changes it on disk, and the watcher then reloads the list.
    editors->loadFile(snippets::filePath(_folder, name));
}

void RuvaSnippets::deleteSnippet(const QString &name)
{
    if (!snippet(name))
        return;
    // The dialog defaults to No, so pressing Enter does not delete.
    const auto answer = ask::message(
        this, QMessageBox::Question, tr_("Delete snippet"),
        tr_("Delete the snippet %1?").arg(QLatin1Char('\'') + name + QLatin1Char('\'')),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The list is reloaded even when removal fails, so it matches what is on disk.
    if (!QFile::remove(snippets::filePath(_folder, name)))
        ask::warning(this, tr_("Delete snippet"), tr_("Could not delete the snippet's file."));
    reload();
}

void RuvaSnippets::insertSnippet(const QString &name)
{
    const std::optional<Snippet> s = snippet(name);
    EditorTabs *editors = app().editors.get();
    RuvaEditor *editor = editors ? editors->getCurrentEditor() : nullptr;
    if (!s || !editor)
        return;
    QTextCursor cursor = editor->textCursor();
    // Any selection is replaced. A length of 0 means no word before the cursor is removed.
    cursor.removeSelectedText();
    snippets::insertExpansion(cursor, 0, s->text);
    editor->setTextCursor(cursor);
    editor->setFocus();
}

void RuvaSnippets::_onContextMenu(const QPoint &pos)
{
    QTreeWidgetItem *item = _list->itemAt(pos);
    const QString name = item ? item->text(0) : QString();
    QMenu menu(this);
    if (item) {
        menu.addAction(tr_("Insert into the editor"), this, [this, name] { insertSnippet(name); });
        menu.addAction(tr_("Edit"), this, [this, name] { editSnippet(name); });
        menu.addAction(tr_("Delete"), this, [this, name] { deleteSnippet(name); });
        menu.addSeparator();
    }
    menu.addAction(tr_("Add"), this, [this] { addSnippet(); });
    menu.exec(_list->viewport()->mapToGlobal(pos));
}

bool RuvaSnippets::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Only a plain Tab counts; the keypad modifier is ignored, and any other modifier lets the key
    // through.
    if (key->key() != Qt::Key_Tab || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto *editor = qobject_cast<RuvaEditor *>(watched);
    if (!editor || editor->isReadOnly())
        return false;
    // While a completion list is open, Tab is left to the completion.
    if (codeeditor::AutoCompletion *ac = editor->autoCompletion())
        if (ac->autocompleteVisible())
            return false;
    QTextCursor cursor = editor->textCursor();
    if (!expandTrigger(cursor))
        return false;
    editor->setTextCursor(cursor);
    // The key is consumed only after an expansion; otherwise Tab reaches the editor as usual.
    return true;
}

} // namespace ruva::tools
