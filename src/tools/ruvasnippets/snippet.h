#pragma once
// Snippets as the snippets tool keeps them: one file per snippet in a folder, named after
// the snippet ("fori.snippet"). A file holds header lines ("trigger: fori", "help: ...",
// repeated help lines continue the help), a line "---", and then the snippet's text:
//
//     trigger: fori
//     help: Loop over a range of integers.
//     ---
//     for ${1:i} in range(${2:n}):
//         $0
//
// In the text, "${1:i}" is a placeholder with its default text, "$1" or "${1}" an empty
// one, "$0" the place of the cursor after the expansion and "$$" a dollar sign. A file
// without the "---" line is all text.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QTextCursor;

namespace ruva::tools
{

struct Snippet {
    QString name;    // an identifier, also the file's base name
    QString trigger; // a word that expands to the snippet, or empty
    QString help;
    QString text;    // with placeholders

    bool operator==(const Snippet &o) const
    {
        return name == o.name && trigger == o.trigger && help == o.help && text == o.text;
    }
};

// A snippet's text with its placeholders filled in by their defaults.
struct Expansion {
    QString text;
    // Where the cursor goes afterwards, as offsets into `text`: the first placeholder's
    // default selected (start != end), or the "$0" place, or the end.
    int selectionStart = 0;
    int selectionEnd = 0;
};

namespace snippets
{

inline const QString FileSuffix = QStringLiteral(".snippet");

// Whether `name` can name a snippet (an identifier: letters, digits and underscores, not
// starting with a digit).
bool isValidName(const QString &name);

// The file's content for a snippet and back. Parsing never fails: unknown header keys are
// passed over.
QString format(const Snippet &snippet);
Snippet parse(const QString &name, const QString &content);

// Fills in the placeholders. Every line after the first gets `indent` in front, so that a
// snippet expanded on an indented line keeps the indentation of that line.
Expansion expand(const QString &text, const QString &indent = QString());

// Replaces the `length` characters before the cursor by the expansion of `text` (as one
// undo step) and leaves the cursor on the first placeholder.
void insertExpansion(QTextCursor &cursor, int length, const QString &text);

// The snippets in a folder, sorted by name (files that are not snippets are passed over;
// a file that cannot be read is logged and passed over).
QList<Snippet> readFolder(const QString &folder);
// Writes the snippet's file (replacing it whole); raises std::runtime_error on failure.
void writeSnippet(const QString &folder, const Snippet &snippet);
QString filePath(const QString &folder, const QString &name);

// The snippets a new snippets folder starts with.
QList<Snippet> starterSnippets();

} // namespace snippets

} // namespace ruva::tools
