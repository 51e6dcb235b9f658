/*
 * Turns one HTTP request into one reply, without doing any network traffic itself. handle checks
 * path, origin, media type, size and the wrong-PIN limits in turn, and only then lets submit
 * decode the body, prove the PIN with an encrypted challenge word and decrypt the address fields
 * with the same PIN. The wrong-PIN count and the time of the last wrong PIN are the state carried
 * between requests, and setPin clears both. An accepted profile travels back inside the reply for
 * the caller to store. The free functions at the end decide which peers may connect and which
 * local address to show.
 */
#include "app/quicksetup/qr_setup_handler.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <gio/gio.h>
#include <glib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "app/core/profile_name.h"
#include "app/quicksetup/qr_setup_page.h"
#include "platform/encoding.h"
#include "platform/text.h"

namespace valdora::quicksetup {
namespace {

constexpr std::string_view kNotFound = "Sayfa bulunamadı.";
// Used only when the request has no name at all; a name that is sent but blank is refused.
constexpr std::string_view kDefaultName = "TV QR Profil";
constexpr std::string_view kHtml = "text/html; charset=utf-8";

// UTF-16 to UTF-8 over the whole length (GLib's converter stops at a NUL). The XOR with digits
// keeps surrogate pairs paired, so a lone surrogate only comes from broken input.
std::optional<std::string> utf16ToUtf8(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Joins two surrogates into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The ++i consumes the second unit, so the loop does not meet it
            // again as a lone surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            return std::nullopt;
        }
        // g_unichar_to_utf8 may need up to six bytes and writes no terminator, so the returned
        // length decides how much is appended.
        char buffer[6];
        out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(cp, buffer)));
    }
    return out;
}

// XOR undoes itself, so the same function serves encrypt and decrypt. With PIN "12", "OK" (4F 4B)
// becomes "~y" (4F^31 = 7E, 4B^32 = 79), and a second pass gives "OK" again. Digits are 0x30 to
// 0x39 and change only the low six bits, so a surrogate stays in its own half of the range.
std::u16string xorWithPin(std::u16string units, std::string_view pin) {
    const std::u16string key = platform::text::toUtf16(pin);
    // An empty key would make the modulo below divide by zero.
    if (key.empty()) {
        return units;
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(units[i] ^ key[i % key.size()]);
    }
    return units;
}

// A JSON member as text: a string as it is, another value in its JSON form, null or missing
// as nothing.
std::optional<std::string> member(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    // A number 42 comes back as "42" and true as "true", so callers can handle text alone.
    return found->is_string() ? found->get<std::string>() : found->dump();
}

bool isWebAddress(const std::string& text) {
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) {
        return false;
    }
    const std::string scheme = platform::text::toLower(g_uri_get_scheme(uri));
    // The host belongs to the GUri, so it has to be examined before the unref below. It is null
    // for addresses without an authority part, such as "mailto:" ones.
    const char* host = g_uri_get_host(uri);
    const bool web = (scheme == "http" || scheme == "https") && host != nullptr && *host != '\0';
    g_uri_unref(uri);
    return web;
}

// The body as UTF-8 text, from the charset its content type names; nothing when unreadable.
std::optional<std::string> bodyText(const QrSetupRequest& request) {
    const std::string charset = platform::text::toLower(request.charset);
    if (charset.empty() || charset == "utf-8" || charset == "utf8") {
        return platform::text::decodeUtf8Strict(request.body);
    }
    gsize written = 0;
    gchar* converted = g_convert(request.body.data(), static_cast<gssize>(request.body.size()),
                                 "UTF-8", request.charset.c_str(), nullptr, &written, nullptr);
    if (converted == nullptr) {
        return std::nullopt;
    }
    // Built from the written length because the converted text may contain NUL characters.
    std::string text(converted, written);
    g_free(converted);
    return text;
}

