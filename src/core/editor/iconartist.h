#pragma once
// IconArtist: composes small icons. It is an open painter on a transparent square pixmap
// (16 x 16 unless told otherwise) that draws layers, lines, points and polygons; finish()
// ends painting and gives the icon.

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QVariant>
#include <QVector>

#include <memory>

namespace ruva
{

// The named icon of the program's icon set; read from resources/icons when the set was not
// loaded into app().icons (tools and tests build icons without a main window).
QIcon namedIcon(const QString &name);

class IconArtist
{
public:
    // Starting image: null -> transparent square of `size`; a text -> the named icon; a
    // QSize -> transparent pixmap of that size; a QPixmap -> painted on (a copy); a QIcon
    // -> rendered at `size`. Anything else raises std::invalid_argument.
    explicit IconArtist(const QVariant &icon = QVariant(), int size = 16);
    ~IconArtist();
    IconArtist(const IconArtist &) = delete;
    IconArtist &operator=(const IconArtist &) = delete;

    void setPenColor(const QColor &color);
    void setBrushColor(const QColor &color);
    // Draws an icon, pixmap or named icon at the offset.
    void addLayer(const QVariant &overlay, int x = 0, int y = 0);
    // Filled with the brush, odd-even rule.
    void addPolygon(const QVector<QPoint> &points);
    void addLine(int x1, int y1, int x2, int y2);
    void addPoint(int x, int y);
    // The small down arrow of a menu button; only for 16 x 16 artists (std::logic_error
    // otherwise).
    void addMenuArrow(int strength = 100);

    QPainter &painter() { return *_painter; }
    // Ends painting; the artist must not be used afterwards.
    QIcon finish();
    QPixmap finishPixmap();

private:
    static QPixmap _toPixmap(const QVariant &v, int size);

    QPixmap _pm;
    std::unique_ptr<QPainter> _painter;
};

} // namespace ruva
