// The request objects: buffering of answers, intermediate results, stale answers, sorting and
// the configuration that the control applies when it is made.

#include "textctrl_fixture.h"

#include "codeeditor/extensions/calltip.h"
#include "codeeditor/style.h"
#include "util/themes.h"

#include <QAbstractItemView>
#include <QCompleter>

using namespace ruva;
using namespace textctrl_test;

namespace
{

TEST_F(TextCtrlTest, RepeatedCallTipIsAnsweredFromTheBuffer)
{
    RecordingCtrl ctrl;
    ctrl.show();
    ctrl.callTipAnswer = [](const QString &name) { return name + QStringLiteral("(x, y)"); };
    ctrl.introspectText(QStringLiteral("foo("));
    EXPECT_EQ(ctrl.askedCallTip, 1);
    EXPECT_TRUE(ctrl.calltipActive());
    // The answer is stored together with the callee name "foo", and without an intermediate name.
    EXPECT_EQ(ctrl._callTipBuffer_name, QStringLiteral("foo"));
    EXPECT_EQ(ctrl._callTipBuffer_result, QStringLiteral("foo(x, y)"));
    EXPECT_FALSE(ctrl._callTipBuffer_intermediateResultName);

    ctrl.calltipCancel();
    // Same callee name, so the stored answer is shown without asking again.
    ctrl.introspectText(QStringLiteral("foo(1, "));
    EXPECT_EQ(ctrl.askedCallTip, 1) << "answered from the buffer";
    EXPECT_TRUE(ctrl.calltipActive());

    // Another name, and an expired buffer, ask again.
    ctrl.introspectText(QStringLiteral("bar("));
    EXPECT_EQ(ctrl.askedCallTip, 2);
    // A buffer time of 0 counts as expired, so even the same name asks again.
    ctrl._callTipBuffer_time = 0;
    ctrl.introspectText(QStringLiteral("bar("));
    EXPECT_EQ(ctrl.askedCallTip, 3);
}

TEST_F(TextCtrlTest, AdvancedModeExpiresTheBuffers)
{
    RecordingCtrl ctrl;
    ctrl.callTipAnswer = [](const QString &) { return QStringLiteral("foo(x)"); };
    ctrl.autoCompAnswer = [](const QString &) { return QStringList{QStringLiteral("real")}; };
    ctrl.introspectText(QStringLiteral("foo(a.r"));
    // The second argument bypasses both buffers. Each text then asks once for the call tip of
    // "foo" and once for completion of "a.r", giving 2 and 2.
    ctrl.introspectText(QStringLiteral("foo(a.r"), true);
    EXPECT_EQ(ctrl.askedCallTip, 2);
    EXPECT_EQ(ctrl.askedAutoComp, 2);
}

TEST_F(TextCtrlTest, IntermediateResultStaysValidWhileTypingOn)
{
    RecordingCtrl ctrl;
    ctrl.show();
    ctrl.autoCompAnswer = [](const QString &) {
        return QStringList{QStringLiteral("real"), QStringLiteral("imag"), QStringLiteral("conj")};
    };
    ctrl.introspectText(QStringLiteral("g(1)."), true);
    ASSERT_EQ(ctrl.autoComps.size(), 1u);
    EXPECT_TRUE(ctrl.autoComps[0]->useIntermediateResult);
    EXPECT_EQ(ctrl._autoCompBuffer_name, QStringLiteral("g(1)"));
    EXPECT_EQ(ctrl._autoCompBuffer_intermediateResultName, autocompIntermediateName);
    // The stored intermediate object gets a buffer time so far in the future that it never expires
    // during the session.
    EXPECT_GT(ctrl._autoCompBuffer_time, introspectionTime() + 1e9) << "practically forever";
    EXPECT_TRUE(ctrl.autocompleteActive());

    // Without advanced mode the same object is still served, from the buffer.
    ctrl.introspectText(QStringLiteral("g(1).re"));
    ASSERT_EQ(ctrl.autoComps.size(), 1u);
    EXPECT_TRUE(ctrl.autoComps[0]->useIntermediateResult);
    EXPECT_EQ(ctrl.askedAutoComp, 1);
    EXPECT_TRUE(ctrl.autocompleteActive());

    // Help for a highlighted entry names the stored object.
    EXPECT_EQ(ctrl.fullAutocompleteName(QStringLiteral("real")),
              QStringLiteral("__ruva__autocomp.real"));
}

TEST_F(TextCtrlTest, CompletionBufferTimeouts)
{
    RecordingCtrl ctrl;
    const double now = introspectionTime();
    AutoCompObject object(&ctrl, QStringLiteral("os"), QStringLiteral("pa"));
    object.setBuffer();
    // A dotted name is buffered for longer than 4.5 and less than 60 time units from now. A bare
    // word, with an empty name, is kept for less than 4.5.
    EXPECT_GT(ctrl._autoCompBuffer_time, now + 4.5);
    EXPECT_LT(ctrl._autoCompBuffer_time, now + 60);

    AutoCompObject word(&ctrl, QString(), QStringLiteral("pri"));
    word.setBuffer();
    EXPECT_LT(ctrl._autoCompBuffer_time, now + 4.5) << "bare words are kept one second";

    CallTipObject tip(&ctrl, QStringLiteral("f"), 1);
    // The second argument is the buffer time-out. With 0 the stored answer is already expired when
    // it is read back.
    tip.setBuffer(QStringLiteral("f()"), 0);
    EXPECT_FALSE(tip.tryUsingBuffer()) << "a zero time-out is already expired";
}

TEST_F(TextCtrlTest, ACallTipShowsTheSignatureAsPlainText)
{
    RecordingCtrl ctrl;
    ctrl.show();
    ctrl.callTipAnswer = [](const QString &name) {
        return name + QStringLiteral("(sep=<no_default>, flag=a < b & c)");
    };
    ctrl.introspectText(QStringLiteral("baz("));
    // The callee name is shown in bold, and every <, > and & in the signature is escaped so the
    // label shows it as text.
    EXPECT_EQ(ctrl.extension<codeeditor::Calltip>()->label()->text(),
              QStringLiteral("<b>baz</b>(sep=&lt;no_default&gt;, flag=a &lt; b &amp; c)"));
}

TEST_F(TextCtrlTest, NamesAreDeduplicatedAndSortedIgnoringCase)
{
    RecordingCtrl ctrl;
    AutoCompObject object(&ctrl, QStringLiteral("m"), QString());
    object.addNames({QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("gamma")});
    object.addNames({QStringLiteral("Delta"), QStringLiteral("beta"), QStringLiteral("_x")});
    const QStringList sorted = object.setBuffer();
    // The duplicate "beta" is kept once, letters are ordered ignoring case, and "_x" comes last.
    // The same list is stored as the buffer result.
    EXPECT_EQ(sorted, (QStringList{"Alpha", "beta", "Delta", "gamma", "_x"}));
    EXPECT_EQ(ctrl._autoCompBuffer_result, sorted);
    // An explicitly passed list is sorted the same way and returned.
    EXPECT_EQ(object.setBuffer(QStringList{"b", "A"}), (QStringList{"A", "b"}));
}

TEST_F(TextCtrlTest, OnlyTheNewestRequestIsCurrent)
{
    RecordingCtrl ctrl;
    ctrl.show();
    ctrl.introspectText(QStringLiteral("os.pa"));
    std::shared_ptr<AutoCompObject> older = ctrl.autoComps.at(0);
    ctrl.introspectText(QStringLiteral("sys.ar"));
    std::shared_ptr<AutoCompObject> newer = ctrl.autoComps.at(0);
    // The second request replaces the first as current.
    EXPECT_FALSE(older->isCurrent());
    EXPECT_TRUE(newer->isCurrent());

    // A late answer to the older request is remembered, not shown.
    older->addNames({QStringLiteral("path")});
    older->setBuffer();
    EXPECT_FALSE(ctrl.autocompleteActive());
    EXPECT_EQ(ctrl._autoCompBuffer_name, QStringLiteral("os"));
    ctrl.introspectText(QStringLiteral("os.pa"));
    // The stale answer is kept in the buffer but not shown. Asking again for "os.pa" is served
    // from it, so the count stays at the two real requests.
    EXPECT_EQ(ctrl.askedAutoComp, 2) << "the late answer serves the next request";
    EXPECT_TRUE(ctrl.autocompleteActive());
}

TEST_F(TextCtrlTest, AnswersForAControlThatIsGoneAreDropped)
{
    auto ctrl = std::make_unique<RecordingCtrl>();
    ctrl->introspectText(QStringLiteral("foo(a.b"));
    std::shared_ptr<CallTipObject> tip = ctrl->callTips.at(0);
    std::shared_ptr<AutoCompObject> comp = ctrl->autoComps.at(0);
    // Destroys the control while both requests are still held.
    ctrl.reset();
    EXPECT_FALSE(tip->tryUsingBuffer());
    tip->finish(QStringLiteral("foo()"));
    comp->addNames({QStringLiteral("bar")});
    comp->finish();
    EXPECT_FALSE(tip->isCurrent());
    // With the control gone, the buffer is never used, finishing has no effect and the request is
    // not current. setBuffer still returns the sorted names.
    EXPECT_EQ(comp->setBuffer(), QStringList{QStringLiteral("bar")});
}

TEST(NameInImportNames, LongestImportedPrefix)
{
    const AutoCompObject object(nullptr, QStringLiteral("os.path.join"), QString());
    // Of the imported names that are a prefix of "os.path.join" at a dot boundary, the longest one
    // wins. The name itself counts. "os.pa" ends mid-word and is rejected.
    EXPECT_EQ(object.nameInImportNames({"os", "os.path"}), QStringLiteral("os.path"));
    EXPECT_EQ(object.nameInImportNames({"os"}), QStringLiteral("os"));
    EXPECT_EQ(object.nameInImportNames({"os.path.join", "os"}), QStringLiteral("os.path.join"));
    EXPECT_EQ(object.nameInImportNames({"sys", "os.pa"}), std::nullopt);
    const AutoCompObject bare(nullptr, QString(), QStringLiteral("x"));
    // An empty name matches nothing, not even an empty import name.
    EXPECT_EQ(bare.nameInImportNames({""}), std::nullopt);
}

// --- Accept keys

struct KeysCase {
    QVariant value;
    std::set<int> keys;
};

class AcceptKeys : public ::testing::TestWithParam<KeysCase>
{
};

TEST_P(AcceptKeys, ParsedFromText)
{
    EXPECT_EQ(acceptKeysFromValue(GetParam().value), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AcceptKeys,
    ::testing::Values(KeysCase{QStringLiteral("Tab"), {Qt::Key_Tab}},
                      KeysCase{QStringLiteral("Tab, Enter"),
                               {Qt::Key_Tab, Qt::Key_Enter, Qt::Key_Return}},
                      KeysCase{QStringLiteral("eNTER"), {Qt::Key_Enter, Qt::Key_Return}},
                      KeysCase{QStringLiteral("Return"), {Qt::Key_Return}},
                      KeysCase{QStringLiteral("tab,,  ( ;"), {Qt::Key_Tab, '(', ';'}},
                      KeysCase{QStringLiteral("Bogus, space"), {Qt::Key_Space}},
                      KeysCase{QStringLiteral(""), {}}, KeysCase{QVariant(5), {Qt::Key_Tab}},
                      KeysCase{QVariant(), {Qt::Key_Tab}}));

// --- Configuration

TEST_F(TextCtrlTest, ConfigurationIsApplied)
{
    setConfig("view.zoom", 2);
    setConfig("view.showWhitespace", 1);
    setConfig("view.highlightMatchingBracket", 0);
    setConfig("settings.defaultIndentUsingSpaces", 0);
    setConfig("settings.defaultIndentWidth", 2);
    setConfig("settings.autoClose_Quotes", 0);
    setConfig("settings.autoClose_Brackets", 0);
    setConfig("settings.theme", "Default_Dark");
    setConfig("view.autoComplete_withTheme", 1);
    // Every setting above must already be in effect right after construction, with no further
    // call.
    BaseTextCtrl ctrl;
    EXPECT_EQ(ctrl.zoom(), 2);
    EXPECT_TRUE(ctrl.showWhitespace());
    EXPECT_FALSE(ctrl.highlightMatchingBracket());
    EXPECT_FALSE(ctrl.indentUsingSpaces());
    EXPECT_EQ(ctrl.indentWidth(), 2);
    EXPECT_FALSE(ctrl.autoClose_Quotes());
    EXPECT_FALSE(ctrl.autoClose_Brackets());

    const kel::DictPtr data = themes()->getPath("default_dark.data").toDict();
    ASSERT_TRUE(data);
    // The expected foreground comes from the "editor.text" entry of the same theme data the
    // control loads.
    const codeeditor::StyleFormat theme(QString::fromStdString(data->at("editor.text").toString()));
    EXPECT_EQ(ctrl.getStyleElementFormat(QStringLiteral("Editor.text")).fore(), theme.fore());
    // With autoComplete_withTheme set, the completion popup gets a style sheet with the theme's
    // text and background colours.
    const QString sheet = ctrl.autoCompletion()->completer()->popup()->styleSheet();
    EXPECT_TRUE(sheet.startsWith(QStringLiteral("color: #"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("; background-color:#"))) << sheet.toStdString();
}

TEST_F(TextCtrlTest, ExplicitOptionsWinOverTheConfiguration)
{
    setConfig("view.showWhitespace", 0);
    // Options passed to the constructor override the configured value.
    BaseTextCtrl ctrl(nullptr, {{QStringLiteral("showWhitespace"), true}});
    EXPECT_TRUE(ctrl.showWhitespace());
}

TEST_F(TextCtrlTest, UnknownThemeIsLoggedAndTheDefaultStyleKept)
{
    setConfig("settings.theme", "no such theme");
    testing::internal::CaptureStdout();
    BaseTextCtrl ctrl;
    const std::string out = testing::internal::GetCapturedStdout();
    // The failure is printed to stdout, and the control keeps a valid default foreground.
    EXPECT_NE(out.find("Could not load theme: "), std::string::npos) << out;
    EXPECT_TRUE(ctrl.getStyleElementFormat(QStringLiteral("Editor.text")).fore().isValid());
}

TEST(NormalizePath, AbsoluteAndResolved)
{
    EXPECT_EQ(normalizePath(QStringLiteral("/a//b/./c/../d")), QStringLiteral("/a/b/d"));
    // A relative path is resolved against the current directory. An empty path stays empty instead
    // of becoming the current directory.
    EXPECT_EQ(normalizePath(QStringLiteral("x/../y")), QDir::current().absoluteFilePath("y"));
    EXPECT_EQ(normalizePath(QString()), QString());
}

} // namespace
