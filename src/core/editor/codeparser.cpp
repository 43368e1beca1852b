/*
 * Runs the parse queue on a background thread and answers questions about stored results. The
 * `Shared` block is held through a `shared_ptr` by both the `CodeParser` and the thread's lambda.
 * `parseThis` pushes text snapshots and `run` pops the newest, calls `analyze`, stores the result
 * and queues a call to the notifier's `_deliver`. `start` runs once. `stop` sets the exit flag and
 * waits. The destructor clears the notifier before it stops the thread, then joins a finished
 * thread or detaches a busy one. Queries take a result snapshot from `getResult` and walk its tree
 * by line and indentation column.
 */
#include "core/editor/codeparser.h"


#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ruva
{

// Runs on the notifier's thread because `run` posts it as a queued call. `resultStored` fires for
// every stored result; `parserDone` fires only while `_editors` is set, and that `QPointer` turns
// null once the editor collection is destroyed.
void ParserNotifier::_deliver(const QString &editorId)
{
    emit resultStored(editorId);
    if (_editors)
        emit parserDone();
}

// Everything the worker thread touches. It is shared with the thread so that a
// thread still finishing an analysis after the parser is gone stays valid.
struct CodeParser::Shared {
    // A copy of the editor's text, so the thread never reads the widget itself.
    struct Job {
        QString editorId;
        QString text;
    };

    mutable std::recursive_mutex lock; // guards jobs, results, notifier
    // `parseThis` removes an editor's older entry before it appends the new one, so each editor
    // has at most one job. `run` pops from the back, so the most recently queued editor is
    // analysed first.
    std::vector<Job> jobs;             // oldest first; the last is served first
    QHash<QString, std::shared_ptr<const ParseResult>> results;
    QString analysing;           // the editor whose text the thread is analysing
    bool dropAnalysis = false;   // that editor was forgotten meanwhile
    ParserNotifier *notifier = nullptr;

    // Read by `analyze` through a pointer so that it can abandon an analysis halfway, and by the
    // predicate in `sleep`.
    std::atomic<bool> exit{false};
    // Atomic because `analysisCount` reads it without taking `lock`.
    std::atomic<int> analyses{0};
    // Guards `finished`, `started` and `thread`. `wake` both cuts `sleep` short when exit is set
    // and tells `stop` that the thread has finished.
    std::mutex waitMutex; // for the polls and stop()
    std::condition_variable wake;
    bool finished = false;
    std::thread thread;
    bool started = false;

    // Sleeps up to `ms` milliseconds; true when the exit flag is set.
    bool sleep(int ms)
    {
        // `stop` sets `exit` and notifies while holding `waitMutex`, so a thread about to wait
        // still sees the flag in the predicate and does not sleep the full time.
        std::unique_lock<std::mutex> guard(waitMutex);
        wake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return exit.load(); });
        return exit.load();
    }

    // Waits 500 ms once, then takes at most one job per 100 ms poll. For example, three queued
    // editors take at least 300 ms after that first pause.
    void run()
    {
        if (!sleep(500)) {
            while (!sleep(100)) {
                Job job;
                bool have = false;
                {
                    std::lock_guard<std::recursive_mutex> guard(lock);
                    if (!jobs.empty()) {
                        job = std::move(jobs.back());
                        jobs.pop_back();
                        have = true;
                        // Records the editor in flight so that a `forget` call during the unlocked
                        // analysis can mark it. The drop mark is reset for each new job.
                        analysing = job.editorId;
                        dropAnalysis = false;
                    }
                }
                if (!have)
                    continue;
                std::shared_ptr<ParseResult> result;
                try {
                    // Returns null when the exit flag is raised during the analysis.
                    result = CodeParser::analyze(job.text, job.editorId, &exit);
                } catch (...) {
                    // Out of memory on absurd input: this text gives no structure.
                    result = nullptr;
                }
                // On exit, the result is not stored and no delivery is queued.
                if (exit.load())
                    break;
                // The lock is taken again, so a `forget` that happened while the analysis ran is
                // seen here through `dropAnalysis`.
                std::lock_guard<std::recursive_mutex> guard(lock);
                analysing.clear();
                // A null result (from an exception or an abandoned analysis) and a forgotten
                // editor leave `results` and the counter unchanged.
                if (!result || dropAnalysis)
                    continue;
                ++analyses;
                results.insert(job.editorId, result);
                // `notifier` is read under `lock`, and the destructor clears it under the same
                // lock, so once it is cleared no new delivery is queued. `n` is the context
                // object, so the lambda runs in its thread's event loop.
                if (notifier) {
                    ParserNotifier *n = notifier;
                    const QString id = job.editorId;
                    QMetaObject::invokeMethod(
                        n, [n, id] { n->_deliver(id); }, Qt::QueuedConnection);
                }
            }
        }
        // `finished` is set under `waitMutex` and broadcast, so both `stop` and the destructor can
        // see it.
        std::lock_guard<std::mutex> guard(waitMutex);
        finished = true;
        wake.notify_all();
    }
};

