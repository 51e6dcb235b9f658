// The quick-setup service without a network: its cipher, the request handler as a table of
// requests and answers, the pages a submission must come from, the wrong-PIN limit and the wait
// between PIN checks, the peer rule and the choice of the shown address; then the server itself
// on loopback, under a PIN guesser and an endless chunked body.
#include "app/quicksetup/qr_setup_handler.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/quicksetup/qr_setup_page.h"
#include "app/quicksetup/qr_setup_service.h"
#include "platform/http_client.h"
#include "platform/task.h"
#include "tests/support/test_env.h"

namespace valdora::quicksetup {
namespace {

constexpr const char* kPin = "4821";
// The address and port the screen shows in these cases.
constexpr const char* kShown = "192.168.1.20:8765";

// A request as the form page on the shown address sends it.
QrSetupRequest fromPage(std::string method, std::string path, std::string body) {
    // The values go in by position, and nearly all are strings, so a member added or moved in
    // QrSetupRequest would shift them without a compiler error. The empty fourth value leaves the
    // charset unset. Host and Origin both follow kShown, which lets the handler tests vary one
    // thing at a time.
    return {std::move(method),
            std::move(path),
            std::move(body),
            "",
            "application/json",
            kShown,
            std::string("http://") + kShown};
}

TEST(QrSetupCipher, RoundTripsAnyTextOfAnyPin) {
    // The text with U+0000 inside is built with its length, 3, because a plain literal would end
    // at the NUL. The long text makes the PIN repeat many thousands of times over it.
    const std::vector<std::string> texts = {
        "", "http://example.com/list.m3u", "şifre é ü 密码 😀", std::string("a\0b", 3),
        // A URL holding the PIN's digits where they XOR to U+0000.
        "http://h/4821/get.php", std::string(100000, 'x')};
    // One-digit and non-digit PINs show that the key is just repeated text: its length need not be
    // four and its characters need not be digits.
    for (const char* pin : {"4821", "0000", "9", "ab"}) {
        for (const std::string& text : texts) {
            // The trace takes the first 30 bytes only, so that a failure on the 100,000-character
            // text stays readable.
            SCOPED_TRACE(std::string(pin) + " / " + text.substr(0, 30));
            std::string sealed = encrypt(text, pin);
            // decrypt gives an optional, so a refused text fails this comparison just as a wrong
            // one does.
            EXPECT_EQ(decrypt(sealed, pin), text);
        }
    }
    // "4" XOR "4" is U+0000, which must survive every step.
    EXPECT_EQ(encrypt("4", "4"), "AA==");
    EXPECT_EQ(decrypt("AA==", "4"), "4");
    // Known value of the page's algorithm: "AB" with PIN "12" gives "pp" (0x41^0x31, 0x42^0x32).
    EXPECT_EQ(encrypt("AB", "12"), "cHA=");
    EXPECT_FALSE(decrypt("cHA", "12")) << "unpadded Base64 is not strict";
    EXPECT_FALSE(decrypt("c H A=", "12")) << "white space is not Base64";
    // "/w==" is the single byte FF. XOR with "1" (0x31) would make it CE, a lead byte with nothing
    // after it, so the input is invalid UTF-8 on either side of the XOR.
    EXPECT_FALSE(decrypt("/w==", "12")) << "the byte FF is not UTF-8";
}

// dump() throws on a string that is not valid UTF-8, which is why the bad UTF-8 case in the table
// below writes its JSON by hand.
std::string submission(const nlohmann::json& fields) {
    return fields.dump();
}

// Builds the fields of a submission that proves knowledge of `pin` by the encrypted challenge
// word. Only the challenge is encrypted here: callers pass addresses, users and passwords already
// encrypted, and the name and type in clear. Using another PIN than the handler's gives a
// wrong-PIN submission.
nlohmann::json sealed(const std::string& pin, nlohmann::json extra) {
    nlohmann::json body = {{"challenge", encrypt(kChallengeWord, pin)}};
    for (auto& [key, value] : extra.items()) {
        // Assignment replaces an existing key, so a "challenge" in `extra` would win over the one
        // made above.
        body[key] = value;
    }
    return body;
}

TEST(QrSetupHandler, AnswersEachRequestAsTheTableSays) {
    // The blanks around the address are deliberate: the cases that succeed with it expect the
    // profile to hold the trimmed address.
    const std::string m3u = encrypt("  http://tv.example/list.m3u ", kPin);
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        std::string body;
        int status;
        std::string text;  // the body, or for pages a piece of it
        // Compared whole for each case, so nullopt demands that a refused request hands over no
        // profile at all.
        std::optional<QrProfile> profile;
    };
    // Some statuses pin down an order of checks. The oversize body is all blanks, which is not
    // JSON and would give 500 like "not JSON"; expecting 400 shows that the size is checked before
    // parsing. A bad field under the right PIN gets the missing-information text, not the PIN
    // text. The explicit lengths count bytes past an embedded NUL: 16 for the name, whose three
    // direction marks take three bytes each, and 15 for the address.
    const std::vector<Case> cases = {
        {"form", "GET", "/", "", 200, "<form id=\"form\">", std::nullopt},
        {"form by POST", "POST", "/index.html", "", 200, "<html lang=\"en\">", std::nullopt},
        {"near miss", "GET", "/index.htm", "", 404, "Sayfa bulunamadı.", std::nullopt},
        {"capitals", "GET", "/INDEX.HTML", "", 404, "Sayfa bulunamadı.", std::nullopt},
        {"GET submit", "GET", "/submit", "", 404, "Sayfa bulunamadı.", std::nullopt},
        {"not JSON", "POST", "/submit", "name=x", 500, "A server error occurred. Please try again.",
         std::nullopt},
        {"an array", "POST", "/submit", "[1]", 500, "A server error occurred. Please try again.",
         std::nullopt},
        {"bad UTF-8", "POST", "/submit", "{\"name\":\"\xFF\"}", 500,
         "A server error occurred. Please try again.", std::nullopt},
        {"no challenge", "POST", "/submit", submission({{"m3uUrl", m3u}}), 400,
         "Incorrect or invalid PIN code entered.", std::nullopt},
        {"empty challenge", "POST", "/submit", submission({{"challenge", ""}, {"m3uUrl", m3u}}),
         400, "Incorrect or invalid PIN code entered.", std::nullopt},
        {"other PIN", "POST", "/submit", submission(sealed("1111", {{"m3uUrl", m3u}})), 400,
         "Incorrect or invalid PIN code entered.", std::nullopt},
        {"challenge not Base64", "POST", "/submit",
         submission({{"challenge", "***"}, {"m3uUrl", m3u}}), 400,
         "Incorrect or invalid PIN code entered.", std::nullopt},
        {"playlist", "POST", "/submit",
         submission(sealed(kPin, {{"name", " Home "}, {"m3uUrl", m3u}})), 200, "Profile Sent!",
         QrProfile{"Home", "http://tv.example/list.m3u"}},
        {"no name, no type", "POST", "/submit", submission(sealed(kPin, {{"m3uUrl", m3u}})), 200,
         "Profile Sent!", QrProfile{"TV QR Profil", "http://tv.example/list.m3u"}},
        {"blank name", "POST", "/submit",
         submission(sealed(kPin, {{"name", "  "}, {"m3uUrl", m3u}})), 400,
         "Missing or incorrect information provided.", std::nullopt},
        {"huge name", "POST", "/submit",
         submission(sealed(kPin, {{"name", std::string(300, 'n')}, {"m3uUrl", m3u}})), 400,
         "Missing or incorrect information provided.", std::nullopt},
        {"XTREAM in capitals is M3U", "POST", "/submit",
         submission(sealed(kPin, {{"type", "XTREAM"},
                                  {"server", encrypt("http://h:8080", kPin)},
                                  {"user", encrypt("u", kPin)},
                                  {"pass", encrypt("p", kPin)}})),
         400, "Missing or incorrect information provided.", std::nullopt},
        {"panel", "POST", "/submit",
         submission(sealed(kPin, {{"type", "xtream"},
                                  {"name", "Panel"},
                                  {"server", encrypt(" http://h:8080 ", kPin)},
                                  {"user", encrypt("ali", kPin)},
                                  {"pass", encrypt("şifré1ü", kPin)}})),
         200, "Profile Sent!", QrProfile{"Panel", "xtream://http://h:8080:::ali:::şifré1ü"}},
        {"panel without password", "POST", "/submit",
         submission(sealed(kPin, {{"type", "xtream"},
                                  {"server", encrypt("http://h", kPin)},
                                  {"user", encrypt("ali", kPin)},
                                  {"pass", encrypt("  ", kPin)}})),
         400, "Missing or incorrect information provided.", std::nullopt},
        {"field not Base64", "POST", "/submit", submission(sealed(kPin, {{"m3uUrl", "%%%"}})), 400,
         "Missing or incorrect information provided.", std::nullopt},
        {"field not UTF-8", "POST", "/submit", submission(sealed(kPin, {{"m3uUrl", "/w=="}})), 400,
         "Missing or incorrect information provided.", std::nullopt},
        {"file scheme", "POST", "/submit",
         submission(sealed(kPin, {{"m3uUrl", encrypt("file:///etc/passwd", kPin)}})), 400,
         "Missing or incorrect information provided.", std::nullopt},
        {"javascript scheme server", "POST", "/submit",
         submission(sealed(kPin, {{"type", "xtream"},
                                  {"server", encrypt("javascript:alert(1)", kPin)},
                                  {"user", encrypt("u", kPin)},
                                  {"pass", encrypt("p", kPin)}})),
         400, "Missing or incorrect information provided.", std::nullopt},
        {"PIN digits in the URL", "POST", "/submit",
         submission(sealed(kPin, {{"m3uUrl", encrypt("http://h/4821/x.m3u", kPin)}})), 200,
         "Profile Sent!", QrProfile{"TV QR Profil", "http://h/4821/x.m3u"}},
        {"oversize body", "POST", "/submit", std::string(kMaxBodyBytes + 1, ' '), 400,
         "Missing or incorrect information provided.", std::nullopt},
        {"name with controls and bidi marks", "POST", "/submit",
         submission(sealed(
             kPin, {{"name", std::string(" Ho\0me\u202E\n\u2066\u200F", 16)}, {"m3uUrl", m3u}})),
         200, "Profile Sent!", QrProfile{"Home", "http://tv.example/list.m3u"}},
        {"name of controls only", "POST", "/submit",
         submission(sealed(kPin, {{"name", "\u200F\t\u0007"}, {"m3uUrl", m3u}})), 400,
         "Missing or incorrect information provided.", std::nullopt},
        {"address with a line and an option", "POST", "/submit",
         submission(
             sealed(kPin, {{"m3uUrl", encrypt("http://h/a.m3u\n--script=/tmp/x.lua", kPin)}})),
         400, "Missing or incorrect information provided.", std::nullopt},
        {"address with a blank", "POST", "/submit",
         submission(sealed(kPin, {{"m3uUrl", encrypt("http://h/a b.m3u", kPin)}})), 400,
         "Missing or incorrect information provided.", std::nullopt},
        {"address with a NUL", "POST", "/submit",
         submission(sealed(kPin, {{"m3uUrl", encrypt(std::string("http://h/a\0.m3u", 15), kPin)}})),
         400, "Missing or incorrect information provided.", std::nullopt},
        {"server with a tab inside", "POST", "/submit",
         submission(sealed(kPin, {{"type", "xtream"},
                                  {"server", encrypt("http://h:8080\t--x", kPin)},
                                  {"user", encrypt("u", kPin)},
                                  {"pass", encrypt("p", kPin)}})),
         400, "Missing or incorrect information provided.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a handler of its own, because a wrong PIN is counted and starts a wait
        // that would turn a following submission into a 429. The language "fr" has no page of its
        // own here, so the expected texts are the English fallback, while the 404 text is Turkish
        // whatever the language.
        QrSetupHandler handler(kPin, "fr", kShown);
        QrSetupReply reply = handler.handle(fromPage(c.method, c.path, c.body));
        EXPECT_EQ(reply.status, c.status);
        // Success is an HTML page too long to compare, so a piece of it is looked for. Errors are
        // bare text, compared in full, with the content type left empty.
        if (c.status == 200) {
            EXPECT_NE(reply.body.find(c.text), std::string::npos) << reply.body.substr(0, 200);
            EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
        } else {
            EXPECT_EQ(reply.body, c.text);
            EXPECT_EQ(reply.contentType, "");
        }
        EXPECT_EQ(reply.profile, c.profile);
        // Only the 500 answers, given for bodies that cannot be parsed, carry something for the
        // log. A wrong PIN or a bad field is an ordinary refusal and leaves logError empty.
        EXPECT_EQ(!reply.logError.empty(), c.status == 500);
    }
}

// A web page elsewhere (another site, another port, or a name of its own that resolves to this
// machine) may make the phone's browser post to the service: only the form page on the shown
// address may submit, and only as JSON. The cases carry the right PIN, so only these rules can
// refuse them.
TEST(QrSetupHandler, TakesSubmissionsFromTheShownPageOnly) {
    const std::string right = submission(sealed(kPin, {{"m3uUrl", encrypt("http://h", kPin)}}));
    const std::string page = std::string("http://") + kShown;
    struct Case {
        const char* what;
        std::string mediaType;
        std::string host;
        // nullopt means that the header is absent, which is accepted. The text "null" is a header
        // that is present, as browsers send it for an opaque origin, and must be refused.
        std::optional<std::string> origin;
        int status;
    };
    // The text/plain posts from other origins expect 403 and not 415, so the origin is judged
    // before the media type. The cases with a foreign Host carry no Origin, which leaves the Host
    // check alone to refuse them.
    const std::vector<Case> cases = {
        {"the form page", "application/json", kShown, page, 200},
        {"no Origin (not a browser)", "application/json", kShown, std::nullopt, 200},
        {"media type in capitals", "Application/JSON", kShown, page, 200},
        {"a form of another site", "text/plain", kShown, "http://evil.example", 403},
        {"a page on another port", "text/plain", kShown, "http://192.168.1.20:9000", 403},
        {"JSON from another site", "application/json", kShown, "http://evil.example", 403},
        {"an opaque Origin", "application/json", kShown, "null", 403},
        {"plain text from the page", "text/plain", kShown, page, 415},
        {"a form encoding", "application/x-www-form-urlencoded", kShown, page, 415},
        {"no content type", "", kShown, page, 415},
        {"a name resolving here", "application/json", "evil.example:8765", std::nullopt, 403},
        {"loopback instead of the shown address", "application/json", "127.0.0.1:8765",
         std::nullopt, 403},
        {"another port", "application/json", "192.168.1.20:80", std::nullopt, 403},
        {"no Host", "application/json", "", std::nullopt, 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QrSetupHandler handler(kPin, "en", kShown);
        QrSetupReply reply =
            handler.handle({"POST", "/submit", right, "", c.mediaType, c.host, c.origin});
        EXPECT_EQ(reply.status, c.status);
        // A profile comes with status 200 and with no other, so a refusal cannot leak the
        // submitted address to the caller.
        EXPECT_EQ(reply.profile.has_value(), c.status == 200);
        if (c.status == 415) {
            EXPECT_EQ(reply.body, "Missing or incorrect information provided.");
        }
    }
}

// The PIN check's clock, moved by hand.
struct HandClock {
    // Time starts at the clock's zero point, and the first PIN check in the tests below happens at
    // that instant. It must still be checked, so "no wrong PIN yet" cannot be mistaken for a wrong
    // PIN at time zero.
    std::chrono::steady_clock::time_point now{};
    SetupClock clock() {
        // The function holds a pointer to this object. The HandClock must therefore outlive the
        // handler or service that uses it and must not be moved; the tests declare it first, so
        // that it is destroyed last.
        return [this] { return now; };
    }
    void advance(std::chrono::milliseconds by) { now += by; }
};

TEST(QrSetupHandler, FiveWrongPinsInAllLockTheServiceUntilANewPin) {
    HandClock time;
    QrSetupHandler handler(kPin, "de", kShown, time.clock());
    // The address is sealed with the same wrong PIN as the challenge, as a phone with a mistyped
    // PIN would send it.
    const std::string wrong = submission(sealed("0000", {{"m3uUrl", encrypt("http://h", "0000")}}));
    const std::string right = submission(sealed(kPin, {{"m3uUrl", encrypt("http://h", kPin)}}));
    for (int i = 1; i <= kWrongPinLimit; ++i) {
        QrSetupReply reply = handler.handle(fromPage("POST", "/submit", wrong));
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body, "Falscher oder ungültiger PIN-Code eingegeben.");
        // lockedOut is true on the last permitted wrong PIN alone: false for the ones before it,
        // true when i reaches kWrongPinLimit.
        EXPECT_EQ(reply.lockedOut, i == kWrongPinLimit) << i;
        // Without this step the next guess would fall within the wait, be refused with 429
        // unchecked, and not count towards the limit.
        time.advance(kPinCheckGap);
    }
    // Locked: the right PIN is refused as well, for as long as the user has not gone on.
    for (const std::string& body : {right, wrong}) {
        // Ten minutes is far beyond the wait between checks, so a 429 after it can come from the
        // lock alone, and the lock does not wear off with time.
        time.advance(std::chrono::minutes(10));
        QrSetupReply reply = handler.handle(fromPage("POST", "/submit", body));
        EXPECT_EQ(reply.status, 429);
        // The lock answers with the wrong-PIN text, whereas the short wait between checks answers
        // with the server error text. The status is 429 for both.
        EXPECT_EQ(reply.body, "Falscher oder ungültiger PIN-Code eingegeben.");
        EXPECT_FALSE(reply.profile);
        EXPECT_FALSE(reply.lockedOut) << "the screen hears of the lock-out once";
    }
    EXPECT_EQ(handler.wrongPins(), kWrongPinLimit) << "refused submissions check no PIN";
    EXPECT_EQ(handler.handle(fromPage("GET", "/", "")).status, 200) << "the form still loads";

    // A new PIN clears the count and lifts the lock in one step; no other call is needed before
    // the next submission.
    handler.setPin("5555");
    EXPECT_EQ(handler.wrongPins(), 0);
    const std::string renewed =
        submission(sealed("5555", {{"m3uUrl", encrypt("http://h", "5555")}}));
    EXPECT_EQ(handler.handle(fromPage("POST", "/submit", renewed)).status, 200);
    // This must stay the last submission: it is a wrong PIN now, so it is checked and answered
    // 400, and it starts a new wait.
    EXPECT_EQ(handler.handle(fromPage("POST", "/submit", right)).status, 400)
        << "the old PIN is void";
}

TEST(QrSetupHandler, NoPinIsCheckedWithinASecondOfAWrongOne) {
    HandClock time;
    QrSetupHandler handler(kPin, "en", kShown, time.clock());
    const std::string wrong = submission(sealed("0000", {{"m3uUrl", encrypt("http://h", "0000")}}));
    const std::string right = submission(sealed(kPin, {{"m3uUrl", encrypt("http://h", kPin)}}));
    EXPECT_EQ(handler.handle(fromPage("POST", "/submit", right)).status, 200);
    EXPECT_EQ(handler.handle(fromPage("POST", "/submit", right)).status, 200)
        << "a right PIN starts no wait: two phones may send at once";
    EXPECT_EQ(handler.handle(fromPage("POST", "/submit", wrong)).status, 400);
    // One millisecond short of the full wait, to test the boundary from below.
    time.advance(kPinCheckGap - std::chrono::milliseconds(1));
    QrSetupReply early = handler.handle(fromPage("POST", "/submit", right));
    EXPECT_EQ(early.status, 429);
    EXPECT_EQ(early.body, "A server error occurred. Please try again.");
    EXPECT_EQ(handler.handle(fromPage("POST", "/submit", wrong)).status, 429);
    EXPECT_EQ(handler.wrongPins(), 1) << "a refused guess is not checked";
    // The clock now stands exactly kPinCheckGap after the wrong PIN, and the submission is
    // accepted, so the boundary itself is open. It also shows that the two submissions refused a
    // millisecond earlier did not start the wait again; had they done so, this one would be
    // refused too.
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(handler.handle(fromPage("POST", "/submit", right)).status, 200);
}

TEST(QrSetupHandler, BodiesInAnotherCharsetAreReadInIt) {
    QrSetupHandler handler(kPin, "en", kShown);
    nlohmann::json body = sealed(kPin, {{"m3uUrl", encrypt("http://h", kPin)}});
    body["name"] = "Caf\xC3\xA9";
    std::string utf8 = body.dump();
    std::string latin1;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Two bytes become the single Latin-1 byte E9, and the extra ++i skips the second one. The
        // rest of the body is ASCII, which is the same in both charsets and is copied unchanged.
        if (utf8.compare(i, 2, "\xC3\xA9") == 0) {
            latin1 += '\xE9';
            ++i;
        } else {
            latin1 += utf8[i];
        }
    }
    QrSetupRequest request = fromPage("POST", "/submit", latin1);
    // The lone E9 is not valid UTF-8, so without this charset the body would be refused as
    // unreadable, like the bad UTF-8 case of the table.
    request.charset = "ISO-8859-1";
    QrSetupReply reply = handler.handle(request);
    // An ASSERT, because the next line dereferences the profile, which is there only on success.
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.profile->name, "Café");
}

