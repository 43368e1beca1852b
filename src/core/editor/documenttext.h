#pragma once
// A file's text as a text document holds it, and back: the document's block breaks, the
// stand-ins for characters that a document would turn into block breaks, and the fast way
// from a document's raw text to the file's bytes.

#include "core/editor/fileencoding.h"

#include <QString>

namespace ruva
{

// A text document's raw text (QTextDocument::toRawText) with one LF per block break (U+2029,
// and the frame marks U+FDD0 and U+FDD1) and every other character kept: unlike
// QTextDocument::toPlainText, a literal U+2028 or no-break space stays what it is.
QString rawToPlainText(QString raw);

// A text document makes a block break of every U+2029, U+FDD0 and U+FDD1 put into it, so a
// file's own such characters would come back as line endings. While the text is in a
// document each of them is replaced by a stand-in: a noncharacter (U+FDEF downwards) that
// the text does not hold. Empty when there is nothing to replace.
struct StandIns {
    QString originals;    // pairwise with
    QString replacements; // the stand-ins
    bool isEmpty() const { return originals.isEmpty(); }
};
// Stand-ins for `text`: the pairs of `keep` whose stand-in the text does not hold, and a new
// one for each other character that needs one (none when every candidate is taken, which
// then becomes a block break as before).
StandIns chooseStandIns(const QString &text, const StandIns &keep = {});
QString withStandIns(QString text, const StandIns &standIns);
QString withoutStandIns(QString text, const StandIns &standIns);

// The fast form of encodeDocumentText for the common case, straight from a text document's
// raw text (QTextDocument::toRawText: U+2029, U+FDD0 and U+FDD1 are block breaks) in one
// pass. False when it does not apply: the text declares an encoding other than UTF-8, or
// holds a lone surrogate (encodeDocumentText then gives the error). `maybeTrailing` tells
// whether some line may end in white space (false means surely none; true when unknown).
bool encodeRawDocumentUtf8(const QString &raw, const QString &lineEndings, bool useBom,
                           EncodedText *out, bool *maybeTrailing);

} // namespace ruva
