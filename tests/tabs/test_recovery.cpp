// Crash recovery: a real child process edits documents and is killed; the next editor tabs
// offer its unsaved documents and open them dirty.

#include "core/app.h"
#include "support/files.h"
#include "core/editor/autosave.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/fileio.h"
#include "core/editor/filetabwidget.h"
#include <QMenu>

#include "core/editor/ruvaeditor.h"

#include "support/dialoganswers.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "util/config.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace ruva;
using ruva_test::DialogAnswers;

namespace
{


class Recovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        _autosave = _dir.filePath("autosave");
        _file = _dir.filePath("work.py");
        QFile f(_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("original = 1\n");
    }
    void TearDown() override
    {
        ruva_test::settle(20);
        _config.reset();
    }

    // Runs the child until its copies exist, then kills it without any chance to clean up.
    void runAndKillChild()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QStringLiteral(RUVA_CRASH_CHILD), {_autosave, _file});
        ASSERT_TRUE(child.waitForStarted(20000));
        QByteArray out;
        while (!out.contains("READY") && child.state() == QProcess::Running &&
               child.waitForReadyRead(60000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("READY")) << out.toStdString()
                                           << child.readAllStandardError().toStdString();
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    }

    std::unique_ptr<ruva_test::TempConfig> _config;
    QTemporaryDir _dir;
    QString _autosave, _file;
};

} // namespace

TEST_F(Recovery, DocumentsOfAKilledRunOpenDirtyWithTheirEditedText)
{
    runAndKillChild();

    EditorTabs tabs;
    ASSERT_TRUE(tabs.startAutosave(_autosave));
    {
        DialogAnswers answers;
        answers.choice(0); // Restore
        tabs.offerRecovery();
        ASSERT_EQ(answers.asked().size(), 1);
        const Question &q = answers.asked()[0];
        EXPECT_EQ(q.kind, Question::Choice);
        EXPECT_TRUE(q.text.contains(_file)) << q.text.toStdString();
        EXPECT_TRUE(q.text.contains("<tmp 1>")) << q.text.toStdString();
    }
    ASSERT_EQ(tabs.tabs()->count(), 2);
    FileItem *file = nullptr, *scratch = nullptr;
    for (FileItem *it : tabs.tabs()->items())
        (it->filename() == _file ? file : scratch) = it;
    ASSERT_TRUE(file && scratch);
    EXPECT_TRUE(file->dirty());
    EXPECT_EQ(file->editor()->toPlainText(), "edited = True\noriginal = 1\n");
    EXPECT_TRUE(scratch->dirty());
    EXPECT_TRUE(scratch->filename().isEmpty());
    EXPECT_EQ(scratch->editor()->toPlainText(), "scratch = 42\n");
    // Nothing was written over the file on disk.
    EXPECT_EQ(ruva_test::readFile(_file), "original = 1\n");
    // The old copies are gone and this run keeps its own.
    EXPECT_FALSE(tabs.autosaveStore()->hasLeftovers());
    EXPECT_EQ(tabs.autosaveStore()->savedIds().size(), 2);

    // Undo goes back to the text on disk (and its copy is not needed then).
    file->editor()->undo();
    EXPECT_EQ(file->editor()->toPlainText(), "original = 1\n");
    EXPECT_EQ(tabs.autosaveStore()->savedIds().size(), 1);
    file->editor()->redo();

    // Saving or closing removes a copy; a clean exit leaves nothing to offer next time.
    tabs.autosaveNow();
    EXPECT_EQ(tabs.autosaveStore()->savedIds().size(), 2);
    ASSERT_TRUE(tabs.saveFile(file->editor()));
    EXPECT_EQ(tabs.autosaveStore()->savedIds().size(), 1);
    {
        DialogAnswers answers;
        answers.button(QMessageBox::Discard);
        tabs.closeFile(scratch->editor());
    }
    EXPECT_TRUE(tabs.autosaveStore()->savedIds().isEmpty());
    tabs.autosaveCleanExit();

    EditorTabs next;
    ASSERT_TRUE(next.startAutosave(_autosave));
    DialogAnswers none; // any question fails the test
    next.offerRecovery();
    EXPECT_TRUE(none.asked().isEmpty());
}

