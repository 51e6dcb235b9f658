// The application's global notifiers, read by screens and logic alike.
#pragma once

#include <string>

#include "platform/notifier.h"

namespace valdora::base {

// Code of the interface language ("tr", "en", "de", "es", "fr", "ru", "pt" or whatever
// "app_lang" holds).
platform::Notifier<std::string>& appLanguage();

// Fixed number of poster-grid columns (2, 3 or 4), or 0 for automatic.
platform::Notifier<int>& vodGridColumns();

// The decoder a player reported in use ("" until one has).
platform::Notifier<std::string>& activeHwdec();

}  // namespace valdora::base
