#pragma once
// CompactTabWidget: a tab widget whose bar is a CompactTabBar (tabs on top). The tab data
// and text accessors go to the bar, so callers get the full names back. A double click on
// the empty strip beside the tabs counts as a double click on the bar's empty part.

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

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CompactTabBar *_bar;
};

} // namespace ruva
