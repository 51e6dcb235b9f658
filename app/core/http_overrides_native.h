// The certificate rule of the process's HTTP client: a certificate that fails verification is
// accepted only from an allowed host and never on port 443.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "app/core/active_profile.h"

namespace valdora::core {

class MyHttpOverrides {
public:
    // Installs the rule as the HTTP client's certificate hook; called once at start-up.
    static void install();

    // Asked only about a certificate that failed verification: true accepts it. Logs each
    // refusal.
    static bool acceptBadCertificate(const std::string& host, int port);
};

// The hosts whose unverifiable certificates are accepted (compared exactly). Main loop only.
[[nodiscard]] const std::set<std::string>& _allowedHosts();

// Replaces the allowed hosts with `hosts` (duplicates collapse).
void updateAllowedHosts(const std::vector<std::string>& hosts);

// Replaces the allowed hosts with the URI hosts of the profiles' unscrambled "url" values; a
// "url" that does not parse or has no host adds nothing.
void _syncAllowedHosts(const std::vector<ProfileRecord>& profiles);

// The same for the profiles stored under "iptv_profiles"; an absent or unreadable list leaves
// no host allowed.
void _syncAllowedHosts();

}  // namespace valdora::core
