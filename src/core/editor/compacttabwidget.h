#pragma once
// CompactTabWidget: a tab widget whose bar is a CompactTabBar (tabs on top). The tab data
// and text accessors go to the bar, so callers get the full names back.

#include "core/editor/compacttabbar.h"

#include <QTabWidget>

namespace ruva
{

class CompactTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit CompactTabWidget(QWidget *parent = nullptr, const TabPadding &padding = TabPadding(),
                              bool preventEqualTexts = true);

    CompactTabBar *compactTabBar() const { return _bar; }

    void setTabData(int i, const QVariant &data) { _bar->setTabData(i, data); }
    QVariant tabData(int i) const { return _bar->tabData(i); }
    void setTabText(int i, const QString &text) { _bar->setTabText(i, text); }
    QString tabText(int i) const { return _bar->tabText(i); }

private:
    CompactTabBar *_bar;
};

} // namespace ruva
