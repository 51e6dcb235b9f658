// Words and display cuts of UTF-8 text, by the same white-space set and unit count as the rest
// of the text helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace valdora::platform::text {

// The run of text from `at` up to the next white space that trim() removes, after skipping such
// white space; `at` moves past the run. Empty at the end of the text.
std::string_view nextWord(std::string_view utf8, std::size_t& at);

// The text when it has at most `n` UTF-16 code units, else its first `n` units followed by "…";
// a character of two units that the cut would split is left out whole.
std::string cutWithEllipsis(std::string_view utf8, std::size_t n);

}  // namespace valdora::platform::text
