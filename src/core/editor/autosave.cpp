/*
 * Implements AutosaveStore over a folder of per-run session folders. start() claims the folders of
 * earlier runs whose lock it can take and deletes those with nothing readable. It then makes a
 * uniquely named folder for this run and locks it. save() writes each document's UTF-8 text to a
 * file named from a hash of its id, then rewrites index.json listing every entry; _readSession()
 * reads such a folder back. discardLeftovers() and cleanExit() delete the files before releasing
 * the lock and removing the folder.
 */
#include "core/editor/autosave.h"

#include "core/editor/fileio.h"
#include "util/folders.h"
#include "util/logging.h"
#include "util/privatefiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <algorithm>
#include <atomic>

namespace ruva
{

namespace
{

const QString kLockName = QStringLiteral("running.lock");
const QString kIndexName = QStringLiteral("index.json");

// The first 24 hex digits of the SHA-1 of the UTF-8 id, plus ".txt": any id, even one holding
// slashes, maps to a flat name, and the same id always reuses the same file.
QString textFileName(const QString &docId)
{
    return QString::fromLatin1(
               QCryptographicHash::hash(docId.toUtf8(), QCryptographicHash::Sha1).toHex().left(24))
           + QStringLiteral(".txt");
}

// The index records the derived file name, so _readSession opens the text without recomputing the
// hash.
QJsonObject toJson(const AutosaveEntry &e)
{
    QJsonObject o;
    o.insert("id", e.docId);
    o.insert("file", textFileName(e.docId));
    o.insert("path", e.originalPath);
    o.insert("name", e.name);
    o.insert("time", e.time.toString(Qt::ISODateWithMs));
    o.insert("encoding", e.encoding.encoding);
    o.insert("lineEndings", lineEndingName(e.encoding.lineEndings));
    o.insert("useBom", e.encoding.useBom);
    return o;
}

// A lock file records the application's name, and a later run takes a live holder for stale
// when that name is not its executable's file name; so the name is the executable's while
// locks are taken.
class ExecutableNameForLocks
{
public:
    ExecutableNameForLocks()
    {
        // Without an application object nothing is changed, and the destructor then restores
        // nothing.
        if (!QCoreApplication::instance())
            return;
        _saved = QCoreApplication::applicationName();
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // The name is replaced, and marked for restoring, only when it differs from the
        // executable's file name.
        if (!exe.isEmpty() && exe != _saved) {
            QCoreApplication::setApplicationName(exe);
            _changed = true;
        }
    }
    ~ExecutableNameForLocks()
    {
        if (_changed)
            QCoreApplication::setApplicationName(_saved);
    }

private:
    QString _saved;
    bool _changed = false;
};

} // namespace

struct AutosaveStore::Session {
    QString folder;
    std::unique_ptr<QLockFile> lock;
};

AutosaveStore::AutosaveStore(const QString &folder)
    : _folder(folder.isEmpty() ? defaultFolder() : folder)
{
}

AutosaveStore::~AutosaveStore() = default;

QString AutosaveStore::defaultFolder() { return folders().appDataDir + QStringLiteral("/autosave"); }

bool AutosaveStore::start()
{
    if (_active)
        return true;
    // Unsaved text is for its user's eyes only.
    if (!makePrivateFolder(_folder)) {
        logLine(QStringLiteral("autosave: cannot create folder ") + _folder);
        return false;
    }
    // Lives until start() returns, covering both the claims below and this session's own lock.
    const ExecutableNameForLocks lockName;
    // Claim the sessions of runs whose process is gone (tryLock removes a stale lock).
    const QStringList subs = QDir(_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                     QDir::Time | QDir::Reversed);
    for (const QString &sub : subs) {
        const QString path = _folder + QLatin1Char('/') + sub;
        auto lock = std::make_unique<QLockFile>(path + QLatin1Char('/') + kLockName);
        // Age alone never makes a live run's marker stale.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue; // another instance is running with it
        // A claimable folder with no readable document is not kept: its lock is released first,
        // since the lock file lies inside the folder being removed.
        if (_readSession(path).isEmpty()) {
            lock->unlock();
            QDir(path).removeRecursively();
            continue;
        }
        // The lock moves into the Session and stays held, so another instance starting now skips
        // this folder.
        _claimed.push_back(std::make_unique<Session>(Session{path, std::move(lock)}));
    }

    // A folder of our own: never one that exists already, even when two stores of this
    // process start within the same millisecond (cleaning up after a failure below would
    // otherwise delete the other store's copies).
    static std::atomic<int> sessionCounter{0};
    // The stem joins the UTC time to the millisecond and the process id; the counter makes
    // "<stem>-0", "<stem>-1" and so on. mkdir fails on an existing folder, so up to 100 names are
    // tried.
    const QString stem = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
                         + QStringLiteral("-%1").arg(QCoreApplication::applicationPid());
    _session.clear();
    for (int attempt = 0; attempt < 100 && _session.isEmpty(); ++attempt) {
        const QString candidate =
            _folder + QLatin1Char('/') + stem + QStringLiteral("-%1").arg(sessionCounter++);
        if (QDir().mkdir(candidate)) {
            // Only the owner may read, write or enter the session folder.
            QFile::setPermissions(candidate, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner);
            _session = candidate;
        }
    }
    if (_session.isEmpty()) {
        logLine(QStringLiteral("autosave: cannot create a folder in ") + _folder);
        return false;
    }
    _lock = std::make_unique<QLockFile>(_session + QLatin1Char('/') + kLockName);
    _lock->setStaleLockTime(0);
    // Without its running marker the new folder is removed and the store stays inactive.
    if (!_lock->tryLock(0)) {
        logLine(QStringLiteral("autosave: cannot create the running marker in ") + _session);
        _lock.reset();
        QDir(_session).removeRecursively();
        return false;
    }
    _active = true;
    return true;
}

bool AutosaveStore::save(const QString &docId, const QString &originalPath, const QString &text,
                         const AutosaveEncoding &encoding)
{
    // Before start(), after cleanExit() or for an empty id nothing is written.
    if (!_active || docId.isEmpty())
        return false;
    AutosaveEntry entry;
    entry.docId = docId;
    entry.originalPath = originalPath;
    // The display name is the file's base name, or the id itself for a document without a file.
    entry.name = originalPath.isEmpty() ? docId : QFileInfo(originalPath).fileName();
    entry.time = QDateTime::currentDateTimeUtc();
    entry.encoding = encoding;
    try {
        // The text first: an index never names a copy that is not complete.
        const QString copy = _session + QLatin1Char('/') + textFileName(docId);
        writeFileAtomic(copy, text.toUtf8());
        // Owner-only read and write, as for the folder.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    } catch (const std::exception &e) {
        _lastError = QString::fromStdString(e.what());
        logLine(QStringLiteral("autosave: ") + _lastError);
        return false;
    }
    // A repeated id replaces its entry, so the index lists each id once; its text file was
    // overwritten under the same name.
    auto it = std::find_if(_entries.begin(), _entries.end(),
                           [&docId](const AutosaveEntry &e) { return e.docId == docId; });
    if (it != _entries.end())
        *it = entry;
    else
        _entries.append(entry);
    // The result reports the index write; the text is already on disk even when this fails.
    return _writeIndex();
}

void AutosaveStore::remove(const QString &docId)
{
    if (!_active)
        return;
    auto it = std::find_if(_entries.begin(), _entries.end(),
                           [&docId](const AutosaveEntry &e) { return e.docId == docId; });
    if (it == _entries.end())
        return;
    // The entry leaves the index before its text is deleted, the reverse of save()'s order, so the
    // index never names a copy that is gone.
    _entries.erase(it);
    _writeIndex();
    QFile::remove(_session + QLatin1Char('/') + textFileName(docId));
}

QStringList AutosaveStore::savedIds() const
{
    QStringList ids;
    for (const AutosaveEntry &e : _entries)
        ids.append(e.docId);
    return ids;
}

bool AutosaveStore::_writeIndex()
{
    QJsonArray docs;
    for (const AutosaveEntry &e : qAsConst(_entries))
        docs.append(toJson(e));
    QJsonObject root;
    // The process id goes into the index; _readSession does not read it.
    root.insert("pid", QCoreApplication::applicationPid());
    root.insert("documents", docs);
    try {
        const QString index = _session + QLatin1Char('/') + kIndexName;
        writeFileAtomic(index, QJsonDocument(root).toJson(QJsonDocument::Indented));
        QFile::setPermissions(index, QFile::ReadOwner | QFile::WriteOwner);
    } catch (const std::exception &e) {
        _lastError = QString::fromStdString(e.what());
        logLine(QStringLiteral("autosave: ") + _lastError);
        return false;
    }
    return true;
}

QList<AutosaveEntry> AutosaveStore::_readSession(const QString &folder)
{
    QList<AutosaveEntry> entries;
    QFile index(folder + QLatin1Char('/') + kIndexName);
    // A missing or unreadable index gives an empty list, which start() takes as a session to
    // delete.
    if (!index.open(QIODevice::ReadOnly))
        return entries;
    // Malformed JSON gives a null document, hence an empty array and no entries.
    const QJsonArray docs = QJsonDocument::fromJson(index.readAll()).object().value("documents").toArray();
    for (const QJsonValue &v : docs) {
        const QJsonObject o = v.toObject();
        const QString file = o.value("file").toString();
        // Only names that this store makes (no path parts from a damaged index).
        if (file.isEmpty() || file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')))
            continue;
        QFile text(folder + QLatin1Char('/') + file);
        // An entry whose text file cannot be opened is skipped.
        if (!text.open(QIODevice::ReadOnly))
            continue;
        AutosaveEntry e;
        e.docId = o.value("id").toString();
        e.originalPath = o.value("path").toString();
        e.name = o.value("name").toString();
        e.time = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs);
        const QByteArray saved = text.readAll();
        // With the size: the QByteArray overload stops at the first NUL byte.
        e.text = QString::fromUtf8(saved.constData(), saved.size());
        e.encoding.encoding = o.value("encoding").toString();
        e.encoding.lineEndings = lineEndingSequence(o.value("lineEndings").toString());
        // When the stored name yields no sequence, "\n" is used.
        if (e.encoding.lineEndings.isEmpty())
            e.encoding.lineEndings = QStringLiteral("\n");
        e.encoding.useBom = o.value("useBom").toBool();
        entries.append(e);
    }
    return entries;
}

QList<AutosaveEntry> AutosaveStore::leftovers() const
{
    QList<AutosaveEntry> all;
    // Each call re-reads every claimed folder from disk; hasLeftovers() does the same.
    for (const auto &s : _claimed)
        all += _readSession(s->folder);
    return all;
}

bool AutosaveStore::hasLeftovers() const { return !leftovers().isEmpty(); }

void AutosaveStore::discardLeftovers()
{
    for (auto &s : _claimed) {
        // Files first, the marker last: a run that dies here leaves a claimable folder.
        QDir dir(s->folder);
        for (const QString &f : dir.entryList(QDir::Files))
            if (f != kLockName)
                dir.remove(f);
        // The lock is released before removeRecursively, which also deletes the lock file.
        s->lock->unlock();
        dir.removeRecursively();
    }
    _claimed.clear();
}

void AutosaveStore::cleanExit()
{
    if (_active) {
        QDir dir(_session);
        for (const QString &f : dir.entryList(QDir::Files))
            if (f != kLockName)
                dir.remove(f);
        // The marker goes after the copies, as in discardLeftovers(); afterwards start() could
        // begin a new session.
        _lock->unlock();
        dir.removeRecursively();
        _lock.reset();
        _entries.clear();
        _active = false;
    }
    // Leftovers kept for later lose their claim so that the next start offers them again.
    for (auto &s : _claimed)
        s->lock->unlock();
    // Dropping the sessions also frees their QLockFile objects.
    _claimed.clear();
}

} // namespace ruva
