// Golden tables for the parsers: input lines (parsed in order, the state carried from line to
// line, -1 for the first) and, per line, the expected tokens as Kind[text] and block states as
// =N.
#include "codeeditor/manager.h"
#include "codeeditor/parsers/c_parser.h"
#include "codeeditor/parsers/cython_parser.h"
#include "codeeditor/parsers/python_parser.h"
#include "codeeditor/parsers/s_expr_parser.h"

#include <gtest/gtest.h>

#include <vector>

using namespace codeeditor;

namespace
{

// Renders a token list as one table line: each real token as its kind name and text, each state
// entry as =N, joined by spaces. The kind name is tokenClassName with its last five characters
// chopped. text(line) cuts a token's text out of the line, so describe needs the line the tokens
// came from.
QString describe(const QString &line, const TokenList &tokens)
{
    QStringList out;
    for (const Token &t : tokens) {
        if (!t.isToken()) {
            out << QStringLiteral("=%1").arg(t.state());
            continue;
        }
        QString kind = QString::fromLatin1(tokenClassName(t.kind));
        kind.chop(5);
        out << kind + QLatin1Char('[') + t.text(line) + QLatin1Char(']');
    }
    return out.join(QLatin1Char(' '));
}

// One table: the parser name, its lines in order, and one expected description per line.
struct Case {
    const char *parser;
    std::vector<const char *> lines;
    std::vector<const char *> expected;
};

void runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        auto parser = Manager::getParserByName(c.parser);
        // A table whose line and expectation counts differ stops this test at once.
        ASSERT_EQ(c.lines.size(), c.expected.size());
        // -1 marks the first line; after that, each line starts in the state that resultState
        // reads from the previous line's tokens.
        int state = -1;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const QString line = QString::fromUtf8(c.lines[i]);
            const TokenList tokens = parser->parseLine(line, state);
            EXPECT_EQ(describe(line, tokens).toStdString(), c.expected[i])
                << c.parser << " line: " << c.lines[i];
            state = resultState(tokens);
        }
    }
}

} // namespace

TEST(PythonParser, StringsAndStates)
{
    // A state is carried only while a construct stays open: an open ''' or """ string, or a
    // one-quote string ended by a backslash. An unterminated one-quote string without the
    // backslash carries nothing, so the next line starts fresh. An empty line inside a
    // triple-quoted string stays part of it, and prefixes such as f, T and rb join the string,
    // while xr stays an identifier.
    runCases({
        {"python3",
         {"x = \"\"\"abc", "def\"\"\""},
         {"Identifier[x] NonIdentifier[ = ] MultilineString[\"\"\"abc] =2",
          "MultilineString[def\"\"\"]"}},
        {"python3", {"s = 'a\\'b'"}, {"Identifier[s] NonIdentifier[ = ] String['a\\'b']"}},
        {"python3",
         {"s = 'a\\\\' + x"},
         {"Identifier[s] NonIdentifier[ = ] String['a\\\\'] NonIdentifier[ + ] Identifier[x]"}},
        {"python3",
         {"s = 'abc\\", "def'"},
         {"Identifier[s] NonIdentifier[ = ] String['abc\\] =5", "String[def']"}},
        {"python3",
         {"s = \"abc\\", "still\\", "end\" + 1"},
         {"Identifier[s] NonIdentifier[ = ] String[\"abc\\] =6", "String[still\\] =6",
          "String[end\"] NonIdentifier[ + ] Number[1]"}},
        {"python3",
         {"s = 'abc", "x"},
         {"Identifier[s] NonIdentifier[ = ] UnterminatedString['abc]", "Identifier[x]"}},
        {"python3",
         {"'''", "", "  ''' + b"},
         {"MultilineString['''] =1", "MultilineString[] =1",
          "MultilineString[  '''] NonIdentifier[ + ] Identifier[b]"}},
        {"python3",
         {"x = '''a''' 'b'"},
         {"Identifier[x] NonIdentifier[ = ] MultilineString['''a'''] NonIdentifier[ ] "
          "String['b']"}},
        {"python3",
         {"f\"{x}\" + T'x' + rb\"y\""},
         {"String[f\"{x}\"] NonIdentifier[ + ] String[T'x'] NonIdentifier[ + ] String[rb\"y\"]"}},
        {"python3", {"xr\"y\""}, {"Identifier[xr] String[\"y\"]"}},
        {"python3",
         {"a = \"#no\"  # yes"},
         {"Identifier[a] NonIdentifier[ = ] String[\"#no\"] NonIdentifier[  ] Comment[# yes]"}},
        {"python3",
         {"x = '\\''", "\"\"\"a\\\"\"\"\" b"},
         {"Identifier[x] NonIdentifier[ = ] String['\\'']",
          "MultilineString[\"\"\"a\\\"\"\"\"] NonIdentifier[ ] Identifier[b]"}},
        {"python3", {""}, {""}},
    });
}