TEST(QrSetupPage, LanguagesAndFallbacks) {
    EXPECT_NE(_buildHtmlForm("de").find("<html lang=\"de\">"), std::string::npos);
    EXPECT_NE(_buildHtmlForm("de").find("An Fernseher senden"), std::string::npos);
    // A language without a form of its own gets the English one. The lookups below show the same
    // for a text that a language lacks, while an unknown key gives an empty string, not an error.
    EXPECT_NE(_buildHtmlForm("ru").find("Send to TV"), std::string::npos);
    EXPECT_NE(_buildSuccessPage("tr").find("Profil Gönderildi!"), std::string::npos);
    EXPECT_EQ(_getTranslation("pt", "error_server"),
              "Ocorreu um erro no servidor. Tente novamente.");
    EXPECT_EQ(_getTranslation("es", "submit_btn"), "Send to TV");
    EXPECT_EQ(_getTranslation("en", "nothing"), "");
    for (const std::string& page : {_buildHtmlForm("en"), _buildSuccessPage("en")}) {
        // Compares where the first "http" stands with where the placeholder stands. On a page with
        // neither, both searches give npos and the check still passes.
        EXPECT_EQ(page.find("http"), page.find("http://example.com"))
            << "nothing is fetched from outside: the only address is the placeholder example";
        EXPECT_EQ(page.find("src="), std::string::npos);
        EXPECT_EQ(page.find("<link"), std::string::npos);
    }
}

