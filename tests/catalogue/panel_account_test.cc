// Panel credentials from profile addresses, and the account figures the panel reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/base/stored_url.h"
#include "app/catalogue/panel_account.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::catalogue {
namespace {

using Creds = std::optional<XtreamCredentials>;

// An expected value of nullopt means the address must be refused.
struct CredsCase {
    const char* url;
    Creds expected;
};

// Takes the parser as a function pointer so that both credential tables run through the same
// comparison. The range is half open, so end is not read.
void expectCases(const CredsCase* begin, const CredsCase* end, Creds (*parse)(std::string_view)) {
    for (const CredsCase* c = begin; c != end; ++c) {
        Creds actual = parse(c->url);
        // Leaves the helper when only one side has a value, which keeps the comparisons below from
        // reading an empty optional. The rows after the failing one are then not run.
        ASSERT_EQ(actual.has_value(), c->expected.has_value()) << c->url;
        if (actual) {
            EXPECT_EQ(actual->server, c->expected->server) << c->url;
            EXPECT_EQ(actual->username, c->expected->username) << c->url;
            EXPECT_EQ(actual->password, c->expected->password) << c->url;
        }
    }
}

TEST(XtreamProfileUrl, SplitsIntoThreePieces) {
    const CredsCase cases[] = {
        {"xtream://http://h:8080:::ali:::gizli",
         XtreamCredentials{"http://h:8080", "ali", "gizli"}},
        {"xtream://http://h:::ali:::gi:::zli", XtreamCredentials{"http://h", "ali", "gi"}},
        {"xtream://:::ali:::gizli", XtreamCredentials{"", "ali", "gizli"}},
        {"xtream://http://h:::::: ", XtreamCredentials{"http://h", "", " "}},
        {"xtream://http://h:8080:::ali", std::nullopt},
        {"XTREAM://http://h:::ali:::gizli", std::nullopt},
        {"http://h/get.php?username=a&password=b", std::nullopt},
        {"", std::nullopt},
    };
    expectCases(std::begin(cases), std::end(cases), &_parseXtreamProfileUrl);
}

// The server is rebuilt from scheme, host and port. User info and folders are dropped, the host is
// lower-cased, and a port goes only if it is the scheme's default: 80 goes for http but stays for
// https. The credentials keep their case and are percent-decoded, so a%26b%3D1 becomes a&b=1. Both
// must be present, the password must not be empty, and the last path segment must be get.php in
// any letter case.
TEST(GetPhpPlaylist, CarriesPanelCredentials) {
    const CredsCase cases[] = {
        {"http://h.example:8080/get.php?username=ali&password=gizli&type=m3u_plus",
         XtreamCredentials{"http://h.example:8080", "ali", "gizli"}},
        {"http://h.example:80/get.php?username=ali&password=gizli",
         XtreamCredentials{"http://h.example", "ali", "gizli"}},
        {"https://h.example:443/get.php?username=ali&password=gizli",
         XtreamCredentials{"https://h.example", "ali", "gizli"}},
        {"https://h.example:80/get.php?username=ali&password=gizli",
         XtreamCredentials{"https://h.example:80", "ali", "gizli"}},
        {"http://u:p@h.example/panel/sub/GET.PHP?username=ali&password=gizli",
         XtreamCredentials{"http://h.example", "ali", "gizli"}},
        {"http://h.example/get.php?password=a%26b%3D1&username=%C5%9Fule",
         XtreamCredentials{"http://h.example", "şule", "a&b=1"}},
        {"HTTP://Panel.Example.COM:8080/get.php?username=Ali&password=Gizli",
         XtreamCredentials{"http://panel.example.com:8080", "Ali", "Gizli"}},
        {"http://[::1]:8080/get.php?username=ali&password=gizli",
         XtreamCredentials{"http://[::1]:8080", "ali", "gizli"}},
        {"http://h.example/get.php?username=ali&password=", std::nullopt},
        {"http://h.example/get.php?username=ali", std::nullopt},
        {"http://h.example/list.m3u?username=ali&password=gizli", std::nullopt},
        {"http://h.example/get.php.bak?username=ali&password=gizli", std::nullopt},
        {"xtream://http://h:::ali:::gizli", std::nullopt},
        {"not an address get.php?username=ali&password=gizli", std::nullopt},
    };
    expectCases(std::begin(cases), std::end(cases), &_extractXtreamCredsFromM3uUrl);
}

class StoreTest : public ::testing::Test {
protected:
    // Each test opens its own database in a new folder and makes it the current store, so no keys
    // carry over from an earlier test.
    void SetUp() override {
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
    }
    platform::SettingsStore& store() { return platform::settings(); }

