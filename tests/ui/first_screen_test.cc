// The first route, the PIN card and the personalisation sheet, driven in a real window.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/base/localisation.h"
#include "app/base/pin_rule.h"
#include "app/base/stored_url.h"
#include "app/core/active_profile.h"
#include "app/core/profile_appearance.h"
#include "app/core/ui/startup_decider.h"
#include "app/home/ui/dashboard_screen.h"
#include "app/profiles/ui/personalization_sheet.h"
#include "app/widgets/pin_prompt_sheet.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/test_env.h"

namespace valdora::core {
namespace {

using valdora::testing::pumpFor;
using valdora::testing::pumpUntil;
using valdora::testing::startGtk;

Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        return &root;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = findNamed(*child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

home::DashboardScreen* findDashboard(Gtk::Widget& root) {
    if (auto* dashboard = dynamic_cast<home::DashboardScreen*>(&root)) {
        return dashboard;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = findDashboard(*child)) {
                return found;
            }
        }
    }
    return nullptr;
}

class Blank : public engine::Screen {};

class FirstScreenTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(startGtk()); }

    void SetUp() override {
        platform::useSettingsStore(
            platform::SettingsStore::open(valdora::testing::makeTempDir("store") + "/settings.db"));
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        window.set_default_size(900, 700);
        window.show_all();
    }

    Gtk::Widget& topLayer() {
        auto open = engine::openOverlays(navigator);
        EXPECT_FALSE(open.empty());
        return *open.back();
    }

    // Clicks the named button of the top overlay.
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(findNamed(topLayer(), name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
        pumpFor(5);
    }

    void typePin(const std::string& keys) {
        for (char key : keys) {
            press(key == '<' ? "pin-key-back" : std::string("pin-key-") + key);
        }
    }

    template <typename T>
    std::optional<T> finish(platform::Task<std::optional<T>>& task) {
        EXPECT_TRUE(platform::runUntilDone(task, 3000));
        return task.done() ? task.result() : std::nullopt;
    }

    engine::Screen& blankRoute() {
        navigator.push(std::make_unique<Blank>());
        pumpFor(20);
        return *navigator.top();
    }

    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
};

TEST_F(FirstScreenTest, PinCardReturnsFourDigitsOrNothing) {
    struct Case {
        const char* keys;  // '<' is backspace
        std::optional<std::string> expected;
    } cases[] = {
        {"1234", "1234"},   {"12345", "1234"},     {"12<345", "1345"},
        {"<<1234", "1234"}, {"123", std::nullopt}, {"1234<", "1234"},
    };
    engine::Screen& route = blankRoute();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        auto task = widgets::_showPinPromptSheet(route, "Enter PIN");
        typePin(c.keys);
        if (!c.expected) {
            press("pin-cancel");
        }
        EXPECT_EQ(finish(task), c.expected);
        pumpUntil([&] { return engine::openOverlays(navigator).empty(); }, 1000);
    }
}

TEST_F(FirstScreenTest, PinCardLockedForAWaitTakesNoDigits) {
    engine::Screen& route = blankRoute();
    auto task = widgets::_showPinPromptSheet(route, "Enter PIN", std::chrono::milliseconds(1000));
    typePin("9999");
    pumpFor(300);
    EXPECT_FALSE(task.done()) << "digits pressed during the wait are ignored";
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto* key = findNamed(topLayer(), "pin-key-1");
            return key && key->is_sensitive();
        },
        3000));
    typePin("1357");
    EXPECT_EQ(finish(task), std::optional<std::string>("1357"));
}

