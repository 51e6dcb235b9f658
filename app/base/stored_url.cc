/*
 * Turns addresses into their scrambled stored text and back, and hashes an address to a number.
 * Both encoders share scramble() and both decoders share unscramble(); the variants differ in
 * whether an already scrambled input is wrapped again and whether a failed decode is logged.
 */
#include "app/base/stored_url.h"

#include <optional>
#include <string>

#include "platform/encoding.h"
#include "platform/log.h"
#include "platform/text.h"

namespace valdora::base {

namespace {

// XOR undoes itself, so this one function serves both directions. The key repeats every 8 bytes:
// byte 8 meets key byte 0 again.
std::string xorWithKey(std::string_view bytes) {
    std::string out(bytes);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char>(static_cast<std::uint8_t>(out[i]) ^
                                   kUrlScrambleKey[i % kUrlScrambleKey.size()]);
    }
    return out;
}

std::string scramble(std::string_view url) {
    return std::string(kScrambledPrefix) + platform::encoding::base64Encode(xorWithKey(url));
}

// The plain text, or the reason it cannot be had. The reason never quotes the value: it may
// hold credentials.
struct Unscrambled {
    std::optional<std::string> text;
    const char* error = "";
};

// Requires a value that starts with the prefix, which the callers check through isScrambled();
// without it substr() would cut off real text, or throw on a shorter value.
Unscrambled unscramble(std::string_view stored) {
    auto bytes = platform::encoding::base64DecodeStrict(stored.substr(kScrambledPrefix.size()));
    if (!bytes) {
        return {std::nullopt, "invalid Base64 text"};
    }
    // Damaged data can still be valid Base64, so the bytes are checked as UTF-8 before they count
    // as an address.
    auto text = platform::text::decodeUtf8Strict(xorWithKey(*bytes));
    if (!text) {
        return {std::nullopt, "invalid UTF-8 bytes"};
    }
    return {std::move(text), ""};
}

bool isScrambled(std::string_view text) {
    return text.starts_with(kScrambledPrefix);
}

}  // namespace

std::string _encodeUrl(std::string_view url) {
    return scramble(url);
}

std::string _decodeUrl(std::string_view stored) {
    if (!isScrambled(stored)) {
        return std::string(stored);
    }
    Unscrambled result = unscramble(stored);
    if (!result.text) {
        platform::log(std::string("[Auth] URL decode hatası: ") + result.error);
        return std::string(stored);
    }
    return std::move(*result.text);
}

std::string _encodeStreamUrl(std::string_view url) {
    return isScrambled(url) ? std::string(url) : scramble(url);
}

std::string _decodeStreamUrl(std::string_view stored) {
    if (!isScrambled(stored)) {
        return std::string(stored);
    }
    Unscrambled result = unscramble(stored);
    return result.text ? std::move(*result.text) : std::string(stored);
}

// Relies on unsigned arithmetic wrapping at 32 bits. A character outside the basic plane counts as
// two UTF-16 units.
std::uint32_t urlHashCode(std::string_view text) {
    std::uint32_t h = 0;
    for (char16_t unit : platform::text::toUtf16(text)) {
        h += unit;
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    // Keeps the low 30 bits; with 0 mapped to 1 the result lies between 1 and 1073741823.
    h &= 0x3FFFFFFFu;
    return h == 0 ? 1 : h;
}

}  // namespace valdora::base
