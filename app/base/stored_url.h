// Scrambled form of stored profile and history addresses, and the URL hash used in key names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace valdora::base {

// The repeating XOR key of every scrambled value. Every writer and reader shares it (the
// quick-setup screen too); changing it makes all stored scrambled values unreadable.
inline constexpr std::array<std::uint8_t, 8> kUrlScrambleKey = {0x5A, 0x3C, 0x91, 0xE7,
                                                                0x2D, 0x6B, 0xB4, 0x08};

// Marks a scrambled value (compared case-sensitively).
inline constexpr std::string_view kScrambledPrefix = "enc://";

// "enc://" + Base64 of the UTF-8 bytes XORed with the key; scrambles every input, also one that
// is already scrambled. The same input always gives the same output.
[[nodiscard]] std::string _encodeUrl(std::string_view url);

// The plain address of a scrambled value; anything else, or a value whose Base64 or UTF-8 does
// not decode, comes back unchanged (the latter with a log line).
[[nodiscard]] std::string _decodeUrl(std::string_view stored);

// Like _encodeUrl, but a value that already starts with "enc://" is returned unchanged.
[[nodiscard]] std::string _encodeStreamUrl(std::string_view url);

// Like _decodeUrl, without the log line.
[[nodiscard]] std::string _decodeStreamUrl(std::string_view stored);

// 30-bit one-at-a-time hash over the UTF-16 code units, never 0 ("abc" -> 756227931).
[[nodiscard]] std::uint32_t urlHashCode(std::string_view text);

}  // namespace valdora::base