// The notifier belongs to the thread that builds the parser. The parser deletes it itself; it has
// no `QObject` parent.
CodeParser::CodeParser() : _shared(std::make_shared<Shared>()), _notifier(new ParserNotifier)
{
    _shared->notifier = _notifier;
}

// Clears the notifier first so that the thread stops queuing calls to an object about to be
// deleted. It then allows 0.1 s for the thread to end. A finished thread is joined; a busy one is
// detached, and its lambda keeps its own reference to `Shared`.
CodeParser::~CodeParser()
{
    {
        std::lock_guard<std::recursive_mutex> guard(_shared->lock);
        _shared->notifier = nullptr;
    }
    stop(0.1);
    std::lock_guard<std::mutex> guard(_shared->waitMutex);
    if (_shared->thread.joinable()) {
        if (_shared->finished)
            _shared->thread.join();
        else
            _shared->thread.detach();
    }
    delete _notifier;
}

// Idempotent under `waitMutex`. The lambda captures a copy of the `shared_ptr`. Because `exit` is
// never reset, a start after `stop` ends the thread right after its first sleep.
void CodeParser::start()
{
    std::lock_guard<std::mutex> guard(_shared->waitMutex);
    if (_shared->started)
        return;
    _shared->started = true;
    std::shared_ptr<Shared> shared = _shared;
    _shared->thread = std::thread([shared] { shared->run(); });
}

// The exit flag is set and broadcast before waiting, so a sleeping thread wakes at once. A thread
// inside `analyze` ends only when `analyze` next checks the flag.
bool CodeParser::stop(double timeout)
{
    Shared &s = *_shared;
    {
        std::lock_guard<std::mutex> guard(s.waitMutex);
        s.exit = true;
        s.wake.notify_all();
    }
    std::unique_lock<std::mutex> guard(s.waitMutex);
    // A parser that was never started counts as stopped.
    if (!s.started)
        return true;
    // A negative timeout becomes zero. Seconds are converted to nanoseconds, so 0.1 becomes
    // 100,000,000 ns.
    const auto limit = std::chrono::duration<double>(timeout < 0 ? 0 : timeout);
    s.wake.wait_for(guard, std::chrono::duration_cast<std::chrono::nanoseconds>(limit),
                    [&s] { return s.finished; });
    // Joins here when the thread ended in time, so the destructor later finds nothing joinable.
    if (s.finished && s.thread.joinable())
        s.thread.join();
    return s.finished;
}

bool CodeParser::isRunning() const
{
    std::lock_guard<std::mutex> guard(_shared->waitMutex);
    return _shared->started && !_shared->finished;
}

// At most one earlier entry can exist for an editor, so breaking after the first erase is enough.
// The new entry goes to the back, which makes this editor the next one served.
void CodeParser::parseThis(const QString &text, const QString &editorId)
{
    std::lock_guard<std::recursive_mutex> guard(_shared->lock);
    auto &jobs = _shared->jobs;
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
        if (it->editorId == editorId) {
            jobs.erase(it);
            break;
        }
    }
    jobs.push_back({editorId, text});
}