    // Drives the task to its end on the test's thread and hands back its result. An exception held
    // by the task comes out of result() and fails a test that does not expect it.
    template <typename T>
    T run(platform::Task<T> task) {
        EXPECT_TRUE(platform::runUntilDone(task, 30000));
        return task.result();
    }
};

class AccountInfoTest : public StoreTest {
protected:
    // The base SetUp must run so that the store is in place before anything is fetched. The second
    // account's password holds characters that have a meaning in a query string.
    void SetUp() override {
        StoreTest::SetUp();
        provider.put("panel/accounts.json", R"([{"username":"ali","password":"gizli"},)"
                                            R"({"username":"veli","password":"p&action=x#1 +"}])");
    }
    void fetch(const std::string& username, const std::string& password) {
        run(_fetchAndStoreXtreamAccountInfo(provider.url(""), username, password));
    }
    // The marker tells a key that was never written from one stored as an empty string, which is
    // what a null field becomes.
    std::string value(const char* key) { return store().getString(key).value_or("<absent>"); }
    // The expected lists follow this order: maximum, active, expiry, status. The JSON answers
    // order their fields differently.
    std::vector<std::string> values() {
        return {value("xtream_max_connections"), value("xtream_active_cons"),
                value("xtream_exp_date"), value("xtream_status")};
    }

    testing::Provider provider;
};

// Numbers keep their written form, so 1767225600.0 does not become 1767225600, and true becomes
// "true". Null and missing fields are stored as empty text. The rows share one store: the first
// leaves the status Active, and the second, which has no status, must overwrite it with "".
TEST_F(AccountInfoTest, StoresTheTextFormsOfUserInfo) {
    struct Case {
        const char* answer;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {R"({"user_info":{"auth":1,"status":"Active","exp_date":"1767225600",)"
         R"("max_connections":"2","active_cons":"0"}})",
         {"2", "0", "1767225600", "Active"}},
        {R"({"user_info":{"max_connections":2,"active_cons":1.5,"exp_date":1767225600.0}})",
         {"2", "1.5", "1767225600.0", ""}},
        {R"({"user_info":{"max_connections":null,"active_cons":true,"exp_date":null,)"
         R"("status":"süresi doldu"}})",
         {"", "true", "", "süresi doldu"}},
    };
    for (const auto& c : cases) {
        provider.put("panel/account.json", c.answer);
        fetch("ali", "gizli");
        EXPECT_EQ(values(), c.expected) << c.answer;
    }
}

// Known values are stored first so that a later write, even of empty text, would show. The failing
// fetches must also end without an exception, because run would let it through and fail the test.
TEST_F(AccountInfoTest, UnusableAnswersLeaveTheKeysAlone) {
    provider.put("panel/account.json",
                 R"({"user_info":{"status":"Active","exp_date":"9","max_connections":"3",)"
                 R"("active_cons":"1"}})");
    fetch("ali", "gizli");
    const std::vector<std::string> before = {"3", "1", "9", "Active"};
    ASSERT_EQ(values(), before);

    // 200000 nested arrays inside an otherwise fitting user_info. A reader that recursed once per
    // level could run out of stack here.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string answers[] = {"not json",
                                   "[1,2]",
                                   R"({"server_info":{}})",
                                   R"({"user_info":null})",
                                   R"({"user_info":"x"})",
                                   R"({"user_info":{"status":)" + deep + "}}"};
    for (const std::string& answer : answers) {
        provider.put("panel/account.json", answer);
        fetch("ali", "gizli");
        // The message is cut to 80 characters because the nested answer is over 400000 long.
        EXPECT_EQ(values(), before) << answer.substr(0, 80);
    }

    std::remove((provider.root() + "/panel/account.json").c_str());  // the panel answers 404
    fetch("ali", "gizli");
    EXPECT_EQ(values(), before);

    run(_fetchAndStoreXtreamAccountInfo("http://127.0.0.1:1", "ali", "gizli"));  // refused
    EXPECT_EQ(values(), before);
}

// Unencoded, the & would start a second parameter, the # would end the query and the + could be
// read as a space. The panel would then see another password than the one in accounts.json.
TEST_F(AccountInfoTest, CredentialsWithQuerySyntaxReachThePanelIntact) {
    provider.put("panel/account.json",
                 R"({"user_info":{"status":"Active","exp_date":"1","max_connections":"4",)"
                 R"("active_cons":"2"}})");
    fetch("veli", "p&action=x#1 +");
    EXPECT_EQ(values(), (std::vector<std::string>{"4", "2", "1", "Active"}));
}

// The ü in the status is two bytes in UTF-8. Read one byte per character, as a Latin-1 default
// would do, it would be stored as two wrong letters.
TEST_F(AccountInfoTest, JsonServedAsHtmlIsReadAsUtf8) {
    provider.put("panel/content_type", "text/html");
    provider.put("panel/account.json", R"({"user_info":{"status":"Süresi dolmuş"}})");
    fetch("ali", "gizli");
    EXPECT_EQ(value("xtream_status"), "Süresi dolmuş");
}

}  // namespace
}  // namespace valdora::catalogue