// Compares without stopping at the first difference, so the time an answer takes tells
// nothing of how close a guess came.
bool sameInConstantTime(std::string_view a, std::string_view b) {
    // Starting at 1 for unequal lengths makes the result false even when the shared part matches.
    // volatile keeps the compiler from ending the loop early once a difference is known.
    volatile unsigned char difference = a.size() == b.size() ? 0 : 1;
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

bool isControl(gunichar c) {
    return g_unichar_type(c) == G_UNICODE_CONTROL;
}

// An address is one word: white space or a control character in it could smuggle another
// argument or line into whatever later reads it.
bool isOneWord(std::string_view address) {
    const char* at = address.data();
    const char* end = address.data() + address.size();
    while (at < end) {
        const gunichar c = g_utf8_get_char_validated(at, end - at);
        // The values -1 and -2 mark malformed and incomplete sequences, not characters, so they
        // are tested before the character classes. Stepping with g_utf8_next_char is sound only
        // after this check.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || isControl(c) ||
            platform::text::isPatternSpace(c)) {
            return false;
        }
        at = g_utf8_next_char(at);
    }
    return true;
}

// isOneWord goes first because isWebAddress reads a C string, which ends at the first NUL. An
// address with a NUL inside would otherwise be judged by its beginning only.
bool isUsableAddress(const std::string& address) {
    return isOneWord(address) && isWebAddress(address);
}

}  // namespace

// For example, "OK" with PIN "12" mixes to "~y" and comes out as "fnk=".
std::string encrypt(std::string_view plain, std::string_view pin) {
    std::optional<std::string> mixed = utf16ToUtf8(xorWithPin(platform::text::toUtf16(plain), pin));
    return platform::encoding::base64Encode(mixed.value_or(""));
}

std::optional<std::string> decrypt(std::string_view base64, std::string_view pin) {
    std::optional<std::string> bytes = platform::encoding::base64DecodeStrict(base64);
    // The UTF-8 check precedes the conversion, so only well-formed text is turned into UTF-16. A
    // result with a lone surrogate also gives nothing.
    if (!bytes || !platform::text::isValidUtf8(*bytes)) {
        return std::nullopt;
    }
    return utf16ToUtf8(xorWithPin(platform::text::toUtf16(*bytes), pin));
}

QrSetupHandler::QrSetupHandler(std::string pin, std::string language, std::string shownHost,
                               SetupClock clock)
    : m_pin(std::move(pin)),
      m_language(std::move(language)),
      m_shownHost(std::move(shownHost)),
      m_clock(std::move(clock)) {}

void QrSetupHandler::setPin(std::string pin) {
    m_pin = std::move(pin);
    // The count and the waiting time are cleared together; otherwise the first try with the new
    // PIN could still be held back by the last wrong one.
    m_wrongPins = 0;
    m_lastWrongPin.reset();
}

// The content type stays empty here, which leaves the choice to the server's default.
QrSetupReply QrSetupHandler::text(int status, std::string_view key) const {
    QrSetupReply reply;
    reply.status = status;
    reply.body = _getTranslation(m_language, key);
    return reply;
}

QrSetupReply QrSetupHandler::tooLarge() const {
    return text(413, "error_bad_request");
}

QrSetupReply QrSetupHandler::notStored() const {
    QrSetupReply reply = text(500, "error_server");
    reply.logError = "the profile was not stored";
    return reply;
}

QrSetupReply QrSetupHandler::wrongPin() {
    QrSetupReply reply = text(400, "error_invalid_pin");
    m_lastWrongPin = m_clock();
    // The equality makes only the request that reaches the limit report the lockout: the fifth
    // wrong PIN sets the flag. Later submissions are stopped in handle before they get here, so
    // the caller is told once.
    reply.lockedOut = ++m_wrongPins == kWrongPinLimit;
    return reply;
}

// A page elsewhere (another site, or a name that resolves to this machine) names another Host
// or Origin; a cross-site form cannot send application/json without a preflight, which this
// service never answers.
bool QrSetupHandler::fromShownPage(const QrSetupRequest& request) const {
    // The comparison is exact and includes the port. A missing Origin is accepted, but a missing
    // Host is an empty string and fails against a non-empty m_shownHost.
    return request.host == m_shownHost &&
           (!request.origin || *request.origin == "http://" + m_shownHost);
}

bool QrSetupHandler::pinCheckWaits() const {
    // After a wrong PIN at 0 ms, a request at 999 ms waits and one at 1000 ms is checked.
    return m_lastWrongPin && m_clock() - *m_lastWrongPin < kPinCheckGap;
}

