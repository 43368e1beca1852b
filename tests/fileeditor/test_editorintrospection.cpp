// Completion and call tips of the file editor: answered from the file's own structure (the
// real structure parser on its thread), then by the current shell, with the snippets tool
// taking part when it is loaded.

#include "core/editor/codeparser.h"
#include "core/editor/ruvaeditor.h"
#include "core/toolcontract.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "tools/toolmanager.h"

#include <QTextCursor>

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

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

class Introspection : public ::testing::Test
{
protected:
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
                             "def foo(a, b=2):\n"
                             "    pass\n"
                             "\n");
        QTextCursor end(editor->document());
        end.movePosition(QTextCursor::End);
        editor->setTextCursor(end);
        ASSERT_TRUE(ruva_test::waitFor([this] { return parser._getResult(editor->id()) != nullptr; }));
    }
    void TearDown() override
    {
        RuvaEditor::setShellProvider({});
        app().toolManager.clear(&tools);
        app().parser.clear(&parser);
        parser.stop();
    }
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
    EXPECT_EQ(complete(""), QSet<QString>({"Base", "A", "Loop", "foo", "os.path"}));
    // Members of the class and of its bases.
    EXPECT_EQ(complete("A"), QSet<QString>({"m", "x", "hello"}));
    // A class naming itself as its base does not loop.
    EXPECT_EQ(complete("Loop"), QSet<QString>({"spin"}));
    EXPECT_TRUE(complete("unknown").isEmpty());
}

TEST_F(Introspection, ShellGetsWhatTheFileCannotAnswer)
{
    QStringList callTips;
    QList<QSet<QString>> completions;
    RuvaEditor::setShellProvider([&]() -> std::optional<EditorShell> {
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
    ASSERT_EQ(completions.size(), 1);
    EXPECT_EQ(completions[0], QSet<QString>({"m", "x", "hello"}));
}

TEST_F(Introspection, SnippetsTakePart)
{
    Snippets snippets;
    tools.addTool(toolids::snippets, &snippets);
    app().toolManager.set(&tools);
    EXPECT_TRUE(complete("").contains("SNIP"));
    EXPECT_EQ(complete("SNIP"), QSet<QString>({"loop", "guard"}));
    EXPECT_EQ(complete("A"), QSet<QString>({"m", "x", "hello"}));
}
