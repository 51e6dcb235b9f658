// The certificate rule of the process's HTTP client: a certificate that fails verification is
// accepted only from an allowed host and never on port 443.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace valdora::base {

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

// Replaces the allowed hosts with the URI hosts of `urls`; a URL that does not parse or has no
// host adds nothing.
void allowHostsOf(const std::vector<std::string>& urls);

}  // namespace valdora::base
