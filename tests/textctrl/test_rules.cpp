// Which call tip and which completion a line asks for: the rules that read the expression
// left of the cursor, exercised through the control with the python parser.

#include "textctrl_fixture.h"

#include "codeeditor/parsers/python_parser.h"
#include "core/editor/introspectionrules.h"

using namespace ruva;
using namespace textctrl_test;

namespace
{

// "-" means: no request of that kind.
struct RuleCase {
    // Text placed in the control with the cursor moved to its end, so the rules read the whole
    // string as the part left of the cursor.
    const char *line;
    // Passed to introspectText as the advanced flag; in the table, calls, subscripts, format
    // strings and parenthesised leads give requests only when it is true.
    bool advanced;
    const char *callTip; // the call tip's name
    // Expected useIntermediateResult of the call tip; only the advanced "f(a)(" case expects true,
    // since its callee is itself a call.
    bool callTipIntermediate;
    // An empty string is still a request, a plain name completion with no object as for "total",
    // and differs from "-".
    const char *object; // the completion's name
    // The partial name being completed: "x = box.lid.wid" gives object "box.lid" and needle "wid";
    // a trailing dot as in "foo." gives an empty needle.
    const char *needle;
    bool autoCompIntermediate;
};

// Lets gtest print the case, with its mode, when a parameterised test fails.
std::ostream &operator<<(std::ostream &os, const RuleCase &c)
{
    return os << "'" << c.line << "'" << (c.advanced ? " (advanced)" : "");
}

// Joins the application and temporary configuration set up by TextCtrlTest with one RuleCase per
// instantiated test.
class Rules : public TextCtrlTest, public ::testing::WithParamInterface<RuleCase>
{
};

TEST_P(Rules, AskForTheExpressionLeftOfTheCursor)
{
    const RuleCase c = GetParam();
    RecordingCtrl ctrl;
    // introspectText clears earlier records before introspecting at once, so both vectors hold
    // only the requests made for this line.
    ctrl.introspectText(QString::fromUtf8(c.line), c.advanced);

    if (QLatin1String(c.callTip) == QLatin1String("-")) {
        // gtest evaluates the streamed message only on failure, so the index is read only when the
        // vector is not empty and names the unexpected request.
        EXPECT_TRUE(ctrl.callTips.empty()) << ctrl.callTips[0]->name.toStdString();
    } else {
        // ASSERT ends the test before any indexing when the count is not exactly one.
        ASSERT_EQ(ctrl.callTips.size(), 1u);
        EXPECT_EQ(ctrl.callTips[0]->name, QString::fromUtf8(c.callTip));
        // The buffer key is expected to equal the call tip's name in every case that makes a call
        // tip.
        EXPECT_EQ(ctrl.callTips[0]->bufferName, ctrl.callTips[0]->name);
        EXPECT_EQ(ctrl.callTips[0]->useIntermediateResult, c.callTipIntermediate);
    }
    if (QLatin1String(c.object) == QLatin1String("-")) {
        EXPECT_TRUE(ctrl.autoComps.empty()) << ctrl.autoComps[0]->name.toStdString();
    } else {
        ASSERT_EQ(ctrl.autoComps.size(), 1u);
        EXPECT_EQ(ctrl.autoComps[0]->name, QString::fromUtf8(c.object));
        EXPECT_EQ(ctrl.autoComps[0]->needle, QString::fromUtf8(c.needle));
        EXPECT_EQ(ctrl.autoComps[0]->useIntermediateResult, c.autoCompIntermediate);
    }
}

// Lines whose outcome depends on the mode appear twice: "g(1).ab" gives nothing plain, but in
// advanced mode a completion on "g(1)" with needle "ab" through an intermediate result.
INSTANTIATE_TEST_SUITE_P(
    Lines, Rules,
    ::testing::Values(
        // The innermost open "(" preceded by an expression.
        RuleCase{"y = (calc(a + ((b - 1) * scale(2, 3) /", false, "calc", false, "-", "", false},
        RuleCase{"x = (f(a, (b", false, "f", false, "", "b", false},
        RuleCase{"print(a.b", false, "print", false, "a", "b", false},
        RuleCase{"obj.method(x, ", false, "obj.method", false, "-", "", false},
        RuleCase{"f(a)(", false, "-", false, "-", "", false},
        RuleCase{"f(a)(", true, "f(a)", true, "-", "", false},
        RuleCase{"x = box.lid.wid", false, "-", false, "box.lid", "wid", false},
        RuleCase{"total", false, "-", false, "", "total", false},
        RuleCase{"foo.", false, "-", false, "foo", "", false},
        RuleCase{"a b", false, "-", false, "", "b", false},
        // Not simple: only in advanced mode, then through an intermediate result.
        RuleCase{"g(1).ab", false, "-", false, "-", "", false},
        RuleCase{"g(1).ab", true, "-", false, "g(1)", "ab", true},
        RuleCase{"s = [3, 4][1].re", false, "-", false, "-", "", false},
        RuleCase{"s = [3, 4][1].re", true, "-", false, "[3, 4][1]", "re", true},
        RuleCase{"{1: 2}.ke", true, "-", false, "{1: 2}", "ke", true},
        RuleCase{"(a).b", true, "-", false, "(a)", "b", true},
        // A leading string is simple unless it is a format string.
        RuleCase{"'x'.up", false, "-", false, "'x'", "up", false},
        RuleCase{"b'z'.dec", false, "-", false, "b'z'", "dec", false},
        RuleCase{"f'x'.up", false, "-", false, "-", "", false},
        RuleCase{"f'x'.up", true, "-", false, "f'x'", "up", true},
        // Key look-ups.
        RuleCase{"cfg[", false, "-", false, "cfg[", "", false},
        RuleCase{"cfg['k", false, "-", false, "cfg[", "'k", false},
        RuleCase{"cfg['k'][", false, "-", false, "-", "", false},
        RuleCase{"cfg['k'][", true, "-", false, "cfg['k'][", "", true},
        // Not expressions at all.
        RuleCase{"12", false, "-", false, "-", "", false},
        RuleCase{"a{1}.b", true, "-", false, "-", "", false},
        RuleCase{"x = ", false, "-", false, "-", "", false},
        RuleCase{".b", true, "-", false, "-", "", false},
        RuleCase{"f(a))", true, "-", false, "-", "", false}));

TEST_F(TextCtrlTest, CallTipOffsetAnchorsAtTheFunctionName)
{
    RecordingCtrl ctrl;
    const QString line = QStringLiteral("y = (calc(a + ((b - 1) * scale(2, 3) /");
    ctrl.introspectText(line);
    // The offset counts back from the cursor: the line is 38 characters long and "calc" starts at
    // column 5, so 38 - 5 = 33.
    ASSERT_EQ(ctrl.callTips.size(), 1u);
    // The "(" of calc is at column 9; the anchor is the start of "calc" (column 5).
    EXPECT_EQ(ctrl.callTips[0]->offset, line.length() - 5);
}

TEST_F(TextCtrlTest, NoCallTipClosesAnOpenOne)
{
    RecordingCtrl ctrl;
    // With an answer set, processCallTip finishes the request at once, so a tip is really
    // displayed.
    ctrl.callTipAnswer = [](const QString &) { return QStringLiteral("f(a, b)"); };
    ctrl.show();
    ctrl.introspectText(QStringLiteral("f(1"));
    ASSERT_TRUE(ctrl.calltipActive());
    // The parenthesis is closed here, so no call tip is requested, and that lack of a request is
    // what must close the tip still open from "f(1".
    ctrl.introspectText(QStringLiteral("f(1) + 2"));
    EXPECT_FALSE(ctrl.calltipActive());
}

TEST_F(TextCtrlTest, SwitchesFollowTheConfiguration)
{
    RecordingCtrl ctrl;
    // With call tips off, the same line still yields its completion (object "a", needle "b" in the
    // table), so each switch acts alone.
    setConfig("settings.autoCallTip", 0);
    ctrl.introspectText(QStringLiteral("print(a.b"));
    EXPECT_TRUE(ctrl.callTips.empty());
    EXPECT_EQ(ctrl.autoComps.size(), 1u);

    setConfig("settings.autoCallTip", 1);
    setConfig("settings.autoComplete", 0);
    ctrl.introspectText(QStringLiteral("print(a.b"));
    EXPECT_EQ(ctrl.callTips.size(), 1u);
    EXPECT_TRUE(ctrl.autoComps.empty());
}

TEST_F(TextCtrlTest, TokensUpToCursorContinueTheStateOfThePreviousLine)
{
    RecordingCtrl ctrl;
    // The first line opens a triple-quoted string that only ends on the second line.
    ctrl.setPlainText(QStringLiteral("s = '''abc\nstill text''' + x.y"));
    QTextCursor c = ctrl.textCursor();
    c.movePosition(QTextCursor::End);
    // One step left of the end puts the cursor before "y", so the token list ends at the ".".
    c.movePosition(QTextCursor::Left);
    const LineTokens t = ctrl.getTokensUpToCursor(c);
    EXPECT_EQ(t.line, QStringLiteral("still text''' + x."));
    ASSERT_GE(t.size(), 3);
    // The tokenizer state carried over from the first line makes the second line's first token a
    // string rather than a name.
    EXPECT_TRUE(t.isString(0)) << "the line starts inside a multi-line string";
    EXPECT_EQ(t.text(t.size() - 1), QStringLiteral("."));
    // The returned tokens are filtered by isToken, the same filter applied by hand further below.
    for (const codeeditor::Token &tok : t.tokens)
        EXPECT_TRUE(tok.isToken());
}

TEST(IntrospectionRules, MatchingBracketsRightToLeft)
{
    // Builds the LineTokens directly from the parser, keeping only the tokens that pass isToken.
    codeeditor::PythonParser parser;
    LineTokens t;
    t.line = QStringLiteral("a[(b)](c]");
    for (const codeeditor::Token &tok : parser.parseLine(t.line, 0))
        if (tok.isToken())
            t.tokens.push_back(tok);
    // Tokens: a [ ( b ) ] ( c ]
    ASSERT_EQ(t.size(), 9);
    // From the "]" at index 5 the matching "[" is index 1; from the ")" at index 4 the match is
    // the "(" at index 2.
    EXPECT_EQ(introspection::skipNestedTokensRightToLeft(t, 5), std::optional<int>(1));
    EXPECT_EQ(introspection::skipNestedTokensRightToLeft(t, 4), std::optional<int>(2));
    // Walking left from the final "]", the first unmatched opener is the "(" at index 6, a
    // different bracket kind, so no index is returned.
    EXPECT_EQ(introspection::skipNestedTokensRightToLeft(t, 8), std::nullopt) << "( vs ]";
}

TEST(IntrospectionRules, FormatStrings)
{
    // A format prefix counts in either case and combined with "r"; an "f" inside the quotes does
    // not, and neither does a "b" prefix.
    EXPECT_TRUE(introspection::isFormatString(QStringLiteral("f'x'")));
    EXPECT_TRUE(introspection::isFormatString(QStringLiteral("RF\"x\"")));
    EXPECT_FALSE(introspection::isFormatString(QStringLiteral("'f'")));
    EXPECT_FALSE(introspection::isFormatString(QStringLiteral("b'x'")));
}

} // namespace
