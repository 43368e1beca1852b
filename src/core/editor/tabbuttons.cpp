/*
 * Tool buttons that sit on the tabs of a tab bar. The base button passes presses on to the tab
 * bar. The close variant paints a small cross beside its remembered icon on a 22 x 16 canvas, and
 * closes its own tab when a click lands on the cross. The editor variant builds a page icon from
 * its flags. Mouse moves toggle _overCross, which repaints through setIcon; updateIcon also ends
 * in setIcon, so the cross is painted over whatever page icon was built.
 */
#include "core/editor/tabbuttons.h"

#include "core/app.h"
#include "core/editor/compacttabbar.h"
#include "core/editor/iconartist.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>

namespace ruva
{

TabToolButton::TabToolButton(QWidget *parent) : QToolButton(parent)
{
    setIconSize(QSize(16, 16));
    setStyleSheet(QStringLiteral("QToolButton{ border: none; }"));
}

void TabToolButton::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
}

TabToolButtonWithCloseButton::TabToolButtonWithCloseButton(QWidget *parent)
    : TabToolButton(parent)
{
    // Wider than the base's 16 x 16, so the 22 x 16 canvas built in setIcon shows uncropped.
    setIconSize(QSize(22, 16));
    // Without tracking, move events would arrive only while a button is held, and the cross could
    // not highlight on hover.
    setMouseTracking(true);
}

bool TabToolButtonWithCloseButton::isOverCross(const QPoint &pos)
{
    const int x0 = CROSS_OFFSET_X, y0 = CROSS_OFFSET_Y;
    return pos.x() >= x0 && pos.x() <= x0 + CROSS_SIZE + 1 && pos.y() >= y0 &&
           pos.y() <= y0 + CROSS_SIZE + 1;
}

void TabToolButtonWithCloseButton::mousePressEvent(QMouseEvent *event)
{
    // A press is accepted only on the cross, so the release comes back to this button; anywhere
    // else the tab bar gets the press, for selecting or dragging.
    if (isOverCross(event->pos()))
        event->accept();
    else
        event->ignore();
}

void TabToolButtonWithCloseButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isOverCross(event->pos())) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing needs the bar the button was placed on; a button with any other parent does nothing
    // on release.
    auto *bar = qobject_cast<QTabBar *>(parentWidget());
    if (!bar)
        return;
    // The tab that carries this button, which need not be the current one.
    int index = -1;
    for (int i = 0; i < bar->count() && index < 0; ++i)
        if (bar->tabButton(i, QTabBar::LeftSide) == this ||
            bar->tabButton(i, QTabBar::RightSide) == this)
            index = i;
    // Fallback: the tab under the pointer, with the position mapped into bar coordinates.
    if (index < 0)
        index = bar->tabAt(mapTo(bar, event->pos()));
    if (index < 0)
        return;
    // The close goes to a CompactTabBar's own request, otherwise to the owning QTabWidget's
    // signal, otherwise to the bar's own signal.
    if (auto *compact = qobject_cast<CompactTabBar *>(bar))
        compact->requestClose(index);
    else if (auto *tw = qobject_cast<QTabWidget *>(bar->parentWidget()))
        emit tw->tabCloseRequested(index);
    else
        emit bar->tabCloseRequested(index);
}

void TabToolButtonWithCloseButton::mouseMoveEvent(QMouseEvent *event)
{
    const bool over = isOverCross(event->pos());
    if (over != _overCross) {
        _overCross = over;
        setIcon();
    }
    // Moves are still ignored, so the tab bar sees them, as it needs to for drags.
    event->ignore();
}

void TabToolButtonWithCloseButton::leaveEvent(QEvent *event)
{
    // No move event comes once the pointer is gone, so without this the cross would stay
    // highlighted.
    if (_overCross) {
        _overCross = false;
        setIcon();
    }
    TabToolButton::leaveEvent(event);
}

