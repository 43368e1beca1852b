#pragma once
// CompactTabBar: small document-mode tabs whose names are shortened so that the whole row
// fits. Every tab gets the same number of characters; the number is tuned one step at a
// time until the row fits, and names that begin alike keep enough characters to stay
// distinguishable. The bar keeps each tab's full name and a caller object of its own, so
// that callers read back the full name although the bar shows a shortened one.

#include <QMetaType>
#include <QTabBar>
#include <QTimer>
#include <QVariant>

namespace ruva
{

// The native tab data of every tab of a CompactTabBar.
struct TabData {
    QString name; // the full name as set by the caller
    QVariant data; // the caller's object
};

// Space around a tab's text (between a tab button and the text when there is one), pixels.
struct TabPadding {
    int top = 4, bottom = 4, left = 6, right = 6;
    TabPadding() = default;
    TabPadding(int all) : top(all), bottom(all), left(all), right(all) {}
    TabPadding(int t, int b, int l, int r) : top(t), bottom(b), left(l), right(r) {}
    // A number (all four sides) or a list of four numbers (top, bottom, left, right);
    // anything else raises std::invalid_argument("Invalid value for padding.").
    static TabPadding fromVariant(const QVariant &value);
};

class CompactTabBar : public QTabBar
{
    Q_OBJECT
public:
    static constexpr int MIN_NAME_WIDTH = 4;
    static constexpr int MAX_NAME_WIDTH = 64;

    explicit CompactTabBar(QWidget *parent = nullptr, const TabPadding &padding = TabPadding(),
                           bool preventEqualTexts = true);

    void setTabData(int i, const QVariant &data);
    QVariant tabData(int i) const;
    // Sets the full name; the shown text is derived from it by the alignment.
    void setTabText(int i, const QString &text);
    // The full name, never the shortened text on screen.
    QString tabText(int i) const;
    // The text on screen (shortened or not).
    QString shownText(int i) const { return QTabBar::tabText(i); }

    int alignWidth() const { return _alignWidth; }
    bool alignmentRunning() const { return _alignTimer.isActive(); }

public slots:
    void alignTabs();
    // Asks the owning tab widget (or, without one, the bar) to close tab `index`.
    void requestClose(int index);

signals:
    void tabDoubleClicked(int index);
    void barDoubleClicked();

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

    // Shows every name shortened to the shared width; returns whether any was shortened.
    bool _setMaxWidthOfAllItems();
    int _alignWidth = MIN_NAME_WIDTH;

private:
    TabData _getTabData(int i) const;
    void _alignRecursive();
    // Starts an alignment run when the room for the row changed since the last run began.
    void _alignIfRoomChanged();
    // The width that the row may take, from the bar's left edge.
    int _room() const;

    bool _preventEqualTexts = true;
    bool _alignWidthIsReducing = false;
    // The room when the current run began. Every step changes the names and so the bar's own
    // size; only a change of the room may start a new run, else a grow step and a shrink step
    // restart each other forever.
    int _alignRoom = -1;
    QTimer _alignTimer;
};

} // namespace ruva

Q_DECLARE_METATYPE(ruva::TabData)
