#pragma once
// Search in files for the file browser: the query, the search of one file's text, and a
// worker thread that walks a folder and hands its hits to the main thread in batches.

#include <QMetaType>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>

namespace ruva::tools
{

struct SearchQuery {
    enum Mode { Plain, WholeWord, Regex };
    QString text;
    Mode mode = Plain;
    bool matchCase = false;

    // The expression that finds the text; invalid for a bad regular expression or empty text.
    QRegularExpression expression() const;
    // Why expression() is invalid, or empty.
    QString error() const;

    static QString modeName(Mode mode);
    static Mode modeFromName(const QString &name);
};

// One matching line.
struct LineHit {
    int line = 0;    // 1-based
    int column = 0;  // 0-based, of the first match on the line
    int length = 0;  // of that match
    QString text;    // the line, without its line ending (cut when very long)
};

struct FileHits {
    QString path;
    QVector<LineHit> lines;
};

// File name patterns of the browser's filter: "*.py *.txt" shows only those, "!*.pyc" hides;
// separated by spaces, commas or semicolons. No include pattern means every file.
class NamePatterns
{
public:
    NamePatterns() = default;
    explicit NamePatterns(const QString &patterns);
    bool accepts(const QString &fileName) const;
    bool isEmpty() const { return _include.isEmpty() && _exclude.isEmpty(); }

private:
    QVector<QRegularExpression> _include;
    QVector<QRegularExpression> _exclude;
};

// The matching lines of one file's text (lines end at LF, CR LF or CR). Stops early when
// `stop` becomes true or `maxLines` lines were found.
QVector<LineHit> searchText(const QString &text, const QRegularExpression &expression,
                            int maxLines = 1 << 30, const std::atomic<bool> *stop = nullptr);

// Reads a file and searches it; binary files (a NUL byte near the start) and files that
// cannot be read give no hits.
QVector<LineHit> searchFile(const QString &path, const QRegularExpression &expression,
                            int maxLines = 1 << 30, const std::atomic<bool> *stop = nullptr);

// Walks `folder` (hidden files and folders skipped, symbolic links to folders not followed)
// and searches every file the patterns accept. Emits `batch` from its own thread, queued to
// the receiver, at most every few milliseconds and at most `batchLines` lines at once, and
// `done` at the end.
class FileSearch : public QThread
{
    Q_OBJECT
public:
    FileSearch(const QString &folder, const SearchQuery &query, const NamePatterns &patterns,
               QObject *parent = nullptr);
    ~FileSearch() override;

    // Asks the search to end soon; safe from any thread.
    void stop() { _stop = true; }
    bool stopRequested() const { return _stop; }

    // Search-wide cap: past it the search ends and `done` reports truncated.
    static constexpr int MaxLines = 20000;
    static constexpr int BatchLines = 400;
    static constexpr int BatchMs = 30;

signals:
    void batch(const QVector<ruva::tools::FileHits> &files);
    // `files` searched; `truncated` when MaxLines was reached; `stopped` when asked to stop.
    void done(int files, bool truncated, bool stopped);

protected:
    void run() override;

private:
    QString _folder;
    QRegularExpression _expression;
    NamePatterns _patterns;
    std::atomic<bool> _stop{false};
};

} // namespace ruva::tools

Q_DECLARE_METATYPE(ruva::tools::FileHits)
