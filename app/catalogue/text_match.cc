/*
 * Recognises white space, line ends, letter case and one fixed word directly on UTF-8 bytes,
 * answering with byte lengths, positions or subviews, so nothing is copied. charLength gives the
 * step from a lead byte, codePointAt decodes with it, and spaceAt has the decoded character
 * classified by the platform's text helper. spaceBefore, trim and skipSpaces build on spaceAt and
 * take its 0 as the sign to stop. No state is kept between calls.
 */
#include "app/catalogue/text_match.h"

#include <cstdint>
#include <cstring>

#include "platform/text.h"

namespace valdora::catalogue::match {

namespace {

// Code point at `i` and its byte length; malformed bytes read as themselves, one byte long.
char32_t codePointAt(std::string_view s, std::size_t i, std::size_t& length) {
    // `i` must lie inside the view; spaceAt tests this before it calls.
    auto c = static_cast<unsigned char>(s[i]);
    length = charLength(c);
    // A sequence cut off by the end of the view counts as one byte, so the loop below never reads
    // past the end.
    if (length == 1 || i + length > s.size()) {
        length = 1;
        return c;
    }
    // The lead byte holds 5, 4 or 3 payload bits and each further byte adds 6: E2 80 A8 goes 0x02,
    // 0x80, 0x2028.
    char32_t cp = length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < length; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    return cp;
}

}  // namespace

std::size_t charLength(unsigned char lead) {
    // Continuation bytes (80 to BF) land here too, so a scan that meets one still moves on by a
    // byte.
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF8 ? 4 : 1;
}

std::size_t spaceAt(std::string_view s, std::size_t i) {
    if (i >= s.size())
        return 0;
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        return (c == ' ' || (c >= 0x09 && c <= 0x0D)) ? 1 : 0;
    }
    // White space beyond ASCII starts with one of these bytes, such as C2 for U+00A0 or E3 for
    // U+3000; other text skips the decoding.
    if (c != 0xC2 && c != 0xE1 && c != 0xE2 && c != 0xE3 && c != 0xEF)
        return 0;
    std::size_t length = 0;
    char32_t cp = codePointAt(s, i, length);
    return platform::text::isPatternSpace(cp) ? length : 0;
}

std::size_t spaceBefore(std::string_view s, std::size_t end) {
    if (end == 0)
        return 0;
    std::size_t start = end - 1;
    // Steps back over continuation bytes to the lead byte, at most four bytes in all, the longest
    // UTF-8 sequence.
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
        --start;
    }
    std::size_t length = spaceAt(s, start);
    // The white space must end exactly at `end`; a stray continuation byte behind a space gives 0.
    return start + length == end ? length : 0;
}

std::size_t lineTerminatorAt(std::string_view s, std::size_t i) {
    if (i >= s.size())
        return 0;
    if (s[i] == '\n' || s[i] == '\r')
        return 1;
    if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
        static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
        return 3;
    }
    return 0;
}

std::string_view trim(std::string_view s) {
    // Nearly every text starts and ends with a visible ASCII character: nothing to trim.
    auto visibleAscii = [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; };
    if (s.empty() || (visibleAscii(s.front()) && visibleAscii(s.back())))
        return s;
    std::size_t begin = 0;
    std::size_t end = s.size();
    auto nextLine = [](std::string_view t, std::size_t i) {  // U+0085 trims but is not \s
        return i + 1 < t.size() && static_cast<unsigned char>(t[i]) == 0xC2 &&
               static_cast<unsigned char>(t[i + 1]) == 0x85;
    };
    while (begin < end) {
        std::size_t length = spaceAt(s, begin);
        if (length == 0 && nextLine(s, begin))
            length = 2;
        if (length == 0)
            break;
        begin += length;
    }
    // In a text of white space only, `begin` has already reached `end`, so this loop does not run
    // and the result is empty.
    while (end > begin) {
        std::size_t length = spaceBefore(s, end);
        if (length == 0 && end >= begin + 2 && nextLine(s, end - 2))
            length = 2;
        if (length == 0)
            break;
        end -= length;
    }
    return s.substr(begin, end - begin);
}

std::size_t skipSpaces(std::string_view s, std::size_t i) {
    while (std::size_t length = spaceAt(s, i)) {
        i += length;
    }
    return i;
}

bool isAscii(std::string_view s) {
    // Eight bytes at a time: a byte with its high bit set is not ASCII.
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        // One high bit anywhere stays set in `seen`; byte order does not matter, as the mask is
        // the same in each byte.
        seen |= word;
    }
    for (; i < s.size(); ++i)
        seen |= static_cast<unsigned char>(s[i]);
    return (seen & kHighBits) == 0;
}

bool asciiNoCaseAt(std::string_view s, std::size_t i, std::string_view lowerWord) {
    if (i + lowerWord.size() > s.size())
        return false;
    for (std::size_t k = 0; k < lowerWord.size(); ++k) {
        // Only the text is lowered, so an upper-case letter in `lowerWord` would never match.
        if (asciiLower(s[i + k]) != lowerWord[k])
            return false;
    }
    return true;
}

std::size_t bolumAt(std::string_view s, std::size_t i) {
    // b ö l ü m: ö is C3 B6 / C3 96, ü is C3 BC / C3 9C.
    if (i + 7 > s.size())
        return 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    bool match = (at(0) | 0x20) == 'b' && at(1) == 0xC3 && (at(2) == 0xB6 || at(2) == 0x96) &&
                 (at(3) | 0x20) == 'l' && at(4) == 0xC3 && (at(5) == 0xBC || at(5) == 0x9C) &&
                 (at(6) | 0x20) == 'm';
    return match ? 7 : 0;
}

std::size_t utf16Length(std::string_view s) {
    std::size_t units = 0;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        // Each character counts once at its first byte; a four-byte one needs a surrogate pair, so
        // F0 9F 98 80 gives 2.
        if ((c & 0xC0) != 0x80)
            ++units;
        if (c >= 0xF0)
            ++units;
    }
    return units;
}

}  // namespace valdora::catalogue::match
