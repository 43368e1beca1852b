// The compact tab bar (name alignment, mouse) and the tab buttons' pixels, offscreen.

#include "core/app.h"
#include "core/editor/compacttabwidget.h"
#include "core/editor/iconartist.h"
#include "core/editor/tabbuttons.h"
#include "util/folders.h"

#include "support/testapp.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace ruva;
using ruva_test::waitFor;

namespace
{

// The single character appended where a shown name is cut.
const QChar ELLIPSIS(0x2026);

// Each test gets the shared application and the source tree as the program's folder before it
// makes widgets.
class CompactTabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        folders().ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
    }

    // A shown tab widget of the given width with one page per name.
    std::unique_ptr<CompactTabWidget> make(const QStringList &names, int width)
    {
        // The QLabel pages belong to the tab widget, and each tab's text is the full name.
        auto w = std::make_unique<CompactTabWidget>();
        for (const QString &n : names)
            w->addTab(new QLabel(n), n);
        w->resize(width, 200);
        w->show();
        // Shown first, since the alignment run works from the real width of the exposed window.
        settleAlignment(w.get());
        return w;
    }

    static void settleAlignment(CompactTabWidget *w)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        ASSERT_TRUE(alignmentEnds(w)) << "width " << w->width();
    }

    // Waits until the alignment run has ended and the layout that its last step caused
    // started no new one.
    static bool alignmentEnds(CompactTabWidget *w)
    {
        CompactTabBar *bar = w->compactTabBar();
        return waitFor(
            [bar] {
                // Checked before and after flushing posted events, because a layout request left
                // by the run's last step can start a new run.
                if (bar->alignmentRunning())
                    return false;
                QCoreApplication::sendPostedEvents();
                return !bar->alignmentRunning();
            },
            5000);
    }

    // A run ends with the row fitting, or with the names as short as they get.
    static void expectResting(CompactTabWidget *w)
    {
        CompactTabBar *bar = w->compactTabBar();
        const int row = bar->tabRect(w->count() - 1).right() - bar->tabRect(0).left();
        // Negative when the row of tabs is wider than the room right of the bar's start, less 3
        // pixels; for example a 300-pixel widget with the bar at 0 and a 320-pixel row gives -23,
        // and then the names must already be at their minimum.
        const int margin = w->width() - bar->x() - row - 3;
        if (margin < 0) {
            EXPECT_EQ(bar->alignWidth(), CompactTabBar::MIN_NAME_WIDTH) << "margin " << margin;
        }
    }

    // Double-clicks (or clicks) with `button` where the user sees empty space right of the
    // last tab, on whatever widget is there.
    static void clickBesideTheTabs(QTabWidget *w, Qt::MouseButton button, bool twice)
    {
        QTabBar *bar = w->tabBar();
        // 30 pixels right of the last tab, halfway down the bar, in the tab widget's coordinates.
        const QPoint at = bar->mapTo(
            w, QPoint(bar->tabRect(bar->count() - 1).right() + 30, bar->height() / 2));
        // The point must be inside the widget or the click would land nowhere.
        ASSERT_LT(at.x(), w->width());
        // The deepest child there gets the click, as a real mouse would deliver it; the tab widget
        // itself takes it when no child covers the point.
        QWidget *target = w->childAt(at);
        if (!target)
            target = w;
        const QPoint local = target->mapFrom(w, at);
        if (twice)
            QTest::mouseDClick(target, button, Qt::NoModifier, local);
        else
            QTest::mouseClick(target, button, Qt::NoModifier, local);
    }

    static QStringList shown(CompactTabWidget *w)
    {
        // shownText is the possibly shortened text, unlike tabText, which keeps the full name.
        QStringList texts;
        for (int i = 0; i < w->count(); ++i)
            texts << w->compactTabBar()->shownText(i);
        return texts;
    }
};

} // namespace

