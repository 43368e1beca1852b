#pragma once
// Turns a Python docstring into HTML for the help browser. Docstrings come from the user's
// kernel and are untrusted text: everything is escaped first, and markup is only made from
// the escaped text. Understood: reStructuredText headings, paragraphs, bullet and numbered
// lists, literal blocks after "::", doctest blocks, code-block and admonition directives,
// field lists (:param x:, :returns:, ...), inline literals, emphasis and roles; numpydoc
// sections (Parameters, Returns, See Also, ...) and Google-style sections (Args:, ...).
// Names in "See Also" sections and in :func:/:class:-like roles become "help:" links.

#include <QString>

namespace ruva::tools
{

QString docstringToHtml(const QString &doc);

// Escaped text with the inline markup made readable (literals, emphasis, roles).
QString inlineToHtml(const QString &text);

} // namespace ruva::tools
