/*
 * Loads the shared command history at construction and keeps it in memory as entries that save()
 * writes back as UTF-8 lines. append() adds a date line on a new day, moves a repeated command to
 * the end and halves the list once it passes max_commands. Each change emits command_added,
 * command_removed or commands_reset. Searches walk from newest to oldest. A file that exists but
 * fails to read sets _unreadable, after which save() does nothing.
 */
#include "core/shell/history.h"

#include "util/logging.h"
#include "util/privatefiles.h"
#include "util/startupnotes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

namespace ruva
{

namespace
{

// Prefix of every date line: append() writes it before a yyyy-MM-dd date, and _load() only parses
// lines that start with it.
const QLatin1String dateMarker("# ==== ");

// Drops trailing whitespace only, so a command's indentation stays; for example "  x = 1 \t"
// becomes "  x = 1".
QString rstrip(const QString &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

CommandHistory::CommandHistory(const QString &fname, const QString &dataDir, QObject *parent)
    : QObject(parent), _fname(fname), _dataDir(dataDir)
{
    _load();
}

QString CommandHistory::filePath() const
{
    if (_fname.isEmpty())
        return QString();
    return QDir(_dataDir).filePath(_fname);
}

QDate CommandHistory::_parseDateLine(const QString &line)
{
    // The text between the first and the second "====".
    const QStringList parts = line.split(QStringLiteral("===="));
    if (parts.size() < 2)
        return QDate();
    // Month and day may have one digit; QDate gives an invalid date for values out of range, such
    // as 2026-13-01, and callers skip those.
    static const QRegularExpression form(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)"));
    const QRegularExpressionMatch m = form.match(parts.at(1).trimmed());
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

void CommandHistory::_load()
{
    if (_fname.isEmpty())
        return;
    const QString path = filePath();
    QFile file(path);
    if (!file.exists()) {
        // Create it empty, so that the user finds where the history goes.
        if (!file.open(QIODevice::WriteOnly))
            logError(QStringLiteral("An error occurred while loading the history: ") +
                     file.errorString());
        else
            restrictToOwner(file);
        return;
    }
    // A history that cannot be read whole is never written over: saving would replace the
    // commands it holds with this session's.
    auto unreadable = [&] {
        _unreadable = true;
        logError(QStringLiteral("An error occurred while loading the history: ") +
                 file.errorString());
        noteStartupProblem(QStringLiteral("The command history '%1' could not be read (%2); it "
                                          "is left as it is and this session's commands are "
                                          "not saved to it.")
                               .arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable();
        return;
    }
    // Bytes that are not UTF-8 become replacement characters: the rest still loads.
    const QString text = QString::fromUtf8(file.readAll());
    if (file.error() != QFileDevice::NoError) {
        unreadable();
        return;
    }
    // Each line of the file becomes one entry; the empty piece after a final newline is dropped.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Of 2500 lines, mid(500) keeps the newest 2000.
    if (lines.size() > max_commands)
        lines = lines.mid(lines.size() - max_commands);
    _commands.reserve(lines.size());
    for (const QString &line : lines)
        _commands << rstrip(line);
    // Searches backwards for the newest date line that parses; marker lines with a bad date are
    // passed over.
    for (int i = _commands.size() - 1; i >= 0; --i) {
        if (!_commands.at(i).startsWith(dateMarker))
            continue;
        const QDate date = _parseDateLine(_commands.at(i));
        if (date.isValid()) {
            _last_date = date;
            break;
        }
    }
}

void CommandHistory::save()
{
    if (_fname.isEmpty() || _unreadable)
        return;
    // QSaveFile writes to a temporary file and replaces the history only on commit(), so a failed
    // write leaves the old file.
    QSaveFile file(filePath());
    // What was typed may hold passwords and keys: for its user only (where the file system
    // keeps permissions at all).
    const bool opened = file.open(QIODevice::WriteOnly);
    if (opened)
        restrictToOwner(file);
    if (!opened ||
        file.write(_commands.join(QLatin1Char('\n')).toUtf8()) < 0 || !file.commit()) {
        logError(QStringLiteral("Could not save command history"));
    }
}

void CommandHistory::append(const QString &command)
{
    const QString cmd = rstrip(command);
    if (cmd.isEmpty())
        return;
    const QDate today = QDate::currentDate();
    // A clock set back adds no older date line; the date line is stored and signalled before the
    // command, so signal order matches list order.
    if (today > _last_date) {
        _last_date = today;
        const QString dateLine = dateMarker + today.toString(QStringLiteral("yyyy-MM-dd"));
        _commands << dateLine;
        emit command_added(dateLine);
    }
    // An exact earlier copy is removed first, and its old index is signalled before the command is
    // added at the end.
    const int earlier = _commands.indexOf(cmd);
    if (earlier >= 0) {
        _commands.removeAt(earlier);
        emit command_removed(earlier);
    }
    _commands << cmd;
    emit command_added(cmd);
    // Only overflow trims: at 2001 entries the oldest 1000 go, leaving 1001, and views get
    // commands_reset since all indices shift.
    if (_commands.size() > max_commands) {
        _commands.erase(_commands.begin(), _commands.begin() + max_commands / 2);
        emit commands_reset();
    }
}

void CommandHistory::pop(int index)
{
    if (index < 0 || index >= _commands.size())
        return;
    _commands.removeAt(index);
    emit command_removed(index);
}

QString CommandHistory::find_starting_with(const QString &firstpart, int n) const
{
    // Date lines count as entries too; n = 2 returns the second newest match, and n of 0 or below
    // never matches.
    int count = 0;
    for (int i = _commands.size() - 1; i >= 0; --i) {
        if (_commands.at(i).startsWith(firstpart) && ++count == n)
            return _commands.at(i);
    }
    return QString();
}

QStringList CommandHistory::find_all(const QString &needle) const
{
    // An empty needle matches every entry, since QString::contains is true for an empty string.
    QStringList found;
    for (int i = _commands.size() - 1; i >= 0; --i) {
        if (_commands.at(i).contains(needle))
            found << _commands.at(i);
    }
    return found;
}

} // namespace ruva