TEST(PythonParser, WordsAndNames)
{
    // A def or class continued with a backslash carries a state, so the name on the next line
    // still becomes FunctionName or ClassName. A def name without an opening parenthesis stays
    // Identifier; a class name needs none. Builtins are marked only when not after a dot, self is
    // Instance, and print is a keyword in python and python2 but a builtin in python3. 1.5 splits
    // around the dot, a no-break space is Illegal, letters outside ASCII are not part of
    // identifiers, and def_x is not the keyword def.
    runCases({
        {"python3",
         {"def \\", "  foo(x):"},
         {"Keyword[def] NonIdentifier[ \\] =3",
          "NonIdentifier[  ] FunctionName[foo] OpenParen[(] Identifier[x] CloseParen[)] "
          "NonIdentifier[:]"}},
        {"python3", {"def foo"}, {"Keyword[def] NonIdentifier[ ] Identifier[foo]"}},
        {"python3",
         {"class \\", "A:"},
         {"Keyword[class] NonIdentifier[ \\] =4", "ClassName[A] NonIdentifier[:]"}},
        {"python3",
         {"class A(B):"},
         {"Keyword[class] NonIdentifier[ ] ClassName[A] OpenParen[(] Identifier[B] CloseParen[)] "
          "NonIdentifier[:]"}},
        {"python3",
         {"x.open(f)"},
         {"Identifier[x] NonIdentifier[.] Identifier[open] OpenParen[(] Identifier[f] "
          "CloseParen[)]"}},
        {"python3", {"open(f)"}, {"Builtins[open] OpenParen[(] Identifier[f] CloseParen[)]"}},
        {"python3",
         {"def open(self):"},
         {"Keyword[def] NonIdentifier[ ] FunctionName[open] OpenParen[(] Instance[self] "
          "CloseParen[)] NonIdentifier[:]"}},
        {"python", {"print x"}, {"Keyword[print] NonIdentifier[ ] Identifier[x]"}},
        {"python2", {"print x"}, {"Keyword[print] NonIdentifier[ ] Identifier[x]"}},
        {"python3", {"print(x)"}, {"Builtins[print] OpenParen[(] Identifier[x] CloseParen[)]"}},
        {"python2", {"nonlocal True"}, {"Identifier[nonlocal] NonIdentifier[ ] Builtins[True]"}},
        {"python3",
         {"x = 1.5 + 1e5 + 0x1F + 1_000 + 3j"},
         {"Identifier[x] NonIdentifier[ = ] Number[1] NonIdentifier[.] Number[5] "
          "NonIdentifier[ + ] Number[1e5] NonIdentifier[ + ] Number[0x1F] NonIdentifier[ + ] "
          "Number[1_000] NonIdentifier[ + ] Number[3j]"}},
        {"python3",
         {"x = 1 \\", "y"},
         {"Identifier[x] NonIdentifier[ = ] Number[1] "
          "NonIdentifier[ \\] =0",
          "Identifier[y]"}},
        {"python3",
         {"a = 1\u00a0"},
         {"Identifier[a] NonIdentifier[ = ] Number[1] Illegal[\u00a0]"}},
        {"python3",
         {"é = naïve"},
         {"NonIdentifier[é = ] Identifier[na] NonIdentifier[ï] "
          "Identifier[ve]"}},
        {"python3",
         {"def f(a=def_x): pass"},
         {"Keyword[def] NonIdentifier[ ] FunctionName[f] OpenParen[(] Identifier[a] "
          "NonIdentifier[=] Identifier[def_x] CloseParen[)] NonIdentifier[: ] Keyword[pass]"}},
    });
}

