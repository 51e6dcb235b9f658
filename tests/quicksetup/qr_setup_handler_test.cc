// The quick-setup service without a network: its cipher, the request handler as a table of
// requests and answers, the wrong-PIN limit, the peer rule and the choice of the shown address;
// then the server itself on loopback.
#include "app/quicksetup/qr_setup_handler.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/quicksetup/qr_setup_page.h"
#include "app/quicksetup/qr_setup_service.h"
#include "platform/http_client.h"
#include "platform/task.h"
#include "tests/support/test_env.h"

namespace valdora::quicksetup {
namespace {

constexpr const char* kPin = "4821";

TEST(QrSetupCipher, RoundTripsAnyTextOfAnyPin) {
    const std::vector<std::string> texts = {
        "", "http://example.com/list.m3u", "şifre é ü 密码 😀", std::string("a\0b", 3),
        // A URL holding the PIN's digits where they XOR to U+0000.
        "http://h/4821/get.php", std::string(100000, 'x')};
    for (const char* pin : {"4821", "0000", "9", "ab"}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(pin) + " / " + text.substr(0, 30));
            std::string sealed = encrypt(text, pin);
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
    EXPECT_FALSE(decrypt("/w==", "12")) << "the byte FF is not UTF-8";
}

std::string submission(const nlohmann::json& fields) {
    return fields.dump();
}

nlohmann::json sealed(const std::string& pin, nlohmann::json extra) {
    nlohmann::json body = {{"challenge", encrypt(kChallengeWord, pin)}};
    for (auto& [key, value] : extra.items()) {
        body[key] = value;
    }
    return body;
}

TEST(QrSetupHandler, AnswersEachRequestAsTheTableSays) {
    const std::string m3u = encrypt("  http://tv.example/list.m3u ", kPin);
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        std::string body;
        int status;
        std::string text;  // the body, or for pages a piece of it
        std::optional<QrProfile> profile;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QrSetupHandler handler(kPin, "fr");
        QrSetupReply reply = handler.handle({c.method, c.path, c.body, ""});
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 200) {
            EXPECT_NE(reply.body.find(c.text), std::string::npos) << reply.body.substr(0, 200);
            EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
        } else {
            EXPECT_EQ(reply.body, c.text);
            EXPECT_EQ(reply.contentType, "");
        }
        EXPECT_EQ(reply.profile, c.profile);
        EXPECT_EQ(!reply.logError.empty(), c.status == 500);
    }
}

TEST(QrSetupHandler, FiveWrongPinsInAllAskForANewPin) {
    QrSetupHandler handler(kPin, "de");
    const std::string wrong = submission(sealed("0000", {{"m3uUrl", encrypt("http://h", "0000")}}));
    for (int i = 1; i <= kWrongPinLimit; ++i) {
        QrSetupReply reply = handler.handle({"POST", "/submit", wrong, ""});
        EXPECT_EQ(reply.body, "Falscher oder ungültiger PIN-Code eingegeben.");
        EXPECT_EQ(reply.pinExhausted, i == kWrongPinLimit) << i;
    }
    handler.setPin("5555");
    EXPECT_EQ(handler.wrongPins(), 0);
    const std::string right = submission(sealed("5555", {{"m3uUrl", encrypt("http://h", "5555")}}));
    EXPECT_EQ(handler.handle({"POST", "/submit", right, ""}).status, 200);
    const std::string old = submission(sealed(kPin, {{"m3uUrl", encrypt("http://h", kPin)}}));
    EXPECT_EQ(handler.handle({"POST", "/submit", old, ""}).status, 400) << "the old PIN is void";
}

TEST(QrSetupHandler, BodiesInAnotherCharsetAreReadInIt) {
    QrSetupHandler handler(kPin, "en");
    nlohmann::json body = sealed(kPin, {{"m3uUrl", encrypt("http://h", kPin)}});
    body["name"] = "Caf\xC3\xA9";
    std::string utf8 = body.dump();
    std::string latin1;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8.compare(i, 2, "\xC3\xA9") == 0) {
            latin1 += '\xE9';
            ++i;
        } else {
            latin1 += utf8[i];
        }
    }
    QrSetupReply reply = handler.handle({"POST", "/submit", latin1, "ISO-8859-1"});
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.profile->name, "Café");
}

TEST(QrSetupPage, LanguagesAndFallbacks) {
    EXPECT_NE(_buildHtmlForm("de").find("<html lang=\"de\">"), std::string::npos);
    EXPECT_NE(_buildHtmlForm("de").find("An Fernseher senden"), std::string::npos);
    EXPECT_NE(_buildHtmlForm("ru").find("Send to TV"), std::string::npos);
    EXPECT_NE(_buildSuccessPage("tr").find("Profil Gönderildi!"), std::string::npos);
    EXPECT_EQ(_getTranslation("pt", "error_server"),
              "Ocorreu um erro no servidor. Tente novamente.");
    EXPECT_EQ(_getTranslation("es", "submit_btn"), "Send to TV");
    EXPECT_EQ(_getTranslation("en", "nothing"), "");
    for (const std::string& page : {_buildHtmlForm("en"), _buildSuccessPage("en")}) {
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
    request.failOnHttpStatus = false;
    request.totalTimeout = std::chrono::milliseconds(10000);
    auto task = platform::HttpClient::shared().get(request);
    EXPECT_TRUE(platform::runUntilDone(task, 15000));
    return task.result();
}

TEST(QrSetupService, ServesOnLoopbackAndStopsCleanly) {
    QrSetupService service(0);
    service.stopServer();  // nothing runs: nothing happens
    service.startServer(
        kPin, "en", [](QrProfile) {}, {}, true);
    service.startServer(
        kPin, "tr", [](QrProfile) {}, {}, true);  // one server listens
    ASSERT_TRUE(service.running());
    const std::string base = "http://127.0.0.1:" + std::to_string(service.boundPort());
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
                     kPin, "en", [](QrProfile) {}, {}, true),
                 std::runtime_error);

    service.stopServer();
    EXPECT_FALSE(service.running());
    EXPECT_FALSE(fetch(base + "/").ok());
}

}  // namespace
}  // namespace valdora::quicksetup