TEST(QrSetupPeers, OnlyLocalNetworksMayUseTheService) {
    for (const char* ok :
         {"127.0.0.1", "192.168.1.20", "10.0.0.5", "172.16.3.1", "169.254.1.1", "::1"}) {
        EXPECT_TRUE(peerAllowed(ok)) << ok;
    }
    for (const char* refused : {"203.0.113.7", "8.8.8.8", "172.32.0.1", "", "not an address"}) {
        EXPECT_FALSE(peerAllowed(refused)) << refused;
    }
}

// A machine whose network is not one of the private ranges (the QR code shows its address
// there) serves the phones of that network, and still no one beyond it.
TEST(QrSetupPeers, ClientsOfTheMachinesOwnSubnetsMayUseTheService) {
    const std::vector<NetworkInterface> own = {
        {"lo", {"127.0.0.1"}, {8}},
        {"eth0", {"192.0.2.2", "198.51.100.9"}, {24, 30}},
        {"tun0", {"203.0.113.1"}, {0}},
        {"odd0", {"100.64.0.1"}},
    };
    struct Case {
        const char* address;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"192.0.2.77", true},    {"192.0.2.2", true},      {"192.0.3.1", false},
        {"198.51.100.10", true}, {"198.51.100.12", false}, {"203.0.113.7", false},
        {"8.8.8.8", false},      {"100.64.0.2", false},    {"192.168.1.20", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(peerAllowed(c.address, own), c.allowed) << c.address;
    }
}

