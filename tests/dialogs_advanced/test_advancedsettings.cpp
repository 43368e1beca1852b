// The advanced settings dialog, offscreen, on a real temporary configuration folder: edits
// typed into the tree, the search, and the backup, restore and reset actions.

#include "core/dialogs/advancedsettings.h"
#include "core/window/menuhelpers.h"
#include "util/config.h"

#include "support/dialoganswers.h"
#include "support/files.h"
#include "support/pendingcalls.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QFile>
#include <QHeaderView>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace ruva;
using ruva_test::DialogAnswers;

namespace
{

// Tests the advanced settings dialog on a temporary configuration folder that holds one shell
// named "first". The tests drive it the way a user would. typeValue clicks the value cell of a row
// found by its dotted path and types into the line editor that opens. saved reads the
// configuration file back from disk to show what was written. Restore and factory reset switch off
// saving of the configuration file. TearDown switches it back on before the temporary
// configuration goes, so later tests can save again.
class AdvancedSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        kel::DictPtr shell = kel::newDict();
        shell->set("name", "first");
        shell->set("exe", "python3");
        config()->set("shellConfigs2", kel::Value(kel::List{kel::Value(shell)}));
    }
    void TearDown() override
    {
        setSaveConfigFileEnabled(true);
        _config.reset();
    }

    // Clicks the value cell of the row and, when an editor opens, types `text` and Enter.
    // Returns whether an editor opened.
    bool typeValue(AdvancedSettings &d, const QString &path, const QString &text)
    {
        QTreeWidgetItem *row = d.findRow(path);
        EXPECT_TRUE(row) << path.toStdString();
        if (!row)
            return false;
        if (!d.isVisible()) {
            d.show();
            // Mouse clicks reach the tree only once the dialog is shown and exposed.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        }
        QTreeWidget *tree = d.tree();
        tree->scrollToItem(row);
        const QRect r = tree->visualItemRect(row);
        // The click lands 20 pixels into column 1, the value column, at the row's vertical centre.
        // The row is scrolled into view first so its rectangle lies inside the viewport.
        const QPoint at(tree->header()->sectionViewportPosition(1) + 20, r.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // Editors of earlier edits may linger until deleted; the open one is visible.
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : tree->viewport()->findChildren<QLineEdit *>()) {
            if (e->isVisible())
                editor = e;
        }
        if (!editor)
            return false;
        // Selecting all makes the typed text replace the old value instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Return commits the value, then the editor closes.
        QPointer<QLineEdit> open = editor;
        // The QPointer turns null if the editor is deleted, so the wait ends whether the editor is
        // hidden or destroyed.
        EXPECT_TRUE(ruva_test::waitFor([&] { return !open || open->isHidden(); }));
        return true;
    }

    kel::Value saved(const std::string &path)
    {
        // Loads the file at configPath afresh, so the result is what reached disk, not the
        // in-memory configuration.
        return kel::load(AdvancedSettings::configPath().toStdString())->getPath(path);
    }

    std::unique_ptr<ruva_test::TempConfig> _config;
};

} // namespace

TEST_F(AdvancedSettingsTest, FirstOpeningSavesTheConfigMakesTheBackupAndShowsIt)
{
    // The folder starts with no configuration file. Constructing the dialog writes one and copies
    // it to the backup path.
    ASSERT_FALSE(QFileInfo::exists(AdvancedSettings::configPath()));
    AdvancedSettings d;
    EXPECT_TRUE(QFileInfo::exists(AdvancedSettings::configPath()));
    EXPECT_EQ(ruva_test::readFile(AdvancedSettings::backupPath()),
              ruva_test::readFile(AdvancedSettings::configPath()));
    EXPECT_EQ(d.windowTitle(), "Advanced Settings");
    EXPECT_EQ(d.size(), QSize(1000, 600));
    const QString label = d.backupLabel()->text();
    EXPECT_TRUE(label.startsWith("Backup file: " + AdvancedSettings::backupPath() + ", "))
        << label.toStdString();
    // The label ends with a timestamp to the microsecond, followed by a space.
    EXPECT_TRUE(QRegularExpression("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{6} $")
                    .match(label)
                    .hasMatch())
        << label.toStdString();

    // Sections, sub-rows with value and type, and the shell configurations by number.
    QTreeWidgetItem *wrap = d.findRow("view.wrap");
    ASSERT_TRUE(wrap);
    EXPECT_EQ(wrap->text(1), "1");
    // Types are shown in Python's class form; wrap holds 1, so it reads "<class 'int'>".
    EXPECT_EQ(wrap->text(2), "<class 'int'>");
    EXPECT_EQ(d.findRow("view.autoComplete_popupSize")->text(1), "[300, 200]");
    EXPECT_EQ(d.findRow("settings.qtscalefactor")->text(2), "<class 'float'>");
    // Shell configurations appear as shell_1, shell_2 and so on, numbered from 1.
    EXPECT_EQ(d.findRow("shellConfigs2.shell_1.name")->text(1), "first");
    // Section rows have no value.
    EXPECT_TRUE(d.findRow("view")->text(1).isEmpty());
}

