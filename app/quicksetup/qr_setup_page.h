// The quick-setup web pages: the form a phone fills in and the page it sees after sending, in
// Turkish, English, German or Portuguese (English for any other language).
#pragma once

#include <string>
#include <string_view>

namespace valdora::quicksetup {

// The word the page encrypts with the PIN as its challenge; page and service share it.
inline constexpr std::string_view kChallengeWord = "VALDORA";

// One page text in `language`, falling back to English and then to the empty text.
[[nodiscard]] std::string _getTranslation(std::string_view language, std::string_view key);

// The form page. It links nothing outside itself (no web font, no script), so it works on a
// phone without internet access.
[[nodiscard]] std::string _buildHtmlForm(std::string_view language);
[[nodiscard]] std::string _buildSuccessPage(std::string_view language);

}  // namespace valdora::quicksetup