TEST_F(FirstScreenTest, PersonalizationSheetReturnsChoicesOnlyOnSave) {
    const std::string hash = base::_hashPin("4321");
    struct Case {
        const char* name;
        std::function<void(FirstScreenTest&)> act;
        bool save;
        std::optional<profiles::PersonalizationResult> expected;
    } cases[] = {
        {"untouched hash", [](FirstScreenTest&) {}, true,
         profiles::PersonalizationResult{2, 1, hash, true}},
        {"changed",
         [](FirstScreenTest& t) {
             t.press("pin-set");
             t.typePin("5678");
             pumpFor(300);
         },
         true, profiles::PersonalizationResult{2, 1, "5678", false}},
        {"removed", [](FirstScreenTest& t) { t.press("pin-remove"); }, true,
         profiles::PersonalizationResult{2, 1, "", false}},
        {"prompt cancelled",
         [](FirstScreenTest& t) {
             t.press("pin-set");
             t.press("pin-cancel");
         },
         true, profiles::PersonalizationResult{2, 1, hash, true}},
        {"last icon and colour",
         [](FirstScreenTest& t) {
             t.press("icon-23");
             t.press("color-11");
         },
         true, profiles::PersonalizationResult{23, 11, hash, true}},
        {"cancelled after changes",
         [](FirstScreenTest& t) {
             t.press("icon-5");
             t.press("pin-remove");
         },
         false, std::nullopt},
    };
    engine::Screen& route = blankRoute();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = profiles::_showPersonalizationSheet(route, 1, 2, hash, true);
        pumpFor(20);
        auto* status = dynamic_cast<Gtk::Label*>(findNamed(topLayer(), "pin-status"));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->get_text(), base::t("pin_active"));
        c.act(*this);
        pumpUntil([&] { return engine::openOverlays(navigator).size() == 1; }, 1000);
        press(c.save ? "personalize-save" : "personalize-cancel");
        EXPECT_EQ(finish(task), c.expected);
        pumpUntil([&] { return engine::openOverlays(navigator).empty(); }, 1000);
    }
}

// Every control of the sheet that takes the focus says what it is to a screen reader.
void collectUnnamedFocusable(Gtk::Widget& root, std::vector<std::string>& unnamed) {
    if (root.get_visible() && root.get_can_focus() && root.get_accessible()->get_name().empty()) {
        unnamed.push_back(root.get_name());
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            collectUnnamedFocusable(*child, unnamed);
        }
    }
}

TEST_F(FirstScreenTest, PersonalizationSheetNamesEveryFocusableControl) {
    auto task = profiles::_showPersonalizationSheet(blankRoute(), 3, 2, "", false);
    pumpFor(20);
    Gtk::Widget& sheet = topLayer();
    std::vector<std::string> unnamed;
    collectUnnamedFocusable(sheet, unnamed);
    EXPECT_TRUE(unnamed.empty()) << "unnamed: " << ::testing::PrintToString(unnamed);
    auto* icon = findNamed(sheet, "icon-3");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->get_accessible()->get_name(), base::t("profile_icon") + ": child care");
    auto* colour = findNamed(sheet, "color-0");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->get_accessible()->get_name(), base::t("profile_color") + ": #FFC107");
    press("personalize-cancel");
    EXPECT_EQ(finish(task), std::nullopt);
}

TEST_F(FirstScreenTest, NoProfileShowsTheWelcomePage) {
    navigator.push(std::make_unique<StartupDecider>());
    ASSERT_TRUE(pumpUntil([&] { return findNamed(navigator, "welcome-screen") != nullptr; }, 2000));
    EXPECT_EQ(navigator.top()->get_name(), "startup-decider") << "shown inside the first route";
    EXPECT_EQ(navigator.depth(), 1u);
}

TEST_F(FirstScreenTest, GuardedProfileAsksForItsPin) {
    const std::string url = "http://127.0.0.1:9/guarded.m3u";
    ASSERT_TRUE(platform::settings().setString(
        kProfilesKey, R"([{"name":"Kids","url":")" + base::_encodeUrl(url) + R"(","pin":")" +
                          base::_hashPin("2468") + R"("}])"));
    navigator.push(std::make_unique<StartupDecider>());
    ASSERT_TRUE(pumpUntil([&] { return findNamed(navigator, "profile-picker") != nullptr; }, 2000));
    auto* tile = dynamic_cast<Gtk::Button*>(findNamed(navigator, "profile-tile"));
    ASSERT_NE(tile, nullptr);

    tile->clicked();
    ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(navigator).empty(); }, 1000));
    press("pin-cancel");
    pumpFor(100);
    EXPECT_EQ(engine::shownSnackBar(navigator), nullptr) << "a dismissed card says nothing";

    tile->clicked();
    ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(navigator).empty(); }, 1000));
    typePin("1111");
    ASSERT_TRUE(pumpUntil([&] { return engine::shownSnackBar(navigator) != nullptr; }, 2000));
    EXPECT_EQ(navigator.top()->get_name(), "startup-decider") << "the picker stays";
    EXPECT_FALSE(platform::settings().contains(kActiveProfileUrlKey));

    tile->clicked();
    ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(navigator).empty(); }, 1000));
    typePin("2468");
    ASSERT_TRUE(pumpUntil(
        [&] { return dynamic_cast<home::DashboardScreen*>(navigator.top()) != nullptr; }, 2000));
    EXPECT_EQ(navigator.depth(), 1u) << "back cannot return to the picker";
    EXPECT_EQ(dynamic_cast<home::DashboardScreen*>(navigator.top())->url(), url);
    EXPECT_EQ(platform::settings().getString(kActiveProfileUrlKey),
              std::optional<std::string>(base::_encodeUrl(url)));
}

