/*
 * Searches the files under a folder for text. SearchQuery turns the typed text and mode into one
 * regular expression, and NamePatterns picks the files by name. searchText finds at most one hit
 * per line, and searchFile applies it to one file, skipping large and binary ones. FileSearch
 * walks the tree on its own thread, emits results in batches and ends with done; a shared stop
 * flag is polled throughout.
 */
#include "tools/ruvafilebrowser/filesearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ruva::tools
{

namespace
{

// Lines longer than this are shown cut around their match.
constexpr int MaxShownLine = 300;
// Where a NUL byte marks a file as binary (as grep does).
constexpr qint64 BinaryProbe = 8192;
// Files larger than this are not searched (logs, data dumps).
constexpr qint64 MaxFileSize = 64ll * 1024 * 1024;

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Cuts a long line to MaxShownLine characters starting 40 before the match, marking each cut side
// with an ellipsis. A 1000-character line with its match at column 500 shows characters 460 to 759
// with both ellipses.
QString shownLine(const QString &text, int start, int end, int column)
{
    if (end - start <= MaxShownLine)
        return text.mid(start, end - start);
    const int from = std::max(start, start + column - 40);
    const int to = std::min(end, from + MaxShownLine);
    return (from > start ? QStringLiteral("…") : QString()) + text.mid(from, to - from) +
           (to < end ? QStringLiteral("…") : QString());
}

} // namespace

QRegularExpression SearchQuery::expression() const
{
    // An unbalanced pattern is invalid, so an empty query matches nothing: searchText and
    // FileSearch::run both stop on an invalid expression.
    if (text.isEmpty())
        return QRegularExpression(QStringLiteral("("));
    QString pattern = mode == Regex ? text : QRegularExpression::escape(text);
    if (mode == WholeWord)
        pattern = QStringLiteral("(?<!\\w)") + pattern + QStringLiteral("(?!\\w)");
    QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
    if (!matchCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

QString SearchQuery::error() const
{
    // Checked before validity, so an empty query gets its own message instead of the parse error
    // of the pattern expression() returns for it.
    if (text.isEmpty())
        return QCoreApplication::translate("filebrowser", "Nothing to search for.");
    const QRegularExpression re = expression();
    if (re.isValid())
        return QString();
    return QCoreApplication::translate("filebrowser", "Invalid regular expression: %1")
        .arg(re.errorString());
}

QString SearchQuery::modeName(Mode mode)
{
    switch (mode) {
    case WholeWord:
        return QStringLiteral("word");
    case Regex:
        return QStringLiteral("regex");
    case Plain:
        break;
    }
    return QStringLiteral("plain");
}

SearchQuery::Mode SearchQuery::modeFromName(const QString &name)
{
    if (name == QLatin1String("word"))
        return WholeWord;
    if (name == QLatin1String("regex"))
        return Regex;
    return Plain;
}

NamePatterns::NamePatterns(const QString &patterns)
{
    // Patterns split at whitespace, commas and semicolons; a leading ! makes an exclusion. "*.cpp,
    // *.h !moc_*" takes sources and headers except names starting with moc_, in any case.
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    for (QString p : patterns.split(separators, Qt::SkipEmptyParts)) {
        const bool exclude = p.startsWith(QLatin1Char('!'));
        if (exclude)
            p.remove(0, 1);
        if (p.isEmpty())
            continue;
        QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p),
                              QRegularExpression::CaseInsensitiveOption);
        (exclude ? _exclude : _include).append(re);
    }
}

bool NamePatterns::accepts(const QString &fileName) const
{
    for (const QRegularExpression &re : _exclude)
        if (re.match(fileName).hasMatch())
            return false;
    if (_include.isEmpty())
        return true;
    for (const QRegularExpression &re : _include)
        if (re.match(fileName).hasMatch())
            return true;
    return false;
}

QVector<LineHit> searchText(const QString &text, const QRegularExpression &expression,
                            int maxLines, const std::atomic<bool> *stop)
{
    QVector<LineHit> hits;
    if (!expression.isValid() || text.isEmpty())
        return hits;
    const QChar *data = text.constData();
    const int size = text.size();
    int line = 1;
    int lineStart = 0; // start of line `line`
    int offset = 0;
    // The first match checks the subject's encoding; the text does not change afterwards, so
    // later matches skip that check (which would cost the whole text each time).
    QRegularExpression::MatchOptions options = QRegularExpression::NoMatchOption;
    while (offset <= size && hits.size() < maxLines) {
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        const QRegularExpressionMatch m =
            expression.match(text, offset, QRegularExpression::NormalMatch, options);
        options = QRegularExpression::DontCheckSubjectStringMatchOption;
        if (!m.hasMatch())
            break;
        const int start = m.capturedStart();
        // Count the line ends between the current line's start and the match.
        for (int i = lineStart; i < start; ++i) {
            if (data[i] == QLatin1Char('\r')) {
                if (i + 1 < size && data[i + 1] == QLatin1Char('\n'))
                    ++i;
            } else if (data[i] != QLatin1Char('\n')) {
                continue;
            }
            ++line;
            lineStart = i + 1;
        }
        int end = start;
        while (end < size && !isLineEnd(data[end]))
            ++end;
        LineHit hit;
        hit.line = line;
        hit.column = start - lineStart;
        // Under the multiline option a match may run past the line end, so its length is clipped
        // to this line.
        hit.length = std::min(m.capturedEnd(), end) - start;
        hit.text = shownLine(text, lineStart, end, hit.column);
        hits.append(hit);
        // One hit per line: go on from the next line.
        if (end >= size)
            break;
        // Skips the line end (two characters for \r\n) and sets the next line's number and start,
        // so the counting loop resumes there.
        offset = end + ((data[end] == QLatin1Char('\r') && end + 1 < size &&
                         data[end + 1] == QLatin1Char('\n'))
                            ? 2
                            : 1);
        ++line;
        lineStart = offset;
    }
    return hits;
}

QVector<LineHit> searchFile(const QString &path, const QRegularExpression &expression,
                            int maxLines, const std::atomic<bool> *stop)
{
    QFile file(path);
    // QFile reports the size before opening; a file over MaxFileSize, or one that cannot be
    // opened, gives no hits rather than an error.
    if (file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.left(int(BinaryProbe)).contains('\0'))
        return {};
    return searchText(QString::fromUtf8(bytes), expression, maxLines, stop);
}

FileSearch::FileSearch(const QString &folder, const SearchQuery &query,
                       const NamePatterns &patterns, QObject *parent)
    : QThread(parent), _folder(folder), _expression(query.expression()), _patterns(patterns)
{
    // Registering the hit types once per process lets batch carry them across threads through
    // queued connections.
    static const bool registered = [] {
        qRegisterMetaType<ruva::tools::FileHits>();
        qRegisterMetaType<QVector<ruva::tools::FileHits>>();
        return true;
    }();
    (void)registered;
}

FileSearch::~FileSearch()
{
    // Stops and waits, so the thread has finished before the members it reads are destroyed.
    stop();
    wait();
}

void FileSearch::run()
{
    QVector<FileHits> pending;
    int pendingLines = 0;
    int totalLines = 0;
    int files = 0;
    bool anyEmitted = false;
    QElapsedTimer sinceEmit;
    sinceEmit.start();
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        emit batch(pending);
        pending.clear();
        pendingLines = 0;
        anyEmitted = true;
        sinceEmit.restart();
    };

    // Depth first, each folder's files (sorted) before its subfolders, so the results come
    // in the order the folder view shows them.
    QStringList folders{_folder};
    const QDir::Filters filters = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot;
    bool truncated = false;
    while (!folders.isEmpty() && !_stop && !truncated && _expression.isValid()) {
        const QString folder = folders.takeLast();
        const QFileInfoList entries =
            QDir(folder).entryInfoList(filters, QDir::Name | QDir::DirsLast | QDir::IgnoreCase);
        QStringList subfolders;
        for (const QFileInfo &info : entries) {
            if (_stop)
                break;
            if (info.isDir()) {
                // Symlinked folders are not followed, so a link back up the tree cannot make the
                // walk loop.
                if (!info.isSymLink())
                    subfolders.append(info.filePath());
                continue;
            }
            if (!_patterns.accepts(info.fileName()))
                continue;
            ++files;
            QVector<LineHit> lines =
                searchFile(info.filePath(), _expression, MaxLines - totalLines, &_stop);
            if (!lines.isEmpty()) {
                totalLines += lines.size();
                pendingLines += lines.size();
                pending.append(FileHits{info.filePath(), std::move(lines)});
                // The first hits go out at once so results appear quickly; later ones wait for
                // BatchLines lines or BatchMs milliseconds.
                if (!anyEmitted || pendingLines >= BatchLines || sinceEmit.elapsed() >= BatchMs)
                    flush();
                if (totalLines >= MaxLines) {
                    truncated = true;
                    break;
                }
            } else if (sinceEmit.elapsed() >= BatchMs) {
                flush();
            }
        }
        // Reversed so that takeLast() visits them in order.
        for (auto it = subfolders.crbegin(); it != subfolders.crend(); ++it)
            folders.append(*it);
    }
    flush();
    // files counts every file the name patterns accepted, with or without hits.
    emit done(files, truncated, _stop);
}

} // namespace ruva::tools
