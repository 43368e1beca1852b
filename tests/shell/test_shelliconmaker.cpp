// The shell status icon: the pixels of each state and the animation's steps.

#include "core/shell/shelliconmaker.h"
#include "support/testapp.h"

#include <QPushButton>

#include <gtest/gtest.h>

using ruva::KernelStatus;
using ruva::ShellIconMaker;

namespace
{

// The icons are drawn over the application icon; an empty base makes the blobs measurable.
QImage drawn(ShellIconMaker &maker)
{
    // Converting to ARGB32 gives every image the same 32-bit pixel format, so pixel comparisons
    // and qAlpha reads agree.
    return maker.image().convertToFormat(QImage::Format_ARGB32);
}

int alphaAt(const QImage &image, QPoint p)
{
    return qAlpha(image.pixel(p));
}

class IconTest : public ::testing::Test
{
protected:
    void SetUp() override { ruva_test::app(); }
    // A base without the application icon: only what the maker adds is seen.
    static bool blankBase(const QImage &dead)
    {
        // Looks at the top-left 16 by 16 pixels and returns false as soon as one is not fully
        // transparent.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (qAlpha(dead.pixel(x, y)) != 0)
                    return false;
        return true;
    }
};

TEST_F(IconTest, ReadyShowsTheBlobAtItsPlace)
{
    QPushButton button;
    ShellIconMaker maker(&button);
    // Each updateIcon is followed by onTimer, which draws the still icon for that status.
    maker.updateIcon(KernelStatus::Dead);
    maker.onTimer();
    const QImage dead = drawn(maker);
    maker.updateIcon(KernelStatus::Ready);
    maker.onTimer();
    const QImage ready = drawn(maker);
    EXPECT_FALSE(maker.animating());
    EXPECT_FALSE(button.icon().isNull());
    const QPoint c = ShellIconMaker::POSITION + QPoint(1, 1);
    const QColor centre = ready.pixelColor(c);
    // The blob's centre is one pixel in from POSITION, fully opaque with green 150.
    EXPECT_EQ(centre.green(), 150);
    EXPECT_EQ(centre.alpha(), 255);
    // The exact edge alphas can only be measured when nothing is drawn under the blob. Its top
    // edge has 200, its corner 100, and (3,3) is outside it.
    if (blankBase(dead)) {
        EXPECT_EQ(alphaAt(ready, ShellIconMaker::POSITION + QPoint(1, 0)), 200);
        EXPECT_EQ(alphaAt(ready, ShellIconMaker::POSITION), 100);
        EXPECT_EQ(alphaAt(ready, ShellIconMaker::POSITION + QPoint(3, 3)), 0);
    }
    EXPECT_NE(ready, dead);
}

TEST_F(IconTest, StillStatesByStatusWord)
{
    // An empty callback is enough, because the images are read from the maker itself.
    ShellIconMaker maker(std::function<void(const QIcon &)>{});
    auto still = [&](KernelStatus status) {
        maker.updateIcon(status);
        maker.onTimer();
        EXPECT_FALSE(maker.animating()) << status;
        return drawn(maker);
    };
    const QImage ready = still(KernelStatus::Ready);
    const QImage dead = still(KernelStatus::Dead);
    EXPECT_EQ(still(KernelStatus::More), ready);
    EXPECT_EQ(still(KernelStatus::fromText("READY")), ready);
    // Unknown status text draws the same image as Dead, while "READY" in capitals draws the same
    // as Ready.
    EXPECT_EQ(still(KernelStatus::fromText("something else")), dead);
    EXPECT_EQ(still(KernelStatus::None), dead);
    const QImage debug = still(KernelStatus::Debug);
    // The legs: pixels around the blob in dark green.
    const QPoint leg = ShellIconMaker::POSITION + QPoint(4, 2);
    EXPECT_NE(debug.pixelColor(leg), ready.pixelColor(leg));
    EXPECT_EQ(debug.pixelColor(ShellIconMaker::POSITION + QPoint(1, 1)),
              ready.pixelColor(ShellIconMaker::POSITION + QPoint(1, 1)));
}

TEST_F(IconTest, BusyCirclesTwoBlobsHalfATurnApart)
{
    ShellIconMaker maker(std::function<void(const QIcon &)>{});
    maker.updateIcon(KernelStatus::Dead);
    maker.onTimer();
    const QImage dead = drawn(maker);
    maker.updateIcon(KernelStatus::Busy);
    EXPECT_TRUE(maker.animating());
    // Busy starts animating straight away, at level 1 and step 0.
    EXPECT_EQ(maker.level(), 1);
    EXPECT_EQ(maker.index(), 0);
    // The POSITIONS1 entries are offsets from POSITION minus (3,3), and the extra (1,1) reaches
    // each blob's centre.
    const QPoint shift(ShellIconMaker::POSITION.x() - 3, ShellIconMaker::POSITION.y() - 3);
    std::vector<QImage> frames;
    for (int i = 0; i < 8; ++i) {
        maker.onTimer();
        const QImage frame = drawn(maker);
        const QPoint first = ShellIconMaker::POSITIONS1[i] + shift + QPoint(1, 1);
        // The second blob is 4 steps ahead of the first, half of the 8-step circle.
        const QPoint second = ShellIconMaker::POSITIONS1[(i + 4) % 8] + shift + QPoint(1, 1);
        EXPECT_EQ(frame.pixelColor(first).alpha(), 255) << i;
        EXPECT_EQ(frame.pixelColor(second).alpha(), 255) << i;
        EXPECT_NE(frame, dead);
        frames.push_back(frame);
    }
    EXPECT_EQ(maker.index(), 0); // wrapped after 8
    EXPECT_NE(frames[0], frames[1]);
    // After 4 steps the two blobs have swapped places, so the frames are identical.
    EXPECT_EQ(frames[0], frames[4]); // two blobs half a turn apart look the same
    EXPECT_TRUE(maker.animating());

    // Back to ready: the next tick draws the ready icon once and stops.
    maker.updateIcon(KernelStatus::Ready);
    maker.onTimer();
    EXPECT_FALSE(maker.animating());
    EXPECT_EQ(maker.level(), 0);
}

TEST_F(IconTest, VeryBusyStartsTheWiderCircleAtOneAfterBusy)
{
    ShellIconMaker maker(std::function<void(const QIcon &)>{});
    maker.updateIcon(KernelStatus::VeryBusy);
    EXPECT_EQ(maker.level(), 2);
    EXPECT_EQ(maker.index(), 0);
    maker.updateIcon(KernelStatus::Busy);
    // Switching to Busy moves the step on to 1, and switching back to VeryBusy keeps it at 1.
    EXPECT_EQ(maker.index(), 1);
    maker.updateIcon(KernelStatus::VeryBusy);
    EXPECT_EQ(maker.index(), 1);
    // Eleven ticks from step 1 reach step 12, which wraps to 0, so the wide circle has 12 steps.
    for (int i = 0; i < 11; ++i)
        maker.onTimer();
    EXPECT_EQ(maker.index(), 0); // wrapped after 12
    maker.onTimer();
    const QPoint shift(ShellIconMaker::POSITION.x() - 3, ShellIconMaker::POSITION.y() - 3);
    const QImage frame = drawn(maker);
    EXPECT_EQ(frame.pixelColor(ShellIconMaker::POSITIONS2[0] + shift + QPoint(1, 1)).alpha(), 255);
    // On the next tick the blobs sit at POSITIONS2 entries 0 and 6, half of the 12 steps apart.
    EXPECT_EQ(frame.pixelColor(ShellIconMaker::POSITIONS2[6] + shift + QPoint(1, 1)).alpha(), 255);
}

TEST_F(IconTest, TimerDrivesTheAnimation)
{
    ShellIconMaker maker(std::function<void(const QIcon &)>{});
    maker.updateIcon(KernelStatus::Busy);
    // This time the maker's own timer advances the steps, with no manual ticks, and the wait
    // allows up to 5 seconds.
    ASSERT_TRUE(ruva_test::waitFor([&] { return maker.index() >= 2; }, 5000));
    maker.updateIcon(KernelStatus::Ready);
    ASSERT_TRUE(ruva_test::waitFor([&] { return !maker.animating(); }, 5000));
}

} // namespace