TEST(PythonParser, Comments)
{
    runCases({
        {"python3", {"    ## Cell title"}, {"NonIdentifier[    ] CellComment[## Cell title]"}},
        {"python3", {"#%% cell", "# %% cell"}, {"CellComment[#%% cell]", "CellComment[# %% cell]"}},
        {"python3",
         {"x = 1  ## not a cell"},
         {"Identifier[x] NonIdentifier[ = ] Number[1] NonIdentifier[  ] Comment[## not a cell]"}},
        {"python3",
         {"# TODO: later", "#fixme", "# 2do x", "# todos", "# note: TODO"},
         {"TodoComment[# TODO: later]", "TodoComment[#fixme]", "TodoComment[# 2do x]",
          "Comment[# todos]", "Comment[# note: TODO]"}},
        {"python3",
         {"# FIXME: later", "# fixmes"},
         {"TodoComment[# FIXME: later]", "Comment[# fixmes]"}},
        {"python3",
         {"def \\ # c", "f"},
         {"Keyword[def] NonIdentifier[ \\ ] Comment[# c] =3", "Identifier[f]"}},
    });
}

TEST(PythonParser, SoftKeywords)
{
    struct Row {
        const char *line;
        bool promoted;
    };
    // match and case become keywords only in statement shape: the first word of the line, ending
    // in a colon before any comment or leaving a bracket open at the end. Without the colon, with
    // unbalanced brackets as in [(], after an assignment or as an argument, they stay identifiers.
    const Row rows[] = {
        {"match x:", true},        {"    case [a, b]:  # two", true},
        {"match (x):", true},      {"match(", true},
        {"case {\"k\": v,", true}, {"match x", false},
        {"case [(]:", false},      {"case (0, 0)", false},
        {"match = 3", false},      {"print(match)", false},
        {"case:", true},           {"  match x: # c", true},
        {"case # c", false},       {"x = match(", false},
    };
    auto parser = Manager::getParserByName("python3");
    for (const Row &r : rows) {
        const QString line = QString::fromUtf8(r.line);
        // Every row is parsed from state 0.
        const TokenList tokens = parser->parseLine(line, 0);
        bool promoted = false;
        for (const Token &t : tokens)
            if (t.kind == TokenKind::Keyword && (t.text(line) == "match" || t.text(line) == "case"))
                promoted = true;
        EXPECT_EQ(promoted, r.promoted) << r.line;
    }
    // No promotion on a line that ends in a block state.
    const TokenList cont = parser->parseLine("match (x) \\", 0);
    // The leading match stays an identifier because the line ends in a continuation state.
    EXPECT_EQ(cont.front().kind, TokenKind::Identifier);
}