void CodeParser::parseThis(const QPlainTextEdit *editor, const QString &editorId)
{
    // The text is copied on the calling thread; the worker only ever sees the `QString`.
    parseThis(editor->toPlainText(), editorId);
}

CodeParser::ResultPtr CodeParser::getResult(const QString &editorId) const
{
    std::lock_guard<std::recursive_mutex> guard(_shared->lock);
    // Returns a copy of the shared pointer, so a caller keeps a valid tree even after a newer
    // result replaces it. Returns null when the editor has no result.
    return _shared->results.value(editorId);
}

void CodeParser::forget(const QString &editorId)
{
    // Removes every queued job for the editor and its stored result. An analysis already in flight
    // is only marked, and `run` discards it when it finishes.
    std::lock_guard<std::recursive_mutex> guard(_shared->lock);
    auto &jobs = _shared->jobs;
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                              [&](const Shared::Job &job) { return job.editorId == editorId; }),
               jobs.end());
    _shared->results.remove(editorId);
    if (_shared->analysing == editorId)
        _shared->dropAnalysis = true;
}

int CodeParser::analysisCount() const
{
    return _shared->analyses.load();
}

// ---- queries ----------------------------------------------------------------------------

QStringList CodeParser::getFictiveNameSpace(const QString &editorId,
                                            const QTextCursor &cursor) const
{
    // Cursor form: `blockNumber()` counts from 0 and `positionInBlock()` is the column.
    return getFictiveNameSpace(editorId, cursor.blockNumber(), cursor.positionInBlock());
}

// Collects class and def names level by level. At each level it looks for the item whose span
// `[linenr, linenr2)` contains `line`, and goes into it only when `column` is right of its indent.
// Names directly inside a class are skipped, because `inClass` is true for that level; names
// inside a method are collected again. For example, with `A` spanning 1 to 10 at indent 0, `line`
// 5 and `column` 8 collect `A`'s top-level siblings, then step into `A`.
QStringList CodeParser::getFictiveNameSpace(const QString &editorId, int line, int column) const
{
    QStringList names;
    ResultPtr result = getResult(editorId);
    if (!result)
        return names;
    const std::vector<FictiveObject *> *items = &result->rootItem()->children;
    bool inClass = false;
    while (true) {
        const FictiveObject *current = nullptr;
        for (const FictiveObject *item : *items) {
            if (!item->isClassOrDef())
                continue;
            if (!inClass)
                names << item->name;
            if (item->linenr <= line && line < item->linenr2)
                current = item;
        }
        // Ends the walk when no item contains the line, or when the cursor is at or left of the
        // item's indentation.
        if (!current || current->indent >= column)
            break;
        items = &current->children;
        inClass = current->isA("class");
    }
    return names;
}

// Follows the chain of items that contain `line`. Every def on the path whose self parameter
// equals `selfname` sets `cls` to that def's parent, so the deepest such method decides. The
// analysis sets a `selfname` only on defs directly inside a class.
const FictiveObject *CodeParser::_getFictiveCurrentClass(const ParseResult &result, int line,
                                                         int column, const QString &selfname)
{
    const FictiveObject *cls = nullptr;
    const std::vector<FictiveObject *> *items = &result.rootItem()->children;
    while (true) {
        const FictiveObject *current = nullptr;
        for (const FictiveObject *item : *items) {
            // Stops at the first item that starts after the line; later items at this level are
            // not examined.
            if (item->linenr > line)
                break;
            if (item->linenr <= line && line < item->linenr2) {
                current = item;
                if (item->isA("def") && !item->selfname.isNull() && item->selfname == selfname)
                    cls = item->parent;
            }
        }
        if (!current || current->indent >= column)
            break;
        items = &current->children;
    }
    return cls;
}

