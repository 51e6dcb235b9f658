// Small matchers shared by the catalogue's parsers: white space as regular expressions and
// trimming see it, ASCII letter case, and UTF-16 lengths, all on UTF-8 views without copying.
#pragma once

#include <cstddef>
#include <string_view>

namespace valdora::catalogue::match {

// Byte length of the white-space character starting at `i` (regular-expression \s), or 0.
std::size_t spaceAt(std::string_view s, std::size_t i);
// Byte length of the white-space character ending just before `end`, or 0.
std::size_t spaceBefore(std::string_view s, std::size_t end);
// Byte length of a line terminator (which "." does not match) starting at `i`, or 0.
std::size_t lineTerminatorAt(std::string_view s, std::size_t i);
// Byte length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t charLength(unsigned char lead);

// Removes white space at both ends (the trimming set: \s plus U+0085).
std::string_view trim(std::string_view s);

// Position just after the run of \s starting at `i`.
std::size_t skipSpaces(std::string_view s, std::size_t i);

inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether every byte of `s` is ASCII.
bool isAscii(std::string_view s);

// Whether `s` holds `lowerWord` at `i`, ASCII letters compared without case.
bool asciiNoCaseAt(std::string_view s, std::size_t i, std::string_view lowerWord);

// "Bölüm" at `i`, letter case ignored (Ö/ö and Ü/ü included); its byte length, or 0.
std::size_t bolumAt(std::string_view s, std::size_t i);

// Length in UTF-16 code units.
std::size_t utf16Length(std::string_view s);

}  // namespace valdora::catalogue::match
