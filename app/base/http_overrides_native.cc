/*
 * Decides whether the HTTP client goes on after a certificate failed verification. install() hands
 * the rule to the client, and the rule reads one process-wide host set that updateAllowedHosts()
 * and allowHostsOf() replace as a whole.
 */
#include "app/base/http_overrides_native.h"

#include <glib.h>

#include <exception>
#include <optional>

#include "platform/http_client.h"
#include "platform/log.h"
#include "platform/settings_store.h"

namespace valdora::base {

namespace {

constexpr int kStandardTlsPort = 443;

std::set<std::string>& allowedHosts() {
    static std::set<std::string> hosts;
    return hosts;
}

// Gives nothing for a URL that GLib cannot parse or whose host is absent or empty. The host is
// copied before the GUri that owns it is released.
std::optional<std::string> uriHost(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) {
        return std::nullopt;
    }
    const char* host = g_uri_get_host(uri);
    std::optional<std::string> result;
    if (host != nullptr && *host != '\0') {
        result = host;
    }
    g_uri_unref(uri);
    return result;
}

void logRefusal(const std::string& host, int port, const char* reason) {
    platform::log("[SSL] Sertifika reddi: " + host + ":" + std::to_string(port) + " — " + reason);
}

}  // namespace

void MyHttpOverrides::install() {
    platform::setCertificateHook(&acceptBadCertificate);
}

bool MyHttpOverrides::acceptBadCertificate(const std::string& host, int port) {
    // Tested before the host set, so an allowed host is refused on port 443 too.
    if (port == kStandardTlsPort) {
        logRefusal(host, port, "güvenli standart port");
        return false;
    }
    if (allowedHosts().contains(host)) {
        return true;
    }
    logRefusal(host, port, "izin verilmeyen sunucu");
    return false;
}

const std::set<std::string>& _allowedHosts() {
    return allowedHosts();
}

// An empty list clears the set, after which each failed certificate is refused.
void updateAllowedHosts(const std::vector<std::string>& hosts) {
    allowedHosts() = std::set<std::string>(hosts.begin(), hosts.end());
}

void allowHostsOf(const std::vector<std::string>& urls) {
    std::vector<std::string> hosts;
    for (const auto& url : urls) {
        auto host = uriHost(url);
        if (host) {
            hosts.push_back(std::move(*host));
        }
    }
    updateAllowedHosts(hosts);
}

}  // namespace valdora::base