TEST(QrSetupPeers, TheInterfacesComeWithTheirSubnets) {
    for (const NetworkInterface& entry : listNetworkInterfaces()) {
        // Readers use one index for both lists, so they must be equally long. The ASSERT also
        // keeps the indexing below within bounds.
        ASSERT_EQ(entry.prefixLengths.size(), entry.ipv4.size()) << entry.name;
        for (std::size_t i = 0; i < entry.ipv4.size(); ++i) {
            if (entry.ipv4[i] == "127.0.0.1") {
                EXPECT_EQ(entry.prefixLengths[i], 8);
            }
        }
    }
}

TEST(QrSetupLocalIp, PicksTheFirstPrivateAddressElseTheFirstOne) {
    struct Case {
        std::vector<NetworkInterface> list;
        std::optional<std::string> chosen;
    };
    const std::vector<Case> cases = {
        {{{"eth0", {"203.0.113.7"}}, {"wlan0", {"192.168.1.20"}}}, "192.168.1.20"},
        {{{"eth0", {"172.200.0.5"}}}, "172.200.0.5"},
        {{{"lo", {"127.0.0.1"}}}, std::nullopt},
        {{{"lo", {"127.0.0.1"}}, {"eth0", {"169.254.3.3", "203.0.113.9"}}}, "203.0.113.9"},
        {{{"eth0", {}}, {"eth1", {"10.1.2.3", "192.168.0.2"}}}, "10.1.2.3"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseLocalIp(c.list), c.chosen);
    }
}

