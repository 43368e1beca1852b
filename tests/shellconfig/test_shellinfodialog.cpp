// The shell configuration dialog as a user drives it: the list of configurations with its
// buttons and drag and drop, and what Done and Cancel leave in shellConfigs2.

#include "core/dialogs/shellinfodialog.h"
#include "core/shell/interpreterhelper.h"
#include "core/window/commandregistry.h"
#include "core/window/wiring.h"
#include "util/config.h"

#include "support/fakeinterpreter.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>


using namespace ruva;

namespace
{

kel::ListPtr configs()
{
    return config()->getPath("shellConfigs2").toList();
}

kel::DictPtr configNamed(const char *name, const char *exe = "")
{
    auto info = kel::newDict();
    info->set("name", name);
    info->set("exe", exe);
    return info;
}

std::vector<std::string> storedNames()
{
    std::vector<std::string> names;
    for (const kel::Value &c : *configs())
        names.push_back(c.toDict()->get("name").stringOr("?"));
    return names;
}

QStringList listNames(const ShellInfoDialog &d)
{
    QStringList names;
    for (int i = 0; i < d.list()->count(); ++i)
        names << d.list()->item(i)->text();
    return names;
}

class ShellConfigDialog : public ::testing::Test
{
protected:
    void SetUp() override { config()->set("shellConfigs2", kel::Value(kel::List{})); }

    void setConfigs(const std::vector<kel::DictPtr> &infos)
    {
        kel::List list;
        for (const kel::DictPtr &info : infos)
            list.push_back(kel::Value(info));
        config()->set("shellConfigs2", kel::Value(std::move(list)));
    }

    QApplication *qapp = ruva_test::app();
    ruva_test::TempConfig tempConfig;
    QTemporaryDir tmp;
    DiscoveryPlaces places; // searches nowhere unless a test fills it in
};

} // namespace

TEST_F(ShellConfigDialog, AnEmptyListShowsOneDefaultPageThatDoneStores)
{
    ShellInfoDialog d(places);
    EXPECT_EQ(d.windowTitle(), "Shell configurations");
    ASSERT_EQ(d.list()->count(), 1);
    EXPECT_EQ(d.stack()->count(), 1);
    EXPECT_EQ(d.list()->item(0)->text(), "Python");
    EXPECT_EQ(d.stack()->currentWidget(), d.pageAt(0));

    d.doneButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(configs()->size(), 1u);
    const kel::DictPtr stored = configs()->front().toDict();
    EXPECT_EQ(stored->get("name").stringOr(""), "Python");
    EXPECT_EQ(stored->get("exe").stringOr("?"), "");
    EXPECT_EQ(stored->get("gui").stringOr(""), "auto");
    EXPECT_EQ(stored->get("ipython").stringOr(""), "no");
}

TEST_F(ShellConfigDialog, AddDuplicateDeleteAndDoneReplaceTheListInOrder)
{
    const kel::DictPtr python = configNamed("Python", "/opt/py/bin/python");
    setConfigs({python});
    ShellInfoDialog d(places);

    d.addButton()->click();
    d.addButton()->click();
    EXPECT_EQ(listNames(d), (QStringList{"Python", "Shell config 2", "Shell config 3"}));
    EXPECT_EQ(d.list()->currentRow(), 2);
    EXPECT_EQ(d.stack()->currentWidget(), d.pageAt(2));

    // A copy goes right below its original and is selected.
    d.list()->setCurrentRow(0);
    d.duplicateButton()->click();
    EXPECT_EQ(listNames(d),
              (QStringList{"Python", "Python (2)", "Shell config 2", "Shell config 3"}));
    EXPECT_EQ(d.list()->currentRow(), 1);
    ShellInfoPage *copy = d.pageAt(1);
    EXPECT_EQ(copy->field("exe")->getTheText(), "/opt/py/bin/python");
    EXPECT_NE(copy->info(), python);

    // A finished name edit renames the entry.
    auto *name = dynamic_cast<ShellInfo_name *>(copy->field("name"));
    ASSERT_TRUE(name);
    name->setText("Copy");
    emit name->editingFinished();
    EXPECT_EQ(d.list()->item(1)->text(), "Copy");

    d.list()->setCurrentRow(2);
    d.deleteButton()->click();
    EXPECT_EQ(listNames(d), (QStringList{"Python", "Copy", "Shell config 3"}));
    EXPECT_EQ(d.stack()->count(), 3);
    EXPECT_EQ(d.stack()->currentWidget(), d.pageAt(d.list()->currentRow()));
    // Nothing is stored before Done.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Python"}));

    d.doneButton()->click();
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Python", "Copy", "Shell config 3"}));
    // Shells keep a reference to their configuration: the first is still that object.
    EXPECT_EQ(configs()->front().toDict(), python);
    EXPECT_EQ(configs()->at(1).toDict()->get("exe").stringOr(""), "/opt/py/bin/python");
}

