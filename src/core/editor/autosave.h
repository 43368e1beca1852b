#pragma once
// AutosaveStore: copies of unsaved documents kept on disk, so that a run that ends
// without closing cleanly (a crash, a kill, a power cut) leaves the user's text behind
// for the next start.
//
// Every run owns one session folder under the autosave folder, holding a lock file with
// the process id (the running marker), one text file per document and an index, each
// written atomically. A clean exit removes the session folder. At start the folders of
// earlier sessions whose lock is stale (their process is gone) are claimed: their
// documents are the leftovers, offered for restoring until they are discarded. A session
// folder whose process still runs (another instance) is left alone.
//
// Driven by the editor tabs: `start()` once at start-up, `leftovers()` for the restore
// question, then `discardLeftovers()`; `save()` some seconds after the last edit of a
// dirty document, `remove()` when it is saved, closed or renamed; `cleanExit()` when the
// window has closed with every document settled. Main thread only.

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QLockFile;

namespace ruva
{

// How the document is written to its file, so that a restored copy saves the same way.
struct AutosaveEncoding {
    QString encoding;    // informative, e.g. "utf-8" or "iso8859-1"; may be empty
    QString lineEndings; // "\n", "\r" or "\r\n"
    bool useBom = false;
};

struct AutosaveEntry {
    QString docId;        // the document's id when it was saved
    QString originalPath; // its file, empty for a new document
    QString name;         // display name: the file's base name, or "<tmp {}>" for a new one
    QDateTime time;       // when the copy was written (UTC)
    QString text;
    AutosaveEncoding encoding;
};

class AutosaveStore
{
public:
    // `folder` defaults to the autosave folder in the user's data folder.
    explicit AutosaveStore(const QString &folder = QString());
    // Releases the locks; the session's files stay (only cleanExit() removes them).
    ~AutosaveStore();
    AutosaveStore(const AutosaveStore &) = delete;
    AutosaveStore &operator=(const AutosaveStore &) = delete;

    static QString defaultFolder();
    QString folder() const { return _folder; }
    QString sessionFolder() const { return _session; }

    // Creates this run's session folder and its running marker and claims the folders of
    // runs that ended without a clean exit. False (and logged) when the folder cannot be
    // used; the store then does nothing.
    bool start();
    bool isActive() const { return _active; }

    // Keeps a copy of a document (replacing the previous copy of `docId`). False when it
    // could not be written (logged, and the reason in lastError()); the previous copy then
    // stays.
    bool save(const QString &docId, const QString &originalPath, const QString &text,
              const AutosaveEncoding &encoding = {});
    const QString &lastError() const { return _lastError; }
    void remove(const QString &docId);
    // Ids of the documents that this run keeps copies of.
    QStringList savedIds() const;

    // Documents left by earlier runs that did not end cleanly, oldest session first.
    QList<AutosaveEntry> leftovers() const;
    bool hasLeftovers() const;
    // Deletes the claimed leftovers (after restoring them or when the user declines).
    void discardLeftovers();

    // A clean exit: removes this run's copies and its marker. Unclaimed or kept leftovers
    // stay for the next start.
    void cleanExit();

private:
    struct Session;
    static QList<AutosaveEntry> _readSession(const QString &folder);
    bool _writeIndex();

    QString _folder;
    QString _session;
    bool _active = false;
    std::unique_ptr<QLockFile> _lock;
    std::vector<std::unique_ptr<Session>> _claimed;
    QList<AutosaveEntry> _entries; // this run's copies (text not kept)
    QString _lastError;
};

} // namespace ruva
