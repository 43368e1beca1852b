// The three item kinds, option menus, rebuilding, and commands shared through the registry.

#include "core/app.h"
#include "core/window/keymapper.h"
#include "core/window/menu.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QActionGroup>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

// Fixture for every test below: each one gets a fresh temporary configuration and its own
// KeyMapper, whose commands() registry is where menus without their own commands register their
// actions.
class MenuItems : public ::testing::Test
{
protected:
    // The application object is created before any widget, since Qt widgets cannot be made without
    // one.
    void SetUp() override { ruva_test::app(); }
    // Members are built in declaration order, so the temporary configuration exists before the
    // KeyMapper reads from it, and it is destroyed after the mapper.
    ruva_test::TempConfig cfg;
    KeyMapper mapper;
};

// Builds its items in build(), as the program's menus do.
class SampleMenu : public Menu
{
public:
    using Menu::Menu;
    // Records each callback in the order it ran; the tests compare the whole list, so a missing,
    // extra or reordered call fails.
    QStringList calls;

protected:
    // Adds plain items, check items and two radio groups named "width" and "style"; a test can
    // find every item right after makeMenu returns.
    void build() override
    {
        addItem(QStringLiteral("Plain"), QIcon(), [this] { calls << "plain"; });
        // The trailing 7 is kept with the item and passed back to the callback as a QVariant,
        // which gives "value 7".
        addItem(
            QStringLiteral("With value"), QIcon(),
            [this](const QVariant &v) { calls << "value " + v.toString(); }, 7);
        addSeparator();
        // The trailing true is the initial state: the item starts checked, and the test shows that
        // no callback runs for that initial state.
        addCheckItem(
            QStringLiteral("Check"), QIcon(),
            [this](bool on) { calls << QStringLiteral("check %1").arg(on); }, true);
        // Here the trailing argument is a value rather than a state, so the item starts unchecked;
        // triggering it passes the new state and "x", which gives "check 1 x".
        addCheckItem(
            QStringLiteral("Check value"), QIcon(),
            [this](bool on, const QVariant &v) {
                // arg() receives the bool as an int, which is why the expected strings read 0 and
                // 1.
                calls << QStringLiteral("check %1 %2").arg(on).arg(v.toString());
            },
            QStringLiteral("x"));
        // The three items share the group "width", so checking one unchecks the other two;
        // setCheckedOption matches the values 2, 4 and 8.
        for (int width : {2, 4, 8})
            addGroupItem(
                QStringLiteral("%1 spaces").arg(width), QIcon(),
                [this](const QVariant &v) { calls << "width " + v.toString(); }, width,
                QStringLiteral("width"));
        // A second group with bool values; its choice does not depend on "width", and toString()
        // of true gives "style true".
        addGroupItem(
            QStringLiteral("Use tabs"), QIcon(),
            [this](const QVariant &v) { calls << "style " + v.toString(); }, false,
            QStringLiteral("style"));
        addGroupItem(
            QStringLiteral("Use spaces"), QIcon(),
            [this](const QVariant &v) { calls << "style " + v.toString(); }, true,
            QStringLiteral("style"));
    }
};

// Looks up an action by key in the menu's registry; the keys join the lower-cased menu title and
// item text with "__", for example "Sample" and "With value" give "sample__with_value".
QAction *find(Menu &m, const char *key)
{
    return m.commands().action(QString::fromUtf8(key));
}