TEST_F(ShellConfigDialog, CancelLeavesTheListAndEveryConfigurationAlone)
{
    const kel::DictPtr python = configNamed("Python", "/opt/py/bin/python");
    setConfigs({python});
    const kel::DictPtr before = kel::copy(*python);
    ShellInfoDialog d(places);

    d.pageAt(0)->field("name")->setTheText("Renamed");
    d.pageAt(0)->field("argv")->setTheText("--fast");
    // Duplicating reads the edited page; that must not reach the original yet.
    d.duplicateButton()->click();
    d.addButton()->click();
    EXPECT_EQ(d.pageAt(1)->field("name")->getTheText(), "Renamed (2)");

    d.cancelButton()->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    ASSERT_EQ(configs()->size(), 1u);
    EXPECT_EQ(configs()->front().toDict(), python);
    EXPECT_EQ(*python, *before);
}

TEST_F(ShellConfigDialog, DeletingTheLastPageLeavesAFreshDefault)
{
    const kel::DictPtr mine = configNamed("Mine", "/usr/bin/python3");
    setConfigs({mine});
    ShellInfoDialog d(places);

    d.deleteButton()->click();
    ASSERT_EQ(d.list()->count(), 1);
    EXPECT_EQ(d.stack()->count(), 1);
    EXPECT_EQ(d.list()->item(0)->text(), "Python");
    EXPECT_NE(d.pageAt(0)->info(), mine);
    EXPECT_EQ(d.stack()->currentWidget(), d.pageAt(0));

    d.doneButton()->click();
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Python"}));
    EXPECT_EQ(configs()->front().toDict()->get("exe").stringOr("?"), "");
    // The deleted configuration stays as it was for shells that still use it.
    EXPECT_EQ(mine->get("name").stringOr(""), "Mine");
}

