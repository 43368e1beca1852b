#include "core/editor/compacttabwidget.h"

#include <QMouseEvent>
#include <QStackedWidget>

namespace ruva
{

CompactTabWidget::CompactTabWidget(QWidget *parent, const TabPadding &padding,
                                   bool preventEqualTexts)
    : QTabWidget(parent), _bar(new CompactTabBar(this, padding, preventEqualTexts))
{
    setTabBar(_bar);
    setTabPosition(QTabWidget::North);
}

void CompactTabWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The bar is only as wide as its tabs, so the rest of its row belongs to this widget.
    const QRect bar = _bar->geometry();
    const QPoint pos = event->pos();
    const auto *pages = findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
    const bool besideTabs = _bar->isVisible() && pos.y() >= bar.top() &&
                            pos.y() <= bar.bottom() && !bar.contains(pos) &&
                            !(pages && pages->geometry().contains(pos));
    if (besideTabs && event->button() == Qt::LeftButton) {
        event->accept();
        emit _bar->barDoubleClicked();
        return;
    }
    QTabWidget::mouseDoubleClickEvent(event);
}

void CompactTabWidget::resizeEvent(QResizeEvent *event)
{
    QTabWidget::resizeEvent(event);
    // The bar keeps its size when it still fits, so it would not notice the room growing.
    _bar->alignIfRoomChanged();
}

} // namespace ruva