TEST_F(MenuItems, ThreeKindsCallBackWithStateAndValue)
{
    // The menu has no parent, so the unique_ptr owns it and deletes it at the end of the test.
    auto *m = makeMenu<SampleMenu>(nullptr, QStringLiteral("Sample"));
    std::unique_ptr<SampleMenu> owner(m);

    // trigger() runs the callbacks synchronously, so the calls can be checked straight afterwards.
    find(*m, "sample__plain")->trigger();
    find(*m, "sample__with_value")->trigger();
    EXPECT_EQ(m->calls, QStringList({"plain", "value 7"}));
    m->calls.clear();

    QAction *check = find(*m, "sample__check");
    ASSERT_TRUE(check->isCheckable());
    EXPECT_TRUE(check->isChecked()); // selected at creation, without a call
    EXPECT_TRUE(m->calls.isEmpty());
    // Triggering a checkable action toggles it first, so the callback receives the new state,
    // false, and records "check 0".
    check->trigger();
    EXPECT_FALSE(check->isChecked());
    find(*m, "sample__check_value")->trigger();
    EXPECT_EQ(m->calls, QStringList({"check 0", "check 1 x"}));
    m->calls.clear();

    // One of many: exclusive within its group, the value reaches the callback, and the
    // other group keeps its own choice.
    find(*m, "sample___4_spaces")->trigger();
    find(*m, "sample__use_spaces")->trigger();
    // Selecting value 8 in "width" checks that item and runs its callback as a trigger would,
    // which adds "width 8" and unchecks "4 spaces".
    m->setCheckedOption(QStringLiteral("width"), 8);
    EXPECT_EQ(m->calls, QStringList({"width 4", "style true", "width 8"}));
    EXPECT_TRUE(find(*m, "sample___8_spaces")->isChecked());
    EXPECT_FALSE(find(*m, "sample___4_spaces")->isChecked());
    EXPECT_TRUE(find(*m, "sample__use_spaces")->isChecked());

    // Checking what is checked already, or an unknown value, calls nothing.
    m->calls.clear();
    // Value 8 is already checked, so no callback runs.
    m->setCheckedOption(QStringLiteral("width"), 8);
    // No item in "width" has the value 5, so the selection stays on 8.
    m->setCheckedOption(QStringLiteral("width"), 5);
    // An unknown group name is ignored.
    m->setCheckedOption(QStringLiteral("nogroup"), 2);
    EXPECT_TRUE(m->calls.isEmpty());
    EXPECT_TRUE(find(*m, "sample___8_spaces")->isChecked());
}

TEST_F(MenuItems, OptionsMenuRebuildsUnderTheSameKeys)
{
    QVariantList got;
    Menu settings(nullptr, QStringLiteral("Settings"));
    // The callback receives the value of the chosen option.
    auto *languages = new GeneralOptionsMenu(&settings, QStringLiteral("Select language"),
                                             [&](const QVariant &v) { got << v; });
    settings.addMenu(languages);
    // With no list of values, each option's text is its value, as the "Dutch" received below
    // shows; the keys follow the nesting, as in settings__select_language__dutch.
    languages->setOptions({QStringLiteral("Dutch"), QStringLiteral("English (US)")});
    // A QPointer turns null once the action is deleted, so the test can tell a detached action
    // from a destroyed one.
    QPointer<QAction> dutch = mapper.commands().action("settings__select_language__dutch");
    ASSERT_TRUE(dutch);
    dutch->trigger();
    EXPECT_EQ(got, QVariantList({QStringLiteral("Dutch")}));

    // Options replaced: the old items and commands are gone, the keys are free again.
    languages->setOptions({QStringLiteral("Dutch"), QStringLiteral("German")}, {1, 2});
    ASSERT_TRUE(dutch);
    // Right after setOptions the old action still exists but belongs to no widget; it is destroyed
    // only when the posted DeferredDelete events run.
    EXPECT_TRUE(dutch->associatedWidgets().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dutch.isNull());
    EXPECT_EQ(languages->actions().size(), 2);
    // "English (US)" is no longer an option, so its key has left the registry.
    EXPECT_FALSE(mapper.commands().contains("settings__select_language__english_"));
    // An empty group name selects among the options menu's own items; value 2 is "German", and its
    // callback receives 2.
    languages->setCheckedOption(QString(), 2);
    EXPECT_EQ(got.last(), QVariant(2));
    EXPECT_TRUE(mapper.commands().action("settings__select_language__german")->isChecked());
}

TEST_F(MenuItems, CommandsAreSharedAndGoWithTheirMenu)
{
    // The toolbar outlives the inner block, so it can show what happens to a shared action when
    // its menu goes away.
    QToolBar toolbar;
    int runs = 0;
    {
        // The inner scope destroys both menus before the final checks.
        Menu run(nullptr, QStringLiteral("Run"));
        QAction *a = run.addItem(QStringLiteral("Execute cell"), QIcon(), [&] { ++runs; });
        // The registry holds the same QAction object that addItem returned.
        EXPECT_EQ(mapper.commands().action("run__execute_cell"), a);
        // A toolbar shows the same action.
        toolbar.addAction(mapper.commands().action("run__execute_cell"));
        toolbar.actions().first()->trigger();
        EXPECT_EQ(runs, 1);
        // A second menu offers the registered command rather than its own copy.
        Menu other(nullptr, QStringLiteral("Other"));
        // addCommand returns the registered action itself, and null for a key that is not
        // registered.
        EXPECT_EQ(other.addCommand("run__execute_cell"), a);
        EXPECT_EQ(other.addCommand("run__no_such_command"), nullptr);
        // Registering a key twice is a fault.
        EXPECT_THROW(run.addItem(QStringLiteral("Execute cell"), QIcon(), [] {}),
                     std::invalid_argument);
    }
    // Destroying the menu unregisters its key and deletes its action, and a deleted QAction is
    // removed from every widget that showed it, the toolbar included.
    EXPECT_FALSE(mapper.commands().contains("run__execute_cell"));
    EXPECT_TRUE(toolbar.actions().isEmpty());
}