TEST(CythonParser, IdentifierBudget)
{
    // After cdef or cpdef and a type keyword, only the first name can become FunctionName, and
    // only before a parenthesis; in 'cpdef double a, b(x)' neither a nor b is promoted. cdef class
    // names a class, and a backslash carries the state into the next line.
    runCases({
        {"cython",
         {"cdef int area(x):"},
         {"Keyword[cdef] NonIdentifier[ ] Keyword[int] NonIdentifier[ ] FunctionName[area] "
          "OpenParen[(] Identifier[x] CloseParen[)] NonIdentifier[:]"}},
        {"cython",
         {"cdef class Shape:"},
         {"Keyword[cdef] NonIdentifier[ ] Keyword[class] NonIdentifier[ ] ClassName[Shape] "
          "NonIdentifier[:]"}},
        {"cython",
         {"cpdef double a, b(x)"},
         {"Keyword[cpdef] NonIdentifier[ ] Keyword[double] NonIdentifier[ ] Identifier[a] "
          "NonIdentifier[, ] Identifier[b] OpenParen[(] Identifier[x] CloseParen[)]"}},
        {"cython",
         {"cdef \\", "int f(x)"},
         {"Keyword[cdef] NonIdentifier[ \\] =3",
          "Keyword[int] NonIdentifier[ ] FunctionName[f] OpenParen[(] Identifier[x] "
          "CloseParen[)]"}},
    });
}

TEST(CParser, Tokens)
{
    runCases({
        {"c",
         {"x = 'a'; /* start", "end */ int y;"},
         {"Identifier[x] NonIdentifier[ = ] Char['a'] NonIdentifier[; ] "
          "MultilineComment[/* start] =2",
          "MultilineComment[end */] NonIdentifier[ ] Keyword[int] NonIdentifier[ ] Identifier[y] "
          "NonIdentifier[;]"}},
        {"c",
         {"s = \"abc\\", "def\" + 1"},
         {"Identifier[s] NonIdentifier[ = ] String[\"abc\\] =1", "String[def\"] NonIdentifier[ + ] "
                                                                 "Number[1]"}},
        {"c",
         {"s = \"abc", "x"},
         {"Identifier[s] NonIdentifier[ = ] UnterminatedString[\"abc]", "Identifier[x]"}},
        {"c",
         {"x = 0x1F + 10; // comment"},
         {"Identifier[x] NonIdentifier[ = ] Number[0x1F] NonIdentifier[ + ] Number[10] "
          "NonIdentifier[; ] Comment[// comment]"}},
        {"c",
         {"c = '\\n' + '\\'' + 'ab'"},
         {"Identifier[c] NonIdentifier[ = ] Char['\\n'] NonIdentifier[ + ] Char['\\''] "
          "NonIdentifier[ + '] Identifier[ab] NonIdentifier[']"}},
        {"c",
         {"/* a */ /* b", "", "*/"},
         {"MultilineComment[/* a */] NonIdentifier[ ] MultilineComment[/* b] =2",
          "MultilineComment[] =2", "MultilineComment[*/]"}},
        {"c",
         {"s = \"a\\\"b\\\\\" (x)"},
         {"Identifier[s] NonIdentifier[ = ] String[\"a\\\"b\\\\\"] NonIdentifier[ (] "
          "Identifier[x] NonIdentifier[)]"}},
        {"c", {"/*/ x */"}, {"MultilineComment[/*/ x */]"}},
    });
}

