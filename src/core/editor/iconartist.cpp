/*
 * Builds small icons by painting onto a pixmap. namedIcon looks a name up in the application's
 * icon set and otherwise loads a PNG from the resources folder, caching it. IconArtist turns its
 * starting value into a pixmap with _toPixmap, keeps one QPainter open on it for every drawing
 * call, and finishPixmap ends that painter and hands the pixmap out.
 */
#include "core/editor/iconartist.h"

#include "core/app.h"
#include "util/folders.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace ruva
{

QIcon namedIcon(const QString &name)
{
    auto it = app().icons.constFind(name);
    if (it != app().icons.constEnd())
        return *it;
    // Two file names are tried in order, NAME.png and then ruva_NAME.png. A name found in neither
    // gives a null icon, which is not cached, so the folder is searched again on the next call.
    const QDir dir(QDir(folders().resourcesDir()).filePath(QStringLiteral("icons")));
    for (const QString &file : {name + QStringLiteral(".png"), QStringLiteral("ruva_") + name +
                                                                    QStringLiteral(".png")}) {
        const QString path = dir.filePath(file);
        if (QFileInfo::exists(path)) {
            QIcon icon;
            icon.addPixmap(QPixmap(path));
            // Kept with the set, which is cleared before the application object goes.
            app().icons.insert(name, icon);
            return icon;
        }
    }
    return QIcon();
}

QPixmap IconArtist::_toPixmap(const QVariant &v, int size)
{
    switch (int(v.type())) {
    case QVariant::Invalid: {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        return pm;
    }
    case QVariant::String:
        return namedIcon(v.toString()).pixmap(size, size);
    // The size argument is ignored here; the QVariant's own size is used.
    case QVariant::Size: {
        QPixmap pm(v.toSize());
        pm.fill(Qt::transparent);
        return pm;
    }
    case QVariant::Pixmap:
        return v.value<QPixmap>();
    case QVariant::Icon:
        return v.value<QIcon>().pixmap(size, size);
    default:
        throw std::invalid_argument("Icon for IconArtis should be icon, pixmap or name.");
    }
}

IconArtist::IconArtist(const QVariant &icon, int size)
{
    _pm = _toPixmap(icon, size);
    // The painter is bound to _pm, so _pm must hold its final value before the painter is created.
    if (_pm.isNull()) {
        // A named icon that does not exist still gives a usable canvas.
        _pm = QPixmap(size, size);
        _pm.fill(Qt::transparent);
    }
    _painter = std::make_unique<QPainter>(&_pm);
}

IconArtist::~IconArtist() = default;

void IconArtist::setPenColor(const QColor &color)
{
    _painter->setPen(color);
}

void IconArtist::setBrushColor(const QColor &color)
{
    _painter->setBrush(QBrush(color, Qt::SolidPattern));
}

void IconArtist::addLayer(const QVariant &overlay, int x, int y)
{
    // Overlays are always rendered at 16 pixels, whatever the artist's own size.
    const QPixmap pm = _toPixmap(overlay, 16);
    _painter->drawPixmap(x, y, pm);
}

void IconArtist::addPolygon(const QVector<QPoint> &points)
{
    _painter->drawPolygon(QPolygon(points), Qt::OddEvenFill);
}

void IconArtist::addLine(int x1, int y1, int x2, int y2)
{
    _painter->drawLine(x1, y1, x2, y2);
}

void IconArtist::addPoint(int x, int y)
{
    _painter->drawPoint(x, y);
}

void IconArtist::addMenuArrow(int strength)
{
    if (_pm.width() != 16 || _pm.height() != 16)
        throw std::logic_error("Menu arrows are only drawn on 16 x 16 icons.");
    // Core dots get the full strength as alpha and edge dots half of it, so strength 100 gives 100
    // and 50. The arrow fills columns 0 to 4 and rows 11 to 15, narrowing from five dots wide to
    // one.
    const int a1 = strength / 2, a2 = strength;
    const int x = 0, y = 12;
    struct Dot {
        int dx, dy, alpha;
    };
    const Dot dots[] = {
        {0, -1, a1}, {4, -1, a1}, {1, -1, a2}, {2, -1, a2}, {3, -1, a2},
        {0, 0, a1},  {4, 0, a1},  {1, 0, a2},  {2, 0, a2},  {3, 0, a2},
        {1, 1, a2},  {2, 1, a2},  {3, 1, a2},
        {2, 2, a2},  {1, 2, a1},  {3, 2, a1},
        {2, 3, a2},
    };
    // The pen keeps the last dot's colour afterwards, so later drawing should set its own pen
    // colour.
    for (const Dot &d : dots) {
        _painter->setPen(QColor(0, 0, 0, d.alpha));
        _painter->drawPoint(x + d.dx, y + d.dy);
    }
}

QPixmap IconArtist::finishPixmap()
{
    // Painting is ended before the pixmap is handed out. The painter is reset, so a second call
    // only returns the same pixmap.
    if (_painter)
        _painter->end();
    _painter.reset();
    return _pm;
}

QIcon IconArtist::finish()
{
    return QIcon(finishPixmap());
}

} // namespace ruva
