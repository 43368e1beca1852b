/*
 * Builds the benchmark text from the Python sources installed on this machine. It takes the last
 * /usr/lib/python3.* directory in sorted order and collects its .py files, skipping any path under
 * a "-packages/" folder. The paths are sorted so the concatenation order is the same from run to
 * run, and the files' lines are joined with '\n'. It returns an empty string when no such
 * directory exists.
 */
#include "corpus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <algorithm>

namespace bench
{

QString pythonCorpus(int maxLines)
{
    QStringList dirs = QDir("/usr/lib").entryList({"python3.*"}, QDir::Dirs);
    std::sort(dirs.begin(), dirs.end());
    if (dirs.isEmpty())
        return QString();
    QStringList files;
    QDirIterator it("/usr/lib/" + dirs.last(), {"*.py"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.contains("-packages/"))
            files << f;
    }
    std::sort(files.begin(), files.end());
    QStringList lines;
    for (const QString &f : files) {
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        lines += QString::fromUtf8(file.readAll()).split('\n');
        // Stops reading after the first file that brings the total to maxLines or more; the
        // overshoot from that file is cut off below. With maxLines 0 every file is read.
        if (maxLines > 0 && lines.size() >= maxLines)
            break;
    }
    if (maxLines > 0 && lines.size() > maxLines)
        lines = lines.mid(0, maxLines);
    return lines.join('\n');
}

} // namespace bench