platform::HttpResult fetch(const std::string& url) {
    platform::HttpRequest request;
    request.url = url;
    // Lets a 404 come back as a response with its status and body, which the callers inspect,
    // instead of as a failed request.
    request.failOnHttpStatus = false;
    // Shorter than the 15 seconds that runUntilDone waits, so that a stuck request ends by its own
    // timeout and leaves a finished task to read the result from.
    request.totalTimeout = std::chrono::milliseconds(10000);
    auto task = platform::HttpClient::shared().get(request);
    EXPECT_TRUE(platform::runUntilDone(task, 15000));
    return task.result();
}

TEST(QrSetupService, ServesOnLoopbackAndStopsCleanly) {
    QrSetupService service(0);
    service.stopServer();  // nothing runs: nothing happens
    service.startServer(
        kPin, "en", "127.0.0.1", [](QrProfile) { return true; }, {}, true);
    // The second start opens no further listener but does take over the new arguments: the page
    // fetched below is expected in Turkish, not in the English of the first call.
    service.startServer(
        kPin, "tr", "127.0.0.1", [](QrProfile) { return true; }, {}, true);  // one server listens
    ASSERT_TRUE(service.running());
    const std::string base = "http://127.0.0.1:" + std::to_string(service.boundPort());
    // The query must not take part in the choice of page: "/?from=qr" is answered with the form,
    // just as "/" is.
    platform::HttpResult page = fetch(base + "/?from=qr");
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page.response->status, 200);
    EXPECT_NE(page.response->body.find("Televizyona Gönder"), std::string::npos);
    platform::HttpResult missing = fetch(base + "/nothing");
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.response->status, 404);
    EXPECT_EQ(missing.response->body, "Sayfa bulunamadı.");

    // The same port a second time cannot be listened on.
    QrSetupService second(service.boundPort());
    EXPECT_THROW(second.startServer(
                     kPin, "en", "127.0.0.1", [](QrProfile) { return true; }, {}, true),
                 std::runtime_error);

    service.stopServer();
    EXPECT_FALSE(service.running());
    // `base` was built while the server ran and still holds its old port, so this asks whether
    // anything listens there after the stop.
    EXPECT_FALSE(fetch(base + "/").ok());
}

