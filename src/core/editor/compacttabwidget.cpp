/*
 * Makes a QTabWidget draw its tabs with a CompactTabBar, always shown above the pages.
 */
#include "core/editor/compacttabwidget.h"

namespace ruva
{

CompactTabWidget::CompactTabWidget(QWidget *parent, const TabPadding &padding,
                                   bool preventEqualTexts)
    : QTabWidget(parent), _bar(new CompactTabBar(this, padding, preventEqualTexts))
{
    setTabBar(_bar);
    setTabPosition(QTabWidget::North);
}

} // namespace ruva
