/*
 * Loads the program's looks from the resources folder into app(). That covers the application icon
 * in each size found, with a copy marked as running; every PNG of the icon folder under a
 * shortened name, plus two layered icons; and the bundled fonts. Missing app icon sizes are
 * skipped. An unreadable icon file is logged and replaced by a transparent one, and a bad font
 * file is logged. Start-up goes on with whatever could be read.
 */
#include "core/window/appresources.h"

#include "codeeditor/manager.h"
#include "core/app.h"
#include "core/editor/iconartist.h"
#include "util/folders.h"
#include "util/logging.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QPainter>
#include <QPolygon>

namespace ruva
{

QPixmap withRunningMark(const QPixmap &pixmap)
{
    QPixmap copy = pixmap.copy();
    const int size = copy.width();
    // The triangle's side is 6/16 of the width, and only the width is read. For 32 pixels, a = 12,
    // so x1 = 20 and x2 = 31, and the points are (20,31), (31,20) and (20,9). That gives a
    // right-pointing triangle with its tip at the right edge.
    const int a = 6 * size / 16;
    const int x2 = size - 1, x1 = x2 - a + 1;
    const int y1 = size - 1, y2 = y1 - a + 1, y3 = y2 - a + 1;
    QPainter painter(&copy);
    const QColor green(QStringLiteral("#0D0"));
    painter.setPen(green);
    painter.setBrush(QBrush(green, Qt::SolidPattern));
    painter.drawPolygon(QPolygon({QPoint(x1, y1), QPoint(x2, y2), QPoint(x1, y3)}));
    painter.end();
    return copy;
}

void loadAppIcons()
{
    QIcon icon, running;
    const QDir dir(QDir(folders().resourcesDir()).filePath(QStringLiteral("appicons")));
    // Each size that exists is added as its own pixmap, so the icon can pick the closest size. The
    // running icon gets the same sizes.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString path = dir.filePath(QStringLiteral("ruvalogo%1.png").arg(size));
        if (!QFileInfo::exists(path))
            continue;
        const QPixmap pixmap(path);
        if (pixmap.isNull())
            continue;
        icon.addPixmap(pixmap);
        running.addPixmap(withRunningMark(pixmap));
    }
    app().icon = icon;
    app().iconRunning = running;
    QApplication::setWindowIcon(icon);
}

void loadIcons()
{
    const QDir dir(QDir(folders().resourcesDir()).filePath(QStringLiteral("icons")));
    const QStringList files = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        // Everything after the first dot is cut off, so "ruva_cut.png" becomes "ruva_cut" and then
        // "cut".
        QString name = file.section(QLatin1Char('.'), 0, 0);
        if (name.startsWith(QLatin1String("ruva_")))
            name = name.mid(5);
        const QString path = dir.filePath(file);
        // Only the header is read here; the picture is decoded when first drawn.
        QImageReader reader(path);
        QIcon icon;
        if (reader.canRead()) {
            icon.addFile(path, QSize(16, 16));
        } else {
            logLine(QStringLiteral("Could not load icon ") + file + QStringLiteral(": ") +
                    reader.errorString());
            // An unreadable file still gets a transparent 16x16 entry, so a lookup by that name
            // finds an icon.
            QPixmap empty(16, 16);
            empty.fill(Qt::transparent);
            icon.addPixmap(empty);
        }
        app().icons.insert(name, icon);
    }
    // Builds an icon from a base icon name with one overlay name layered on top. It runs after the
    // loop has filled app().icons.
    auto compose = [](const char *base, const char *overlay) {
        IconArtist artist{QVariant(QString::fromLatin1(base))};
        artist.addLayer(QVariant(QString::fromLatin1(overlay)));
        return artist.finish();
    };
    app().icons.insert(QStringLiteral("reload_file_from_disk"),
                       compose("folder_page", "arrow_refresh"));
    app().icons.insert(QStringLiteral("save_copy_as"), compose("page_white_copy", "overlay_disk"));
}

void loadFonts()
{
    // Set before the folder check, so the default family is the same whether or not the fonts
    // folder exists.
    codeeditor::Manager::setDefaultFontFamily(QStringLiteral("DejaVu Sans Mono"));
    const QDir dir(QDir(folders().resourcesDir()).filePath(QStringLiteral("fonts")));
    if (!dir.exists())
        return;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        const QString suffix = info.suffix().toLower();
        // Only .otf and .ttf count; the suffix is lower-cased, so ".TTF" matches too. Any file
        // name containing "oblique", in any case, is skipped.
        if ((suffix != QLatin1String("otf") && suffix != QLatin1String("ttf")) ||
            info.fileName().contains(QLatin1String("oblique"), Qt::CaseInsensitive))
            continue;
        // addApplicationFont returns a negative id on failure. The failure is logged, and the
        // remaining files still load.
        if (QFontDatabase::addApplicationFont(info.filePath()) < 0)
            logLine(QStringLiteral("Could not load font ") + info.fileName() +
                    QStringLiteral(": not a usable font file"));
    }
}

} // namespace ruva
