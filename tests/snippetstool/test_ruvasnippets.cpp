// The snippets tool loaded through the real tool manager, with a real file editor:
// "SNIP." completion lists the snippets and shows the help of the highlighted one, an
// accepted snippet and a trigger word (completed, or followed by Tab) expand in place.

#include "codeeditor/extensions/autocompletion.h"
#include "core/messagebox.h"
#include "core/editor/ruvaeditor.h"
#include "support/dialoganswers.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "tools/ruvasnippets/ruvasnippets.h"
#include "tools/toolmanager.h"
#include "util/folders.h"

#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace ruva;
using ruva::tools::RuvaSnippets;
using ruva::tools::Snippet;

namespace
{

class SnippetsTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.setToolFolders({QStringLiteral(RUVA_SOURCE_DIR "/tools")});
        app().toolHost.set(&manager);
        manager.loadTool(toolids::snippets);
        tool = qobject_cast<RuvaSnippets *>(manager.getTool(toolids::snippets));
        ASSERT_NE(tool, nullptr);
        tool->saveSnippet({"greet", "grt", "Say hello.\nTwice if needed.", "print('${1:hello}')\n$0"});
        editor.reset(createEditor(nullptr));
        window.show();
    }
    void TearDown() override
    {
        editor.reset();
        app().toolHost.clear(&manager);
        for (const QString &id : manager.getLoadedTools())
            manager.closeTool(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Puts `text` in the editor with the cursor at its end.
    void type(const QString &text)
    {
        editor->setPlainText(text);
        QTextCursor end(editor->document());
        end.movePosition(QTextCursor::End);
        editor->setTextCursor(end);
    }

    QApplication *qapp = ruva_test::app();
    ruva_test::TempConfig tempConfig;
    QMainWindow window;
    ruva::tools::ToolManager manager{nullptr, &window};
    RuvaSnippets *tool = nullptr;
    std::unique_ptr<RuvaEditor> editor;
};

TEST_F(SnippetsTool, StartsWithSnippetFilesInTheDataFolder)
{
    EXPECT_EQ(manager.dock(toolids::snippets)->windowTitle(), "Snippets");
    EXPECT_EQ(tool->folder(), QDir(folders().appDataDir).filePath("snippets"));
    EXPECT_TRUE(QFile::exists(tool->folder() + "/greet.snippet"));
    EXPECT_TRUE(tool->snippet("fori").has_value()); // a starter snippet
    EXPECT_EQ(tool->snippetForTrigger("grt")->name, "greet");
    EXPECT_FALSE(tool->snippetForTrigger("").has_value());

    // A file changed on disk (saved from the editor) is read again.
    Snippet changed = *tool->snippet("greet");
    changed.help = "Changed on disk.";
    QFile f(tool->folder() + "/greet.snippet");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ruva::tools::snippets::format(changed).toUtf8());
    f.close();
    ASSERT_TRUE(ruva_test::waitFor([&] { return tool->snippet("greet")->help == changed.help; }));
}

TEST_F(SnippetsTool, SnipCompletionShowsHelpAndExpands)
{
    type("def f():\n    SNIP.");
    codeeditor::AutoCompletion *ac = editor->autoCompletion();
    auto aco = std::make_shared<AutoCompObject>(editor.get(), "SNIP", QString());
    editor->processAutoComp(aco);
    EXPECT_TRUE(aco->names.contains("greet"));
    EXPECT_TRUE(aco->names.contains("fori"));
    ASSERT_TRUE(ac->autocompleteActive());

    // Highlighting a snippet in the list shows its help in the tool.
    emit ac->completer()->highlighted(QStringLiteral("greet"));
    EXPECT_EQ(tool->currentName(), "greet");
    EXPECT_TRUE(tool->helpText().contains("Say hello.\nTwice if needed."));
    EXPECT_TRUE(tool->helpText().contains("print('hello')"));

    ac->onAutoComplete(QStringLiteral("greet"));
    EXPECT_EQ(editor->toPlainText(), "def f():\n    print('hello')\n    ");
    EXPECT_EQ(editor->textCursor().selectedText(), "hello");
    EXPECT_TRUE(tool->isSnipName("SNIP.greet"));
    EXPECT_FALSE(tool->isSnipName("SNIP.unknown"));
    EXPECT_FALSE(tool->isSnipName("greet"));
    EXPECT_FALSE(tool->getAutocompleteNames("os").has_value());
}

TEST_F(SnippetsTool, TriggerWordExpandsOnTabOrCompletion)
{
    const struct {
        const char *text;
        const char *afterTab;
    } cases[] = {
        {"    grt", "    print('hello')\n    "},
        {"x = grt", "x = print('hello')\n"},
        {"obj.grt", nullptr},  // an attribute, not a trigger
        {"grtx", nullptr},     // another word
        {"1grt", nullptr},     // glued to a number: not a word of its own
        {"SNIP.grt", nullptr}, // a snippet name is needed after SNIP.
    };
    for (const auto &c : cases) {
        type(c.text);
        QTest::keyClick(editor.get(), Qt::Key_Tab);
        if (c.afterTab)
            EXPECT_EQ(editor->toPlainText(), c.afterTab) << c.text;
        else
            EXPECT_FALSE(editor->toPlainText().contains("print")) << c.text;
    }

    // A completed trigger word expands as well.
    type("gr");
    editor->autoCompletion()->autocompleteShow(2, QStringList{"grt", "green"});
    editor->autoCompletion()->onAutoComplete(QStringLiteral("grt"));
    EXPECT_EQ(editor->toPlainText(), "print('hello')\n");
}

TEST_F(SnippetsTool, AddAndDeleteAskTheUser)
{
    ruva_test::DialogAnswers answers;
    answers.text("bad name", true).button(QMessageBox::Ok);
    tool->addSnippet();
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(answers.asked()[1].icon, QMessageBox::Warning);
    answers.text("mine", true);
    tool->addSnippet();
    EXPECT_FALSE(tool->snippet("bad name").has_value());
    EXPECT_TRUE(tool->snippet("mine").has_value());

    answers.button(QMessageBox::No);
    tool->deleteSnippet("mine");
    EXPECT_TRUE(tool->snippet("mine").has_value());
    answers.button(QMessageBox::Yes);
    tool->deleteSnippet("mine");
    EXPECT_FALSE(tool->snippet("mine").has_value());
    EXPECT_FALSE(QFile::exists(tool->folder() + "/mine.snippet"));
}

} // namespace