TEST_F(FirstScreenTest, PickerAsksBeforeLeaving) {
    ASSERT_TRUE(platform::settings().setString(
        kProfilesKey,
        R"([{"name":"A","url":"http://127.0.0.1:9/a","pin":")" + base::_hashPin("1") + R"("}])"));
    navigator.push(std::make_unique<StartupDecider>());
    ASSERT_TRUE(pumpUntil([&] { return findNamed(navigator, "profile-picker") != nullptr; }, 2000));
    EXPECT_TRUE(navigator.back()) << "back is handled by the picker";
    ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(navigator).empty(); }, 1000));
    press("exit-no");
    pumpFor(100);
    EXPECT_TRUE(window.get_visible());
    EXPECT_EQ(navigator.depth(), 1u);
}

TEST_F(FirstScreenTest, ThirdWrongPinInARowLocksTheNextCard) {
    ASSERT_TRUE(platform::settings().setString(
        kProfilesKey, R"([{"name":"A","url":"http://127.0.0.1:9/a","pin":")" +
                          base::_hashPin("2468") + R"("}])"));
    navigator.push(std::make_unique<StartupDecider>());
    ASSERT_TRUE(pumpUntil([&] { return findNamed(navigator, "profile-picker") != nullptr; }, 2000));
    auto* tile = dynamic_cast<Gtk::Button*>(findNamed(navigator, "profile-tile"));
    ASSERT_NE(tile, nullptr);
    auto keyOpen = [&] {
        auto* key = findNamed(topLayer(), "pin-key-1");
        return key != nullptr && key->is_sensitive();
    };
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        tile->clicked();
        ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(navigator).empty(); }, 1000));
        EXPECT_EQ(keyOpen(), attempt <= 3) << "only the card after the third wrong PIN waits";
        ASSERT_TRUE(pumpUntil(keyOpen, 3000));
        typePin("1111");
        ASSERT_TRUE(pumpUntil([&] { return engine::openOverlays(navigator).empty(); }, 1000));
        pumpFor(100);
    }
    EXPECT_EQ(navigator.top()->get_name(), "startup-decider");
}

TEST_F(FirstScreenTest, ActiveProfileWithoutPinOpensItsDashboard) {
    const std::string a = "http://127.0.0.1:9/a.m3u";
    const std::string b = "http://127.0.0.1:9/b.m3u";
    ASSERT_TRUE(platform::settings().setString(
        kProfilesKey, R"([{"name":"A","url":")" + base::_encodeUrl(a) + R"(","pin":")" +
                          base::_hashPin("1") + R"("},{"name":"B","url":")" + base::_encodeUrl(b) +
                          R"("}])"));
    ASSERT_TRUE(platform::settings().setString(kActiveProfileUrlKey, base::_encodeUrl(b)));
    navigator.push(std::make_unique<StartupDecider>());
    home::DashboardScreen* dashboard = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto* decider = dynamic_cast<StartupDecider*>(navigator.top());
            dashboard = decider ? findDashboard(*decider) : nullptr;
            return dashboard != nullptr;
        },
        2000));
    EXPECT_EQ(dashboard->url(), b);
    EXPECT_EQ(navigator.depth(), 1u);
}

}  // namespace
}  // namespace valdora::core