TEST_F(CompactTabs, WideBarGrowsUntilNoNameIsShortenedAndKeepsFullNames)
{
    auto w = make({"short.py", "a_much_longer_module_name.py"}, 1200);
    CompactTabBar *bar = w->compactTabBar();
    EXPECT_EQ(shown(w.get()), QStringList({"short.py", "a_much_longer_module_name.py"}));
    // Stopped growing as soon as nothing was shortened: the longest name fits at this width.
    EXPECT_GE(bar->alignWidth() + 1, QString("a_much_longer_module_name.py").size());
    EXPECT_LE(bar->alignWidth(), CompactTabBar::MAX_NAME_WIDTH);
    EXPECT_EQ(w->tabText(1), "a_much_longer_module_name.py");
}

TEST_F(CompactTabs, NarrowBarShrinksNamesToTheMinimumAndScrolls)
{
    const QStringList names = {"alpha_analysis.py", "bravo_benchmark.py", "charlie_config.py",
                               "delta_dataset.py",  "echo_evaluation.py", "foxtrot_figures.py"};
    // Wide first, so the shrink below starts from grown names.
    auto w = make(names, 1600);
    CompactTabBar *bar = w->compactTabBar();
    const int wide = bar->alignWidth();
    EXPECT_GT(wide, 10);

    w->resize(250, 200);
    settleAlignment(w.get());
    EXPECT_EQ(bar->alignWidth(), CompactTabBar::MIN_NAME_WIDTH);
    for (int i = 0; i < w->count(); ++i) {
        EXPECT_EQ(w->tabText(i), names[i]);
        // At the minimum each name shows its first four characters and the ellipsis.
        EXPECT_EQ(bar->shownText(i), names[i].left(4) + ELLIPSIS) << i;
    }
    // Even the shortest names do not fit: the row scrolls.
    EXPECT_GT(bar->tabRect(w->count() - 1).right() - bar->tabRect(0).left(), bar->width());

    // Wider again: the names grow back.
    w->resize(1600, 200);
    settleAlignment(w.get());
    EXPECT_GT(bar->alignWidth(), 10);
}

