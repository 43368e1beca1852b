// Named views of the main window and the Views dialog.

#include "core/app.h"
#include "core/dialogs/viewmanagerdialog.h"
#include "core/window/mainwindow.h"
#include "core/window/viewmanager.h"
#include "util/config.h"

#include "support/dialoganswers.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QListWidget>
#include <QPushButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace ruva;
using ruva_test::DialogAnswers;

namespace
{

// Tests the ViewManager of a main window: named views, their order by recency, the protected
// [NORMAL] view, switching between saved window geometries, and the Views dialog. Each test builds
// a window over a temporary configuration and takes the manager from app().viewManager, where the
// window makes it available. TearDown answers any pending question with its default, then destroys
// the window before the configuration.
class Views : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        window = std::make_unique<MainWindow>();
        views = app().viewManager.get();
        ASSERT_NE(views, nullptr);
    }
    void TearDown() override
    {
        DialogAnswers answers;
        answers.acceptDefaults();
        window.reset();
        _config.reset();
    }

    std::unique_ptr<MainWindow> window;
    ViewManager *views = nullptr;

private:
    std::unique_ptr<ruva_test::TempConfig> _config;
};

} // namespace

TEST_F(Views, NamesRecencyAndTheProtectedNormalView)
{
    // A new window has only the normal view, and it is current.
    EXPECT_EQ(views->getViewNameHistory(), QStringList{"[NORMAL]"});
    EXPECT_TRUE(views->isNormalViewActive());
    views->saveView("a");
    views->saveView("b");
    // uniqueName appends " (2)" to a taken name. When "a (2)" is also taken it appends again,
    // giving "a (2) (2)" rather than "a (3)".
    EXPECT_EQ(views->uniqueName("a"), "a (2)");
    views->saveView("a (2)");
    EXPECT_EQ(views->uniqueName("a"), "a (2) (2)");

    views->selectView("b");
    EXPECT_EQ(views->getCurrentViewName(), "b");
    // Selecting moves a view to the front of the history; the other views keep their relative
    // order.
    EXPECT_EQ(views->getViewNameHistory(), (QStringList{"b", "[NORMAL]", "a", "a (2)"}));
    views->selectView("a");
    EXPECT_EQ(views->getViewNameHistory(), (QStringList{"a", "b", "[NORMAL]", "a (2)"}));

    EXPECT_FALSE(views->renameView("[NORMAL]", "x"));
    EXPECT_FALSE(views->removeView("[NORMAL]"));
    // Renaming fails for [NORMAL] and when the new name already exists.
    EXPECT_FALSE(views->renameView("a", "b")); // taken
    EXPECT_TRUE(views->renameView("a", "c"));
    EXPECT_EQ(views->getCurrentViewName(), "c"); // the current name follows

    // Removing the current view goes back to the normal one.
    EXPECT_TRUE(views->removeView("c"));
    EXPECT_TRUE(views->isNormalViewActive());
    // The removed name leaves the history and [NORMAL] moves to the front.
    EXPECT_EQ(views->getViewNameHistory(), (QStringList{"[NORMAL]", "b", "a (2)"}));

    // selectView throws std::invalid_argument for an unknown name, with the name quoted in the
    // message.
    try {
        views->selectView("nope");
        FAIL() << "no error for an unknown view";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "view not found: 'nope'");
    }
}

TEST_F(Views, SwitchingRestoresTheGeometryAndKeepsTheNormalLayoutSaved)
{
    window->resize(700, 500);
    // Sizes are read back after resize because the window may end up larger than requested.
    const QSize small = window->size();
    views->saveView("small");
    window->resize(780, 580);
    const QSize large = window->size();
    ASSERT_NE(small, large);

    views->selectView("small"); // leaving the normal view saves it first
    // The geometry is applied after selectView returns, so the test waits up to 3 seconds for it.
    EXPECT_TRUE(ruva_test::waitFor([&] { return window->size() == small; }, 3000));
    const kel::Value normalGeometry = config()->getPath("state.windowGeometry");
    ASSERT_TRUE(normalGeometry.isString());

    // While another view is current, saving the configuration leaves the normal one alone.
    window->resize(760, 560);
    saveConfig();
    // While "small" is current, saveConfig does not overwrite the normal view's stored geometry.
    EXPECT_EQ(config()->getPath("state.windowGeometry"), normalGeometry);

    views->selectView("[NORMAL]");
    // Returning to [NORMAL] restores the large size it saved when it was left.
    EXPECT_TRUE(ruva_test::waitFor([&] { return window->size() == large; }, 3000));
}

TEST_F(Views, DialogListsAddsAndWrapsTheSelection)
{
    views->saveView("a");
    views->saveView("b");
    {
        ViewManagerDialog dialog(window.get());
        EXPECT_EQ(dialog.windowTitle(), "Views");
        QListWidget *list = dialog.list();
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(list->item(0)->text(), "[NORMAL]");
        // Sends a wheel event with vertical delta dy to the list's viewport; a positive dy moves
        // the selection up.
        auto wheel = [&](int dy) {
            QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, dy), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list->viewport(), &e);
        };
        wheel(120); // up from the top wraps to the bottom
        EXPECT_EQ(list->currentRow(), 2);
        wheel(-120);
        EXPECT_EQ(list->currentRow(), 0);
        // A zero delta leaves the selection where it is.
        wheel(0);
        EXPECT_EQ(list->currentRow(), 0);

        // "Remove view" ignores the normal view.
        dialog.buttons()[2]->click();
        EXPECT_EQ(views->getViewNameHistory().size(), 3);
    }
    {
        // "Add view" with a name in use adds it with " (2)" and activates it.
        ViewManagerDialog dialog(window.get());
        DialogAnswers answers;
        answers.text("a");
        // buttons()[3] is "Add view". It asks for the name with one text question titled "Ruva
        // views".
        dialog.buttons()[3]->click();
        EXPECT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked()[0].title, "Ruva views");
        EXPECT_EQ(views->getCurrentViewName(), "a (2)");
        EXPECT_EQ(views->getViewNameHistory().first(), "a (2)");
    }
}