QImage TabToolButtonWithCloseButton::crossImage(bool highlighted, bool dark)
{
    QImage img(CROSS_SIZE, CROSS_SIZE, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // Alphas, for example: highlighted 240 with edge pixels 120; idle on a dark palette 150 and
    // 75; idle on a light palette 50 and 25.
    const int a = highlighted ? 240 : (dark ? 150 : 50);
    const int c = dark ? 255 : 0;
    // The two diagonals of the 5 x 5 image at full alpha; side lists the pixels beside them, drawn
    // at half alpha to soften the edges.
    static const int diag[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4},
                                  {0, 4}, {1, 3}, {3, 1}, {4, 0}};
    static const int side[][2] = {{1, 0}, {0, 1}, {2, 1}, {1, 2}, {3, 2}, {2, 3},
                                  {4, 3}, {3, 4}, {0, 3}, {1, 4}, {3, 0}, {4, 1}};
    for (const auto &p : diag)
        img.setPixelColor(p[0], p[1], QColor(c, c, c, a));
    for (const auto &p : side)
        img.setPixelColor(p[0], p[1], QColor(c, c, c, a / 2));
    return img;
}

void TabToolButtonWithCloseButton::setIcon(const QIcon &icon)
{
    // An empty icon keeps the remembered one, so a call without an argument only repaints the
    // cross state.
    if (!icon.isNull())
        _icon = icon;
    QPixmap canvas(22, 16);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    if (!_icon.isNull())
        painter.drawPixmap(CROSS_OFFSET_X > 8 ? 0 : 6, 0, _icon.pixmap(16, 16));
    painter.drawImage(CROSS_OFFSET_X, CROSS_OFFSET_Y,
                      crossImage(_overCross, app().flags.darkQt.load()));
    painter.end();
    QToolButton::setIcon(QIcon(canvas));
}

// Roughly one line per power of ten: 7 blocks give 1, 500 give 3, and anything above 10000 gives
// 5.
int EditorTabToolButton::sizeLines(int nBlocks)
{
    if (nBlocks <= 0)
        return 0;
    if (nBlocks <= 10)
        return 1;
    if (nBlocks <= 100)
        return 2;
    if (nBlocks <= 1000)
        return 3;
    if (nBlocks <= 10000)
        return 4;
    return 5;
}

void EditorTabToolButton::updateIcon(bool isDirty, bool isMain, bool isPinned, int nBlocks)
{
    const int lines = sizeLines(nBlocks);
    // Packs every input into one int: bits 0 to 3 hold the flags, and the line count starts at bit
    // 4. Dirty, pinned, light palette and 500 blocks give 1 | 4 | 3 << 4 = 53.
    const int state = (isDirty ? 1 : 0) | (isMain ? 2 : 0) | (isPinned ? 4 : 0) |
                      (app().flags.darkQt ? 8 : 0) | (lines << 4);
    if (state == _drawnState)
        return;
    _drawnState = state;
    IconArtist artist(isDirty ? QStringLiteral("page_white_dirty") : QStringLiteral("page_white"));
    artist.setPenColor(QColor(isDirty ? QStringLiteral("#f00") : QStringLiteral("#444")));
    for (int i = 0; i < lines; ++i) {
        const int y = 4 + 2 * i;
        // The lines at y 4 and 6 are 5 pixels long and lower ones 8, so three lines run from x 4
        // to 9, 9 and 12.
        const int n = y <= 6 ? 5 : 8;
        artist.addLine(4, y, 4 + n, y);
    }
    if (isMain)
        artist.addLayer(QStringLiteral("overlay_star"));
    if (isPinned)
        artist.addLayer(QStringLiteral("overlay_thumbnail"));
    if (isDirty)
        artist.addLayer(QStringLiteral("overlay_disk"));
    // Goes through the close variant's setIcon, which stores the page icon and paints the cross
    // over it.
    setIcon(artist.finish());
}

} // namespace ruva
