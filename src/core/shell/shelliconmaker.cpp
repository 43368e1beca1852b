/*
 * Draws the shell button's 16 x 16 icon on top of the application icon. _init() builds a 3 x 3
 * green blob image and a legs image once. updateIcon() records the status and a level (0 still, 1
 * busy, 2 very busy) and starts the timer. On each tick, level 0 draws the still picture and stops
 * the timer, while levels 1 and 2 draw two blobs opposite each other on that level's path and
 * advance the index. All drawing ends in _setImage(), which keeps the image and hands it to the
 * setter.
 */
#include "core/shell/shelliconmaker.h"

#include "core/app.h"
#include "util/folders.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QVariant>

namespace ruva
{

const QPoint ShellIconMaker::POSITION(6, 7);
// POSITIONS1 holds 8 points around a 3 x 3 square and POSITIONS2 holds 12 around a wider ring;
// both are relative to (3, 3).
const std::vector<QPoint> ShellIconMaker::POSITIONS1 = {{2, 2}, {3, 2}, {4, 2}, {4, 3},
                                                         {4, 4}, {3, 4}, {2, 4}, {2, 3}};
const std::vector<QPoint> ShellIconMaker::POSITIONS2 = {{2, 1}, {3, 1}, {4, 1}, {5, 2},
                                                         {5, 3}, {5, 4}, {4, 5}, {3, 5},
                                                         {2, 5}, {1, 4}, {1, 3}, {1, 2}};

ShellIconMaker::ShellIconMaker(QObject *objectWithIcon)
    : QObject(objectWithIcon), _objectWithIcon(objectWithIcon)
{
    // The QPointer means no icon is set once the object with the icon has been destroyed.
    _setIcon = [this](const QIcon &icon) {
        if (_objectWithIcon)
            _objectWithIcon->setProperty("icon", icon);
    };
    _init();
}

ShellIconMaker::ShellIconMaker(std::function<void(const QIcon &)> setIcon, QObject *parent)
    : QObject(parent), _setIcon(std::move(setIcon))
{
    _init();
}

void ShellIconMaker::_init()
{
    // The blob sits in the top-left 3 x 3 pixels: an opaque centre, edge pixels at alpha 200 and
    // corners at 100. drawImage() offsets it later.
    _blob = QImage(16, 16, QImage::Format_ARGB32);
    _blob.fill(Qt::transparent);
    auto dot = [](QImage &image, int x, int y, int r, int g, int b, int a) {
        image.setPixelColor(x, y, QColor(r, g, b, a));
    };
    dot(_blob, 1, 1, 0, 150, 0, 255);
    for (const QPoint &p : {QPoint(1, 0), QPoint(1, 2), QPoint(0, 1), QPoint(2, 1)})
        dot(_blob, p.x(), p.y(), 0, 150, 0, 200);
    for (const QPoint &p : {QPoint(0, 0), QPoint(2, 0), QPoint(0, 2), QPoint(2, 2)})
        dot(_blob, p.x(), p.y(), 0, 150, 0, 100);

    _legs = QImage(16, 16, QImage::Format_ARGB32);
    _legs.fill(Qt::transparent);
    const int x = POSITION.x(), y = POSITION.y();
    // The legs are absolute pixels around POSITION, for example (7, 6) first, so the image is
    // drawn at (0, 0).
    const QPoint legs[] = {{x + 1, y - 1}, {x + 1, y - 2}, {x, y - 2},     {x + 3, y + 1},
                           {x + 4, y + 1}, {x + 4, y + 2}, {x + 2, y + 3}, {x + 2, y + 4},
                           {x, y + 3},     {x, y + 4},     {x - 1, y + 2}, {x - 2, y + 2},
                           {x - 1, y},     {x - 2, y}};
    for (const QPoint &p : legs)
        dot(_legs, p.x(), p.y(), 0, 50, 0, 150);

    _timer.setInterval(INTERVAL_MS);
    connect(&_timer, &QTimer::timeout, this, &ShellIconMaker::onTimer);
}

void ShellIconMaker::updateIcon(KernelStatus status)
{
    _status = status;
    if (_status == KernelStatus::Busy) {
        // Switching between Busy and VeryBusy continues from index 1, while coming from the still
        // state starts at 0; for example, VeryBusy then Busy gives index 1 on the 8-point path.
        _index = _level == 2 ? 1 : 0;
        _level = 1;
    } else if (_status == KernelStatus::VeryBusy) {
        _index = _level == 1 ? 1 : 0;
        _level = 2;
    } else {
        // Every other status sets level 0 and leaves the index as it is.
        _level = 0;
    }
    // The timer starts for still states too, so the still picture appears at the next tick, 200 ms
    // later, and not at once.
    _timer.start();
}

void ShellIconMaker::onTimer()
{
    if (_level == 0) {
        _timer.stop();
        // Ready and More share the plain blob and Debug adds the legs. Any other status, None
        // included, draws the base icon alone.
        if (_status == KernelStatus::Ready || _status == KernelStatus::More)
            drawReady();
        else if (_status == KernelStatus::Debug)
            drawDebug();
        else
            drawDead();
        return;
    }
    drawInMotion();
    const int n = _level == 1 ? int(POSITIONS1.size()) : int(POSITIONS2.size());
    _index = (_index + 1) % n;
}

QImage ShellIconMaker::_base() const
{
    // If the icon set has no "application" icon, the resource file is used; if both are missing,
    // the base is just transparent.
    QIcon icon = app().icons.value(QStringLiteral("application"));
    if (icon.isNull())
        icon = QIcon(QDir(folders().resourcesDir()).filePath(QStringLiteral("icons/application.png")));
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (!icon.isNull()) {
        QPainter painter(&image);
        painter.drawPixmap(0, 0, icon.pixmap(16, 16));
    }
    return image;
}

void ShellIconMaker::_setImage(const QImage &image)
{
    _image = image;
    if (_setIcon)
        _setIcon(QIcon(QPixmap::fromImage(image)));
}

void ShellIconMaker::drawReady()
{
    QImage image = _base();
    QPainter painter(&image);
    painter.drawImage(POSITION, _blob);
    painter.end();
    _setImage(image);
}

void ShellIconMaker::drawDebug()
{
    QImage image = _base();
    QPainter painter(&image);
    painter.drawImage(POSITION, _blob);
    painter.drawImage(0, 0, _legs);
    painter.end();
    _setImage(image);
}

void ShellIconMaker::drawDead()
{
    _setImage(_base());
}

void ShellIconMaker::drawInMotion()
{
    const std::vector<QPoint> &positions = _level == 2 ? POSITIONS2 : POSITIONS1;
    const int n = int(positions.size());
    // The shift moves path point (3, 3) onto POSITION; for example, POSITIONS1's (2, 2) lands at
    // (5, 6).
    const QPoint shift(POSITION.x() - 3, POSITION.y() - 3);
    QImage image = _base();
    QPainter painter(&image);
    // The modulo keeps the index inside the current path.
    painter.drawImage(positions[_index % n] + shift, _blob);
    // The second blob is half a path ahead: with n 8 and index 0 the blobs sit at (2, 2) and (4,
    // 4), opposite corners.
    painter.drawImage(positions[(_index + n / 2) % n] + shift, _blob);
    painter.end();
    _setImage(image);
}

} // namespace ruva
