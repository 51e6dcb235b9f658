/*
 * Filters a name one code point at a time and copies the accepted bytes unchanged, so a name that
 * is already fit comes back identical.
 */
#include "app/core/profile_name.h"

#include <glib.h>

namespace valdora::core {

namespace {

// Bidi marks, embeddings, overrides and isolates: they reorder the text drawn after them.
bool isBidiControl(gunichar c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string cleanProfileName(std::string_view name) {
    std::string kept;
    const char* at = name.data();
    const char* end = name.data() + name.size();
    while (at < end) {
        const gunichar c = g_utf8_get_char_validated(at, end - at);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            // Only one byte is skipped, not the whole bad sequence, so a valid character right
            // after a stray lead byte is still kept.
            ++at;
            continue;
        }
        const char* next = g_utf8_next_char(at);
        if (g_unichar_type(c) != G_UNICODE_CONTROL && !isBidiControl(c)) {
            kept.append(at, next);
        }
        at = next;
    }
    return kept;
}

}  // namespace valdora::core
