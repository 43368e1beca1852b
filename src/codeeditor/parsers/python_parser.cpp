/*
 * Tokenizes one line of Python for highlighting and passes open constructs to the next line as
 * block states. States 1 and 2 mark a triple-quoted string opened with a single or double quote,
 * and 5 and 6 a backslash-continued one-line string. States 0, 3 and 4 follow a backslash line
 * continuation, where 3 and 4 mean a def or class name is still due. parseLine resumes any open
 * string, then repeats: scan to the next token start, emit the gap, then a comment, string, word
 * or bracket token. Words feed the overridable identifier hooks, and _softKeywords finally
 * promotes match and case.
 */
#include "codeeditor/parsers/python_parser.h"

namespace codeeditor
{

namespace
{

// Splits on single spaces, so each list below needs exactly one space between entries.
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

// Keeps the order of a and appends only the words of b not already present.
QStringList unite(const QStringList &a, const QStringList &b)
{
    QStringList out = a;
    for (const QString &w : b)
        if (!out.contains(w))
            out << w;
    return out;
}

// Keeps the order of a, dropping every word listed in drop.
QStringList without(const QStringList &a, const QStringList &drop)
{
    QStringList out;
    for (const QString &w : a)
        if (!drop.contains(w))
            out << w;
    return out;
}

// ASCII only, so non-ASCII letters end a word and are scanned as gap text.
inline bool isWordChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

inline bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

inline bool isOpenBracket(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{');
}

inline bool isCloseBracket(QChar c)
{
    return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}');
}

// Anything other than ( or [ maps to }; only opening brackets are passed in.
inline QChar partner(QChar open)
{
    switch (open.unicode()) {
    case '(':
        return QLatin1Char(')');
    case '[':
        return QLatin1Char(']');
    default:
        return QLatin1Char('}');
    }
}

// Whether the letters line[i..i+n) are a string prefix (any case).
bool isPrefix(const QString &line, int i, int n)
{
    // One letter: u, r, b, f or t. Two letters: r followed by b, f or t, or b, f or t followed by
    // r. So "Rb" and "fR" qualify but "ub" does not, the same set as stringPrefixes.
    const ushort a = line.at(i).toLower().unicode();
    if (n == 1)
        return a == 'u' || a == 'r' || a == 'b' || a == 'f' || a == 't';
    const ushort b = line.at(i + 1).toLower().unicode();
    switch (a) {
    case 'r':
        return b == 'b' || b == 'f' || b == 't';
    case 'b':
    case 'f':
    case 't':
        return b == 'r';
    default:
        return false;
    }
}

// Length of the string prefix at i when a prefix (possibly empty) followed by a quote starts
// there; -1 otherwise.
int stringPrefixAt(const QString &line, int i)
{
    // Called at the first word character of a scan: rb"x" gives 2 and u'x' gives 1. name" gives
    // -1, so the whole word stays an identifier and the quote opens a string on the next scan.
    const int n = line.size();
    if (isQuote(line.at(i)))
        return 0;
    if (i + 1 < n && isQuote(line.at(i + 1)) && isPrefix(line, i, 1))
        return 1;
    if (i + 2 < n && isQuote(line.at(i + 2)) && isWordChar(line.at(i + 1)) && isPrefix(line, i, 2))
        return 2;
    return -1;
}

// Counts backslashes right before i without going below `from`; an odd count means the character
// at i is escaped.
int backslashesBefore(const QString &line, int i, int from)
{
    int count = 0;
    while (i - 1 - count >= from && line.at(i - 1 - count) == QLatin1Char('\\'))
        ++count;
    return count;
}

// An empty view counts as blank.
bool isBlank(QStringView s)
{
    for (QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

QStringView trimmed(QStringView s)
{
    return s.trimmed();
}

} // namespace

const QStringList &PythonParser::stringPrefixes()
{
    static const QStringList prefixes = words("u r b f rb br rf fr t rt tr");
    return prefixes;
}

QStringList PythonParser::python3Keywords()
{
    return words("False None True and as assert async await break class continue def del elif "
                 "else except finally for from global if import in is lambda nonlocal not or "
                 "pass raise return try while with yield");
}

QStringList PythonParser::python2Keywords()
{
    // The Python 3 keywords minus those Python 2 lacks, plus exec and print.
    return without(python3Keywords(), words("False None True async await nonlocal")) +
           words("exec print");
}

QStringList PythonParser::python3Builtins()
{
    return words(
        "ArithmeticError AssertionError AttributeError BaseException BaseExceptionGroup "
        "BlockingIOError BrokenPipeError BufferError BytesWarning ChildProcessError "
        "ConnectionAbortedError ConnectionError ConnectionRefusedError ConnectionResetError "
        "DeprecationWarning EOFError Ellipsis EncodingWarning EnvironmentError Exception "
        "ExceptionGroup FileExistsError FileNotFoundError FloatingPointError FutureWarning "
        "GeneratorExit IOError ImportError ImportWarning IndentationError IndexError "
        "InterruptedError IsADirectoryError KeyError KeyboardInterrupt LookupError MemoryError "
        "ModuleNotFoundError NameError NotADirectoryError NotImplemented NotImplementedError "
        "OSError OverflowError PendingDeprecationWarning PermissionError ProcessLookupError "
        "RecursionError ReferenceError ResourceWarning RuntimeError RuntimeWarning "
        "StopAsyncIteration StopIteration SyntaxError SyntaxWarning SystemError SystemExit "
        "TabError TimeoutError TypeError UnboundLocalError UnicodeDecodeError "
        "UnicodeEncodeError UnicodeError UnicodeTranslateError UnicodeWarning UserWarning "
        "ValueError Warning ZeroDivisionError _ __build_class__ __debug__ __doc__ __import__ "
        "__loader__ __name__ __package__ __spec__ abs aiter all anext any ascii bin bool "
        "breakpoint bytearray bytes callable chr classmethod compile complex copyright credits "
        "delattr dict dir divmod enumerate eval exec exit filter float format frozenset getattr "
        "globals hasattr hash help hex id input int isinstance issubclass iter len license list "
        "locals map max memoryview min next object oct open ord pow print property quit range "
        "repr reversed round set setattr slice sorted staticmethod str sum super tuple type "
        "vars zip");
}

QStringList PythonParser::python2Builtins()
{
    // Python 3's builtins minus the names Python 2 lacks, plus Python 2's own, including True,
    // False and None, which are keywords only in Python 3.
    const QStringList drop =
        words("BaseExceptionGroup BlockingIOError BrokenPipeError ChildProcessError "
              "ConnectionAbortedError ConnectionError ConnectionRefusedError ConnectionResetError "
              "EncodingWarning ExceptionGroup FileExistsError FileNotFoundError InterruptedError "
              "IsADirectoryError ModuleNotFoundError NotADirectoryError PermissionError "
              "ProcessLookupError RecursionError ResourceWarning StopAsyncIteration TimeoutError _ "
              "__build_class__ __loader__ __spec__ aiter anext ascii breakpoint exec");
    return without(python3Builtins(), drop) +
           words("False None StandardError True apply basestring buffer cmp coerce execfile "
                 "file intern long raw_input reduce reload unichr unicode xrange");
}

PythonParser::PythonParser()
{
    _filenameExtensions = words(".py .pyw");
    _shebangKeywords = words("python");
    // Covers both versions at once. Keywords are tested before builtins, so print, exec, True,
    // False and None always style as keywords here.
    _keywords = WordSet(unite(python2Keywords(), python3Keywords()));
    _builtins = WordSet(unite(python2Builtins(), python3Builtins()));
    // Python2Parser and Python3Parser inherit this "self" set, since this constructor runs before
    // theirs.
    _instance = WordSet(words("self"));
}

Python2Parser::Python2Parser()
{
    // Declares no filename extensions, only the shebang word python2, together with the Python 2
    // word sets.
    _filenameExtensions.clear();
    _shebangKeywords = words("python2");
    _keywords = WordSet(python2Keywords());
    _builtins = WordSet(python2Builtins());
}

Python3Parser::Python3Parser()
{
    _filenameExtensions.clear();
    _shebangKeywords = words("python3");
    _keywords = WordSet(python3Keywords());
    _builtins = WordSet(python3Builtins());
}

std::vector<TokenKind> PythonParser::usedTokenKinds() const
{
    using K = TokenKind;
    return {
        K::Comment,         K::String,      K::UnterminatedString, K::Identifier, K::NonIdentifier,
        K::Keyword,         K::Builtins,    K::Instance,           K::Number,     K::FunctionName,
        K::ClassName,       K::TodoComment, K::OpenParen,          K::CloseParen, K::Illegal,
        K::MultilineString, K::CellComment};
}

// Only the word right after def or class reads 3 or 4. Any other word returns the pending value
// and clears it, so in "def f(x)" f reads 3 and x reads 0.
int PythonParser::_identifierWord(IdentifierState &s, QStringView word) const
{
    if (word == QLatin1String("def")) {
        s.value = 3;
        return 3;
    }
    if (word == QLatin1String("class")) {
        s.value = 4;
        return 4;
    }
    const int value = s.value;
    s.value = 0;
    return value;
}

// Returns the pending value for a continuation's block state, then clears it. It is also called
// when a gap, string or number breaks the chain.
int PythonParser::_identifierReset(IdentifierState &s) const
{
    const int value = s.value;
    s = IdentifierState();
    return value;
}

// Finds the end of the string whose opening delimiter `tok` describes, searching from
// contentStart, and appends the string token (and a block state when it stays open).
void PythonParser::_finishString(const QString &line, int contentStart, Token tok,
                                 TokenList &out) const
{
    const int n = line.size();
    // The closing delimiter is the text tok.style() yields for the opening token. The search
    // starts after the opening delimiter, so it cannot match itself.
    const QString delim = tok.style();
    int i = contentStart;
    for (;;) {
        i = line.indexOf(delim, i);
        // A delimiter preceded by an odd number of backslashes is escaped, and the search resumes
        // one character later.
        if (i < 0 || backslashesBefore(line, i, contentStart) % 2 == 0)
            break;
        ++i;
    }
    if (i >= 0) {
        tok.end = i + delim.size();
        // A closed triple-quoted string becomes MultilineString even when it closes on its own
        // line; other kinds stay as passed in.
        if (tok.tripleQuoted)
            tok.kind = TokenKind::MultilineString;
        out.push_back(tok);
        return;
    }
    tok.end = n;
    // An open triple-quoted string takes state 1 if it opened with a single quote and 2 with a
    // double quote.
    if (tok.tripleQuoted) {
        tok.kind = TokenKind::MultilineString;
        out.push_back(tok);
        out.push_back(Token::blockState(tok.styleChar == u'\'' ? 1 : 2));
    } else if (backslashesBefore(line, n, contentStart) % 2 == 1) {
        tok.kind = TokenKind::String;
        out.push_back(tok);
        out.push_back(Token::blockState(tok.styleChar == u'\'' ? 5 : 6));
    } else {
        tok.kind = TokenKind::UnterminatedString;
        out.push_back(tok);
    }
}

void PythonParser::parseLine(const QString &line, int previousState, TokenList &out)
{
    out.clear();
    const int n = line.size();
    IdentifierState ident;
    // A continuation after def or class replays that word, so the first name on this line is still
    // a function or class name. The subclass hooks decide how far the replay reaches; any other
    // state starts plain.
    if (previousState == 3)
        _identifierWord(ident, u"def");
    else if (previousState == 4)
        _identifierWord(ident, u"class");

    int pos = 0;
    // States 1 and 2 resume a triple-quoted string, and 5 and 6 a backslash-continued one; the
    // quote character comes from the state.
    if (previousState == 1 || previousState == 2 || previousState == 5 || previousState == 6) {
        Token tok(previousState <= 2 ? TokenKind::MultilineString : TokenKind::String, 0, 0);
        tok.styleChar = (previousState == 1 || previousState == 5) ? u'\'' : u'"';
        tok.tripleQuoted = previousState <= 2;
        _finishString(line, 0, tok, out);
        // The string is still open at the end of the line: its block state is last and the line
        // holds nothing else.
        if (!out.back().isToken())
            return;
        pos = out.back().end;
    }

    // Set once a gap ends in a backslash and never cleared. Such a line then ends with a block
    // state and skips the soft-keyword pass.
    bool continuation = false;
    for (;;) {
        // Scanner step: the leftmost position where a token begins.
        int m = pos;
        int prefixLen = -1;
        // Stops at a #, a bracket, a non-breaking space (U+00A0), a quote or a word character;
        // operators, dots, spaces and backslashes all stay in the gap.
        for (; m < n; ++m) {
            const QChar c = line.at(m);
            if (c == QLatin1Char('#') || isOpenBracket(c) || isCloseBracket(c) ||
                c.unicode() == 0x00A0)
                break;
            if (isQuote(c)) {
                prefixLen = 0;
                break;
            }
            if (isWordChar(c)) {
                prefixLen = stringPrefixAt(line, m);
                break;
            }
        }

        // Whitespace alone keeps the identifier state, so "def   f" still marks f. Any other gap
        // text, such as "=" or ".", ends the chain.
        if (m > pos) {
            out.emplace_back(TokenKind::NonIdentifier, pos, m);
            const QStringView gap = trimmed(QStringView(line).mid(pos, m - pos));
            if (gap.endsWith(QLatin1Char('\\'))) {
                continuation = true;
                // A lone backslash keeps the chain, so "def \" carries state 3 to the next line,
                // while "x = \" resets it first.
                if (gap.size() != 1)
                    _identifierReset(ident);
            } else if (!gap.isEmpty()) {
                _identifierReset(ident);
            }
        }

        // At the end of the line, a continuation stores the pending def or class value, or 0 if
        // there is none, as the block state.
        if (m >= n) {
            if (continuation) {
                out.push_back(Token::blockState(_identifierReset(ident)));
                return;
            }
            break;
        }

        const QChar c = line.at(m);
        if (c == QLatin1Char('#')) {
            TokenKind kind = TokenKind::Comment;
            const QStringView rest = QStringView(line).mid(m);
            if (isBlank(QStringView(line).left(m)) &&
                (rest.startsWith(QLatin1String("##")) || rest.startsWith(QLatin1String("#%%")) ||
                 rest.startsWith(QLatin1String("# %%"))))
                kind = TokenKind::CellComment;
            else if (_isTodoItem(rest.mid(1)))
                kind = TokenKind::TodoComment;
            out.emplace_back(kind, m, n);
            if (continuation) {
                out.push_back(Token::blockState(_identifierReset(ident)));
                return;
            }
            break;
        }

        // m is where the prefix starts, so the token covers the prefix, the quotes and the
        // contents.
        if (prefixLen >= 0) {
            // A string opening: the prefix, then the longest matching delimiter.
            const int q = m + prefixLen;
            const QChar quote = line.at(q);
            // A triple quote needs two more equal quotes. A bare '' followed by another character
            // is therefore an empty one-quote string, while ''' opens a triple-quoted one.
            const bool triple = q + 2 < n && line.at(q + 1) == quote && line.at(q + 2) == quote;
            Token tok(TokenKind::String, m, q + (triple ? 3 : 1));
            tok.styleChar = quote.unicode();
            tok.tripleQuoted = triple;
            // A string ends any def or class chain.
            _identifierReset(ident);
            _finishString(line, tok.end, tok, out);
            if (!out.back().isToken())
                return;
            pos = out.back().end;
            continue;
        }

        if (isWordChar(c)) {
            int e = m + 1;
            while (e < n && isWordChar(line.at(e)))
                ++e;
            const QStringView word = QStringView(line).mid(m, e - m);
            // Every word, keywords included, advances the identifier state before its kind is
            // chosen.
            const int readState = _identifierWord(ident, word);
            TokenKind kind = TokenKind::Identifier;
            // Keywords win first. A builtin name is not styled as one when the line anywhere
            // contains it after a dot or after "def ", so in "def open(self):" open becomes a
            // FunctionName.
            if (_keywords.contains(word)) {
                kind = TokenKind::Keyword;
            } else if (_builtins.contains(word) &&
                       !line.contains(QLatin1Char('.') + word.toString()) &&
                       !line.contains(QStringLiteral("def ") + word.toString())) {
                kind = TokenKind::Builtins;
            } else if (_instance.contains(word)) {
                kind = TokenKind::Instance;
            } else if (word.at(0).isDigit()) {
                // A word starting with a digit, such as 1e5 or 0xFF, is one Number and ends the
                // chain.
                kind = TokenKind::Number;
                _identifierReset(ident);
            } else if (readState == 3 &&
                       QStringView(line).mid(e).trimmed().startsWith(QLatin1Char('('))) {
                // A def name counts only when "(" follows it, spaces aside; a class name needs
                // nothing after it.
                kind = TokenKind::FunctionName;
            } else if (readState == 4) {
                kind = TokenKind::ClassName;
            }
            out.emplace_back(kind, m, e);
            pos = e;
            continue;
        }

        // The scanner stops on nothing else, so only a non-breaking space becomes Illegal.
        // styleChar keeps the character for bracket matching in _softKeywords.
        Token tok(isOpenBracket(c)    ? TokenKind::OpenParen
                  : isCloseBracket(c) ? TokenKind::CloseParen
                                      : TokenKind::Illegal,
                  m, m + 1);
        tok.styleChar = c.unicode();
        out.push_back(tok);
        pos = m + 1;
    }
    // Reached only when the line ends without an open string or a continuation.
    _softKeywords(line, out);
}

// Promotes a leading "match" or "case" to a keyword when the line looks like a match or case
// statement: it ends with a colon (before an optional comment) or leaves brackets open.
void PythonParser::_softKeywords(const QString &line, TokenList &out)
{
    // An empty line gives no tokens.
    if (out.empty())
        return;
    size_t ci = 0;
    // Skips a whitespace-only first gap so that indented case lines qualify. Any other first gap,
    // such as "(", rules the line out.
    if (out[0].kind == TokenKind::NonIdentifier &&
        isBlank(QStringView(line).mid(out[0].start, out[0].length())))
        ci = 1;
    if (ci >= out.size() || !out[ci].isA(TokenKind::Identifier))
        return;
    const QStringView cand = QStringView(line).mid(out[ci].start, out[ci].length());
    // match and case are in no keyword list, so they arrive as identifiers.
    if (cand != QLatin1String("match") && cand != QLatin1String("case"))
        return;
    QString stack;
    // Each opening bracket pushes its expected closer. A closer that is unmatched or of the wrong
    // kind, as in "case (x]:", leaves the word an identifier.
    for (size_t i = ci + 1; i < out.size(); ++i) {
        const Token &t = out[i];
        if (t.kind == TokenKind::OpenParen) {
            stack.append(partner(QChar(t.styleChar)));
        } else if (t.kind == TokenKind::CloseParen) {
            if (stack.isEmpty() || stack.back() != QChar(t.styleChar))
                return;
            stack.chop(1);
        }
    }
    // A trailing comment is skipped in favour of the token before it. With fewer than three tokens
    // the comment directly follows the candidate, and the word stays an identifier.
    const Token *last = &out.back();
    if (last->isA(TokenKind::Comment)) {
        if (out.size() < 3)
            return;
        last = &out[out.size() - 2];
    }
    // Example: "match x:" ends in the gap ":" and is promoted, as is "case Point(x," with a
    // bracket left open. "match = 3" ends in a Number and is not.
    if (!stack.isEmpty() ||
        (last->kind == TokenKind::NonIdentifier &&
         QStringView(line).mid(last->start, last->length()).trimmed() == QLatin1String(":")))
        out[ci].kind = TokenKind::Keyword;
}

} // namespace codeeditor
