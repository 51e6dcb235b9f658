// UTF-8 text helpers that do not depend on the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valdora::platform::text {

bool isValidUtf8(std::string_view bytes);

// The text when `bytes` is well-formed UTF-8, else nothing.
std::optional<std::string> decodeUtf8Strict(std::string_view bytes);

// Every malformed sequence becomes U+FFFD.
std::string decodeUtf8Lenient(std::string_view bytes);

// Each byte is one code point (ISO 8859-1).
std::string latin1ToUtf8(std::string_view bytes);

// Length in UTF-16 code units, the unit in which stored hashes count text.
std::size_t utf16Length(std::string_view utf8);

// The UTF-16 code units of a (leniently decoded) UTF-8 text.
std::u16string toUtf16(std::string_view utf8);

// Lower-cases per code point ("I" -> "i", "İ" -> "i" under any locale).
std::string toLower(std::string_view utf8);

// White space as patterns' "\s" matches it: ASCII white space, NBSP, BOM, the line and paragraph
// separators and the Unicode space separators.
bool isPatternSpace(char32_t cp);

// Removes white space and line terminators (including U+00A0 and U+FEFF) at both ends.
std::string trim(std::string_view utf8);

// The run of text from `at` up to the next white space that trim() removes, after skipping such
// white space; `at` moves past the run. Empty at the end of the text.
std::string_view nextWord(std::string_view utf8, std::size_t& at);

// The text when it has at most `n` UTF-16 code units, else its first `n` units followed by "…";
// a character of two units that the cut would split is left out whole.
std::string cutWithEllipsis(std::string_view utf8, std::size_t n);

// The value of one ASCII hexadecimal digit (either case), or -1.
int hexDigit(char c);

}  // namespace valdora::platform::text