TEST_F(MenuItems, PrivateMenusKeepTheirOwnCommands)
{
    // Context menus exist once per editor: the same keys live side by side.
    QStringList calls;
    QWidget a, b;
    // Commands::Private gives each menu its own registry, so the same key is registered twice
    // without the invalid_argument seen above, and neither key reaches the mapper.
    Menu first(&a, QStringLiteral("EditorContextMenu"), Menu::Commands::Private);
    Menu second(&b, QStringLiteral("EditorContextMenu"), Menu::Commands::Private);
    first.addItem(QStringLiteral("Cut"), QIcon(), [&] { calls << "first"; });
    second.addItem(QStringLiteral("Cut"), QIcon(), [&] { calls << "second"; });
    // The lookup in second's registry finds second's action, so only "second" is recorded.
    second.commands().action("editorcontextmenu__cut")->trigger();
    EXPECT_EQ(calls, QStringList({"second"}));
    EXPECT_FALSE(mapper.commands().contains("editorcontextmenu__cut"));
}

TEST_F(MenuItems, MenuRebuiltFromItsOwnItem)
{
    // The Shell menu rebuilds its items from one of them; the triggered action goes away
    // while it is still being triggered.
    Menu m(nullptr, QStringLiteral("Shell"));
    int rebuilds = 0;
    // rebuild captures itself by reference so its new item can call it again; each run clears the
    // menu and adds one fresh item.
    std::function<void()> rebuild = [&] {
        ++rebuilds;
        m.clear();
        m.addItem(QStringLiteral("Create shell 1: (py)"), QIcon(), rebuild);
    };
    // The first call makes the first item (rebuilds 1), and the three triggers bring the count to
    // 4.
    rebuild();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(m.actions().size(), 1);
        // The triggered action is removed by clear() inside its own callback, so that removal has
        // to wait until the trigger returns.
        m.actions().first()->trigger();
    }
    EXPECT_EQ(rebuilds, 4);
    // Once the deferred deletes have run, exactly one action and one key remain, so clear() also
    // released the old key before each addItem.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m.actions().size(), 1);
    EXPECT_EQ(mapper.commands().keys(), QStringList({"shell__create_shell_1_"}));
}

TEST_F(MenuItems, FailingCallbackIsLoggedAndTheMenuGoesOn)
{
    Menu m(nullptr, QStringLiteral("Tools"));
    int after = 0;
    // trigger() does not pass the exception on; an exception escaping the test body would make the
    // test fail.
    QAction *bad = m.addItem(QStringLiteral("Broken"), QIcon(),
                             [] { throw std::runtime_error("tool failed"); });
    QAction *good = m.addItem(QStringLiteral("Fine"), QIcon(), [&] { ++after; });
    bad->trigger();
    // The menu keeps working after a callback has failed.
    good->trigger();
    EXPECT_EQ(after, 1);
}

TEST_F(MenuItems, PopupRemembersItsPlaceAndMenuBarIndex)
{
    QMenuBar bar;
    // Both menus are parented to the bar, which deletes them with itself.
    auto *file = new Menu(&bar, QStringLiteral("File"));
    auto *run = new Menu(&bar, QStringLiteral("Run"));
    // addMenuBarMenu stores each menu under a name; menuBarMenus lists them in the order added,
    // and menuBarMenu returns null for a name never added.
    addMenuBarMenu(&bar, "file", file);
    addMenuBarMenu(&bar, "run", run);
    EXPECT_EQ(menuBarMenus(&bar), QList<Menu *>({file, run}));
    EXPECT_EQ(menuBarMenu(&bar, "run"), run);
    EXPECT_EQ(menuBarMenu(&bar, "help"), nullptr);
    EXPECT_EQ(bar.actions().size(), 2);

    // popup() records the position it was given; hide() closes the popup before the test ends.
    run->popup(QPoint(10, 20));
    EXPECT_EQ(run->lastPopupPos(), QPoint(10, 20));
    run->hide();
}

} // namespace