TEST_F(Recovery, DecideLaterKeepsTheCopiesAndDiscardRemovesThem)
{
    runAndKillChild();
    {
        EditorTabs tabs;
        ASSERT_TRUE(tabs.startAutosave(_autosave));
        DialogAnswers answers;
        answers.choice(2); // Decide later
        tabs.offerRecovery();
        EXPECT_EQ(tabs.tabs()->count(), 0);
        tabs.autosaveCleanExit();
    }
    {
        EditorTabs tabs;
        ASSERT_TRUE(tabs.startAutosave(_autosave));
        DialogAnswers answers;
        answers.choice(1); // Discard
        tabs.offerRecovery();
        EXPECT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(tabs.tabs()->count(), 0);
        tabs.autosaveCleanExit();
    }
    EditorTabs tabs;
    ASSERT_TRUE(tabs.startAutosave(_autosave));
    DialogAnswers none;
    tabs.offerRecovery();
    EXPECT_TRUE(none.asked().isEmpty());
}

TEST_F(Recovery, DirtyDocumentsGetACopyAndLoseItWhenSaved)
{
    EditorTabs tabs;
    tabs.setAutosaveDelay(100);
    ASSERT_TRUE(tabs.startAutosave(_autosave));
    FileItem *item = tabs.loadFile(_file);
    item->editor()->insertPlainText("more = 2\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return !tabs.autosaveStore()->savedIds().isEmpty(); }));
    EXPECT_EQ(tabs.autosaveStore()->savedIds(), QStringList{_file});
    // Undone back to the state on disk: the copy is not needed any more.
    item->editor()->document()->undo();
    EXPECT_FALSE(item->dirty());
    EXPECT_TRUE(tabs.autosaveStore()->savedIds().isEmpty());
    tabs.autosaveCleanExit();
}

// A file of the restored session whose tab was never shown holds its text outside the
// document; the recovered copy must replace that text, not come before it.
TEST_F(Recovery, ACopyReplacesTheWholeTextOfATabNotYetShown)
{
    runAndKillChild();
    const QString other = _dir.filePath("other.py");
    ASSERT_TRUE(ruva_test::writeFile(other, "x = 1\n"));
    config()->setPath("state.editorState2",
                      kel::Value(kel::List{kel::Value(kel::List{other.toStdString(), 0, 0}),
                                           kel::Value(kel::List{_file.toStdString(), 0, 0}),
                                           kel::Value(kel::List{other.toStdString(), "hist"})}));
    EditorTabs tabs;
    tabs.restoreEditorState();
    tabs.finishRestore();
    ASSERT_EQ(tabs.tabs()->count(), 2);
    RuvaEditor *editor = tabs.tabs()->getItemAt(1)->editor();
    ASSERT_EQ(editor->filename(), _file);
    ASSERT_FALSE(editor->isLoaded());

    ASSERT_TRUE(tabs.startAutosave(_autosave));
    DialogAnswers answers;
    answers.choice(0); // Restore
    tabs.offerRecovery();
    EXPECT_EQ(editor->toPlainText(), "edited = True\noriginal = 1\n");
    EXPECT_TRUE(editor->document()->isModified());
    editor->undo();
    EXPECT_EQ(editor->toPlainText(), "original = 1\n");
}

// A copy holds the text exactly as the file would get it, and all of it: characters that a
// text document treats specially stay what they are, and a tab of the restored session that
// was never shown gives its whole text.
TEST_F(Recovery, CopiesHoldTheWholeExactText)
{
    const QString special = QStringLiteral("s = 'a") + QChar(0x2028) + "b" + QChar(0x2029) + "c'" +
                            QChar(0xA0) + "# \f\nt = 1\n";
    QByteArray undecodable;
    for (int i = 0; i < 400; ++i)
        undecodable += "line_" + QByteArray::number(i) + " = " + QByteArray::number(i) + "\n";
    undecodable += "bad = '\xff'\n";
    const QString specialPath = _dir.filePath("special.py"), lazyPath = _dir.filePath("lazy.py");
    ASSERT_TRUE(ruva_test::writeFile(specialPath, special.toUtf8()));
    ASSERT_TRUE(ruva_test::writeFile(lazyPath, undecodable));
    config()->setPath("state.editorState2",
                      kel::Value(kel::List{kel::Value(kel::List{specialPath.toStdString(), 0, 0}),
                                           kel::Value(kel::List{lazyPath.toStdString(), 0, 0}),
                                           kel::Value(kel::List{specialPath.toStdString(), "hist"})}));
    const QString edited = "z = 0\n" + special;
    {
        DialogAnswers answers;
        answers.acceptDefaults(); // the warning about the undecodable file
        EditorTabs tabs;
        tabs.restoreEditorState();
        tabs.finishRestore();
        ASSERT_EQ(tabs.tabs()->count(), 2);
        RuvaEditor *shown = tabs.tabs()->getItemAt(0)->editor();
        RuvaEditor *never = tabs.tabs()->getItemAt(1)->editor();
        ASSERT_FALSE(never->isLoaded());
        ASSERT_TRUE(never->isModified()); // escaped on loading
        QTextCursor(shown->document()).insertText("z = 0\n");
        ASSERT_TRUE(tabs.startAutosave(_autosave)); // copies every dirty document at once
        // Left without a clean exit.
    }
    EditorTabs tabs;
    ASSERT_TRUE(tabs.startAutosave(_autosave));
    QMap<QString, QString> copies;
    for (const AutosaveEntry &e : tabs.autosaveStore()->leftovers())
        copies.insert(e.originalPath, e.text);
    EXPECT_EQ(copies.value(specialPath), edited);
    EXPECT_EQ(copies.value(lazyPath), decodeAsciiBackslashReplace(undecodable));

    // Restored, the text is the document's again, and saving writes it.
    DialogAnswers answers;
    answers.choice(0).acceptDefaults();
    tabs.offerRecovery();
    FileItem *item = nullptr;
    for (FileItem *it : tabs.tabs()->items())
        if (it->filename() == specialPath)
            item = it;
    ASSERT_TRUE(item);
    EXPECT_EQ(item->editor()->fileText(), edited);
    ASSERT_TRUE(tabs.saveFile(item->editor()));
    EXPECT_EQ(ruva_test::readFile(specialPath), edited.toUtf8());
    tabs.autosaveCleanExit();
}

namespace
{

// Every file under `folder` with its bytes.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path, ruva_test::readFile(path));
    }
    return out;
}

} // namespace