QrSetupReply QrSetupHandler::handle(const QrSetupRequest& request) {
    if (request.path == "/" || request.path == "/index.html") {
        return {200, std::string(kHtml), _buildHtmlForm(m_language)};
    }
    if (request.path != "/submit" || request.method != "POST") {
        return {404, "", std::string(kNotFound)};
    }
    if (!fromShownPage(request)) {
        return {403, "", "Forbidden"};
    }
    if (platform::text::toLower(request.mediaType) != "application/json") {
        return text(415, "error_bad_request");
    }
    if (request.body.size() > kMaxBodyBytes) {
        return text(400, "error_bad_request");
    }
    // Tested before the waiting time, so a locked service answers with the PIN message and not
    // with the general one. Both refusals happen before submit and therefore leave the count
    // alone.
    if (lockedOut()) {
        return text(429, "error_invalid_pin");
    }
    // A request refused here does not update m_lastWrongPin, so repeated early tries do not
    // lengthen the wait.
    if (pinCheckWaits()) {
        return text(429, "error_server");
    }
    return submit(request);
}

// Nothing in the body is acted on until the challenge has proved the PIN. A correct PIN does not
// clear earlier wrong ones; only setPin does.
QrSetupReply QrSetupHandler::submit(const QrSetupRequest& request) {
    nlohmann::json body;
    std::optional<std::string> decoded = bodyText(request);
    if (!decoded) {
        QrSetupReply reply = text(500, "error_server");
        reply.logError = "body is not readable text";
        return reply;
    }
    try {
        body = nlohmann::json::parse(*decoded);
    } catch (const std::exception& error) {
        QrSetupReply reply = text(500, "error_server");
        reply.logError = error.what();
        return reply;
    }
    // Arrays and bare values are valid JSON too, but have no members to read.
    if (!body.is_object()) {
        QrSetupReply reply = text(500, "error_server");
        reply.logError = "body is not a JSON object";
        return reply;
    }
    const std::string challenge = member(body, "challenge").value_or("");
    // A missing or empty challenge is refused without counting as a wrong PIN and without starting
    // the wait.
    if (challenge.empty()) {
        return text(400, "error_invalid_pin");
    }
    const std::optional<std::string> word = decrypt(challenge, m_pin);
    // A challenge that cannot be decoded counts as a wrong PIN, just like one that decodes to
    // another word.
    if (!word || !sameInConstantTime(*word, kChallengeWord)) {
        return wrongPin();
    }
    std::string url;
    bool readable = true;
    // Decrypts and trims one member. readable never returns to true once a field has failed, so a
    // single test after the branches covers every field read.
    auto field = [&](const char* key) {
        std::optional<std::string> plain = decrypt(member(body, key).value_or(""), m_pin);
        readable = readable && plain.has_value();
        return platform::text::trim(plain.value_or(""));
    };
    // The type and the name are read as plain text, unlike the address fields. Any other type, or
    // none, is taken as a playlist address.
    if (member(body, "type") == std::optional<std::string>("xtream")) {
        const std::string server = field("server");
        const std::string user = field("user");
        const std::string pass = field("pass");
        // If one of the three is empty, url stays empty and the final check refuses the request.
        if (!server.empty() && !user.empty() && !pass.empty()) {
            if (!isUsableAddress(server)) {
                return text(400, "error_bad_request");
            }
            url = "xtream://" + server + ":::" + user + ":::" + pass;
        }
    } else {
        url = field("m3uUrl");
        if (!url.empty() && !isUsableAddress(url)) {
            return text(400, "error_bad_request");
        }
    }
    if (!readable) {
        return text(400, "error_bad_request");
    }
    std::optional<std::string> typedName = member(body, "name");
    const std::string name = typedName ? platform::text::trim(core::cleanProfileName(*typedName))
                                       : std::string(kDefaultName);
    // size() counts bytes, not letters: a name of 128 two-byte letters just fits in the 256
    // allowed.
    if (url.empty() || name.empty() || name.size() > kMaxNameBytes) {
        return text(400, "error_bad_request");
    }
    QrSetupReply reply{200, std::string(kHtml), _buildSuccessPage(m_language)};
    reply.profile = QrProfile{name, url};
    return reply;
}

namespace {

std::optional<std::uint32_t> ipv4Number(const std::string& text) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) {
        return std::nullopt;
    }
    // Host byte order puts the network part in the high bits, which the mask in inOwnSubnet
    // depends on.
    return ntohl(parsed.s_addr);
}

