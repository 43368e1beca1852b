// Completion and call tips of the file editor: answered from the file's own structure (the
// real structure parser on its thread), then by the current shell, with the snippets tool
// taking part when it is loaded.

#include "core/editor/codeparser.h"
#include "core/editor/ruvaeditor.h"
#include "core/shell/editorlink.h"
#include "core/shell/pythonshell.h"
#include "core/toolcontract.h"
#include "support/shellsession.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "support/watchdog.h"
#include "tools/toolmanager.h"

#include <QTextCursor>

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

// Stub snippets tool whose only completion list belongs to "SNIP" (giving "loop" and "guard");
// every other name gets std::nullopt, and SnippetsTakePart shows class members still come from the
// file then.
class Snippets : public QWidget, public SnippetsTool
{
public:
    std::optional<QStringList> getAutocompleteNames(const QString &name) override
    {
        if (name == "SNIP")
            return QStringList{"loop", "guard"};
        return std::nullopt;
    }
    void applyAutoCompletion(QTextCursor &) override {}
    bool isSnipName(const QString &) override { return false; }
    void showHelpForSnip(const QString &) override {}
};

// The editor tabs' side for a shell: one editor, open and current.
class OneEditor : public EditorLink
{
public:
    // Registers itself as the application's editor link for as long as the object lives and clears
    // the registration in the destructor, so a shell that asks for the current editor gets this
    // one editor and its id.
    explicit OneEditor(RuvaEditor *editor) : _editor(editor) { app().editorLink.set(this); }
    ~OneEditor() override { app().editorLink.clear(this); }
    QWidget *currentEditor() const override { return _editor; }
    QString currentEditorId() const override { return _editor->id(); }
    bool openFile(const QString &, int, bool) override { return false; }
    void updateBreakPoints() override {}

private:
    RuvaEditor *_editor;
};

// The parsed source holds classes whose bases name each other: Loop names itself, and Ping and
// Pong name one another. These feed the cycle test next to ordinary inheritance (A from Base) and
// a function with a default.
class Introspection : public ::testing::Test
{
protected:
    // Order matters: the parser thread starts and is registered before the editor is created, and
    // SetUp blocks until a result for the editor's id exists, so no test queries a structure the
    // thread has not produced yet.
    void SetUp() override
    {
        ruva_test::app();
        parser.start();
        app().parser.set(&parser);
        editor.reset(createEditor(nullptr));
        editor->setPlainText("import os.path\n"
                             "class Base:\n"
                             "    def hello(self):\n"
                             "        pass\n"
                             "\n"
                             "class A(Base):\n"
                             "    def m(self, k):\n"
                             "        self.x = 1\n"
                             "\n"
                             "class Loop(Loop):\n"
                             "    def spin(self): pass\n"
                             "\n"
                             "class Ping(Pong):\n"
                             "    def ping(self): pass\n"
                             "\n"
                             "class Pong(Ping):\n"
                             "    def pong(self): pass\n"
                             "\n"
                             "def foo(a, b=2):\n"
                             "    pass\n"
                             "\n");
        QTextCursor end(editor->document());
        end.movePosition(QTextCursor::End);
        editor->setTextCursor(end);
        ASSERT_TRUE(ruva_test::waitFor([this] { return parser.getResult(editor->id()) != nullptr; }));
    }
    // Members are destroyed after TearDown, so the registrations are cleared first and the
    // application object no longer points at the tool manager or the parser. The parser is stopped
    // last.
    void TearDown() override
    {
        app().toolHost.clear(&tools);
        app().parser.clear(&parser);
        parser.stop();
    }
    // Runs one completion request through the editor and returns whatever names the object
    // collected by the time processAutoComp returns; names a shell adds later are not seen here.
    QSet<QString> complete(const QString &name)
    {
        auto aco = std::make_shared<AutoCompObject>(editor.get(), name, QString());
        editor->processAutoComp(aco);
        return aco->names;
    }

    ruva_test::TempConfig tempConfig;
    CodeParser parser;
    ruva::tools::ToolManager tools;
    std::unique_ptr<RuvaEditor> editor;
};

} // namespace

TEST_F(Introspection, NamesFromTheFileItself)
{
    // With an empty name, only top-level names are given, and an import contributes its full
    // dotted name "os.path".
    EXPECT_EQ(complete(""),
              QSet<QString>({"Base", "A", "Loop", "Ping", "Pong", "foo", "os.path"}));
    // Members of the class and of its bases.
    EXPECT_EQ(complete("A"), QSet<QString>({"m", "x", "hello"}));
    EXPECT_TRUE(complete("unknown").isEmpty());
}

