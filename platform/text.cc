/*
 * Validates, decodes, measures, lower-cases, trims and cuts UTF-8 text held as raw bytes. The
 * loops that walk code points call nextCodePoint, which moves the caller's index by at least one
 * byte, so they end even on malformed input. decodeUtf8Lenient and toLower re-encode what they
 * read through appendUtf8, which turns malformed bytes into U+FFFD, while trim, nextWord and
 * cutWithEllipsis slice the original bytes and keep malformed ones as they are. Nothing is
 * remembered between calls.
 */
#include "platform/text.h"

#include <glib.h>

namespace valdora::platform::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t cp) {
    // GLib asks for room for six bytes and writes no terminator, so the append relies on the
    // returned length.
    char buf[6];
    int n = g_unichar_to_utf8(static_cast<gunichar>(cp), buf);
    out.append(buf, static_cast<std::size_t>(n));
}

// Decodes one code point at `i` (advancing it); a malformed sequence gives U+FFFD and advances
// past its longest valid prefix, as the WHATWG decoder does.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int need;
    char32_t cp;
    // Bounds for the next continuation byte. Some lead bytes narrow them for the first one: E0 and
    // F0 to refuse overlong forms, ED to refuse surrogates, F4 to refuse values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        // A stray continuation byte or an impossible lead (C0, C1, F5 and up) is consumed alone.
        ++i;
        return kReplacement;
    }
    ++i;
    for (int k = 0; k < need; ++k) {
        // The offending byte is not consumed, as it may start the next character: E2 82 41 gives
        // U+FFFD with `i` on 41, which then decodes as "A".
        if (i >= s.size() || byte(i) < lo || byte(i) > hi) {
            return kReplacement;
        }
        cp = (cp << 6) | (byte(i) & 0x3F);
        lo = 0x80;
        hi = 0xBF;
        ++i;
    }
    return cp;
}

// Also holds U+0085, which isPatternSpace leaves out, so the two sets are not interchangeable.
bool isTrimmable(char32_t cp) {
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

}  // namespace

// Not g_utf8_validate_len: it rejects every NUL byte, which is valid UTF-8.
bool isPatternSpace(char32_t cp) {
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

bool isValidUtf8(std::string_view bytes) {
    // GLib's validator is fast but stops at a NUL byte, which is valid UTF-8: validate the
    // runs between NUL bytes.
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* stop = nullptr;
        if (g_utf8_validate_len(p, static_cast<gsize>(end - p), &stop)) {
            return true;
        }
        // On failure `stop` lies before `end`, so it can be read. For "a", NUL, "b" the first pass
        // stops at the NUL and the second validates "b".
        if (*stop != '\0') {
            return false;
        }
        p = stop + 1;
    }
    return true;
}

std::optional<std::string> decodeUtf8Strict(std::string_view bytes) {
    if (!isValidUtf8(bytes)) {
        return std::nullopt;
    }
    return std::string(bytes);
}

std::string decodeUtf8Lenient(std::string_view bytes) {
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        appendUtf8(out, nextCodePoint(bytes, i));
    }
    return out;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    // The unsigned type matters: a signed char from 0x80 up would widen to a huge code point.
    for (unsigned char c : bytes) {
        appendUtf8(out, c);
    }
    return out;
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        units += nextCodePoint(utf8, i) > 0xFFFF ? 2 : 1;
    }
    return units;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = nextCodePoint(utf8, i);
        if (cp > 0xFFFF) {
            // U+1F600 becomes 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200
            // give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string toLower(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c));
            ++i;
            continue;
        }
        char32_t cp = nextCodePoint(utf8, i);
        // U+0130 lowers to "i" + U+0307 in full case mapping; a single "i" is what users expect.
        appendUtf8(out, cp == 0x130 ? U'i' : static_cast<char32_t>(g_unichar_tolower(cp)));
    }
    return out;
}

std::string trim(std::string_view utf8) {
    std::size_t begin = 0;
    std::size_t end = utf8.size();
    while (begin < end) {
        std::size_t next = begin;
        if (!isTrimmable(nextCodePoint(utf8, next)))
            break;
        begin = next;
    }
    while (end > begin) {
        // Steps back over continuation bytes to a possible lead byte, never before `begin`.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80)
            --start;
        std::size_t probe = start;
        // The decoded character must end exactly at `end`. With "a", 20, 80 the space decodes but
        // stops short of the stray 80, so both bytes stay.
        if (!isTrimmable(nextCodePoint(utf8, probe)) || probe != end)
            break;
        end = start;
    }
    return std::string(utf8.substr(begin, end - begin));
}

// The result points into `utf8` and lives no longer than its bytes. `at` must not exceed the size,
// or substr throws.
std::string_view nextWord(std::string_view utf8, std::size_t& at) {
    auto skip = [&](bool space) {
        while (at < utf8.size()) {
            std::size_t next = at;
            if (isTrimmable(nextCodePoint(utf8, next)) != space)
                break;
            at = next;
        }
    };
    skip(true);
    const std::size_t begin = at;
    skip(false);
    return utf8.substr(begin, at - begin);
}

std::string cutWithEllipsis(std::string_view utf8, std::size_t n) {
    std::size_t end = 0;
    std::size_t units = 0;
    while (end < utf8.size()) {
        std::size_t next = end;
        const std::size_t width = nextCodePoint(utf8, next) > 0xFFFF ? 2 : 1;
        // With `n` = 2, "a😀b" stops at the emoji (1 + 2 > 2) and gives "a…". The ellipsis is not
        // counted in `n`, so a cut text can have `n` + 1 units.
        if (units + width > n) {
            return std::string(utf8.substr(0, end)) + "\u2026";
        }
        units += width;
        end = next;
    }
    return std::string(utf8);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace valdora::platform::text