TEST_F(AdvancedSettingsTest, TypedValuesAreStoredByTypeAndSavedAtOnce)
{
    const struct {
        const char *path;
        const char *typed;
        kel::Value expected;
        const char *shown;
    } cases[] = {
        {"advanced.autoReloadFilesInEditor", "1", kel::Value(1), "1"},
        {"view.autoComplete_popupSize", "[400, 250]", kel::Value(kel::List{400, 250}),
         "[400, 250]"},
        {"advanced.titleText", "{fileName} - it's", kel::Value("{fileName} - it's"),
         "{fileName} - it's"},
        {"settings.qtscalefactor", "1.5", kel::Value(1.5), "1.5"},
        {"settings.qtscalefactor", "2", kel::Value(2.0), "2.0"},
    };
    {
        AdvancedSettings d;
        // Each accepted value is in the configuration and the file at once, and its row turns
        // bold. Typing "2" into the float setting stores 2.0 and shows "2.0".
        for (const auto &c : cases) {
            ASSERT_TRUE(typeValue(d, c.path, c.typed)) << c.path;
            EXPECT_EQ(config()->getPath(c.path), c.expected) << c.path;
            EXPECT_EQ(saved(c.path), c.expected) << c.path;
            QTreeWidgetItem *row = d.findRow(c.path);
            EXPECT_EQ(row->text(1), c.shown);
            EXPECT_TRUE(row->font(1).bold());
        }
    }
    // A fresh dialog shows the value that was saved.
    AdvancedSettings again;
    EXPECT_EQ(again.findRow("advanced.autoReloadFilesInEditor")->text(1), "1");
}