// Two editors with the same name share one id, and the parsed structure for that id stays while
// any editor with it exists. It goes only when the last one is deleted.
TEST_F(Introspection, ADeletedEditorsStructureGoesUnlessAnotherEditorHasItsName)
{
    const QString id = editor->id();
    std::unique_ptr<RuvaEditor> sameName(createEditor(nullptr));
    sameName->setName(editor->name());
    ASSERT_EQ(sameName->id(), id);
    // A file closed and opened again before the old editor is deleted keeps its structure.
    editor.reset();
    EXPECT_TRUE(parser.getResult(id));
    sameName.reset();
    EXPECT_FALSE(parser.getResult(id));
}

// Each walk over the cyclic bases must end: Ping reaches Pong and stops there, giving {"ping",
// "pong"}, and the same set comes from Pong.
TEST_F(Introspection, BasesThatNameEachOtherAreWalkedOnce)
{
    ruva_test::Watchdog guard("completion over classes that name each other as bases");
    EXPECT_EQ(complete("Loop"), QSet<QString>({"spin"}));
    EXPECT_EQ(complete("Ping"), QSet<QString>({"ping", "pong"}));
    EXPECT_EQ(complete("Pong"), QSet<QString>({"ping", "pong"}));
}

// The file answers the call tip for foo itself, and the shell's handler never sees that request.
// Only "print", which the file does not define, reaches the shell.
TEST_F(Introspection, ShellGetsWhatTheFileCannotAnswer)
{
    QStringList callTips;
    QList<QSet<QString>> completions;
    editor->setShellProvider([&]() -> std::optional<EditorShell> {
        EditorShell shell;
        shell.processCallTip = [&](std::shared_ptr<CallTipObject> cto) { callTips << cto->name; };
        shell.processAutoComp = [&](std::shared_ptr<AutoCompObject> aco) {
            completions << aco->names;
        };
        return shell;
    });
    auto fromFile = std::make_shared<CallTipObject>(editor.get(), "foo", 3);
    editor->processCallTip(fromFile);
    EXPECT_EQ(editor->_callTipBuffer_result, "foo(a, b=2)");
    auto fromShell = std::make_shared<CallTipObject>(editor.get(), "print", 5);
    editor->processCallTip(fromShell);
    EXPECT_EQ(callTips, QStringList({"print"}));

    // The shell adds the kernel's names to what the file gave.
    complete("A");
    // The shell handler is called once, and the object it receives already carries the file's
    // names for A.
    ASSERT_EQ(completions.size(), 1);
    EXPECT_EQ(completions[0], QSet<QString>({"m", "x", "hello"}));
}

// With the tool loaded, "SNIP" joins the top-level names, its completions come from the tool, and
// names the tool does not know still come from the file.
TEST_F(Introspection, SnippetsTakePart)
{
    Snippets snippets;
    tools.addTool(toolids::snippets, &snippets);
    app().toolHost.set(&tools);
    EXPECT_TRUE(complete("").contains("SNIP"));
    EXPECT_EQ(complete("SNIP"), QSet<QString>({"loop", "guard"}));
    EXPECT_EQ(complete("A"), QSet<QString>({"m", "x", "hello"}));
}

// Of the line "import json as js, os; print(...)", only the clause that binds js is sent to the
// shell, marked "# auto-import". The statement after the semicolon must not run.
TEST_F(Introspection, AutomaticImportRunsOnlyTheImportOfTheName)
{
    ruva_test::ShellSession session;
    PythonShell *shell = session.addReadyShell();
    ASSERT_NE(shell, nullptr);
    OneEditor link(editor.get());
    editor->setPlainText("import json as js, os; print('rest' + 'of the line')\n");
    // Completion cannot import js until the parser has recorded it among the file's imports, so
    // the test waits for that first.
    ASSERT_TRUE(ruva_test::waitFor(
        [this] { return parser.getFictiveImports(editor->id()).first.contains("js"); }));

    // The kernel knows no js: the completion imports it.
    editor->processAutoComp(std::make_shared<AutoCompObject>(editor.get(), "js", "du"));
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->outputText().contains("# auto-import"); }))
        << shell->outputText().toStdString();
    EXPECT_TRUE(shell->outputText().contains(">>> import json as js  # auto-import\n"))
        << shell->outputText().toStdString();

    // Using js in the shell afterwards shows the import really ran in the kernel, not only in the
    // echoed output.
    shell->executeCommand("print(js.dumps([6]))\n");
    ASSERT_TRUE(ruva_test::waitFor([&] { return shell->outputText().contains("[6]\n"); }))
        << shell->outputText().toStdString();
    EXPECT_FALSE(shell->outputText().contains("restof the line")) << "the rest of the line ran";
}