// Whether `address` lies in the subnet of one of the interfaces' addresses. A prefix of 0 would
// take in every address and is left out.
bool inOwnSubnet(const std::string& address, const std::vector<NetworkInterface>& own) {
    const std::optional<std::uint32_t> peer = ipv4Number(address);
    if (!peer) {
        return false;
    }
    for (const NetworkInterface& entry : own) {
        // Both lengths bound the loop, so an address without a known prefix length is skipped.
        for (std::size_t i = 0; i < entry.ipv4.size() && i < entry.prefixLengths.size(); ++i) {
            const int prefix = entry.prefixLengths[i];
            const std::optional<std::uint32_t> mine = ipv4Number(entry.ipv4[i]);
            if (!mine || prefix <= 0 || prefix > 32) {
                continue;
            }
            // A prefix of 24 gives ~0x000000FF = 0xFFFFFF00. 32 is handled apart because shifting
            // a 32-bit value by 32 is undefined.
            const std::uint32_t mask = prefix == 32 ? UINT32_MAX : ~(UINT32_MAX >> prefix);
            if ((*peer & mask) == (*mine & mask)) {
                return true;
            }
        }
    }
    return false;
}

int prefixLength(const sockaddr* netmask) {
    if (netmask == nullptr || netmask->sa_family != AF_INET) {
        return 0;
    }
    const auto* mask = reinterpret_cast<const sockaddr_in*>(netmask);
    return __builtin_popcount(ntohl(mask->sin_addr.s_addr));
}

}  // namespace

bool peerAllowed(std::string_view address, const std::vector<NetworkInterface>& own) {
    const std::string text(address);
    // This only parses the text and does no name lookup, so a host name is refused. IPv6 text is
    // accepted here, but the subnet comparison at the end works for IPv4 alone.
    GInetAddress* inet = g_inet_address_new_from_string(text.c_str());
    if (inet == nullptr) {
        return false;
    }
    const bool allowed = g_inet_address_get_is_loopback(inet) ||
                         g_inet_address_get_is_site_local(inet) ||
                         g_inet_address_get_is_link_local(inet) || inOwnSubnet(text, own);
    g_object_unref(inet);
    return allowed;
}

std::optional<std::string> chooseLocalIp(const std::vector<NetworkInterface>& list) {
    std::vector<std::vector<std::string>> usable;
    for (const NetworkInterface& entry : list) {
        std::vector<std::string> kept;
        for (const std::string& ip : entry.ipv4) {
            if (!ip.starts_with("127.") && !ip.starts_with("169.254.")) {
                kept.push_back(ip);
            }
        }
        // Only interfaces with an address left are kept, which is what makes front().front() below
        // valid.
        if (!kept.empty()) {
            usable.push_back(std::move(kept));
        }
    }
    // All interfaces are searched for a preferred prefix before the fallback, so a match on a
    // later interface wins over another kind of address on the first.
    for (const auto& addresses : usable) {
        for (const std::string& ip : addresses) {
            if (ip.starts_with("192.168.") || ip.starts_with("10.") || ip.starts_with("172.")) {
                return ip;
            }
        }
    }
    if (!usable.empty()) {
        return usable.front().front();
    }
    return std::nullopt;
}

std::vector<NetworkInterface> listNetworkInterfaces() {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) {
        throw std::runtime_error(std::strerror(errno));
    }
    std::vector<NetworkInterface> list;
    for (ifaddrs* at = all; at != nullptr; at = at->ifa_next) {
        // getifaddrs also lists interfaces without an address, whose ifa_addr is null, so that
        // test has to come first.
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
        if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) == nullptr) {
            continue;
        }
        // The system gives one entry per address, so an interface with two addresses appears twice
        // and is gathered here under its name.
        auto named = std::find_if(list.begin(), list.end(), [&](const NetworkInterface& n) {
            return n.name == at->ifa_name;
        });
        if (named == list.end()) {
            list.push_back({at->ifa_name, {}});
            // push_back may move the vector's storage and invalidate the iterator, so it is taken
            // again.
            named = list.end() - 1;
        }
        // Address and prefix length are added together, since inOwnSubnet pairs them by index.
        named->ipv4.push_back(text);
        named->prefixLengths.push_back(prefixLength(at->ifa_netmask));
    }
    freeifaddrs(all);
    return list;
}

}  // namespace valdora::quicksetup
