/*
 * Checks the translation table and the lookups built on it. The table tests go through the
 * built-in rows for key order, clean text, matching placeholders and chosen wordings. The lookup
 * tests follow the fallback chain on a small table made for the purpose, then cover the current
 * interface language, filter labels, dates and placeholder filling. Tests that depend on the
 * current language change it through a scope object, because the setting is shared and would
 * otherwise carry over into later tests.
 */
#include "app/base/localisation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "platform/text.h"

namespace valdora::base {
namespace {

// The published key order of the table; screens and stored files refer to these keys.
constexpr std::string_view kKeyOrder = R"(
profile_name_hint m3u_link save_and_start pick_m3u_file file_pick_error file_not_m3u
backup_restore backup_restore_desc export_settings export_settings_desc import_settings
restore_from_backup import_settings_desc export_success export_error import_success
import_error import_confirm_title import_confirm_body play_single_stream
single_stream_label personalize_profile profile_icon profile_color profile_pin pin_none
pin_active pin_set pin_change pin_remove pin_set_title pin_prompt_title pin_wrong
select_profile_title save_short loading_content try_again live_channels movies series
settings account_management account_desc player_settings player_desc language_options
language_desc hardware_accel hardware_desc auto_play auto_play_desc start_channel_title
start_channel_none start_channel_clear start_channel_set_msg start_channel_unset_msg
buffer_size buffer_size_desc decoder_mode decoder_mode_desc decoder_auto decoder_hw
decoder_sw decoder_active my_profiles no_account active_profile tap_to_switch add_new
search_global_hint type_to_start search_local_hint select_content full_screen
download_vod downloading download_reconnecting download_hide_background
downloads_screen_title no_downloads delete_download_title delete delete_all
delete_all_downloads_title delete_all_downloads_msg incomplete_downloads
incomplete_download_hint resume_download cancel_all cancel_all_downloads_title
cancel_all_downloads_msg currently_downloading download_complete download_error
download_live_stream_error speed_normal episode series_count_fmt like dislike for_you
season no_content_cat connection_error ssl_error timeout_error socket_error format_error
epg_settings epg_desc epg_url_label epg_url_hint reload_epg epg_loading epg_loaded
epg_load_error now_on next_up no_epg_data today_schedule epg_guide save ok
continue_watching clear_all clear_history clear_history_confirm remove_from_history
exit_app exit_app_confirm yes no content_count live_short movie_short series_short
filter_all series_load_error manage_categories manage_categories_hint
reclassify_category move_up move_down reclassify_auto reclassified_as xtream_connections
xtream_expires qr_detecting_ip qr_network_error qr_scan_instruction qr_profile_received
qr_pin_label qr_title qr_quick_setup_button subtitle_none_found subtitle_off audio_track
audio_track_unavailable qr_step1 qr_step2 qr_step3 xtream_tab m3u_tab xtream_server
xtream_username xtream_password xtream_server_hint xtream_auth_error list_valid
recent_watched all_category bulk_add bulk_add_info bulk_add_hint bulk_add_paste
bulk_add_summary bulk_add_button bulk_add_done bulk_add_invalid_line
profile_status_checking profile_status_ok profile_status_expired profile_status_invalid
profile_status_error profile_status_until profile_status_refresh profile_reorder
profile_reorder_hint season_download season_download_confirm season_download_progress
season_download_done season_download_failed season_download_none sort_title sort_default
sort_az sort_za refresh_list refresh_list_desc recent_searches clear sleep_timer
sleep_minutes sleep_cancel sleep_min_short edit search_all_types epg_note
no_results_query profile_name_required cancel invalid_server_url invalid_m3u_url
switch_profiles multiview_title screen_count add_channel reconnecting
connection_error_short ten_seconds_back ten_seconds_forward play pause fullscreen change
remove channel_picker select_channel_for_slot search_channel_hint no_channel_found
empty_channel_list xtream_account_inactive favs_category fav_category_added
fav_category_removed
)";

// Any run of white space separates words, so the line breaks of the raw string, including the one
// right after its opening, give no empty entries.
std::vector<std::string> splitWords(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The "{name}" placeholders of a text, sorted, repeats kept.
std::vector<std::string> placeholders(std::string_view text) {
    std::vector<std::string> names;
    // The search resumes one character after the opening brace, not after the closing one, so
    // "{a{b}" yields both "{a{b}" and "{b}".
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        // With no closing brace after this point, no later opening brace can be closed either; the
        // names found so far are kept.
        if (close == std::string_view::npos) {
            break;
        }
        names.emplace_back(text.substr(open, close - open + 1));
    }
    // Sorting lets a language put its placeholders in another order and still compare equal.
    // Repeats stay, so a text that uses "{n}" twice differs from one that uses it once:
    // "{n}/{ok}/{n}" gives "{n}", "{n}", "{ok}".
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the interface language for one test and restores it afterwards.
class LanguageScope {
public:
    // The old language is copied in the initializer list, before the body overwrites it.
    explicit LanguageScope(std::string lang) : m_saved(appLanguage().value()) {
        appLanguage().set(std::move(lang));
    }
    // Runs on every way out of the block, also when a failed ASSERT returns early.
    ~LanguageScope() { appLanguage().set(m_saved); }

private:
    std::string m_saved;
};

TEST(TranslationTable, HasEveryKeyInThePublishedOrder) {
    const auto rows = TranslationTable::builtIn().rows();
    std::vector<std::string> keys;
    for (const TranslationRow& row : rows) {
        // Copied into strings so that the list can be compared directly with the expected one.
        keys.emplace_back(row.key);
    }
    std::vector<std::string> expected = splitWords(kKeyOrder);
    // Guards the key list above rather than the table: a word lost or added while editing it stops
    // the test here, before the comparison prints two long lists.
    ASSERT_EQ(expected.size(), 236u);
    // Keys added after the first 236 follow in groups of 9, 4, 1, 3, 1 and 2, so 256 are expected
    // in all. A new key goes at the end of the table and at the end of these inserts; one placed
    // in between fails the comparison.
    expected.insert(expected.end(), {"profile_list_unreadable", "profile_not_saved", "back",
                                     "preview", "profile_move_up", "profile_move_down",
                                     "qr_port_in_use", "qr_pin_locked", "qr_pin_continue"});
    expected.insert(expected.end(),
                    {"subtitles", "playback_speed", "video_fit", "favorites_unreadable"});
    expected.insert(expected.end(), {"search"});
    expected.insert(expected.end(), {"previous_entry", "next_entry", "category_list"});
    expected.insert(expected.end(), {"close"});
    expected.insert(expected.end(), {"settings_not_saved", "profile_list_kept_aside"});
    EXPECT_EQ(keys, expected);
    // The comparison above would pass if the same key stood twice in both lists. A set drops
    // repeats, so a difference in size reveals them.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size())
        << "duplicate key";
}

TEST(TranslationTable, EveryTextIsNonEmptyUtf8WithoutStrayWhiteSpace) {
    for (const TranslationRow& row : TranslationTable::builtIn().rows()) {
        // Plain character ranges keep the check independent of the C locale, which functions such
        // as isalpha() would follow.
        EXPECT_TRUE(std::all_of(row.key.begin(), row.key.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        })) << row.key;
        for (std::size_t column = 0; column < kLanguageCount; ++column) {
            const std::string_view text = row.texts[column];
            // Adds the key and language to each failure message below, which would otherwise show
            // only the text.
            SCOPED_TRACE(std::string(row.key) + " in " + std::string(kLanguageCodes[column]));
            // An assertion and not an expectation, because front() and back() below are undefined
            // on an empty view.
            ASSERT_FALSE(text.empty());
            EXPECT_TRUE(platform::text::isValidUtf8(text));
            EXPECT_NE(text.front(), ' ');
            // "PIN: " is followed directly by the PIN, so its trailing blank is part of it.
            if (row.key != "qr_pin_label") {
                EXPECT_NE(text.back(), ' ');
            }
        }
    }
}

TEST(TranslationTable, PlaceholdersAgreeAcrossLanguages) {
    // The keys that carry placeholders are listed in full, so one that gains or loses them in all
    // languages at once is noticed, which the comparison between languages alone would miss.
    const std::set<std::string> expectedKeys = {
        "series_count_fmt",        "bulk_add_summary",         "bulk_add_button",
        "bulk_add_done",           "bulk_add_invalid_line",    "profile_status_until",
        "season_download_confirm", "season_download_progress", "season_download_done",
        "season_download_failed",  "select_channel_for_slot",  "qr_port_in_use"};
    std::set<std::string> keysWithPlaceholders;
    for (const TranslationRow& row : TranslationTable::builtIn().rows()) {
        // Column 0 serves as the reference and the loop below starts at column 1. A placeholder
        // lost in translation would leave its value out of the shown text, and a misspelt one
        // would appear with its braces.
        const auto reference = placeholders(row.texts[0]);
        if (!reference.empty()) {
            keysWithPlaceholders.emplace(row.key);
        }
        for (std::size_t column = 1; column < kLanguageCount; ++column) {
            EXPECT_EQ(placeholders(row.texts[column]), reference)
                << row.key << " in " << kLanguageCodes[column];
        }
    }
    EXPECT_EQ(keysWithPlaceholders, expectedKeys);
}

TEST(TranslationTable, QuotedTextsAreExact) {
    struct Case {
        const char* key;
        const char* lang;
        const char* text;
    };
    // Texts are compared byte for byte, so punctuation counts: search_local_hint ends in three
    // separate dots in Turkish, while profile_status_checking ends in the single character "…" in
    // English. Line breaks and the trailing blank of "PIN: " count as well.
    const Case cases[] = {
        {"live_short", "tr", "Canlı"},
        {"live_short", "fr", "Direct"},
        {"live_short", "ru", "Эфир"},
        {"live_short", "pt", "Ao vivo"},
        {"movie_short", "es", "Película"},
        {"movie_short", "pt", "Filme"},
        {"series_short", "de", "Serie"},
        {"series_short", "fr", "Série"},
        {"series_short", "ru", "Сериал"},
        {"filter_all", "tr", "Hepsi"},
        {"filter_all", "es", "Todo"},
        {"filter_all", "ru", "Все"},
        {"select_profile_title", "tr", "Profilinizi Seçin"},
        {"select_profile_title", "de", "Profil auswählen"},
        {"select_profile_title", "fr", "Sélectionnez votre profil"},
        {"select_profile_title", "ru", "Выберите свой профиль"},
        {"select_profile_title", "pt", "Escolha seu perfil"},
        {"pin_prompt_title", "tr", "PIN Girin"},
        {"exit_app_confirm", "tr", "Uygulamadan çıkmak istiyor musunuz?"},
        {"fav_category_removed", "tr", "kategorisindeki tüm kanallar favorilerden çıkarıldı."},
        {"search_local_hint", "tr", "Bu listede ara..."},
        {"bulk_add_summary", "tr",
         "{m} M3U, {x} Xtream eklenecek · {d} zaten kayıtlı · {i} satır tanınmadı"},
        {"season_download_confirm", "tr",
         "{n} bölüm sırayla indirilecek: {title}. Bölümler cihazda yer kaplar, indirme "
         "sırasında uygulamayı açık tutman en iyisi."},
        {"select_channel_for_slot", "tr", "Slot {slot} için Kanal Seçin"},
        {"series_count_fmt", "en", "{s} Seasons · {e} Episodes"},
        {"profile_status_checking", "en", "Checking…"},
        {"incomplete_download_hint", "en", "Stopped before finishing — you can resume it."},
        {"download_live_stream_error", "en",
         "This content is a live-stream playlist (m3u8) — it can't be downloaded."},
        {"sort_az", "en", "A → Z"},
        {"qr_pin_label", "en", "PIN: "},
        {"qr_step3", "en", "Tap the \"Send to TV\" button."},
        {"qr_network_error", "en",
         "Network connection not detected.\nPlease make sure your TV is connected to the "
         "internet."},
        {"bulk_add_info", "en",
         "Put one account on each line: an M3U link or \"server | username | password\". You "
         "can start a line with \"Name = \" to name the profile. M3U and Xtream can be mixed."},
        {"delete_all", "en", "Clear All"},
        {"switch_profiles", "en", "Switch Profile"},
        {"season", "en", "SEASON"},
        {"sleep_min_short", "en", "min"},
    };
    for (const Case& c : cases) {
        // The language is passed in, so the current interface language plays no part here.
        EXPECT_EQ(translate(c.key, c.lang), c.text) << c.key << " in " << c.lang;
    }
}

TEST(TranslationTable, BulkHintIsFourLinesOfExamples) {
    for (const std::string_view lang : kLanguageCodes) {
        const std::string hint = translate("bulk_add_hint", lang);
        SCOPED_TRACE(std::string(lang));
        // Three line breaks make four lines; a break after the last line would be a fourth and
        // fail.
        EXPECT_EQ(std::count(hint.begin(), hint.end(), '\n'), 3);
        // The examples must stay usable in each language, so these fragments are searched for
        // untranslated. The break right after the address shows that nothing follows it on its
        // line.
        EXPECT_NE(hint.find("/list.m3u\n"), std::string::npos);
        // The form with a profile name in front of the address, as in "Name = http...".
        EXPECT_NE(hint.find(" = http"), std::string::npos);
        EXPECT_NE(hint.find("get.php?username="), std::string::npos);
        EXPECT_NE(hint.find("type=m3u_plus"), std::string::npos);
        // The form with fields divided by bars, where the server with its port comes first.
        EXPECT_NE(hint.find(":8080 | "), std::string::npos);
    }
}

// A small table with gaps, to follow each step of the fallback chain.
constexpr TranslationRow kGappyRows[] = {
    {"everywhere", {"tr text", "en text", "de text", "es text", "fr text", "ru text", "pt text"}},
    {"no_german", {"tr text", "en text", "", "es text", "fr text", "ru text", "pt text"}},
    {"turkish_only", {"tr text", "", "", "", "", "", ""}},
    {"german_only", {"", "", "de text", "", "", "", ""}},
    {"nothing", {"", "", "", "", "", "", ""}},
};

// The order is the requested language, English, Turkish, then the key itself. An empty text counts
// as missing: "turkish_only" in German passes the empty German and English texts and ends at "tr
// text".
TEST(Localisation, FallsBackToEnglishThenTurkishThenTheKey) {
    const TranslationTable table{kGappyRows};
    struct Case {
        const char* key;
        const char* lang;
        const char* text;
    };
    // Codes are matched exactly, so "DE", "it" and the empty code all go to English. "german_only"
    // in French returns its key, because French, English and Turkish are empty and German is not
    // part of the chain.
    const Case cases[] = {
        {"everywhere", "de", "de text"},   {"everywhere", "ru", "ru text"},
        {"everywhere", "it", "en text"},   {"everywhere", "", "en text"},
        {"everywhere", "DE", "en text"},   {"no_german", "de", "en text"},
        {"turkish_only", "de", "tr text"}, {"turkish_only", "it", "tr text"},
        {"german_only", "de", "de text"},  {"german_only", "fr", "german_only"},
        {"nothing", "tr", "nothing"},      {"unknown_key", "en", "unknown_key"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translate(table, c.key, c.lang), c.text) << c.key << " in " << c.lang;
    }
}

TEST(Localisation, FollowsTheInterfaceLanguage) {
    {
        // Each block ends the life of its scope object, so the previous language is back before
        // the next block begins.
        const LanguageScope scope("de");
        EXPECT_EQ(t("filter_all"), "Alle");
        // A key outside the table is shown as it stands, so a missing text stays visible on screen
        // instead of leaving a blank.
        EXPECT_EQ(t("no_such_key"), "no_such_key");
    }
    {
        const LanguageScope scope("tr");
        EXPECT_EQ(t("pin_wrong"), "Hatalı PIN");
    }
    {
        // A stored language outside the table shows every text in English.
        const LanguageScope scope("it");
        for (const TranslationRow& row : TranslationTable::builtIn().rows()) {
            // Column 1 is English. The equality holds for each row only while that column has no
            // gaps, since an empty English text would fall through to Turkish.
            EXPECT_EQ(t(row.key), row.texts[1]) << row.key;
        }
    }
}

TEST(Localisation, FilterLabelFollowsTheExactType) {
    struct Case {
        const char* lang;
        const char* type;
        const char* label;
    };
    // Only "Live", "Movie" and "Series" in exactly this spelling have labels of their own. Lower
    // case, capitals, a trailing blank, an empty type and other words all get the "filter_all"
    // text, such as "Все" for "movie" in Russian.
    const Case cases[] = {
        {"ru", "Movie", "Фильм"}, {"ru", "movie", "Все"},    {"en", "Live", "Live"},
        {"tr", "Live", "Canlı"},  {"de", "Series", "Serie"}, {"en", "SERIES", "All"},
        {"en", "Live ", "All"},   {"en", "All", "All"},      {"en", "", "All"},
        {"tr", "Favs", "Hepsi"},
    };
    for (const Case& c : cases) {
        // Created anew for each case, so the language is restored before the next case saves it.
        const LanguageScope scope(c.lang);
        EXPECT_EQ(_filterLabelText(c.type), c.label) << '"' << c.type << "\" in " << c.lang;
    }
}

TEST(Localisation, ProfileDatePadsDayAndMonthButNotTheYear) {
    using namespace std::chrono;
    struct Case {
        year_month_day date;
        const char* text;
    };
    // Day and month take two digits, as 5 March gives "05.03", while the year is printed as it is:
    // 999 stays "999" and 5 stays "5", without leading zeros.
    const Case cases[] = {
        {2026y / March / 5d, "05.03.2026"},   {999y / December / 31d, "31.12.999"},
        {2000y / January / 1d, "01.01.2000"}, {2031y / November / 30d, "30.11.2031"},
        {5y / July / 9d, "09.07.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_fmtProfileDate(c.date), c.text);
    }
    // A time late in the day keeps its own calendar date, local or UTC.
    const auto lateLocal = local_days{2026y / March / 5d} + 23h + 59min + 59s;
    EXPECT_EQ(_fmtProfileDate(time_point_cast<seconds>(lateLocal)), "05.03.2026");
    // One second before midnight UTC. Converting it to a zone ahead of UTC would give 06.03.2026,
    // so the expected 05.03.2026 shows that no conversion takes place.
    const auto lateUtc = sys_days{2026y / March / 5d} + 23h + 59min + 59s;
    EXPECT_EQ(_fmtProfileDate(time_point_cast<seconds>(lateUtc)), "05.03.2026");
}

TEST(Localisation, FillReplacesEveryPlaceholderOnce) {
    struct Case {
        const char* label;
        std::string result;
        const char* expected;
    };
    // Filled-in values are not searched again: the title "Show {n}" keeps its "{n}" although n is
    // given as 7. Repeated placeholders are all replaced, the order of the given values does not
    // matter, and a placeholder with no value or no closing brace stays in the text. An empty
    // value removes the placeholder, so "[{d}]" becomes "[]".
    const Case cases[] = {
        {"summary",
         fill(translate("bulk_add_summary", "en"),
              {{"m", "2"}, {"x", "1"}, {"d", "0"}, {"i", "3"}}),
         "2 M3U, 1 Xtream to be added · 0 already saved · 3 lines not recognized"},
        {"repeated", fill("{n} of {n}", {{"n", "4"}}), "4 of 4"},
        {"value holding a placeholder", fill("{title}: {n}", {{"title", "Show {n}"}, {"n", "7"}}),
         "Show {n}: 7"},
        {"name that prefixes another", fill("{ok}/{n}", {{"n", "5"}, {"ok", "3"}}), "3/5"},
        {"unknown placeholder kept", fill("{x} and {y}", {{"x", "1"}}), "1 and {y}"},
        {"unterminated", fill("Line {l", {{"l", "9"}}), "Line {l"},
        {"text ends at the brace", fill("{", {{"l", "9"}}), "{"},
        {"empty value", fill("[{d}]", {{"d", ""}}), "[]"},
    };
    for (const Case& c : cases) {
        // The fills already ran while the array was built, so the loop only compares; the label
        // tells which case failed.
        EXPECT_EQ(c.result, c.expected) << c.label;
    }
}

}  // namespace
}  // namespace valdora::base
