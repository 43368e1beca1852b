// Shortcuts from the configuration: applied when actions are made and again when the
// mapping changes, reaching the command from a real key press, and the default table.

#include "core/app.h"
#include "core/window/keymapper.h"
#include "core/window/menu.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "util/config.h"
#include "util/kel.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

// Writes the "primary,secondary" text for one action key into the shortcuts2 table that the mapper
// reads.
void setShortcuts(const char *key, const char *value)
{
    config()->setPath(std::string("shortcuts2.") + key, kel::Value(value));
}

class KeyMapperTest : public ::testing::Test
{
protected:
    void SetUp() override { ruva_test::app(); }
    ruva_test::TempConfig cfg;
};

TEST_F(KeyMapperTest, SetsTheAccessPointWhileItLives)
{
    {
        KeyMapper mapper;
        // While a KeyMapper lives, app().keyMapper points to it; after its destruction the pointer
        // is null.
        EXPECT_EQ(app().keyMapper.get(), &mapper);
    }
    EXPECT_EQ(app().keyMapper.get(), nullptr);
}

TEST_F(KeyMapperTest, AppliesTwoShortcutsFromTheConfigurationAndReappliesOnChange)
{
    KeyMapper mapper;
    Menu run(nullptr, QStringLiteral("Run"));
    // From the default configuration: 'Alt+Return,F9'.
    QAction *selection = run.addItem(QStringLiteral("Execute selection"), QIcon(), [] {});
    EXPECT_EQ(selection->shortcuts(),
              QList<QKeySequence>({QKeySequence("Alt+Return"), QKeySequence("F9")}));
    // _shortcutsText joins the two parts with ", ".
    EXPECT_EQ(selection->property("_shortcutsText").toString(), QStringLiteral("Alt+Return, F9"));
    QAction *file = run.addItem(QStringLiteral("Execute file"), QIcon(), [] {});
    EXPECT_EQ(file->shortcuts(), QList<QKeySequence>({QKeySequence("Ctrl+E"), QKeySequence("F5")}));
    // A key with no entry in the table gets no shortcuts.
    QAction *unmapped = run.addItem(QStringLiteral("Not in the table"), QIcon(), [] {});
    EXPECT_TRUE(unmapped->shortcuts().isEmpty());

    // Nothing changes before the mapper says so.
    setShortcuts("run__execute_selection", ",F10");
    // Adds an entry for the key that had none.
    setShortcuts("run__not_in_the_table", "Ctrl+Shift+T,");
    EXPECT_EQ(selection->shortcuts().size(), 2);

    QSignalSpy changed(&mapper, &KeyMapper::keyMappingChanged);
    // notifyMappingChanged emits keyMappingChanged once and reapplies the configuration to the
    // registered actions: ",F10" leaves only F10, and "Ctrl+Shift+T," gives text without a
    // trailing comma.
    mapper.notifyMappingChanged();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(selection->shortcuts(), QList<QKeySequence>({QKeySequence("F10")}));
    EXPECT_EQ(selection->property("_shortcutsText").toString(), QStringLiteral(", F10"));
    EXPECT_EQ(unmapped->shortcuts(), QList<QKeySequence>({QKeySequence("Ctrl+Shift+T")}));
    EXPECT_EQ(unmapped->property("_shortcutsText").toString(), QStringLiteral("Ctrl+Shift+T"));

    // A removed entry takes the shortcuts away.
    config()->at("shortcuts2").toDict()->remove("run__execute_file");
    mapper.notifyMappingChanged();
    EXPECT_TRUE(file->shortcuts().isEmpty());
}

TEST_F(KeyMapperTest, GetShortcutParts)
{
    setShortcuts("a__both", "Ctrl+A,F2");
    setShortcuts("a__secondary", ",F9");
    setShortcuts("a__nocomma", "Ctrl+K");
    using P = QPair<QString, QString>;
    // getShortcut splits at the comma: a value without a comma is all primary, a missing key gives
    // an empty pair, and file__save comes from the default configuration.
    EXPECT_EQ(getShortcut("a__both"), P("Ctrl+A", "F2"));
    EXPECT_EQ(getShortcut("a__secondary"), P("", "F9"));
    EXPECT_EQ(getShortcut("a__nocomma"), P("Ctrl+K", ""));
    EXPECT_EQ(getShortcut("a__missing"), P());
    EXPECT_EQ(getShortcut("file__save"), P("Ctrl+S", ""));
}

