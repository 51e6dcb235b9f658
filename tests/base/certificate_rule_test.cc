// The certificate rule against a real TLS server with a self-signed certificate.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "app/base/http_overrides_native.h"
#include "app/base/stored_url.h"
#include "app/core/backup_payload.h"
#include "app/core/profile_list.h"
#include "platform/http_client.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::base {
namespace {

using platform::HttpClient;
using platform::HttpErrorKind;
using platform::HttpRequest;
using platform::HttpResult;

// The server and the certificate override are set up once for the suite, while the list of allowed
// hosts is emptied before each test. A fetch that succeeds therefore owes it to hosts allowed
// within that test.
class CertificateRuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_provider = new testing::Provider(testing::Provider::Options{.tls = true});
        MyHttpOverrides::install();
    }
    static void TearDownTestSuite() {
        delete s_provider;
        s_provider = nullptr;
    }
    void SetUp() override { updateAllowedHosts({}); }

    // Fetches a small answer over TLS and reports what happened, with the log lines written.
    struct Outcome {
        bool ok = false;
        // Stays Other unless the request reports an error, so a check for Tls cannot pass by
        // default.
        HttpErrorKind kind = HttpErrorKind::Other;
        std::string log;
    };
    Outcome fetch() {
        HttpRequest request;
        request.url = s_provider->tlsUrl("/bytes?bytes=16");
        // Shorter than the 15 seconds given to the loop below, so a stalled request can end with
        // its own error before the loop gives up.
        request.totalTimeout = std::chrono::milliseconds(10000);
        ::testing::internal::CaptureStderr();
        auto task = HttpClient::shared().get(request);
        bool finished = platform::runUntilDone(task, 15000);
        Outcome outcome;
        // Taken before any expectation and even if the task is unfinished, because gtest allows
        // only one stderr capture at a time.
        outcome.log = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(finished);
        // An unfinished task has no result to read; the outcome then stays at its defaults and the
        // expectation above has already failed.
        if (finished) {
            HttpResult result = task.result();
            outcome.ok = result.ok();
            if (result.error) {
                outcome.kind = result.error->kind;
            }
        }
        return outcome;
    }
    std::string hostPort() const { return "127.0.0.1:" + std::to_string(s_provider->tlsPort()); }

    // Static because gtest builds a new fixture object for each test, while the server is shared
    // by them all.
    static testing::Provider* s_provider;
};

testing::Provider* CertificateRuleTest::s_provider = nullptr;

TEST_F(CertificateRuleTest, UnknownHostIsRefusedWithItsLogLine) {
    Outcome outcome = fetch();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.kind, HttpErrorKind::Tls);
    EXPECT_NE(
        outcome.log.find("[SSL] Sertifika reddi: " + hostPort() + " — izin verilmeyen sunucu"),
        std::string::npos)
        << outcome.log;
}

TEST_F(CertificateRuleTest, ProfileHostIsAcceptedOnceProfilesAreRead) {
    // The address goes in encoded, the way a stored profile holds it, so this also covers decoding
    // before the host is taken out.
    core::_syncAllowedHosts({core::ProfileRecord{
        {"name", "Ev"}, {"url", _encodeUrl(s_provider->tlsUrl("/list.m3u"))}}});
    Outcome outcome = fetch();
    EXPECT_TRUE(outcome.ok) << outcome.log;
    // Accepting a certificate must leave no log line; only refusals are reported.
    EXPECT_EQ(outcome.log.find("[SSL]"), std::string::npos) << outcome.log;
}