TEST_F(AdvancedSettingsTest, ValuesThatDoNotFitTheirTypeAreRefused)
{
    AdvancedSettings d;
    const struct {
        const char *path;
        const char *typed;
    } cases[] = {
        {"advanced.autoReloadFilesInEditor", "yes"},
        {"advanced.autoReloadFilesInEditor", "1.5"},
        {"view.autoComplete_popupSize", "[1,"},
        {"view.autoComplete_popupSize", "7"},
        {"view.autoComplete_popupSize", "__import__('os')"},
        {"settings.qtscalefactor", "big"},
    };
    // Each typed text fails its setting's type: text or a fraction for an int, an unfinished list,
    // a number or an expression for a list, and a word for a float.
    for (const auto &c : cases) {
        const kel::Value before = config()->getPath(c.path);
        const QString shown = d.findRow(c.path)->text(1);
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        // Each refusal shows one warning naming the typed text. The configuration, the file, the
        // shown value and the normal weight all stay as they were.
        ASSERT_TRUE(typeValue(d, c.path, c.typed)) << c.path;
        ASSERT_EQ(answers.asked().size(), 1) << c.path << " " << c.typed;
        EXPECT_EQ(answers.asked()[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(answers.asked()[0].text.contains(c.typed)) << answers.asked()[0].text.toStdString();
        EXPECT_EQ(config()->getPath(c.path), before) << c.path;
        EXPECT_EQ(saved(c.path), before) << c.path;
        EXPECT_EQ(d.findRow(c.path)->text(1), shown);
        EXPECT_FALSE(d.findRow(c.path)->font(1).bold());
    }
    // Rows that an edit cannot reach do not open an editor.
    EXPECT_FALSE(typeValue(d, "shellConfigs2.shell_1.name", "other"));
    EXPECT_FALSE(typeValue(d, "view", "other"));
}

TEST_F(AdvancedSettingsTest, SearchKeepsTheMatchingRowsUnderEverySection)
{
    AdvancedSettings d;
    // Matching ignores case, so "WRAP" finds view.wrap.
    d.searchBox()->setText("WRAP");
    EXPECT_FALSE(d.findRow("view.wrap")->isHidden());
    EXPECT_TRUE(d.findRow("view.fontname")->isHidden());
    EXPECT_TRUE(d.findRow("shellConfigs2.shell_1")->isHidden());
    // Section rows stay visible, and every visible child of a section has the search text in its
    // name.
    for (int i = 0; i < d.tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *section = d.tree()->topLevelItem(i);
        EXPECT_FALSE(section->isHidden());
        for (int j = 0; j < section->childCount(); ++j) {
            if (!section->child(j)->isHidden()) {
                EXPECT_TRUE(section->child(j)->text(0).contains("wrap", Qt::CaseInsensitive))
                    << section->child(j)->text(0).toStdString();
            }
        }
    }
    // A match among the children keeps their parent row.
    d.searchBox()->setText("exe");
    EXPECT_FALSE(d.findRow("shellConfigs2.shell_1")->isHidden());
    EXPECT_FALSE(d.findRow("shellConfigs2.shell_1.exe")->isHidden());
    EXPECT_TRUE(d.findRow("shellConfigs2.shell_1.name")->isHidden());
    // Clearing the search shows every row again.
    d.searchBox()->clear();
    EXPECT_FALSE(d.findRow("view.fontname")->isHidden());
    EXPECT_FALSE(d.findRow("shellConfigs2.shell_1.name")->isHidden());
}

TEST_F(AdvancedSettingsTest, RestoreBringsBackTheBackupKeepsTheReplacedFileAndRestarts)
{
    config()->setPath("advanced.titleText", kel::Value("backed up"));
    saveConfig();
    AdvancedSettings d;
    QSignalSpy restarts(&d, &AdvancedSettings::restartRequested);
    // The backup button copies the current file to the backup path, so the backup holds "backed
    // up".
    QTest::mouseClick(d.backupButton(), Qt::LeftButton);
    EXPECT_EQ(ruva_test::readFile(AdvancedSettings::backupPath()),
              ruva_test::readFile(AdvancedSettings::configPath()));

    config()->setPath("advanced.titleText", kel::Value("changed later"));
    saveConfig();
    const QByteArray replaced = ruva_test::readFile(AdvancedSettings::configPath());
    DialogAnswers answers;
    answers.button(QMessageBox::Ok);
    QTest::mouseClick(d.restoreButton(), Qt::LeftButton);
    ASSERT_EQ(answers.asked().size(), 1);
    // The question names previousPath, where the replaced file is kept.
    EXPECT_TRUE(answers.asked()[0].text.contains(AdvancedSettings::previousPath()));
    EXPECT_EQ(ruva_test::readFile(AdvancedSettings::configPath()),
              ruva_test::readFile(AdvancedSettings::backupPath()));
    EXPECT_EQ(ruva_test::readFile(AdvancedSettings::previousPath()), replaced);
    // Restoring then switches off saving, accepts the dialog and emits one restart request.
    EXPECT_FALSE(saveConfigFileEnabled());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(restarts.count(), 1);

    // Nothing this run does writes over the restored file; the next run reads it.
    saveConfig();
    // reload reads the file from disk, which still holds the backup's title.
    _config->reload();
    EXPECT_EQ(config()->getPath("advanced.titleText"), kel::Value("backed up"));
}

TEST_F(AdvancedSettingsTest, FactoryDefaultsDeleteTheConfigKeepingItAsThePreviousFile)
{
    config()->setPath("advanced.titleText", kel::Value("mine"));
    AdvancedSettings d;
    QSignalSpy restarts(&d, &AdvancedSettings::restartRequested);
    DialogAnswers answers;
    answers.button(QMessageBox::Ok);
    QTest::mouseClick(d.factoryButton(), Qt::LeftButton);
    // The file is deleted after being kept at previousPath, where the string value appears in
    // quotes.
    EXPECT_FALSE(QFileInfo::exists(AdvancedSettings::configPath()));
    EXPECT_TRUE(ruva_test::readFile(AdvancedSettings::previousPath()).contains("'mine'"));
    EXPECT_EQ(restarts.count(), 1);
    // With saving off, saveConfig does not create the file again, so the next load no longer has
    // "mine".
    saveConfig();
    EXPECT_FALSE(QFileInfo::exists(AdvancedSettings::configPath()));
    _config->reload();
    EXPECT_NE(config()->getPath("advanced.titleText"), kel::Value("mine"));
}

TEST_F(AdvancedSettingsTest, OverwriteShellSettingsTakesOnlyTheShellsFromTheBackup)
{
    AdvancedSettings d; // the backup now holds the shell "first"
    QSignalSpy restarts(&d, &AdvancedSettings::restartRequested);
    config()->set("shellConfigs2", kel::Value(kel::List{}));
    config()->setPath("advanced.titleText", kel::Value("kept"));
    // Only shellConfigs2 comes from the backup; the title set afterwards stays. The result is
    // saved at once and shown in the tree, with no restart requested.
    QTest::mouseClick(d.overwriteShellsButton(), Qt::LeftButton);
    const kel::Value shells = config()->get("shellConfigs2");
    ASSERT_TRUE(shells.isList());
    ASSERT_EQ(shells.toList()->size(), 1u);
    EXPECT_EQ(shells.toList()->at(0).toDict()->get("name"), kel::Value("first"));
    EXPECT_EQ(saved("shellConfigs2"), shells);
    EXPECT_EQ(config()->getPath("advanced.titleText"), kel::Value("kept"));
    EXPECT_EQ(d.findRow("shellConfigs2.shell_1.name")->text(1), "first");
    EXPECT_EQ(restarts.count(), 0);

    // A backup without shell configurations leaves them alone.
    ASSERT_TRUE(ruva_test::writeFile(AdvancedSettings::backupPath(), "view = dict:\n  wrap = 0\n"));
    config()->set("shellConfigs2", kel::Value(kel::List{}));
    QTest::mouseClick(d.overwriteShellsButton(), Qt::LeftButton);
    EXPECT_EQ(config()->get("shellConfigs2"), kel::Value(kel::List{}));
}
