// The whole main window: what its constructor builds, the status bar, the style, closing
// with unsaved documents, restarting, and the furniture (icons, About).

#include "core/app.h"
#include "core/dialogs/aboutdialog.h"
#include "core/editor/codeparser.h"
#include "core/editor/editortabs.h"
#include "core/editor/ruvaeditor.h"
#include "core/shell/history.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "core/window/keymapper.h"
#include "core/window/mainwindow.h"
#include "core/window/statusbar.h"
#include "util/config.h"
#include "util/folders.h"

#include "support/dialoganswers.h"
#include "support/files.h"
#include "support/shellsession.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace ruva;
using ruva_test::DialogAnswers;

namespace
{

// Tests the fully built main window over its whole life: the app-wide subsystems its constructor
// sets up, the deferred start of the first Python shell, closing and restarting with unsaved
// documents, the status bar, the Qt style and the About dialog. Each test runs on a temporary
// configuration listing one python3 shell. The fixture owns the window created by make(), so
// TearDown can destroy it before the configuration. TearDown first sets every question to its
// default answer, so nothing asked during destruction blocks. dirtyDocument writes a file, loads
// it into the current tab and replaces its text, so the tab holds a modified document.
class MainWindowLife : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        // shellConfigs2 holds a list of shell configurations. With one python3 entry, exactly one
        // shell starts.
        config()->set("shellConfigs2",
                      kel::Value(kel::List{kel::Value(ruva_test::pythonShellConfig("python3"))}));
    }
    void TearDown() override
    {
        DialogAnswers answers;
        answers.acceptDefaults();
        // The window is destroyed while the temporary configuration still exists, the reverse of
        // the order they were created in.
        window.reset();
        _config.reset();
    }
    MainWindow &make()
    {
        window = std::make_unique<MainWindow>();
        return *window;
    }
    RuvaEditor *dirtyDocument(const QString &path, const QString &text)
    {
        // The file starts as "original\n" on disk, so a test can tell whether a save reached it.
        ruva_test::writeFile(path, "original\n");
        EditorTabs *tabs = window->editorTabs();
        tabs->loadFile(path);
        RuvaEditor *editor = tabs->getCurrentEditor();
        QTextCursor cursor(editor->document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(text); // typed, so the document is modified
        return editor;
    }

    QTemporaryDir tmp;
    std::unique_ptr<MainWindow> window;

private:
    std::unique_ptr<ruva_test::TempConfig> _config;
};

} // namespace

TEST_F(MainWindowLife, ConstructorBuildsEverySubsystemAndTheFirstShellFollows)
{
    MainWindow &w = make();
    EXPECT_EQ(app().main.get(), &w);
    EXPECT_EQ(app().editors.get(), w.editorTabs());
    EXPECT_EQ(static_cast<QWidget *>(w.editorTabs()), w.centralWidget()); // the splash is gone
    ASSERT_TRUE(app().shells);
    ASSERT_TRUE(app().parser);
    // The parser thread is already running after construction. The end of the test checks that
    // closing stops it.
    EXPECT_TRUE(app().parser->isRunning());
    ASSERT_TRUE(app().command_history);
    EXPECT_TRUE(app().keyMapper);
    EXPECT_TRUE(w.styleSheet().isEmpty());
    EXPECT_TRUE(w.updatesEnabled());
    EXPECT_NE(w.ruvaStatusBar(), nullptr);
    EXPECT_FALSE(app().icons.value("save_copy_as").isNull());
    EXPECT_FALSE(app().icons.value("reload_file_from_disk").isNull());

    // No shell yet: it starts once the constructor has returned to the event loop.
    EXPECT_EQ(app().shells->count(), 0);
    // Waits up to 5 seconds for the deferred start, then up to 30 for the kernel, which runs the
    // configured python3.
    ASSERT_TRUE(ruva_test::waitFor([] { return app().shells->count() == 1; }, 5000));
    PythonShell *shell = app().shells->getCurrentShell();
    EXPECT_TRUE(ruva_test::waitFor([&] { return shell->state() == KernelStatus::Ready; }, 30000));

    // Closing saves the history, ends the kernel and stops the parser's thread.
    app().command_history->append("print('kept')");
    ASSERT_TRUE(w.close());
    // closeFlag 1 marks a close that went through. A refused close leaves -1 and a restart sets 2,
    // as the tests below show.
    EXPECT_EQ(w.closeFlag(), 1);
    EXPECT_TRUE(ruva_test::readFile(QDir(folders().appDataDir).filePath("command_history.py"))
                    .contains("print('kept')"));
    EXPECT_TRUE(ruva_test::waitFor([] { return !app().parser->isRunning(); }, 2000));
    // Destroying the window clears the app-wide parser, history and main-window pointers.
    window.reset();
    EXPECT_FALSE(app().parser);
    EXPECT_FALSE(app().command_history);
    EXPECT_FALSE(app().main);
}

