#pragma once
// Helpers shared by the notation's reader and writer: UTF-8 stepping and the
// character classes the reader needs. Not part of the public interface.

#include <cstdint>
#include <string>
#include <string_view>

namespace kel::detail
{

// Decodes one code point at `pos` and advances `pos`. Malformed bytes decode to
// U+FFFD one byte at a time, so any byte string can be walked without failing.
char32_t nextCodePoint(std::string_view text, size_t &pos);

// True when the whole text is well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool isValidUtf8(std::string_view text);

// Unicode white space as the notation understands it (also the line separators).
bool isSpace(char32_t c);

// Letters and digits of any script and the underscore. Outside ASCII this is an
// approximation by blocks: punctuation, symbol, control and format blocks are
// excluded, everything else counts as a letter.
bool isWordChar(char32_t c);

// Removes leading white space; `removed` receives the number of characters taken.
std::string_view stripLeading(std::string_view text, size_t *removed = nullptr);
std::string_view strip(std::string_view text);

// Shortest decimal that reads back to the same double (see writer).
std::string formatFloat(double d);

} // namespace kel::detail
