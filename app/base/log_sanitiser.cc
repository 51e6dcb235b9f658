#include "app/base/log_sanitiser.h"

#include <re2/re2.h>

#include "platform/text.h"

namespace valdora::base {

namespace {

// Byte-wise matching: error texts may hold bytes that are not UTF-8, and every class below is
// ASCII, so multi-byte characters pass through the negated classes unchanged. Schemes, path
// words and query keys match in any case, as servers and players accept them.
RE2::Options byteOptions() {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_case_sensitive(false);
    options.set_log_errors(false);
    return options;
}

struct Mask {
    RE2 pattern;
    const char* rewrite;
};

// Each stream-address pattern ends after the first character behind the masked segments, so a
// global replace goes on to the next address of the line instead of swallowing the rest of it.
// Any scheme counts: playlists carry rtmp, rtsp, mms, udp and more beside http.
const Mask* masks(std::size_t& count) {
    static const Mask table[] = {
        {RE2(R"(([a-z][a-z0-9+.\-]*://[^/\n]+/(?:live|movie|series))/[^/\n]+/[^/\n]+/([^\n]))",
             byteOptions()),
         R"(\1/***/***//\2)"},
        {RE2(R"(([a-z][a-z0-9+.\-]*://[^/\n]+)/[^/\n]+/[^/\n]+/([0-9]))", byteOptions()),
         R"(\1/***/***//\2)"},
        {RE2(R"(([?&](?:username|password|user|pass|api_key)=)[^&\s]*)", byteOptions()),
         R"(\1***)"},
        {RE2(R"((xtream://\S*?):::\S*?:::\S*)", byteOptions()), R"(\1:::***:::***)"},
        // Everything before the last "@" of the authority: user names may hold an "@" too.
        {RE2(R"(([a-z][a-z0-9+.\-]*://)[^/?#\s]*@)", byteOptions()), R"(\1***:***@)"},
    };
    count = sizeof(table) / sizeof(table[0]);
    return table;
}

std::string maskAll(std::string text) {
    std::size_t count = 0;
    const Mask* table = masks(count);
    for (std::size_t i = 0; i < count; ++i) {
        RE2::GlobalReplace(&text, table[i].pattern, table[i].rewrite);
    }
    return text;
}

// The value of `digits` hexadecimal digits at `at`, or -1.
int hexAt(std::string_view s, std::size_t at, std::size_t digits) {
    if (at + digits > s.size())
        return -1;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        int d = platform::text::hexDigit(s[at + i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

bool isVisibleAscii(int c) {
    return c > 0x20 && c < 0x7F;
}

// The text with percent escapes ("%2F"), JSON escapes ("\/", "\u002f") of visible ASCII
// characters decoded, so that an address hidden behind them shows its structure.
std::string seeThrough(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        int value = -1;
        std::size_t length = 0;
        if (s[i] == '%') {
            value = hexAt(s, i + 1, 2);
            length = 3;
        } else if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '/') {
            value = '/';
            length = 2;
        } else if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'u') {
            value = hexAt(s, i + 2, 4);
            length = 6;
        }
        if (isVisibleAscii(value)) {
            out.push_back(static_cast<char>(value));
            i += length;
        } else {
            out.push_back(s[i++]);
        }
    }
    return out;
}

}  // namespace

std::string sanitizeUrlForLog(std::string_view text) {
    std::string out = maskAll(std::string(text));
    // Escaped forms are only decoded when that uncovers a credential, so other texts ("%50")
    // keep their spelling. A few rounds reach addresses escaped more than once.
    std::string decoded = out;
    for (int round = 0; round < 3; ++round) {
        std::string next = seeThrough(decoded);
        if (next == decoded) {
            break;
        }
        decoded = std::move(next);
        std::string masked = maskAll(decoded);
        if (masked != decoded) {
            return masked;
        }
    }
    return out;
}

}  // namespace valdora::base