// Resolves a dotted name one part at a time. A middle part takes the first child of that name of
// any type; the last part must also have the requested type. With `handleSelf`, the first part is
// replaced by the enclosing class's name when it is that method's self name, so `self.Inner`
// inside a method of class `A` is looked up as `A.Inner`. `split` always yields at least one part,
// so `parts[0]` exists.
CodeParser::ItemPtr CodeParser::_getFictiveItem(const QString &name, const char *type,
                                                const QString &editorId, int line, int column,
                                                bool handleSelf) const
{
    ResultPtr result = getResult(editorId);
    if (!result)
        return nullptr;
    QStringList parts = name.split(QLatin1Char('.'));
    if (handleSelf) {
        if (const FictiveObject *cls = _getFictiveCurrentClass(*result, line, column, parts[0]))
            parts[0] = cls->name;
    }
    const std::vector<FictiveObject *> *items = &result->rootItem()->children;
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        const FictiveObject *next = nullptr;
        for (const FictiveObject *item : *items) {
            if (item->name != parts[i])
                continue;
            if (!last) {
                next = item;
                break;
            }
            if (item->isA(type))
                return ParseResult::handle(result, item);
        }
        if (!next)
            return nullptr;
        items = &next->children;
    }
    return nullptr;
}

CodeParser::ItemPtr CodeParser::getFictiveClass(const QString &name, const QString &editorId,
                                                const QTextCursor &cursor, bool handleSelf) const
{
    return getFictiveClass(name, editorId, cursor.blockNumber(), cursor.positionInBlock(),
                           handleSelf);
}

CodeParser::ItemPtr CodeParser::getFictiveClass(const QString &name, const QString &editorId,
                                                int line, int column, bool handleSelf) const
{
    return _getFictiveItem(name, "class", editorId, line, column, handleSelf);
}

QString CodeParser::getFictiveSignature(const QString &name, const QString &editorId,
                                        const QTextCursor &cursor, bool handleSelf) const
{
    return getFictiveSignature(name, editorId, cursor.blockNumber(), cursor.positionInBlock(),
                               handleSelf);
}

QString CodeParser::getFictiveSignature(const QString &name, const QString &editorId, int line,
                                        int column, bool handleSelf) const
{
    // A def is tried first. Otherwise a class of that name answers with its `__init__` signature,
    // so `A` with `__init__(self, x)` gives `A(self, x)`, and `A.f` with signature `self, y` gives
    // `f(self, y)`.
    ItemPtr item = _getFictiveItem(name, "def", editorId, line, column, handleSelf);
    if (!item) {
        ItemPtr cls = _getFictiveItem(name, "class", editorId, line, column, handleSelf);
        if (!cls)
            return QString();
        for (const FictiveObject *child : cls->children) {
            if (child->isA("def") && child->name == QLatin1String("__init__")) {
                // The aliasing constructor of `shared_ptr` shares ownership with `cls` (and so
                // with its result) while pointing at the `__init__` child.
                item = ItemPtr(cls, child);
                break;
            }
        }
        if (!item)
            return QString();
    }
    const QString last = name.section(QLatin1Char('.'), -1);
    return last + QLatin1Char('(') + item->sig + QLatin1Char(')');
}

std::pair<QStringList, QHash<QString, QString>>
CodeParser::getFictiveImports(const QString &editorId) const
{
    std::pair<QStringList, QHash<QString, QString>> answer;
    ResultPtr result = getResult(editorId);
    if (!result)
        return answer;
    // Names keep `importList` order. `QHash::insert` replaces an earlier entry, so a later import
    // line of the same name wins. A name whose statement comes back empty appears in `first` but
    // not in `second`.
    for (const FictiveObject *item : result->importList()) {
        answer.first << item->name;
        // The shell runs this to import the name: never the stored line itself.
        const QString statement = ImportStatement(item->text, item->name);
        if (!statement.isEmpty())
            answer.second.insert(item->name, statement);
    }
    return answer;
}

} // namespace ruva