TEST_F(CompactTabs, EveryRunOfAResizeEndsInAStableLayout)
{
    // Many long names: one more character for all of them overshoots the room by far, so a
    // grow step and a shrink step could undo each other.
    QStringList names;
    for (const char *n : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"})
        names << QString("%1_with_quite_a_long_name.py").arg(n);
    auto w = make(names, 1400);
    // Widths go down and up in turns, so both shrinking and growing runs are checked; ASSERT stops
    // at the first run that never ends.
    for (int width : {1400, 900, 640, 700, 420, 760, 1000, 300, 1400}) {
        w->resize(width, 200);
        ASSERT_TRUE(alignmentEnds(w.get())) << "width " << width;
        expectResting(w.get());
        for (int i = 0; i < w->count(); ++i)
            ASSERT_EQ(w->tabText(i), names[i]);
    }
}

// The bar with its shared width set by hand (a run would tune it).
struct FixedWidthBar : CompactTabBar {
    // The bar has no parent and default padding; preventEqualTexts decides whether cut names may
    // come out alike.
    explicit FixedWidthBar(bool preventEqualTexts = true)
        : CompactTabBar(nullptr, TabPadding(), preventEqualTexts)
    {
    }
    QStringList apply(int width)
    {
        // Skips the alignment run: the shared width is set directly and every shown text
        // recomputed from it.
        _alignWidth = width;
        _setMaxWidthOfAllItems();
        QStringList texts;
        for (int i = 0; i < count(); ++i)
            texts << shownText(i);
        return texts;
    }
};

TEST_F(CompactTabs, Eliding)
{
    struct Case {
        const char *what;
        QStringList names;
        int width;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"names sharing eight characters show ten",
         {"abcdefgh1_rest.py", "abcdefgh2_rest.py", "other.py"},
         5,
         {QString("abcdefgh1_") + ELLIPSIS, QString("abcdefgh2_") + ELLIPSIS,
          QString("other") + ELLIPSIS}},
        {"one character longer than the width is shown whole",
         {"abcdef", "xyzuvwabc"},
         5,
         {"abcdef", QString("xyzuv") + ELLIPSIS}},
        {"a slash drops the folders first",
         {"folder/sub/longname.py", "x"},
         6,
         {QString("longna") + ELLIPSIS, "x"}},
        {"a slash is kept when nothing needs shortening", {"b/x.txt", "c/x.txt"}, 6,
         {"b/x.txt", "c/x.txt"}},
        {"names alike after their folders keep the folders",
         {"alpha/utils.py", "beta/utils.py", "other.py"},
         4,
         {QString("alph") + ELLIPSIS, QString("beta") + ELLIPSIS, QString("othe") + ELLIPSIS}},
        {"folders dropped, the rest compared as shown",
         {"pkg/module_a.py", "other/module_b.py"},
         4,
         {QString("module_a.") + ELLIPSIS, QString("module_b.") + ELLIPSIS}},
        {"without prevention of equal texts names cut alike",
         {"abcdefgh1_rest.py", "abcdefgh2_rest.py"},
         5,
         {QString("abcde") + ELLIPSIS, QString("abcde") + ELLIPSIS}},
    };
    for (const Case &c : cases) {
        // The case whose description starts with "without" turns prevention of equal texts off.
        FixedWidthBar bar(!QString(c.what).startsWith("without"));
        for (const QString &n : c.names)
            bar.addTab(n);
        EXPECT_EQ(bar.apply(c.width), c.expected) << c.what;
        // However the text is shown, the tab's own text stays the full name.
        for (int i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(bar.tabText(i), c.names[i]) << c.what;
    }
}

TEST(TabPaddingTest, NumberOrFourNumbers)
{
    const TabPadding one = TabPadding::fromVariant(3);
    // One number pads every side, so 3 gives a total of 12.
    EXPECT_EQ(one.top + one.bottom + one.left + one.right, 12);
    const TabPadding four = TabPadding::fromVariant(QVariantList{2, 1, 0, 4});
    // In the four-number form the first value is top and the last is right.
    EXPECT_EQ(four.top, 2);
    EXPECT_EQ(four.right, 4);
    // Two numbers or a string are rejected with invalid_argument.
    EXPECT_THROW(TabPadding::fromVariant(QVariantList{1, 2}), std::invalid_argument);
    EXPECT_THROW(TabPadding::fromVariant(QString("4")), std::invalid_argument);
}

TEST_F(CompactTabs, MiddleClickOnATabRequestsClosingItNotOnEmptySpace)
{
    auto w = make({"a.py", "b.py", "c.py"}, 600);
    QSignalSpy spy(w.get(), &QTabWidget::tabCloseRequested);
    CompactTabBar *bar = w->compactTabBar();
    QTest::mouseClick(bar, Qt::MiddleButton, Qt::NoModifier, bar->tabRect(1).center());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    // A middle press closes without selecting, so tab 0 stays current.
    EXPECT_EQ(w->currentIndex(), 0); // the press did not select the tab

    // Beside the tabs a middle click requests nothing and no tab goes away.
    clickBesideTheTabs(w.get(), Qt::MiddleButton, false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(w->count(), 3);
}

TEST_F(CompactTabs, DoubleClicksOnATabAndOnTheBar)
{
    auto w = make({"a.py", "b.py"}, 600);
    CompactTabBar *bar = w->compactTabBar();
    QSignalSpy tab(bar, &CompactTabBar::tabDoubleClicked);
    QSignalSpy empty(bar, &CompactTabBar::barDoubleClicked);
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    ASSERT_EQ(tab.count(), 1);
    EXPECT_EQ(tab.at(0).at(0).toInt(), 1);
    EXPECT_EQ(empty.count(), 0);

    // A double click on the empty space counts for the bar, not for a tab.
    clickBesideTheTabs(w.get(), Qt::LeftButton, true);
    EXPECT_EQ(empty.count(), 1);
    // On the page below the tabs nothing happens.
    QWidget *page = w->currentWidget();
    QTest::mouseDClick(page, Qt::LeftButton, Qt::NoModifier, page->rect().center());
    EXPECT_EQ(empty.count(), 1);
    EXPECT_EQ(tab.count(), 1);
}

TEST_F(CompactTabs, ReleaseOnTheCrossOfATabThatIsNotCurrentClosesThatTab)
{
    auto w = make({"a.py", "b.py", "c.py"}, 600);
    CompactTabBar *bar = w->compactTabBar();
    QList<EditorTabToolButton *> buttons;
    for (int i = 0; i < 3; ++i) {
        // Each button goes on the tab's left side with a 5-block icon; the alignment is settled
        // again because buttons change the tab widths.
        auto *b = new EditorTabToolButton(bar);
        b->updateIcon(false, false, false, 5);
        bar->setTabButton(i, QTabBar::LeftSide, b);
        buttons << b;
    }
    settleAlignment(w.get());
    w->setCurrentIndex(0);
    QSignalSpy spy(w.get(), &QTabWidget::tabCloseRequested);

    // Outside the cross the click reaches the bar and selects the tab.
    QTest::mouseClick(buttons[1], Qt::LeftButton, Qt::NoModifier, QPoint(12, 8));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(w->currentIndex(), 1);

    w->setCurrentIndex(0);
    // (3, 5) is cross pixel (3, 3), a diagonal point of the cross, on tab 2, which is not current:
    // it requests closing tab 2 and the selection stays.
    QTest::mouseClick(buttons[2], Qt::LeftButton, Qt::NoModifier, QPoint(3, 5));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(w->currentIndex(), 0);
}

namespace
{

QImage iconImage(const QAbstractButton &b)
{
    // Rendered at the icon's 22x16 size in ARGB32, so exact alpha values can be compared.
    return b.icon().pixmap(22, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST_F(CompactTabs, CrossPixels)
{
    for (bool dark : {false, true}) {
        app().flags.darkQt = dark;
        for (bool highlighted : {false, true}) {
            const QImage cross = TabToolButtonWithCloseButton::crossImage(highlighted, dark);
            // Alpha is 240 when highlighted, else 150 on dark and 50 on light; the colour is white
            // on dark and black on light.
            const int a = highlighted ? 240 : (dark ? 150 : 50);
            const int c = dark ? 255 : 0;
            int full = 0, half = 0, clear = 0;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 5; ++x) {
                    const QColor p = cross.pixelColor(x, y);
                    // The two diagonals of the 5x5 cross share the centre, giving 9 pixels.
                    const bool diagonal = x == y || x + y == 4;
                    // Pixels next to a diagonal, 12 in all, get half the alpha with integer
                    // division, so 25 for alpha 50.
                    const bool beside = !diagonal && (std::abs(x - y) == 1 || std::abs(x + y - 4) == 1);
                    if (diagonal) {
                        EXPECT_EQ(p, QColor(c, c, c, a)) << x << "," << y;
                        ++full;
                    } else if (beside) {
                        EXPECT_EQ(p.alpha(), a / 2) << x << "," << y;
                        EXPECT_EQ(p.red(), c);
                        ++half;
                    } else {
                        EXPECT_EQ(p.alpha(), 0) << x << "," << y;
                        ++clear;
                    }
                }
            EXPECT_EQ(full, 9);
            EXPECT_EQ(half, 12);
            // The 4 pixels left are the middles of the edges, such as (0, 2), and stay clear.
            EXPECT_EQ(clear, 4);
        }
    }
    // Back to light, so later tests do not draw dark.
    app().flags.darkQt = false;

    // On the button the cross sits at (0, 2), the page right of it at x = 6.
    EditorTabToolButton b;
    b.updateIcon(false, false, false, 0);
    const QImage img = iconImage(b);
    // Cross (0, 0), (4, 4) and (2, 2) appear at icon (0, 2), (4, 6) and (2, 4), with the light
    // unhighlighted alpha of 50.
    EXPECT_EQ(img.pixelColor(0, 2), QColor(0, 0, 0, 50));
    EXPECT_EQ(img.pixelColor(4, 6), QColor(0, 0, 0, 50));
    EXPECT_EQ(img.pixelColor(2, 4), QColor(0, 0, 0, 50));
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
}

TEST_F(CompactTabs, PageIconShowsTheSizeAsTextLines)
{
    const QColor pen("#444");
    // Page x maps to icon x + 6.
    auto lineEnd = [&](const QImage &img, int y) {
        // The last pen-coloured x on the row, in page coordinates; -1 when the row has none.
        int end = -1;
        for (int x = 6; x < 22; ++x)
            if (img.pixelColor(x, y) == pen)
                end = x - 6;
        return end;
    };
    struct Case {
        int blocks;
        QList<int> ends; // one per line at y = 4, 6, 8, ...
    };
    // More blocks give more lines, up to five; for example 5000 blocks draw four lines, ending at
    // page x 9, 9, 12 and 12.
    const QList<Case> cases = {
        {0, {}},
        {1, {9}},
        {50, {9, 9}},
        {5000, {9, 9, 12, 12}},
        {10001, {9, 9, 12, 12, 12}},
    };
    for (const Case &c : cases) {
        EditorTabToolButton b;
        b.updateIcon(false, false, false, c.blocks);
        const QImage img = iconImage(b);
        for (int i = 0; i < 5; ++i) {
            const int y = 4 + 2 * i;
            EXPECT_EQ(lineEnd(img, y), i < c.ends.size() ? c.ends[i] : -1)
                << c.blocks << " blocks, line " << i;
            if (i < c.ends.size()) {
                // Every drawn line starts at page x 4, icon x 10.
                EXPECT_EQ(img.pixelColor(6 + 4, y), pen) << "starts at x = 4";
            }
        }
    }

    // Dirty: red lines and a different page; main adds its star on top.
    EditorTabToolButton dirty, plain, main;
    dirty.updateIcon(true, false, false, 50);
    plain.updateIcon(false, false, false, 50);
    main.updateIcon(false, true, false, 50);
    // Page (5, 4), icon (11, 4), is red on the dirty icon.
    EXPECT_EQ(iconImage(dirty).pixelColor(6 + 5, 4), QColor("#f00"));
    // main differs from plain only by its main flag, so any pixel change comes from that flag.
    EXPECT_NE(iconImage(main), iconImage(plain));
}

TEST_F(CompactTabs, IconArtist)
{
    IconArtist blank;
    blank.setPenColor(QColor(255, 0, 0));
    blank.addPoint(3, 4);
    blank.addMenuArrow();
    const QImage img = blank.finishPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // Without a size the artist paints 16x16.
    EXPECT_EQ(img.size(), QSize(16, 16));
    EXPECT_EQ(img.pixelColor(3, 4), QColor(255, 0, 0));
    // Beyond the red point only addMenuArrow drew, so these expected pixels come from it or from
    // finishPixmap.
    EXPECT_EQ(img.pixelColor(2, 15), QColor(0, 0, 0, 100));
    EXPECT_EQ(img.pixelColor(0, 11), QColor(0, 0, 0, 50));
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);

    IconArtist wide(QSize(22, 16));
    // The menu arrow is refused on a 22x16 artist, and a fractional number is rejected as a size.
    EXPECT_THROW(wide.addMenuArrow(), std::logic_error);
    EXPECT_THROW(IconArtist(QVariant(3.5)), std::invalid_argument);
    IconArtist named(QStringLiteral("page_white"));
    // A name given instead of a size still yields a non-null result from finish.
    EXPECT_FALSE(named.finish().isNull());
}