struct Answer {
    int status = 0;  // -1: no answer
    std::string body;
};

// Posts `body` to the service as the form page does and runs the main loop until the answer.
Answer post(SoupSession* session, const std::string& base, const std::string& body) {
    SoupMessage* message = soup_message_new("POST", (base + "/submit").c_str());
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(message, "application/json", bytes);
    // The message keeps its own reference to the bytes, so this one can be dropped before the
    // request is sent.
    g_bytes_unref(bytes);
    // Lives on this function's stack while the callback writes to it through a pointer. That holds
    // because the loop below does not leave the function until the callback has set `done`.
    struct Wait {
        Answer answer;
        bool done = false;
    } wait;
    soup_session_send_and_read_async(
        session, message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* waiting = static_cast<Wait*>(data);
            // NULL means that no answer arrived, for example because the connection failed or
            // timed out. The error details are dropped, and the caller sees status -1.
            GBytes* read = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
            SoupMessage* sent = soup_session_get_async_result_message(SOUP_SESSION(source), result);
            if (read != nullptr) {
                gsize size = 0;
                const auto* text = static_cast<const char*>(g_bytes_get_data(read, &size));
                waiting->answer = {static_cast<int>(soup_message_get_status(sent)),
                                   std::string(text ? text : "", size)};
                g_bytes_unref(read);
            } else {
                waiting->answer.status = -1;
            }
            waiting->done = true;
        },
        &wait);
    // The service answers on this same thread's main loop. Each pass therefore drives both client
    // and server, and a blocking request here would wait for an answer that could not be produced.
    while (!wait.done) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_object_unref(message);
    return wait.answer;
}

