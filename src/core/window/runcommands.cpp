/*
 * Reads the tokens the highlighter stored on each text block and applies the run menu's text rules
 * to them: bracket matching, finding a line's assignment target, and locating the cell around a
 * line. The functions take token lists or a QTextDocument and keep no state. findCell walks back
 * to the nearest separator and then forward to the next separator or the document's end. With
 * usesTokens false, the separator test looks only at the line's text.
 */
#include "core/window/runcommands.h"

#include "codeeditor/base.h"
#include "codeeditor/highlighter.h"

#include <QTextBlock>
#include <QTextDocument>

namespace ruva
{

using codeeditor::TokenKind;

TokenTexts tokenTextsOf(const QTextBlock &block)
{
    TokenTexts out;
    // Null for a block the highlighter has not stored data on; the list is then empty.
    const codeeditor::BlockData *data = codeeditor::BlockData::of(block);
    if (!data)
        return out;
    const QString text = block.text();
    for (const codeeditor::Token &t : data->tokens)
        if (t.isToken())
            out.append({t.kind, t.text(text)});
    return out;
}

namespace
{

bool isOpening(const QString &t)
{
    return t == QLatin1String("(") || t == QLatin1String("[") || t == QLatin1String("{");
}

bool isClosing(const QString &t)
{
    return t == QLatin1String(")") || t == QLatin1String("]") || t == QLatin1String("}");
}

QChar matchOf(QChar closing)
{
    // Any other character maps to '{', so callers must pass only closing brackets.
    return closing == QLatin1Char(')')   ? QLatin1Char('(')
           : closing == QLatin1Char(']') ? QLatin1Char('[')
                                         : QLatin1Char('{');
}

QString lstrip(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
}

} // namespace

std::optional<int> skipNestedTokens(const TokenTexts &tokens, int indOpening)
{
    // Holds the open brackets seen from indOpening on; for ( [ ] ) starting at 0 it pushes ( and
    // [, pops [ at index 2, pops ( at index 3 and returns 3.
    QVector<QChar> stack;
    for (int i = indOpening; i < tokens.size(); ++i) {
        const QString &t = tokens[i].text;
        if (isOpening(t)) {
            stack.append(t.at(0));
        } else if (isClosing(t)) {
            // A closer of the wrong kind, such as ] after (, fails the whole match.
            if (stack.isEmpty() || stack.takeLast() != matchOf(t.at(0)))
                return std::nullopt;
            if (stack.isEmpty())
                return i;
        }
    }
    return std::nullopt;
}

std::optional<QString> findLeftResultInTokens(const TokenTexts &tokens)
{
    // The first suffix that ends the text up to the first '=' wins, so longer operators come
    // before their own endings: "a **=" tested against "*=" first would leave "a *".
    static const char *const suffixes[] = {" =", ",=", "+=", "-=", "**=", "*=",  "//=", "/=",
                                           "%=", "^=", "&=", "|=", "<<=", ">>=", "@="};
    std::optional<QString> result;
    // The loop stops at the first target; bracketed groups are skipped whole, so an '=' inside
    // f(x=1) is not taken as an assignment.
    for (int i = 0; i < tokens.size() && !result; ++i) {
        const TokenText &tok = tokens[i];
        if (isOpening(tok.text)) {
            const std::optional<int> close = skipNestedTokens(tokens, i);
            if (!close)
                return std::nullopt;
            i = *close;
            continue;
        }
        // A closer without an opener before it means the line continues an earlier one, so there
        // is no target.
        if (isClosing(tok.text))
            return std::nullopt;
        // Identifiers and tokens not of the Text kind are skipped; only the others are searched
        // for '='.
        if (codeeditor::isA(tok.kind, TokenKind::Identifier) ||
            !codeeditor::isA(tok.kind, TokenKind::Text))
            continue;
        // A ';' in the token means several statements, so no target is reported.
        if (tok.text.contains(QLatin1Char(';')))
            return std::nullopt;
        const int eq = tok.text.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // "==" is a comparison, so the line has no assignment target.
        if (eq + 1 < tok.text.size() && tok.text.at(eq + 1) == QLatin1Char('='))
            return std::nullopt;
        const QString p = tok.text.left(eq + 1);
        for (const char *suffix : suffixes) {
            const QString s = QString::fromLatin1(suffix);
            if (p.endsWith(s)) {
                QString left;
                // The target is the text of all earlier tokens plus this token's text before its
                // operator; tokens "a" and " +=" give "a".
                for (int j = 0; j < i; ++j)
                    left += tokens[j].text;
                result = left + p.left(p.size() - s.size());
                break;
            }
        }
    }
    if (!result)
        return std::nullopt;
    QString r = result->trimmed();
    // A trailing comma is dropped together with its spaces: "a, b," becomes "a, b".
    if (r.endsWith(QLatin1Char(',')))
        r = r.left(r.size() - 1).trimmed();
    return r;
}

bool isCellSeparator(const QTextBlock &block, bool usesTokens)
{
    if (usesTokens) {
        const TokenTexts tokens = tokenTextsOf(block);
        // A cell comment counts only as the line's first or second token.
        for (int i = 0; i < tokens.size() && i < 2; ++i)
            if (tokens[i].kind == TokenKind::CellComment)
                return true;
        return false;
    }
    // Without tokens, leading whitespace is skipped and "##", "#%%" or "# %%" starts a separator,
    // even inside a multi-line string.
    const QString text = lstrip(block.text());
    return text.startsWith(QLatin1String("##")) || text.startsWith(QLatin1String("#%%")) ||
           text.startsWith(QLatin1String("# %%"));
}

QString cellNameOf(const QString &separatorText)
{
    QString name = lstrip(separatorText);
    int i = 0;
    // Strips every leading '#', '%' and space: "## %% Load data" gives "Load data".
    while (i < name.size() && (name.at(i) == QLatin1Char('#') || name.at(i) == QLatin1Char('%') ||
                               name.at(i) == QLatin1Char(' ')))
        ++i;
    name = name.mid(i).trimmed();
    // Longer names keep 17 characters plus "...", 20 in all.
    if (name.size() > 20)
        name = name.left(17) + QStringLiteral("...");
    return name;
}

std::optional<CellRange> findCell(const QTextDocument *doc, int line, bool usesTokens)
{
    CellRange cell;
    // The line is clamped to the document, so -5 means the first line and a number past the end
    // means the last line.
    QTextBlock block = doc->findBlockByNumber(qBound(0, line, doc->blockCount() - 1));
    // Without a separator above, the cell starts at the first line and keeps an empty name.
    QTextBlock startBlock = doc->firstBlock();
    // The search starts at the line itself, so the cursor on a separator line selects the cell
    // below it.
    for (QTextBlock b = block; b.isValid(); b = b.previous()) {
        if (!isCellSeparator(b, usesTokens))
            continue;
        if (!b.next().isValid())
            return std::nullopt; // a separator closing the document starts no cell
        cell.name = cellNameOf(b.text());
        startBlock = b.next();
        break;
    }
    cell.firstLine = startBlock.blockNumber();
    cell.start = startBlock.position();
    for (QTextBlock b = startBlock; b.isValid(); b = b.next()) {
        if (isCellSeparator(b, usesTokens)) {
            // Two separators in a row leave an empty cell.
            cell.end = qMax(cell.start, b.position() - 1);
            break;
        }
        if (!b.next().isValid()) {
            // position + length - 1 leaves out the block's own terminator, so the cell reaches the
            // document's last text position.
            cell.end = b.position() + b.length() - 1;
            break;
        }
    }
    return cell;
}

} // namespace ruva