TEST_F(KeyMapperTest, RealKeyPressReachesTheRegisteredCommand)
{
    KeyMapper mapper;
    QMainWindow window;
    QStringList calls;
    auto *run = new Menu(&window, QStringLiteral("Run"));
    run->addItem(QStringLiteral("Execute file"), QIcon(), [&] { calls << "file"; });
    run->addItem(QStringLiteral("Execute cell"), QIcon(), [&] { calls << "cell"; });
    // The Run menu is put into the window's menu bar before the window is shown and activated.
    addMenuBarMenu(window.menuBar(), "run", run);
    window.setCentralWidget(new QWidget(&window));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // By default Execute file answers to Ctrl+E and F5, and Execute cell to Ctrl+Return.
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_F5);
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(calls, QStringList({"file", "file", "cell"}));

    // Remapped: the old key does nothing, the new one runs the command.
    setShortcuts("run__execute_file", "Ctrl+Shift+X,");
    // After the remap Ctrl+E does nothing, and only the new Ctrl+Shift+X runs the command.
    mapper.notifyMappingChanged();
    calls.clear();
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(calls, QStringList({"file"}));
}

TEST(ShortcutNames, DisplayFormOnMac)
{
    EXPECT_EQ(translateShortcutToOSNames("Ctrl+Shift+E", true), QString::fromUtf8("⌘⇧E"));
    EXPECT_EQ(translateShortcutToOSNames("Meta+Alt+Return", true), QString::fromUtf8("^⌥Return"));
    // With false the text is returned unchanged.
    EXPECT_EQ(translateShortcutToOSNames("Ctrl+Shift+E", false), QStringLiteral("Ctrl+Shift+E"));
}

TEST(ShortcutValues, WellFormedTable)
{
    ruva_test::app();
    // A valid value holds at most one comma, and each part is either empty or a single key
    // sequence with no chord and no leading space; "Ctrl++" is accepted.
    const struct {
        const char *value;
        bool ok;
    } cases[] = {
        {",", true},
        {"Ctrl+S,", true},
        {",F9", true},
        {"Ctrl+=,Ctrl++", true},
        {"Shift+Alt+Return,", true},
        {"Ctrl+Shift+PgDown,", true},
        {"Ctrl+K", true},
        {"Ctrl+S,F1,F2", false},
        {"Ctrl+Nonsense,", false},
        {"Ctrl+K Ctrl+C,", false},
        {" Ctrl+S,", false},
    };
    for (const auto &c : cases) {
        QString why;
        EXPECT_EQ(isWellFormedShortcutValue(QString::fromUtf8(c.value), &why), c.ok)
            << c.value << ": " << why.toStdString();
    }
    // sameShortcut ignores the order of modifiers and case, and two empty strings do not count as
    // the same, so empty parts never conflict.
    EXPECT_TRUE(sameShortcut("Shift+Alt+Return", "Alt+Shift+Return"));
    EXPECT_TRUE(sameShortcut("ctrl+e", "Ctrl+E"));
    EXPECT_FALSE(sameShortcut("Ctrl+E", "Ctrl+Shift+E"));
    EXPECT_FALSE(sameShortcut("", ""));
}

TEST(DefaultShortcuts, EveryEntryIsWellFormedAndNoneIsTakenTwice)
{
    ruva_test::app();
    // Reads the real default configuration from the source tree, not the temporary test
    // configuration.
    const kel::DictPtr defaults =
        kel::load(QStringLiteral(RUVA_SOURCE_DIR "/resources/defaultConfig.nold").toStdString());
    const kel::DictPtr table = defaults->at("shortcuts2").toDict();
    ASSERT_FALSE(table->empty());
    QHash<QString, QString> seen; // normalised shortcut -> key
    for (const auto &item : table->items()) {
        const QString key = QString::fromStdString(item.first);
        // Keys are action keys: name components joined by "__".
        EXPECT_TRUE(QRegularExpression("^[a-z0-9_]+__[a-z0-9_]+$").match(key).hasMatch())
            << item.first;
        ASSERT_TRUE(item.second.isString()) << item.first;
        const QString value = QString::fromStdString(item.second.toString());
        QString why;
        EXPECT_TRUE(isWellFormedShortcutValue(value, &why))
            << item.first << ": " << why.toStdString();
        // Each part is normalised through QKeySequence's PortableText form, so two spellings of
        // the same keys collide in the map.
        const auto parts = splitShortcuts(value);
        for (const QString &part : {parts.first, parts.second}) {
            if (part.isEmpty())
                continue;
            const QString norm = QKeySequence::fromString(part, QKeySequence::PortableText)
                                     .toString(QKeySequence::PortableText);
            // If the same normalised shortcut appears twice, the failure names both action keys.
            EXPECT_FALSE(seen.contains(norm))
                << part.toStdString() << " used by " << seen.value(norm).toStdString() << " and "
                << item.first;
            seen.insert(norm, key);
        }
    }
}

} // namespace