// Runs what the service deferred to the main loop (its callbacks).
void runPending() {
    // FALSE makes each pass return at once when nothing is ready, so this drains what is pending
    // without waiting for later events.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

std::string m3uWithPin(const std::string& pin) {
    return submission(sealed(pin, {{"name", "Guess"}, {"m3uUrl", encrypt("http://h/x.m3u", pin)}}));
}

// A guesser sends 3,000 random PINs, one every 30 ms for 90 s of the service's clock, each
// waiting for its answer; the real PIN is among them. Five guesses reach the PIN check, no
// profile gets in, and the phone's PIN works once the user has gone on.
TEST(QrSetupService, AGuesserOfPinsGetsNoProfileIn) {
    HandClock time;
    std::vector<std::string> guesses;
    for (int pin = 1000; pin <= 9999; ++pin) {
        guesses.push_back(std::to_string(pin));
    }
    // The 9,000 candidates are distinct, so after the cut to 3,000 the real PIN, taken from index
    // 1500, occurs exactly once. The fixed seed keeps the order the same from run to run; no check
    // below depends on which order it is.
    std::shuffle(guesses.begin(), guesses.end(), std::mt19937(2718));
    guesses.resize(3000);
    const std::string pin = guesses[1500];
    QrSetupService service(0, time.clock());
    std::vector<QrProfile> received;
    int lockOuts = 0;
    service.startServer(
        pin, "en", "127.0.0.1",
        [&](QrProfile profile) {
            received.push_back(profile);
            return true;
        },
        [&] { ++lockOuts; }, true);
    const std::string base = "http://127.0.0.1:" + std::to_string(service.boundPort());
    SoupSession* session = soup_session_new_with_options("timeout", 20, nullptr);
    std::map<int, int> statuses;
    for (const std::string& guess : guesses) {
        ++statuses[post(session, base, m3uWithPin(guess)).status];
        // Moves the clock after each answer, so guess n is sent at n times 30 ms. The real PIN at
        // index 1500 comes at 45 s, long after the lock: with a wait of one second, the second
        // check falls on guess 34, at 1,020 ms, and the fifth on guess 136, at about 4 s.
        time.advance(std::chrono::milliseconds(30));
    }
    // The lock-out callback is run from the main loop and not inside the request, so the loop is
    // drained before the counters are read.
    runPending();
    // gtest evaluates the streamed text only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(received.empty()) << received.front().name;
    EXPECT_LE(statuses[400], 20) << "guesses that reached the PIN check";
    // A sum of 3,000 also rules out any 200, any 500 and any lost answer (-1). A status that did
    // not occur reads as 0, because operator[] adds it to the map.
    EXPECT_EQ(statuses[400] + statuses[429], 3000) << "every other guess was refused unchecked";
    EXPECT_EQ(lockOuts, 1);

    // The user goes on: the screen shows a new PIN, and the phone sends with it.
    service.setPin("7391");
    Answer phone = post(session, base, m3uWithPin("7391"));
    EXPECT_EQ(phone.status, 200);
    runPending();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].url, "http://h/x.m3u");
    g_object_unref(session);
}

// The phone hears "saved" only once the player stored the profile: a refused store, or a second
// phone while the first one's profile is shown, is answered the page's server error.
TEST(QrSetupService, ThePhoneIsAnsweredOnceTheProfileIsStored) {
    QrSetupService service(0);
    // What the store callback returns, one entry per submission. A refusal on either side of a
    // success shows that neither outcome sticks to the next phone.
    std::vector<bool> outcomes = {false, true, false};
    std::size_t asked = 0;
    service.startServer(
        kPin, "en", "127.0.0.1",
        [&](QrProfile) { return asked < outcomes.size() && outcomes[asked++]; }, {}, true);
    const std::string base = "http://127.0.0.1:" + std::to_string(service.boundPort());
    SoupSession* session = soup_session_new_with_options("timeout", 20, nullptr);
    for (bool stored : outcomes) {
        SCOPED_TRACE(stored);
        // The three submissions follow one another without moving a clock, which works because a
        // right PIN starts no wait, even when the store refuses the profile.
        Answer phone = post(session, base, m3uWithPin(kPin));
        EXPECT_EQ(phone.status, stored ? 200 : 500);
        EXPECT_EQ(phone.body.find("Profile Sent!") != std::string::npos, stored) << phone.body;
    }
    // Each submission reached the store callback exactly once: none was answered without asking,
    // and none was asked twice.
    EXPECT_EQ(asked, outcomes.size());
    g_object_unref(session);
}

// A connection to the service from a thread of its own, with blocking calls, so that the main
// loop of this thread can serve it meanwhile.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // 20 seconds for each blocking send or receive. If the service stopped answering, the call
    // would fail with an error and the client thread would end, instead of hanging the join.
    timeval wait{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed socket() gives -1, which makes connect fail too, so this one check covers both and
    // the caller gets -1.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a cut connection into the error EPIPE; without it SIGPIPE
        // would end the whole test program. send may take part of the bytes, so the loop goes on
        // with the rest. On failure errno is left for the caller, who must read it before another
        // call changes it.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Runs `client` on its own thread while this thread's main loop serves it.
void whileServing(const std::function<void()>& client) {
    // A failed ASSERT inside `client` returns from that function only, so `done` is still set and
    // the loop below still ends.
    std::atomic<bool> done{false};
    std::thread thread([&] {
        client();
        done = true;
        // The main loop may be asleep with no event due, and a changed flag alone would not wake
        // it. The order matters: `done` is set first, so the woken loop sees it. A wakeup that
        // comes before the loop sleeps is not lost, as the next pass then returns without
        // blocking.
        g_main_context_wakeup(nullptr);
    });
    while (!done) {
        g_main_context_iteration(nullptr, TRUE);
    }
    thread.join();
    runPending();
}

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Matches by prefix, so callers pass the name with its colon, as in "VmHWM:". stol skips
        // the blanks after it and stops before the unit "kB".
        if (line.starts_with(field)) {
            return std::stol(line.substr(std::strlen(field)));
        }
    }
    return -1;
}

// `framing` is one or more header lines without a final line end: the first CRLF added here closes
// it and the second ends the headers. Host names the address and port that the service shows,
// since any other would be refused with 403 before the body mattered.
std::string requestHead(int port, const std::string& framing) {
    return "POST /submit HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: application/json\r\n" + framing + "\r\n\r\n";
}