// Whatever writes the stored list lets its hosts through at once, with no restart: a restore of
// a backup, a profile saved through the list's owner.
TEST_F(CertificateRuleTest, AProfileListWrittenByARestoreOrASaveIsAllowedAtOnce) {
    // A settings file in a fresh directory keeps the lists written here apart from other stored
    // data.
    platform::useSettingsStore(
        platform::SettingsStore::open(testing::makeTempDir("restore") + "/settings.db"));
    const std::string url = s_provider->tlsUrl("/list.m3u");
    // The payload carries the profile list as JSON text within a string, not as a nested array.
    const std::string list = R"([{"name":"Ev","url":")" + _encodeUrl(url) + R"("}])";
    core::_applyBackupPayload(
        {{"app", "valdora_iptv_player"}, {"data", {{"iptv_profiles", list}}}});
    // No sync is called in this test, so the restore itself must have updated the allowed hosts.
    Outcome restored = fetch();
    EXPECT_TRUE(restored.ok) << restored.log;

    // Hosts and stored list are both emptied again, so the second fetch can succeed only through
    // the save and not through what the restore left behind.
    updateAllowedHosts({});
    ASSERT_TRUE(platform::settings().setString("iptv_profiles", "[]"));
    (void)core::storeAddedProfiles({{{"name", "Ev"}, {"url", url}}}, true);
    Outcome saved = fetch();
    EXPECT_TRUE(saved.ok) << saved.log;
}

TEST_F(CertificateRuleTest, SingleStreamHostReplacesTheProfileHosts) {
    core::_syncAllowedHosts(
        {core::ProfileRecord{{"name", "Ev"}, {"url", s_provider->tlsUrl("/list.m3u")}}});
    // The server's own host was allowed just before; the refusal below shows that this call
    // replaces the set and does not add to it.
    updateAllowedHosts({"stream.example"});
    EXPECT_FALSE(fetch().ok);
}

TEST_F(CertificateRuleTest, StandardPortIsRefusedEvenForAnAllowedHost) {
    base::updateAllowedHosts({"panel.example"});
    ::testing::internal::CaptureStderr();
    // The rule is called directly, so port 443 can be tested without a server listening there. The
    // host is on the list, which leaves the port as the only ground for refusal.
    EXPECT_FALSE(base::MyHttpOverrides::acceptBadCertificate("panel.example", 443));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[SSL] Sertifika reddi: panel.example:443 — güvenli standart port\n");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(base::MyHttpOverrides::acceptBadCertificate("panel.example", 8443));
    // Hosts are compared with their case, so "Panel.example" does not match the listed
    // "panel.example".
    EXPECT_FALSE(base::MyHttpOverrides::acceptBadCertificate("Panel.example", 8443));
    ::testing::internal::GetCapturedStderr();
}

TEST(AllowedHosts, HostsOfStoredProfileAddresses) {
    const std::vector<core::ProfileRecord> profiles = {
        {{"name", "playlist"}, {"url", base::_encodeUrl("https://iptv.example:8443/list.m3u")}},
        {{"name", "plain text still read"}, {"url", "http://plain.example/get.php?a=1"}},
        {{"name", "xtream gives its scheme word"},
         {"url", _encodeUrl("xtream://https://panel.example:8080:::u:::p")}},
        {{"name", "local file"}, {"url", _encodeUrl("file:///home/u/list.m3u")}},
        {{"name", "no url"}},
        {{"name", "not an address"}, {"url", "just words"}},
        {{"name", "duplicate"}, {"url", "https://iptv.example:9000/other.m3u"}},
    };
    core::_syncAllowedHosts(profiles);
    EXPECT_EQ(base::_allowedHosts(),
              (std::set<std::string>{"iptv.example", "plain.example", "https"}));
}

TEST(AllowedHosts, StoredListIsReadFromTheSettings) {
    platform::useSettingsStore(
        platform::SettingsStore::open(testing::makeTempDir("hosts") + "/settings.db"));
    auto& store = platform::settings();
    ASSERT_TRUE(store.setString(
        "iptv_profiles",
        R"([{"name":"a","url":")" + base::_encodeUrl("http://a.example:8080/x.m3u") + R"("}])"));
    // Without an argument the profiles come from the settings store.
    core::_syncAllowedHosts();
    EXPECT_EQ(base::_allowedHosts(), (std::set<std::string>{"a.example"}));

    ASSERT_TRUE(store.setString("iptv_profiles", "not json"));
    ::testing::internal::CaptureStderr();
    // A list that cannot be parsed empties the set; a.example from the earlier sync must not
    // linger.
    core::_syncAllowedHosts();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(base::_allowedHosts().empty());
}

}  // namespace
}  // namespace valdora::base
