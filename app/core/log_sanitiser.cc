#include "app/core/log_sanitiser.h"

#include <re2/re2.h>

namespace valdora::core {

namespace {

// Byte-wise matching: error texts may hold bytes that are not UTF-8, and every class below is
// ASCII, so multi-byte characters pass through the negated classes unchanged.
RE2::Options byteOptions() {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_log_errors(false);
    return options;
}

struct Mask {
    RE2 pattern;
    const char* rewrite;
};

// Each stream-address pattern ends after the first character behind the masked segments, so a
// global replace goes on to the next address of the line instead of swallowing the rest of it.
const Mask* masks(std::size_t& count) {
    static const Mask table[] = {
        {RE2(R"((https?://[^/\n]+/(?:live|movie|series))/[^/\n]+/[^/\n]+/([^\n]))", byteOptions()),
         R"(\1/***/***//\2)"},
        {RE2(R"((https?://[^/\n]+)/[^/\n]+/[^/\n]+/([0-9]))", byteOptions()), R"(\1/***/***//\2)"},
        {RE2(R"(([?&](?:username|password)=)[^&\s]*)", byteOptions()), R"(\1***)"},
        {RE2(R"((xtream://\S*?):::\S*?:::\S*)", byteOptions()), R"(\1:::***:::***)"},
        {RE2(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/\s:@]*:[^/\s@]*@)", byteOptions()),
         R"(\1***:***@)"},
    };
    count = sizeof(table) / sizeof(table[0]);
    return table;
}

}  // namespace

std::string sanitizeUrlForLog(std::string_view text) {
    std::string out(text);
    std::size_t count = 0;
    const Mask* table = masks(count);
    for (std::size_t i = 0; i < count; ++i) {
        RE2::GlobalReplace(&out, table[i].pattern, table[i].rewrite);
    }
    return out;
}

}  // namespace valdora::core