TEST_F(ShellConfigDialog, DraggingReordersAndACopyingDropDuplicates)
{
    setConfigs({configNamed("A", "/a/python"), configNamed("B"), configNamed("C")});
    ShellInfoDialog d(places);
    MyQListWidgetDragDropCopy *list = d.list();
    QAbstractItemModel *model = list->model();

    // A plain drop moves the entry: the list order is what Done stores.
    ASSERT_TRUE(model->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    EXPECT_EQ(listNames(d), (QStringList{"B", "C", "A"}));

    // A copying drop of "A" (now row 2) before row 1: the list inserts a bare entry (as
    // its drop handling does; offscreen there is no real drag), the dialog turns it into a
    // real copy of the page.
    QSignalSpy copied(list, &MyQListWidgetDragDropCopy::dragDropRowCopied);
    list->beginDrag(2);
    ASSERT_TRUE(model->insertRow(1));
    model->setData(model->index(1, 0), "A");
    list->endDrag();
    ASSERT_EQ(copied.count(), 1);
    // The source row counts the new entry above it.
    EXPECT_EQ(copied.front(), (QList<QVariant>{3, 1}));

    ASSERT_TRUE(ruva_test::waitFor([&] { return d.pageAt(1) != nullptr; }, 5000));
    EXPECT_EQ(listNames(d), (QStringList{"B", "A (2)", "C", "A"}));
    EXPECT_EQ(d.stack()->count(), 4);
    EXPECT_EQ(d.list()->currentRow(), 1);
    EXPECT_EQ(d.pageAt(1)->field("exe")->getTheText(), "/a/python");

    // An insertion outside a drag is no copy.
    d.addButton()->click();
    EXPECT_EQ(copied.count(), 1);

    d.doneButton()->click();
    EXPECT_EQ(storedNames(),
              (std::vector<std::string>{"B", "A (2)", "C", "A", "Shell config 5"}));
}

TEST_F(ShellConfigDialog, InterpretersAreListedNewestFirstAndStoredWithoutTheirSuffix)
{
    const QString home = tmp.path() + "/home";
    places.home = home;
    places.prefixDirs = QStringList{home};
    const QString python = home + "/python311/bin/python";
    ASSERT_TRUE(ruva_test::writeFakeInterpreter(python, ruva_test::saysVersion("3.11.4")));
    const QString condaDir = home + "/miniconda3/envs/sci";
    const QString conda = condaDir + "/bin/python";
    ASSERT_TRUE(ruva_test::writeFakeInterpreter(conda, ruva_test::saysVersion("3.10.2")));
    QDir().mkpath(condaDir + "/conda-meta");
    QDir().mkpath(home + "/.conda");
    QFile envs(home + "/.conda/environments.txt");
    ASSERT_TRUE(envs.open(QIODevice::WriteOnly));
    envs.write((condaDir + "\n").toUtf8());
    envs.close();
    // Too old to be offered.
    ASSERT_TRUE(ruva_test::writeFakeInterpreter(home + "/python26/bin/python",
                                                ruva_test::saysVersion("2.6.9")));

    setConfigs({configNamed("Conda", qPrintable(conda)), configNamed("Typed", "/my/own/py3"),
                configNamed("Pick")});
    ShellInfoDialog d(places);
    const QStringList found = {python + "  [v3.11.4]", conda + "  [v3.10.2, conda]"};

    auto *exe0 = dynamic_cast<ShellInfo_exe *>(d.pageAt(0)->field("exe"));
    ASSERT_TRUE(exe0);
    ASSERT_EQ(exe0->count(), 2);
    EXPECT_EQ((QStringList{exe0->itemText(0), exe0->itemText(1)}), found);
    EXPECT_EQ(exe0->currentText(), found[1]);

    // A value that was not found comes first, as written.
    auto *exe1 = dynamic_cast<ShellInfo_exe *>(d.pageAt(1)->field("exe"));
    ASSERT_EQ(exe1->count(), 3);
    EXPECT_EQ(exe1->itemText(0), "/my/own/py3");
    EXPECT_EQ(exe1->currentText(), "/my/own/py3");

    // Typed by hand with spaces around; choosing a found entry.
    exe1->setEditText("  /other/bin/python3.12 ");
    auto *exe2 = dynamic_cast<ShellInfo_exe *>(d.pageAt(2)->field("exe"));
    exe2->setCurrentIndex(exe2->findText(found[0]));

    d.doneButton()->click();
    EXPECT_EQ(configs()->at(0).toDict()->get("exe").stringOr(""), conda.toStdString());
    EXPECT_EQ(configs()->at(1).toDict()->get("exe").stringOr(""), "/other/bin/python3.12");
    EXPECT_EQ(configs()->at(2).toDict()->get("exe").stringOr(""), python.toStdString());
}

TEST_F(ShellConfigDialog, MissingKeysKeepTheirDefaultsAndOtherKeysAreCarriedAlong)
{
    // Written by hand in config.nold: only a name, plus keys the form does not show.
    auto info = kel::newDict();
    info->set("name", "Ext");
    info->set("externalshell_callbackport", 51234);
    info->set("projectPath", "/proj");
    setConfigs({info});
    const QString python = tmp.path() + "/home/python3/bin/python";
    ASSERT_TRUE(ruva_test::writeFakeInterpreter(python, ruva_test::saysVersion("3.12.0")));
    places.prefixDirs = QStringList{tmp.path() + "/home"};

    ShellInfoDialog d(places);
    ASSERT_EQ(d.interpreters().size(), 1);
    d.doneButton()->click();
    const kel::DictPtr stored = configs()->front().toDict();
    EXPECT_EQ(stored->get("externalshell_callbackport"), kel::Value(51234));
    EXPECT_EQ(stored->get("projectPath").stringOr(""), "/proj");
    // Not the first found interpreter nor no GUI: what a shell would have used.
    EXPECT_EQ(stored->get("exe").stringOr("?"), "");
    EXPECT_EQ(stored->get("gui").stringOr(""), "auto");
}

TEST_F(ShellConfigDialog, CodeToRunAtStartupSurvivesReopening)
{
    setConfigs({configNamed("Python")});
    {
        ShellInfoDialog d(places);
        auto *script = dynamic_cast<ShellInfo_startupScript *>(
            d.pageAt(0)->field("startupScript"));
        ASSERT_TRUE(script);
        script->radio(ShellInfo_startupScript::Code)->click();
        script->codeEdit()->setPlainText("import numpy as np  ");
        d.doneButton()->click();
    }
    EXPECT_EQ(configs()->front().toDict()->get("startupScript").stringOr(""),
              "import numpy as np\n");

    ShellInfoDialog again(places);
    auto *script =
        dynamic_cast<ShellInfo_startupScript *>(again.pageAt(0)->field("startupScript"));
    EXPECT_EQ(script->mode(), ShellInfo_startupScript::Code);
    EXPECT_TRUE(script->radio(ShellInfo_startupScript::Code)->isChecked());
    EXPECT_EQ(script->codeEdit()->toPlainText(), "import numpy as np\n");
}

TEST_F(ShellConfigDialog, ItOpensModallyFromTheMenuCommandAndTheInterpreterHelper)
{
    CommandRegistry commands(nullptr);
    wireWindow(commands, nullptr);
    QAction *edit = commands.action("shell__edit_shell_configurations");
    ASSERT_NE(edit, nullptr);

    // Whatever modal window shows up is closed, so nothing waits on it.
    QStringList seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            seen << modal->metaObject()->className();
            if (auto *dialog = qobject_cast<ShellInfoDialog *>(modal))
                dialog->doneButton()->click();
            else
                modal->close();
        }
    });
    closer.start(20);

    edit->trigger();
    InterpreterHelper helper;
    helper.setConfigEditor([](QWidget *parent) { runShellInfoDialog(parent); });
    helper.setDiscoveryPlaces(places);
    helper.handle_link("config");
    closer.stop();

    EXPECT_EQ(seen, (QStringList{"ruva::ShellInfoDialog", "ruva::ShellInfoDialog"}));
    // Done on an empty list stored the one default configuration.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Python"}));
}
