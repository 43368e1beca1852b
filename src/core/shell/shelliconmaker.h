#pragma once
// ShellIconMaker: the icon of the shell button, telling the state of the current shell's
// kernel at a glance: a green blob on the application icon when it is ready (or waits for
// more input), the blob with legs while debugging, no blob when there is no live kernel, and
// two blobs circling each other while it is busy (wider and faster around when very busy).

#include "core/kernel/kernelprotocol.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace ruva
{

class ShellIconMaker : public QObject
{
    Q_OBJECT
public:
    // Pixel places on the 16 x 16 icon: the blob of the still states, and the two paths.
    static const QPoint POSITION;
    static const std::vector<QPoint> POSITIONS1;
    static const std::vector<QPoint> POSITIONS2;
    static constexpr int INTERVAL_MS = 200;

    // Sets the icons as the "icon" property of `objectWithIcon` (buttons and actions have it).
    explicit ShellIconMaker(QObject *objectWithIcon);
    // Sets the icons through `setIcon`.
    explicit ShellIconMaker(std::function<void(const QIcon &)> setIcon, QObject *parent = nullptr);

    // The kernel's status; None means that there is no shell (or no status yet).
    void updateIcon(KernelStatus status = KernelStatus::Ready);

    void drawReady();
    void drawDebug();
    void drawDead();
    void drawInMotion();

    int level() const { return _level; }
    int index() const { return _index; }
    bool animating() const { return _timer.isActive(); }
    // The last icon drawn, as 16 x 16 pixels.
    QImage image() const { return _image; }

public slots:
    void onTimer();

private:
    void _init();
    QImage _base() const;
    void _setImage(const QImage &image);

    std::function<void(const QIcon &)> _setIcon;
    QPointer<QObject> _objectWithIcon;
    KernelStatus _status;
    int _level = 0;
    int _index = 0;
    QImage _blob;
    QImage _legs;
    QImage _image;
    QTimer _timer;
};

} // namespace ruva
