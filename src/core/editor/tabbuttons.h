#pragma once
// The small buttons at the left of each editor tab: a plain icon that lets clicks through to
// the tab bar, one with a tiny close cross, and the editor's, whose page icon shows the
// file's dirty, main and pinned state and a rough size.

#include <QIcon>
#include <QImage>
#include <QToolButton>

namespace ruva
{

class TabToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TabToolButton(QWidget *parent = nullptr);

protected:
    // Clicks on the icon select or drag the tab.
    void mousePressEvent(QMouseEvent *event) override;
};

class TabToolButtonWithCloseButton : public TabToolButton
{
    Q_OBJECT
public:
    static constexpr int CROSS_OFFSET_X = 0;
    static constexpr int CROSS_OFFSET_Y = 2;
    static constexpr int CROSS_SIZE = 5;

    explicit TabToolButtonWithCloseButton(QWidget *parent = nullptr);

    // Draws the remembered icon (replaced when one is given) with the cross on a 22 x 16 canvas.
    void setIcon(const QIcon &icon = QIcon());

    // The 5 x 5 cross: black on a light palette, white on a dark one.
    static QImage crossImage(bool highlighted, bool dark);
    // Button coordinates of the cross, ends included.
    static bool isOverCross(const QPoint &pos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QIcon _icon;
    bool _overCross = false;
};

class EditorTabToolButton : public TabToolButtonWithCloseButton
{
    Q_OBJECT
public:
    using TabToolButtonWithCloseButton::TabToolButtonWithCloseButton;

    void updateIcon(bool isDirty, bool isMain, bool isPinned, int nBlocks = 10001);
    // The number of text lines on the page for a document of nBlocks blocks.
    static int sizeLines(int nBlocks);

private:
    // The state drawn last; the icon is only redrawn when it changes.
    int _drawnState = -1;
};

} // namespace ruva