// A body of 100 MB, chunked (which announces no length) or announced without waiting for the
// service's go-ahead: the service counts it as it arrives and cuts the connection past the cap,
// with no PIN needed, instead of holding it all.
TEST(QrSetupService, ABodyPastTheCapIsCutAsItArrives) {
    constexpr std::size_t kTotal = 100u * 1024 * 1024;
    // 64 KiB is 65,536, or 10000 in hexadecimal, the size written before each chunk below.
    // Changing one means changing the other. The full body would take 1,600 such blocks.
    constexpr std::size_t kBlock = 64 * 1024;
    struct Case {
        const char* what;
        std::string framing;
        std::string block;
    };
    const std::vector<Case> cases = {
        {"chunked", "Transfer-Encoding: chunked", "10000\r\n" + std::string(kBlock, ' ') + "\r\n"},
        {"announced", "Content-Length: " + std::to_string(kTotal), std::string(kBlock, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QrSetupService service(0);
        std::vector<QrProfile> received;
        service.startServer(
            kPin, "en", "127.0.0.1",
            [&](QrProfile profile) {
                received.push_back(profile);
                return true;
            },
            {}, true);
        const int port = service.boundPort();
        std::size_t sent = 0;
        int lastError = 0;
        // Linux resets the process's peak resident size when "5" is written here. Otherwise a peak
        // reached by an earlier test could hide growth in this one.
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak memory starts from here
        const long before = statusKb("VmHWM:");
        // statusKb gives -1 when the field is not found, and the difference taken later would then
        // mean nothing.
        ASSERT_GT(before, 0);
        whileServing([&] {
            const int fd = connectTo(port);
            ASSERT_GE(fd, 0);
            bool open = sendAll(fd, requestHead(port, c.framing));
            // The closing chunk is not sent, so the service cannot take the body as complete: the
            // loop ends by a cut connection or by sending the full 100 MB, which fails the test.
            while (open && sent < kTotal) {
                open = sendAll(fd, c.block);
                if (open) {
                    sent += kBlock;
                } else {
                    // Read straight after the failed send. A send that merely timed out leaves a
                    // different error, which the check below tells apart from a cut.
                    lastError = errno;
                }
            }
            ::close(fd);
        });
        EXPECT_LT(sent, kTotal) << "the connection was never cut";
        // Either error can appear: the first write after the reset reports it as ECONNRESET, and a
        // write to a connection already known as closed gives EPIPE.
        EXPECT_TRUE(lastError == EPIPE || lastError == ECONNRESET) << std::strerror(lastError);
        // The allowance of 32 MiB leaves room for buffers on both sides, as client and service
        // share this process, yet is far below the 100 MiB that holding the body would take.
        EXPECT_LT(statusKb("VmHWM:") - before, 32 * 1024) << "kB more at the peak";
        EXPECT_TRUE(received.empty());
        // The service goes on serving.
        SoupSession* session = soup_session_new_with_options("timeout", 20, nullptr);
        EXPECT_EQ(
            post(session, "http://127.0.0.1:" + std::to_string(port), m3uWithPin(kPin)).status,
            200);
        g_object_unref(session);
    }
}

// A body announced larger than the cap is refused on its headers, with the text in the
// service's language, whether the client waits for a go-ahead or sends the body straight after
// (as an ordinary browser does): the answer comes before the body is read, and the connection
// closes after it.
TEST(QrSetupService, AnOversizeBodyIsRefusedOnItsHeadersInTheServicesLanguage) {
    const std::string text = "Fehlende oder falsche Informationen angegeben.";
    for (const char* framing :
         {"Content-Length: 104857600\r\nExpect: 100-continue", "Content-Length: 104857600"}) {
        SCOPED_TRACE(framing);
        QrSetupService service(0);
        service.startServer(
            kPin, "de", "127.0.0.1", [](QrProfile) { return true; }, {}, true);
        const int port = service.boundPort();
        // Written by the client thread and read here after whileServing has joined it, so neither
        // variable needs a lock.
        std::string answer;
        bool closed = false;
        whileServing([&] {
            const int fd = connectTo(port);
            ASSERT_GE(fd, 0);
            // Only the headers are sent and no byte of the body follows, in both cases. An answer
            // can therefore come only from a service that decides on the announced length.
            ASSERT_TRUE(sendAll(fd, requestHead(port, framing)));
            char buffer[4096];
            ssize_t got = 0;
            while (answer.find(text) == std::string::npos &&
                   (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
                answer.append(buffer, static_cast<std::size_t>(got));
            }
            // A result of 0 is an orderly close by the service. A reset or a 20-second timeout
            // gives -1 instead and leaves `closed` false.
            closed = ::recv(fd, buffer, sizeof buffer, 0) == 0;
            ::close(fd);
        });
        // Checking the very start of the answer also shows that no "100 Continue" went out first,
        // even to the client that asked for one.
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer;
        EXPECT_TRUE(answer.ends_with("\r\n\r\n" + text)) << answer;
        EXPECT_TRUE(closed);
    }
}

}  // namespace
}  // namespace valdora::quicksetup