// Every line ends in a state, 0 outside block comments. Block comments (; ;) nest, and the state
// goes 2, 1, then 0 as the nested comments close. The first word after an opening parenthesis is a
// ClassName for module and func in wat and a Keyword otherwise.
TEST(SExprParser, Tokens)
{
    // $f counts as a number, as do signs, exponents, single underscores, nan and inf, while 1__0,
    // e5 and a trailing dot are identifiers. Only ;; starts a line comment, and an escaped closing
    // quote leaves a string unterminated. A ;) outside a comment yields a closing parenthesis, its
    // semicolon dropped at line start or joined to the word before it.
    runCases({
        {"wat",
         {"(module (func $f (param i32)))"},
         {"OpenParen[(] ClassName[module] OpenParen[(] ClassName[func] Number[$f] OpenParen[(] "
          "Keyword[param] Identifier[i32] CloseParen[)] CloseParen[)] CloseParen[)] =0"}},
        {"wat",
         {"(; outer (; inner ;) still ;) (x)"},
         {"Comment[(; outer (; inner ;) still ;)] OpenParen[(] Keyword[x] CloseParen[)] =0"}},
        {"sexpr",
         {"(a (; open", "still ;) b"},
         {"OpenParen[(] Keyword[a] Comment[(; open] =1", "Comment[still ;)] Identifier[b] =0"}},
        {"sexpr",
         {"(; a (; b", "c ;)", ";) d"},
         {"Comment[(; a (; b] =2", "Comment[c ;)] =1", "Comment[;)] Identifier[d] =0"}},
        {"sexpr", {"\"a\\\\\" b"}, {"String[\"a\\\\\"] Identifier[b] =0"}},
        {"sexpr", {"\"a\\\" b"}, {"UnterminatedString[\"a\\\" b] =0"}},
        {"sexpr",
         {";; note", "; note"},
         {"Comment[;; note] =0", "Identifier[;] Identifier[note] =0"}},
        {"sexpr",
         {"(f -1.5e3 1_000 nan +inf 1__0 e5 .5 1.)"},
         {"OpenParen[(] Keyword[f] Number[-1.5e3] Number[1_000] Number[nan] Number[+inf] "
          "Identifier[1__0] Identifier[e5] Number[.5] Identifier[1.] CloseParen[)] =0"}},
        {"sexpr",
         {"a;) b", "(x\"y(z w)"},
         {"Identifier[a;] CloseParen[)] Identifier[b] =0",
          "OpenParen[(] Keyword[x\"y(z] Identifier[w] CloseParen[)] =0"}},
        {"sexpr", {";) x"}, {"CloseParen[)] Identifier[x] =0"}},
    });
}

TEST(Parser, PlainParserAndNames)
{
    Parser plain;
    EXPECT_EQ(plain.name(), "");
    // The plain parser, named '', returns the whole line as one Text token.
    EXPECT_EQ(describe("any text", plain.parseLine("any text")), "Text[any text]");
    // The Parser ending is dropped and the rest lowercased, so Parser alone gives '' and a name
    // without that ending is only lowercased.
    EXPECT_EQ(parserNameFromClassName("PythonParser"), "python");
    EXPECT_EQ(parserNameFromClassName("SExprParser"), "sexpr");
    EXPECT_EQ(parserNameFromClassName("CParser"), "c");
    EXPECT_EQ(parserNameFromClassName("Parser"), "");
    EXPECT_EQ(parserNameFromClassName("Thing"), "thing");

    // The keyword and builtin counts pin the word lists, so adding or dropping a word breaks these
    // checks. With no text, Cython disambiguates to python3 and wat to itself.
    EXPECT_EQ(PythonParser::python3Keywords().size(), 35);
    EXPECT_EQ(PythonParser::python2Keywords().size(), 31);
    EXPECT_EQ(PythonParser::python3Builtins().size(), 155);
    EXPECT_EQ(PythonParser::python2Builtins().size(), 143);
    EXPECT_EQ(CParser().filenameExtensions(), QStringList({".c", ".h", ".cpp", ".cxx", ".hxx"}));
    EXPECT_TRUE(CythonParser().keywords().contains("cimport"));
    EXPECT_EQ(CythonParser().disambiguate(""), "python3");
    EXPECT_EQ(WatParser().disambiguate(""), "wat");

    EXPECT_TRUE(isA(TokenKind::TodoComment, TokenKind::Comment));
    EXPECT_TRUE(isA(TokenKind::Keyword, TokenKind::Identifier));
    EXPECT_TRUE(isA(TokenKind::Keyword, TokenKind::Text));
    EXPECT_TRUE(isA(TokenKind::OpenParen, TokenKind::Parenthesis));
    EXPECT_FALSE(isA(TokenKind::String, TokenKind::Comment));
    EXPECT_FALSE(isA(TokenKind::NonIdentifier, TokenKind::Identifier));
    // Token is pinned at twelve bytes.
    EXPECT_EQ(sizeof(Token), 12u);
}
