// Docstrings made readable: each case lists what the HTML must hold and what it must not.
// Docstrings are untrusted text, so several cases try to smuggle markup in.

#include "tools/ruvainteractivehelp/docrenderer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

using ruva::tools::docstringToHtml;

namespace
{

// One table row: has lists pieces that must appear in the HTML, hasNot lists pieces that must not,
// each checked as a plain substring.
struct Case {
    // Named in every failure message.
    const char *what;
    const char *doc;
    std::vector<const char *> has;
    std::vector<const char *> hasNot;
};

// Each row shows one rule: numpydoc continuation lines are joined with a space ("The second," and
// "on two lines."); a role with ~ shows only the last name while its help link keeps the full one;
// and in the smuggling rows quotes become &quot; inside code, so no attribute or help: link can
// form.
const Case cases[] = {
    {"numpydoc sections with typed parameters",
     "Add two numbers.\n\nParameters\n----------\nx : int\n    The first.\ny : float, optional\n"
     "    The second,\n    on two lines.\n\nReturns\n-------\nint\n    The sum.\n",
     {"<p>Add two numbers.</p>", "<h3>Parameters</h3>", "<dt><b>x</b> : <i>int</i></dt><dd>The first.</dd>",
      "<dt><b>y</b> : <i>float, optional</i></dt><dd>The second, on two lines.</dd>",
      "<h3>Returns</h3>", "<dt><b>int</b></dt><dd>The sum.</dd>"},
     {"----"}},
    {"See Also names become help links",
     "See Also\n--------\nos.path.join : Join paths.\nnumpy.add, operator.add\n",
     {"<h3>See Also</h3>", "<a href=\"help:os.path.join\"><code>os.path.join</code></a>",
      "Join paths.", "<a href=\"help:operator.add\">"},
     {}},
    {"literal block after a double colon, doctest kept as typed",
     "Example::\n\n    if x:\n        y()\n\nMore text.\n\n>>> f(1)\n2\n",
     {"<p>Example:</p>", "<pre>if x:\n    y()</pre>", "<p>More text.</p>", "<pre>&gt;&gt;&gt; f(1)\n2</pre>"},
     {"::"}},
    {"code-block and admonition directives",
     ".. code-block:: python\n   :linenos:\n\n   a = 1 < 2\n\n.. note:: Be careful.\n\n.. versionadded:: 3.2\n",
     {"<pre>a = 1 &lt; 2</pre>", "<b>Note</b>: Be careful.", "<b>New in version</b> 3.2."},
     {"linenos", ".. "}},
    {"reST headings and lists",
     "Title\n=====\n\n- one\n- two with ``code``\n\n1. first\n2. second\n",
     {"<h3>Title</h3>", "<ul><li>one</li><li>two with <code>code</code></li></ul>",
      "<ol><li>first</li><li>second</li></ol>"},
     {"====="}},
    {"field lists gathered into sections",
     "Do it.\n\n:param name: Who.\n:type name: str\n:param int count: How often,\n    at most ten.\n"
     ":returns: Nothing.\n:rtype: None\n:raises ValueError: When bad.\n",
     {"<h3>Parameters</h3>", "<dt><b>name</b> : <i>str</i></dt><dd>Who.</dd>",
      "<dt><b>count</b> : <i>int</i></dt><dd>How often, at most ten.</dd>", "<h3>Returns</h3>",
      "<dt><i>None</i></dt><dd>Nothing.</dd>", "<h3>Raises</h3>", "<dt><b>ValueError</b></dt><dd>When bad.</dd>"},
     {":param", ":rtype"}},
    {"Google-style sections",
     "Summary.\n\nArgs:\n    path (str): Where to look.\n    deep: Also below.\n\nReturns:\n    bool: Found.\n",
     {"<h3>Args</h3>", "<dt><b>path</b> : <i>str</i></dt><dd>Where to look.</dd>",
      "<dt><b>deep</b></dt><dd>Also below.</dd>", "<h3>Returns</h3>", "<dt><b>bool</b></dt><dd>Found.</dd>"},
     {}},
    {"inline markup and roles",
     "Uses :func:`os.path.join`, :class:`~collections.OrderedDict`, *args, **kwargs, "
     "*emphasis*, **strong** and `ref`; see https://example.org/doc.",
     {"<a href=\"help:os.path.join\"><code>os.path.join</code></a>",
      "<a href=\"help:collections.OrderedDict\"><code>OrderedDict</code></a>", "*args, **kwargs",
      "<i>emphasis</i>", "<b>strong</b>", "<i>ref</i>",
      "<a href=\"https://example.org/doc\">https://example.org/doc</a>."},
     {}},
    {"markup in a docstring is shown, not obeyed",
     "<script>alert(1)</script> <img src=x onerror=y> & <b>bold</b>\n\n"
     "Parameters\n----------\n<i>x</i> : <b>int</b>\n    <a href=\"javascript:z\">z</a>\n",
     {"&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;img src=x onerror=y&gt; &amp; &lt;b&gt;bold&lt;/b&gt;",
      "<b>&lt;i&gt;x&lt;/i&gt;</b> : <i>&lt;b&gt;int&lt;/b&gt;</i>", "&lt;a href=&quot;javascript:z&quot;&gt;"},
     {"<script", "<img", "<b>bold", "javascript:z\""}},
    {"markup smuggled through roles, links and code",
     ":func:`x\" onclick=\"y`, ``<b>``, `<i>`, https://a.org/\"><script>, "
     ".. code-block:: html\n\n   <em>raw</em>\n",
     {"<code>x&quot; onclick=&quot;y</code>", "<code>&lt;b&gt;</code>", "<i>&lt;i&gt;</i>"},
     {"<script", "<em>", "onclick=\"", "help:x"}},
};

// Every case runs in this one test; a failure message carries the case name, the missing or
// unexpected piece, and the whole HTML.
TEST(DocRenderer, CasesTable)
{
    for (const Case &c : cases) {
        // The result is converted to a UTF-8 std::string so that find can search it.
        const std::string html = docstringToHtml(QString::fromUtf8(c.doc)).toStdString();
        for (const char *piece : c.has)
            EXPECT_NE(html.find(piece), std::string::npos)
                << c.what << ": missing " << piece << "\nin " << html;
        for (const char *piece : c.hasNot)
            EXPECT_EQ(html.find(piece), std::string::npos)
                << c.what << ": unexpected " << piece << "\nin " << html;
    }
}

TEST(DocRenderer, OddInputEndsWell)
{
    // Unterminated constructs, lone markers and deep indentation neither hang nor lose text.
    const char *docs[] = {"", "\n\n\n", "``open", "::", "Title\n---", "- ", ".. note::",
                          ":param:", "\t\ttabbed\n   mixed", ">>>", "a\n        b\n    c\n  d"};
    // Every doc in the list is rendered in turn; a hang in the renderer would stop the test here.
    for (const char *doc : docs) {
        const QString html = docstringToHtml(QString::fromUtf8(doc));
        // The doc is cut into words at white space, colons, dots, backticks, > and -, and each
        // word must reach the HTML in any letter case: "Title\n---" needs Title, ":param:" needs
        // param, and the empty doc has no words, so it only has to return.
        for (const QString &word : QString::fromUtf8(doc).split(QRegularExpression("[\\s:.`>-]+"), Qt::SkipEmptyParts))
            EXPECT_TRUE(html.contains(word, Qt::CaseInsensitive)) << doc << " lost " << word.toStdString();
    }
}

} // namespace