TEST_F(MainWindowLife, ClosingWithAnUnsavedDocument)
{
    // Save writes "changed\n" and closes. Discard closes and leaves "original\n" on disk. Cancel
    // keeps the window open and the file untouched.
    const struct {
        QMessageBox::StandardButton answer;
        bool closes;
        const char *onDisk;
    } cases[] = {
        {QMessageBox::Save, true, "changed\n"},
        {QMessageBox::Discard, true, "original\n"},
        {QMessageBox::Cancel, false, "original\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        MainWindow &w = make();
        const QString path = tmp.filePath("doc.py");
        RuvaEditor *editor = dirtyDocument(path, "changed\n");
        {
            // These answers reply to questions with c.answer. The count check shows close asks
            // exactly once for the one modified document.
            DialogAnswers answers;
            answers.button(c.answer);
            EXPECT_EQ(w.close(), c.closes);
            EXPECT_EQ(answers.asked().size(), 1);
        }
        EXPECT_EQ(w.closeFlag(), c.closes ? 1 : -1);
        EXPECT_EQ(ruva_test::readFile(path), QByteArray(c.onDisk));
        if (!c.closes) { // the document is as it was
            EXPECT_EQ(editor->toPlainText(), "changed\n");
        }
        // Destroys this case's window before the next case reloads the same path into a new one.
        window.reset();
    }
}

TEST_F(MainWindowLife, RestartClosesFirstAndARefusedCloseCancelsIt)
{
    MainWindow &w = make();
    RuvaEditor *editor = dirtyDocument(tmp.filePath("doc.py"), "changed\n");
    {
        DialogAnswers answers;
        answers.button(QMessageBox::Cancel);
        // restart first tries to close. Cancel refuses the close, so no restart is requested and
        // the window stays visible with its edits.
        w.restart();
    }
    EXPECT_FALSE(w.restartRequested());
    EXPECT_EQ(w.closeFlag(), -1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(editor->toPlainText(), "changed\n");

    {
        DialogAnswers answers;
        answers.button(QMessageBox::Discard);
        // Discard lets the close go through, so the restart is requested and closeFlag becomes 2
        // instead of 1.
        w.restart();
    }
    EXPECT_TRUE(w.restartRequested());
    EXPECT_EQ(w.closeFlag(), 2);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowLife, StatusBarShowsTheCursorOfTheCurrentEditor)
{
    MainWindow &w = make();
    StatusBar *bar = w.ruvaStatusBar();
    RuvaEditor *editor = w.editorTabs()->getCurrentEditor();
    editor->setPlainText("first\nsecond line\n");
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(16); // "second li|ne"
    // The cursor ends at position 8, two characters into the second line after the 6 characters of
    // "first\n". That shows as column 3 because columns count from 1, and the selection spans 16 −
    // 8 = 8 characters.
    cursor.setPosition(8, QTextCursor::KeepAnchor); // a backwards selection
    editor->setTextCursor(cursor);
    EXPECT_EQ(bar->cursorInfo(), "Line: 2, Column: 3, Sel.: 8 ");

    // With no editor, line, column and selection all read 0.
    bar->updateCursorInfo(nullptr);
    EXPECT_EQ(bar->cursorInfo(), "Line: 0, Column: 0, Sel.: 0 ");

    // Hidden through the setting, it stays hidden in the next window.
    config()->setPath("view.showStatusbar", false);
    // The setting is read when the next window is built. show() is needed because isVisible is
    // false for any widget whose window is hidden.
    window.reset();
    MainWindow &again = make();
    again.show();
    EXPECT_FALSE(again.ruvaStatusBar()->isVisible());
}

TEST_F(MainWindowLife, AnUnknownStyleFallsBackToTheDefault)
{
    MainWindow &w = make();
    // An unknown name falls back to app().defaultQtStyleName. Names are compared in lower case
    // because a style's object name may differ in case from the name asked for.
    QStyle *style = w.setQtStyle("no such style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->objectName().toLower(), app().defaultQtStyleName.toLower());
    EXPECT_EQ(app().defaultQtStyleName, "Fusion");
    EXPECT_FALSE(app().flags.darkQt.load()); // the offscreen palette is light
    EXPECT_EQ(w.setQtStyle("windows")->objectName().toLower(), "windows");
    // Switches back so the shared application keeps its default style for later tests.
    w.setQtStyle("fusion");
}

// The Help menu's About is modal, and asking again (by its shortcut) brings the open one to
// the front instead of stacking a copy.
TEST_F(MainWindowLife, AboutIsOneModalDialog)
{
    MainWindow &w = make();
    w.show();
    QAction *about = app().keyMapper->commands().action("help__about_ruva");
    ASSERT_NE(about, nullptr);
    about->trigger();
    // A second trigger while the dialog is open still leaves a single dialog child.
    about->trigger();
    const QList<AboutDialog *> open = w.findChildren<AboutDialog *>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open[0]->isVisible());
    EXPECT_TRUE(open[0]->isModal());
    open[0]->close();
    // After closing, triggering again shows the same dialog object instead of creating another.
    about->trigger();
    EXPECT_EQ(w.findChildren<AboutDialog *>(), open);
    EXPECT_TRUE(open[0]->isVisible());
}

TEST_F(MainWindowLife, AboutNamesTheVersionAndTheFolders)
{
    // Built without a parent; it needs no main window.
    AboutDialog dialog;
    ASSERT_EQ(dialog.tabs()->count(), 1);
    EXPECT_EQ(dialog.tabs()->tabText(0), "General");
    const QString text = static_cast<QTextBrowser *>(dialog.tabs()->widget(0))->toPlainText();
    EXPECT_TRUE(text.contains(App::version() + " (source)")) << text.toStdString();
    EXPECT_TRUE(text.contains(folders().appDataDir));
    EXPECT_TRUE(text.contains(QString::fromLatin1(qVersion())));
    EXPECT_EQ(dialog.windowTitle(), "About Ruva");
}
