// The texts a failed catalogue load shows: the localised message for an error's kind, and the
// detail of a server's error page.
#pragma once

#include <string>
#include <string_view>

#include "platform/http_client.h"

namespace valdora::catalogue {

// The localised message for a failed load, chosen by the error's kind; a kind without a message
// of its own gives the connection error with the first line of the error text.
[[nodiscard]] std::string _buildErrorMsg(const platform::HttpError& error);

// The detail shown under an HTTP status error: the body without tags and with single spaces,
// trimmed, at most 160 characters and "…". Credentials in addresses are masked.
[[nodiscard]] std::string serverErrorDetail(std::string_view body);

}  // namespace valdora::catalogue
