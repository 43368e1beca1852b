#pragma once
// CommandHistory: the one history of commands shared by all shells, kept across
// runs in a UTF-8 text file in the application data folder. Entries are commands
// (possibly of several lines) and date lines ("# ==== 2026-12-14") that start
// each day on which commands were added; each command occurs once, at its most
// recent use. Load and save problems are logged and never raised; a file that exists but
// cannot be read is noted for the start-up notice and never written over.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

namespace ruva
{

class CommandHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr int max_commands = 2000;

    // Loads `dataDir`/`fname`, creating it empty when missing. An empty `fname`
    // disables loading and saving.
    CommandHistory(const QString &fname, const QString &dataDir, QObject *parent = nullptr);

    // Writes the file (replacing it only once the new content is complete); nothing when the
    // file could not be read.
    void save();

    QStringList get_commands() const { return _commands; }
    void append(const QString &command);
    // Removes the entry at `index` (ignored when out of range).
    void pop(int index);
    // The n-th most recent entry (from 1) that starts with `firstpart`; null when fewer.
    QString find_starting_with(const QString &firstpart, int n = 1) const;
    // All entries that contain `needle`, most recent first.
    QStringList find_all(const QString &needle) const;

    QString filePath() const;
    QDate lastDate() const { return _last_date; }

signals:
    void command_added(const QString &text);
    void command_removed(int index);
    void commands_reset();

private:
    void _load();
    static QDate _parseDateLine(const QString &line);

    QStringList _commands;
    QString _fname;
    QString _dataDir;
    QDate _last_date{2000, 1, 1};
    // The file exists but could not be read: save() leaves it alone.
    bool _unreadable = false;
};

} // namespace ruva
