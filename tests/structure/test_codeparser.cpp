// The source structure parser: the tree it builds, the queries on it, and its
// background thread with real threads and a real event loop.

#include "core/editor/codeparser.h"
#include "support/testapp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// Readable failure messages for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using ruva::CodeParser;
using ruva::FictiveObject;

namespace
{

// One line per node: type, name, span and the fields that matter for its type.
void dumpNode(const FictiveObject *node, int depth, QString &out)
{
    // Writes "type name start-end" indented by two spaces per level. An item whose block runs to
    // the end of the text prints "end" instead of a number, as in "attribute x 3-end".
    out += QString(depth * 2, QLatin1Char(' ')) + node->type + QLatin1Char(' ') + node->name +
           QStringLiteral(" %1-").arg(node->linenr) +
           (node->linenr2 == FictiveObject::openEnd ? QStringLiteral("end")
                                                    : QString::number(node->linenr2));
    // A def adds its parameter text in parentheses, and " self=<name>" only when selfname is not
    // null, so plain functions show just "(x)".
    if (node->isA("def")) {
        out += QStringLiteral(" (") + node->sig + QLatin1Char(')');
        if (!node->selfname.isNull())
            out += QStringLiteral(" self=") + node->selfname;
    }
    // A class adds its supers in brackets and its members in braces, each joined by commas, e.g.
    // "[Base,mixin.M] {__init__,x,y,get}".
    if (node->isA("class"))
        out += QStringLiteral(" [") + node->supers.join(QLatin1Char(',')) + QStringLiteral("] {") +
               node->members.join(QLatin1Char(',')) + QLatin1Char('}');
    out += QLatin1Char('\n');
    for (const FictiveObject *child : node->children) {
        // Each child must point back to the node that lists it. The check runs during the
        // recursion, so a broken link fails whichever tree case printed it.
        EXPECT_EQ(child->parent, node) << child->name.toStdString();
        dumpNode(child, depth + 1, out);
    }
}

// Parses under the id "t" and dumps only the root's children at depth 0. The root itself never
// appears, so an empty text gives "".
std::string tree(const QString &text)
{
    auto result = CodeParser::analyze(text, QStringLiteral("t"));
    QString out;
    for (const FictiveObject *child : result->rootItem()->children)
        dumpNode(child, 0, out);
    return out.toStdString();
}

struct TreeCase {
    const char *name;
    const char *source;
    const char *expected;
};

const TreeCase treeCases[] = {
    {"empty text", "", ""},
    {"class with methods and attributes",
     "class A(Base, mixin.M, ):\n"
     "    def __init__(self, x):\n"
     "        self.x, self.y = x, 1\n"
     "        self.x += 1\n"
     "        other.z = 2\n"
     "    def get(self):\n"
     "        return self.x\n"
     "x = 1\n",
     "class A 1-8 [Base,mixin.M] {__init__,x,y,get}\n"
     "  def __init__ 2-6 (self, x) self=self\n"
     "    attribute x 3-end\n"
     "    attribute y 3-end\n"
     "  def get 6-8 (self) self=self\n"},
    {"nested functions and the main guard",
     "def outer(a,\n"
     "          b=2):\n"
     "    def inner():\n"
     "        pass\n"
     "    return inner\n"
     "\n"
     "if __name__ == '__main__':\n"
     "    def helper(): pass\n",
     "def outer 1-7 (a, b=2)\n"
     "  def inner 3-5 ()\n"
     "nameismain __main__ 7-end\n"
     "  def helper 8-end ()\n"},
    {"definitions inside triple-quoted strings",
     "s = '''\n"
     "def fake():\n"
     "'''\n"
     "x = \"\"\"class Fake:\n"
     "\"\"\"\n"
     "def real():\n"
     "    pass\n",
     "def real 6-end ()\n"},
    {"unterminated triple-quoted string blanks the rest",
     "def before(): pass\n"
     "doc = \"\"\"\n"
     "def after(): pass\n",
     "def before 1-2 ()\n"},
    {"quotes in a comment or a string do not open a triple-quoted string",
     "x = 1  # '''\n"
     "y = \"'''\"\n"
     "z = '\\'''  '\n"
     "def f(): pass\n",
     "def f 4-end ()\n"},
    {"imports",
     "import os.path, sys as system,\n"
     "from a import (b, c)\n"
     "from a import *\n"
     "from .. import d as e, f.g\n"
     "x = 'import this'\n",
     "import os.path 1-2\n"
     "import system 1-2\n"
     "import e 4-5\n"},
    {"to-do comments and cells",
     "def f():\n"
     "    x = 1  # TODO: fix this\n"
     "## A cell\n"
     "    return x\n"
     "#%%   second\n"
     "# FIXME later\n"
     "# not a todo\n",
     "def f 1-end ()\n"
     "  todo TODO: fix this 2-3\n"
     "cell A cell 3-end\n"
     "cell second 5-end\n"
     "todo FIXME later 6-7\n"},
    {"leaves after a closed block go to the enclosing level",
     "class A:\n"
     "    def m(self):\n"
     "        import json\n"
     "    # todo in class\n"
     "    x = 1\n"
     "import re\n",
     "class A 1-6 [] {m}\n"
     "  def m 2-5 (self) self=self\n"
     "    import json 3-4\n"
     "  todo todo in class 4-5\n"
     "import re 6-7\n"},
    {"Cython and async forms",
     "cdef class C(object):\n"
     "    cpdef int* compute(self, int n):\n"
     "        pass\n"
     "async def coro(x): pass\n"
     "cdef inline double f(double y): pass\n"
     "cdef double g(double y): pass\n",
     "class C 1-4 [object] {compute}\n"
     "  def compute 2-4 (self, int n) self=self\n"
     "def coro 4-5 (x)\n"
     "def g 6-end (double y)\n"},
    {"class header over several lines",
     "class K(Base,  # the base\n"
     "        Other):\n"
     "    def m(me, *a): pass\n",
     "class K 1-end [Base,Other] {m}\n"
     "  def m 3-end (me, *a) self=me\n"},
    {"half-written code",
     "class\n"
     "def (\n"
     "def g(a,\n"
     "class Z(\n"
     "    def h(self): pass\n",
     "def g 3-4 (a, class Z( def h(self)\n"
     "def h 5-end (self)\n"},
};

// Has no members of its own; each TreeCase becomes one test of this suite.
class ParserTree : public ::testing::TestWithParam<TreeCase>
{
};

TEST_P(ParserTree, BuildsTheExpectedTree)
{
    EXPECT_EQ(tree(QString::fromUtf8(GetParam().source)), GetParam().expected);
}

// Each character that is not a letter or digit becomes '_', so "empty text" runs as "empty_text".
// The case names must stay unique after this change, because googletest rejects duplicate test
// names.
INSTANTIATE_TEST_SUITE_P(Cases, ParserTree, ::testing::ValuesIn(treeCases),
                         [](const ::testing::TestParamInfo<TreeCase> &info) {
                             std::string n = info.param.name;
                             for (char &c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

TEST(ParserTree, ImportListAndLineNumbersAfterStrings)
{
    auto result = CodeParser::analyze(QStringLiteral("'''\n\n\n'''\nimport a\nfrom b import c\n"),
                                      QStringLiteral("id"));
    ASSERT_EQ(result->importList().size(), 2u);
    EXPECT_EQ(result->importList()[0]->linenr, 5);
    EXPECT_EQ(result->importList()[1]->text, QStringLiteral("from b import c"));
    EXPECT_TRUE(result->isMatch(QStringLiteral("id")));
    EXPECT_FALSE(result->isMatch(QStringLiteral("other")));
    // The root has indent -1, so every line at column 0 is deeper than the root.
    EXPECT_EQ(result->rootItem()->indent, -1);
}

TEST(ParserWash, KeepsLineBreaksAndTwoQuotes)
{
    const QString text = QStringLiteral("x = \"\"\"ab\n  cd\"\"\" + 1\ny = '''q'''");
    // Washing replaces the content of each triple-quoted string with spaces, keeping its first two
    // quotes and its line breaks. Offsets and line numbers in the washed text therefore match the
    // original.
    const QString washed = CodeParser::washMultilineStrings(text);
    EXPECT_EQ(washed.size(), text.size());
    // Example: `"""ab` (5 chars) becomes `""` plus 3 spaces, `  cd"""` (7 chars) becomes 7 spaces,
    // and `'''q'''` becomes `''` plus 5 spaces.
    EXPECT_EQ(washed, QStringLiteral("x = \"\"   \n        + 1\ny = ''     "));
}

TEST(ParserWash, FindStringSkipsStringsAndComments)
{
    const QString s = QStringLiteral("'''");
    // findString returns the index of the first occurrence of `s` from the given start, or -1.
    EXPECT_EQ(CodeParser::findString(QStringLiteral("a '''"), s, 0), 2);
    // On the first line an occurrence is always taken.
    EXPECT_EQ(CodeParser::findString(QStringLiteral("# '''"), s, 0), 2);
    EXPECT_EQ(CodeParser::findString(QStringLiteral("\n# '''\nx '''"), s, 0), 9);
    // The quotes at indexes 2 to 4 sit inside a double-quoted string and are skipped; the match is
    // at 7.
    EXPECT_EQ(CodeParser::findString(QStringLiteral("\n\"'''\" '''"), s, 0), 7);
    // The first quote opens a single-quoted string and the escaped quote stays inside it, so no
    // unquoted triple quote remains.
    EXPECT_EQ(CodeParser::findString(QStringLiteral("\n'\\'''"), s, 0), -1);
    EXPECT_EQ(CodeParser::findString(QStringLiteral("\nabc"), s, 0), -1);
}

TEST(ParserNames, ValidNamesAndImportParts)
{
    // Underscores and non-ASCII letters are accepted, and digits are accepted after the first
    // character. A dot, a leading digit or an empty text is rejected.
    EXPECT_TRUE(CodeParser::IsValidName(QStringLiteral("_x1")));
    EXPECT_TRUE(CodeParser::IsValidName(QString::fromUtf8("über")));
    EXPECT_FALSE(CodeParser::IsValidName(QStringLiteral("a.b")));
    EXPECT_FALSE(CodeParser::IsValidName(QStringLiteral("1a")));
    EXPECT_FALSE(CodeParser::IsValidName(QStringLiteral("")));
    // Parts are split on commas and trimmed, and "a as b" yields the new name "b". A part that
    // starts with "as" has no name before it and is kept whole as "as d".
    EXPECT_EQ(CodeParser::ParseImport(QStringLiteral(" a as b, c ,as d")),
              (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("as d")}));
}

TEST(ParserNames, ImportStatementOfOneName)
{
    struct Case {
        const char *code, *name, *statement; // "" for none
    };
    // ImportStatement rebuilds the single-name import statement for `name`, or returns "" when it
    // cannot. The name must match one imported name exactly, so a semicolon tail never counts as a
    // name. The statement must begin the text. Relative modules, parenthesised names and calls
    // give "". Extra spaces are normalised: "import  a.b  as  c , d" yields "import d".
    const Case cases[] = {
        {"import json as js, os; os.system('rm -rf x')", "js", "import json as js"},
        {"import json as js, os; os.system('rm -rf x')", "os; os.system('rm -rf x')", ""},
        {"import os.path", "os.path", "import os.path"},
        {"import  a.b  as  c , d", "d", "import d"},
        {"import a.b as c", "c", "import a.b as c"},
        {"from a.b import c as d, e", "d", "from a.b import c as d"},
        {"from a.b import c as d, e", "e", "from a.b import e"},
        {"from a import b; import os", "b; import os", ""},
        {"from a;b import c", "c", ""},
        {"from .pkg import c", "c", ""},
        {"from a import (b)", "(b)", ""},
        {"import a.b() as c", "c", ""},
        {"import a as b()", "b()", ""},
        {"import a", "b", ""},
        {"x = 1; import a", "a", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CodeParser::ImportStatement(QString::fromUtf8(c.code), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.statement))
            << c.code << " / " << c.name;
}

// ---- queries ------------------------------------------------------------------------------

const char *querySource = "import os\n"                           // 1
                          "from collections import OrderedDict\n" // 2
                          "class Base:\n"                         // 3
                          "    def __init__(self, a, b=1):\n"     // 4
                          "        self.a = a\n"                  // 5
                          "    def run(this):\n"                  // 6
                          "        this.go = 1\n"                 // 7
                          "        x = 2\n"                       // 8
                          "class Child(Base):\n"                  // 9
                          "    def work(self, n):\n"              // 10
                          "        def helper(k): pass\n"         // 11
                          "        return n\n"                    // 12
                          "def top(q): pass\n"                    // 13
                          "import os as os\n";                    // 14

class ParserQueries : public ::testing::Test
{
protected:
    // Queues querySource under `id` before the thread starts, then waits until the thread has
    // stored its result. Every query below reads that stored result.
    void SetUp() override
    {
        // Makes sure the application object exists before the parser is created and before waitFor
        // runs events.
        ruva_test::app();
        parser.reset(new CodeParser);
        // The analysis the thread would do, stored the way the thread stores it.
        parser->parseThis(QString::fromUtf8(querySource), id);
        parser->start();
        ASSERT_TRUE(ruva_test::waitFor([this] { return parser->getResult(id) != nullptr; }));
    }

    // Results are keyed by this exact string; the space and the path form do not matter to the
    // parser.
    QString id = QStringLiteral("/tmp/some file.py");
    std::unique_ptr<CodeParser> parser;
};

TEST_F(ParserQueries, NameSpaceFollowsTheCursor)
{
    const QStringList top = {QStringLiteral("Base"), QStringLiteral("Child"),
                             QStringLiteral("top")};
    // Block numbers count from 0; the items' lines from 1.
    EXPECT_EQ(parser->getFictiveNameSpace(id, 0, 0), top);
    // Inside Child.work (block 11 is line 12): the class members are not names,
    // the functions defined in the enclosing function are.
    EXPECT_EQ(parser->getFictiveNameSpace(id, 11, 8), top + QStringList{QStringLiteral("helper")});
    // On work's own line it is not the current item yet.
    EXPECT_EQ(parser->getFictiveNameSpace(id, 9, 8), top);
    // On the line that closed work's block, with a column past its indentation, it still is.
    EXPECT_EQ(parser->getFictiveNameSpace(id, 12, 8), top + QStringList{QStringLiteral("helper")});
    EXPECT_EQ(parser->getFictiveNameSpace(id, 12, 4), top);
    // An id with no stored result gives an empty list instead of failing.
    EXPECT_TRUE(parser->getFictiveNameSpace(QStringLiteral("unknown"), 0, 0).isEmpty());
}

TEST_F(ParserQueries, ClassesBySelfNameAndDottedName)
{
    // At block 0, column 0, a plain class name is looked up among the top-level items.
    auto child = parser->getFictiveClass(QStringLiteral("Child"), id, 0, 0);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->supers, QStringList{QStringLiteral("Base")});
    // "this" is run's instance inside Base.run (block 7 = line 8).
    auto base = parser->getFictiveClass(QStringLiteral("this"), id, 7, 8, true);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->name, QStringLiteral("Base"));
    EXPECT_EQ(base->members, (QStringList{QStringLiteral("__init__"), QStringLiteral("a"),
                                          QStringLiteral("run"), QStringLiteral("go")}));
    // With the last argument false, "this" is not resolved as an instance name, so no class is
    // found.
    EXPECT_FALSE(parser->getFictiveClass(QStringLiteral("this"), id, 7, 8, false));
    // "top" is a def, not a class, and "Nope" does not exist; both give an empty handle.
    EXPECT_FALSE(parser->getFictiveClass(QStringLiteral("top"), id, 0, 0));
    EXPECT_FALSE(parser->getFictiveClass(QStringLiteral("Nope"), id, 0, 0));
    // The handle keeps the tree alive after the parser is gone.
    parser.reset();
    // The parent link is read through the handle after the parser has been destroyed, so a tree
    // freed with the parser would fail here.
    EXPECT_EQ(base->children.front()->parent, base.get());
}

TEST_F(ParserQueries, Signatures)
{
    // A function's signature is its name followed by its parameter text.
    EXPECT_EQ(parser->getFictiveSignature(QStringLiteral("top"), id, 0, 0),
              QStringLiteral("top(q)"));
    // A class's signature takes its name and the parameters of its __init__, including self.
    EXPECT_EQ(parser->getFictiveSignature(QStringLiteral("Base"), id, 0, 0),
              QStringLiteral("Base(self, a, b=1)"));
    // A dotted name is looked up as a member of the named class.
    EXPECT_EQ(parser->getFictiveSignature(QStringLiteral("Base.run"), id, 0, 0),
              QStringLiteral("run(this)"));
    // "self.work" at block 11 resolves self through the enclosing method's class, Child.
    EXPECT_EQ(parser->getFictiveSignature(QStringLiteral("self.work"), id, 11, 8, true),
              QStringLiteral("work(self, n)"));
    // A class without __init__ has no signature.
    EXPECT_TRUE(parser->getFictiveSignature(QStringLiteral("Child"), id, 0, 0).isNull());
    // An imported name has no signature, so the result is a null string.
    EXPECT_TRUE(parser->getFictiveSignature(QStringLiteral("os"), id, 0, 0).isNull());
}

TEST_F(ParserQueries, ImportsInLineOrderWithTheLatestLine)
{
    const auto imports = parser->getFictiveImports(id);
    EXPECT_EQ(imports.first, (QStringList{QStringLiteral("os"), QStringLiteral("OrderedDict"),
                                          QStringLiteral("os")}));
    EXPECT_EQ(imports.second.value(QStringLiteral("os")), QStringLiteral("import os as os"));
    EXPECT_EQ(imports.second.value(QStringLiteral("OrderedDict")),
              QStringLiteral("from collections import OrderedDict"));
    EXPECT_EQ(imports.second.size(), 2);
    const auto none = parser->getFictiveImports(QStringLiteral("unknown"));
    EXPECT_TRUE(none.first.isEmpty() && none.second.isEmpty());
}

TEST_F(ParserQueries, ReadsAnEditorsCursor)
{
    QPlainTextEdit editor;
    editor.setPlainText(QString::fromUtf8(querySource));
    // Block 11, column 8 is the same position as the numeric query in NameSpaceFollowsTheCursor,
    // so helper must come last.
    QTextCursor cursor(editor.document()->findBlockByNumber(11));
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 8);
    EXPECT_EQ(parser->getFictiveNameSpace(id, cursor).last(), QStringLiteral("helper"));
    EXPECT_EQ(parser->getFictiveSignature(QStringLiteral("self.work"), id, cursor, true),
              QStringLiteral("work(self, n)"));
    // Given an editor, parseThis takes the editor's text and queues it under the given id.
    parser->parseThis(&editor, QStringLiteral("editor 2"));
    ASSERT_TRUE(
        ruva_test::waitFor([this] { return parser->getResult(QStringLiteral("editor 2")) != nullptr; }));
}

// ---- the thread ------------------------------------------------------------------------------

class ParserThread : public ::testing::Test
{
protected:
    void SetUp() override { ruva_test::app(); }
};

TEST_F(ParserThread, NewestTextOfAnEditorIsParsedOnceAndLastAskerFirst)
{
    CodeParser parser;
    QStringList order;
    QObject::connect(parser.notifier(), &ruva::ParserNotifier::resultStored,
                     [&order](const QString &id) { order << id; });
    parser.parseThis(QStringLiteral("def first(): pass\n"), QStringLiteral("a"));
    parser.parseThis(QStringLiteral("def other(): pass\n"), QStringLiteral("b"));
    parser.parseThis(QStringLiteral("def second(): pass\n"), QStringLiteral("a"));
    parser.start();
    ASSERT_TRUE(ruva_test::waitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(parser.analysisCount(), 2);
    EXPECT_EQ(parser.getResult(QStringLiteral("a"))->rootItem()->children.front()->name,
              QStringLiteral("second"));
    // stop takes a timeout in seconds and returns true once the thread has ended.
    EXPECT_TRUE(parser.stop(5.0));
    EXPECT_FALSE(parser.isRunning());
}

TEST_F(ParserThread, AForgottenEditorKeepsNeitherItsTextNorItsResult)
{
    CodeParser parser;
    QStringList stored;
    QObject::connect(parser.notifier(), &ruva::ParserNotifier::resultStored,
                     [&](const QString &id) { stored << id; });
    parser.parseThis(QStringLiteral("def a(): pass\n"), QStringLiteral("a"));
    parser.parseThis(QStringLiteral("def b(): pass\n"), QStringLiteral("b"));
    parser.forget(QStringLiteral("b"));
    parser.start();
    ASSERT_TRUE(ruva_test::waitFor([&] { return stored.size() == 1; }));
    ASSERT_TRUE(parser.getResult(QStringLiteral("a")));
    parser.forget(QStringLiteral("a"));
    EXPECT_FALSE(parser.getResult(QStringLiteral("a")));
    // The forgotten pending text was never analysed; the next text is.
    parser.parseThis(QStringLiteral("def c(): pass\n"), QStringLiteral("c"));
    ASSERT_TRUE(ruva_test::waitFor([&] { return stored.size() == 2; }));
    EXPECT_EQ(stored, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_FALSE(parser.getResult(QStringLiteral("b")));
}

TEST_F(ParserThread, ParserDoneOnlyOnceEditorsExist)
{
    CodeParser parser;
    int done = 0, stored = 0;
    QObject::connect(parser.notifier(), &ruva::ParserNotifier::parserDone, [&] { ++done; });
    QObject::connect(parser.notifier(), &ruva::ParserNotifier::resultStored, [&] { ++stored; });
    parser.start();
    parser.parseThis(QStringLiteral("x = 1"), QStringLiteral("a"));
    ASSERT_TRUE(ruva_test::waitFor([&] { return stored == 1; }));
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(parser.getResult(QStringLiteral("a")));

    QObject editors;
    parser.setEditors(&editors);
    parser.parseThis(QStringLiteral("x = 2"), QStringLiteral("a"));
    ASSERT_TRUE(ruva_test::waitFor([&] { return done == 1; }));
    // The notification arrives on the main thread.
    bool onMain = false;
    // The handler compares the thread it runs on with the application's thread, so a direct call
    // from the parser thread would leave onMain false.
    QObject::connect(parser.notifier(), &ruva::ParserNotifier::parserDone,
                     [&] { onMain = QThread::currentThread() == ruva_test::app()->thread(); });
    parser.parseThis(QStringLiteral("x = 3"), QStringLiteral("a"));
    ASSERT_TRUE(ruva_test::waitFor([&] { return done == 2; }));
    EXPECT_TRUE(onMain);
}

TEST_F(ParserThread, StopEndsALongAnalysis)
{
    // A text whose analysis takes far longer than the allowed wait.
    QString big;
    const QString chunk = QStringLiteral("class C%1(B):\n    def m(self, a):\n"
                                         "        self.x = a  # todo\n");
    for (int i = 0; i < 400000; ++i)
        big += chunk.arg(i);
    CodeParser parser;
    parser.parseThis(big, QStringLiteral("big"));
    parser.start();
    // Let the thread pick the job up, then ask it to stop.
    QThread::msleep(800);
    EXPECT_TRUE(parser.stop(3.0));
    EXPECT_EQ(parser.analysisCount(), 0);
    EXPECT_FALSE(parser.getResult(QStringLiteral("big")));
}

TEST_F(ParserThread, BadTextsDoNotStopTheThread)
{
    CodeParser parser;
    QStringList stored;
    QObject::connect(parser.notifier(), &ruva::ParserNotifier::resultStored,
                     [&](const QString &id) { stored << id; });
    QString nul = QStringLiteral("def a(x): pass\n");
    // Index 6 is the parameter `x`, which is replaced by a NUL character.
    nul[6] = QChar(0);
    parser.parseThis(nul, QStringLiteral("nul"));
    // Three million double quotes form one line of repeated triple quotes with no line breaks.
    parser.parseThis(QString(3000000, QLatin1Char('"')), QStringLiteral("quotes"));
    parser.parseThis(QStringLiteral("class A(:\n  def f(self\n'''"), QStringLiteral("half"));
    parser.start();
    // All three bad texts must still produce a stored result. A fourth, valid text then shows the
    // thread is still taking work.
    ASSERT_TRUE(ruva_test::waitFor([&] { return stored.size() == 3; }));
    parser.parseThis(QStringLiteral("def fine(): pass"), QStringLiteral("good"));
    ASSERT_TRUE(ruva_test::waitFor([&] { return stored.size() == 4; }));
    EXPECT_EQ(parser.getResult(QStringLiteral("good"))->rootItem()->children.size(), 1u);
    EXPECT_TRUE(parser.isRunning());
}

TEST_F(ParserThread, DestroyingARunningParserDoesNotBlockOrCrash)
{
    auto parser = std::make_unique<CodeParser>();
    parser->parseThis(QStringLiteral("def f(): pass"), QStringLiteral("a"));
    parser->start();
    parser.reset();
    SUCCEED();
}

// ---- bad input --------------------------------------------------------------------------------

TEST(ParserBadInput, NulBytesHugeLinesAndUnbalancedQuotes)
{
    QString nul = QStringLiteral("def a(): pass\n");
    nul += QChar(0);
    // NUL characters inside names and parentheses; the def before them must still be found intact.
    nul += QStringLiteral("\0def b(x\0): pass\nclass C(\0:\n");
    auto r = CodeParser::analyze(nul, QStringLiteral("nul"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rootItem()->children.front()->name, QStringLiteral("a"));

    // One enormous line full of quotes of every kind, strings and comment marks.
    QString huge;
    // 200,000 copies of a mix of every quote kind and a comment mark, a def, then the same line
    // again. Only a result is required, not any particular tree.
    for (int i = 0; i < 200000; ++i)
        huge += QStringLiteral("\"\"\"a\"\"\" '''b' \"c # ' ");
    huge += QStringLiteral("\ndef after(): pass\n") + huge;
    auto h = CodeParser::analyze(QStringLiteral("x = 1\n") + huge, QStringLiteral("huge"));
    ASSERT_TRUE(h);

    // A very long line of one character, and a def followed by thousands of '('.
    auto l = CodeParser::analyze(QString(5000000, QLatin1Char('(')) + QStringLiteral("\ndef f(") +
                                     QString(100000, QLatin1Char('(')),
                                 QStringLiteral("long"));
    ASSERT_TRUE(l);

    // Short, half-written fragments, each of which must still give a non-null result.
    for (const char *text : {"'", "\"\"\"", "'''\n'''\n'''", "class A(:", "def", "def f(", "import",
                             "from", "from x import", "if __name__ ==", "self.=",
                             "class A:\n  def f(self\n    self.x, = 1", "\t\tdef\t f\t(\t)"}) {
        auto r = CodeParser::analyze(QString::fromUtf8(text), QStringLiteral("bad"));
        EXPECT_TRUE(r) << text;
    }
}

} // namespace