// A full disk (a file size limit standing in for it) while saving and while keeping the
// recovery copy: the old file and the old copy stay whole, nothing counts as done, and the
// user is told through the question seam, about the copy once until a copy works again.
TEST_F(Recovery, AFullDiskKeepsTheOldFileAndTheOldCopyAndSaysSo)
{
    DialogAnswers answers;
    answers.acceptDefaults();
    EditorTabs tabs;
    ASSERT_TRUE(tabs.startAutosave(_autosave));
    RuvaEditor *editor = tabs.loadFile(_file)->editor();
    editor->insertPlainText("small = 1\n");
    tabs.autosaveNow();
    ASSERT_EQ(tabs.autosaveStore()->savedIds(), QStringList{_file});
    const QMap<QString, QByteArray> copies = filesUnder(_autosave);
    editor->insertPlainText(QString(64 * 1024, 'x') + "\n");
    auto titles = [&] {
        QStringList out;
        for (const Question &q : answers.asked())
            out << q.title;
        return out;
    };
    {
        ruva_test::FileSizeLimit full(4096);
        tabs.autosaveNow();
        tabs.autosaveNow();
        EXPECT_FALSE(tabs.saveFile(editor));
    }
    EXPECT_EQ(filesUnder(_autosave), copies);
    EXPECT_EQ(ruva_test::readFile(_file), QByteArray("original = 1\n"));
    EXPECT_TRUE(editor->isModified());
    EXPECT_EQ(titles(), (QStringList{"Recovery copy failed", "Error saving file"}));
    EXPECT_TRUE(answers.asked()[0].text.startsWith("Could not keep a recovery copy of \"work.py\""))
        << answers.asked()[0].text.toStdString();

    // Once a copy works again, the next failure is told again.
    tabs.autosaveNow();
    EXPECT_NE(filesUnder(_autosave), copies);
    {
        ruva_test::FileSizeLimit full(4096);
        editor->insertPlainText(QString(64 * 1024, 'y') + "\n");
        tabs.autosaveNow();
    }
    EXPECT_EQ(titles().count("Recovery copy failed"), 2);
    EXPECT_TRUE(tabs.saveFile(editor));
    EXPECT_EQ(ruva_test::readFile(_file), editor->fileText().toUtf8());
    tabs.autosaveCleanExit();
}
