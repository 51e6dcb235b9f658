/*
 * Builds the track lists and texts that the player's menus show, as plain functions over their
 * arguments. menuTracks parses the player's JSON track list into MediaTrack records; languageBadge
 * and trackLabel then turn a record into its short code and its line of text, falling back from
 * one field to the next. The remaining functions format a playback rate or sleep-timer minutes
 * around words the caller passes in.
 */
#include "app/player/player_menu_model.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

#include "platform/json_text.h"
#include "platform/text.h"

namespace valdora::player {

namespace {

// One badge with the lower-case codes that lead to it. Codes are matched whole, so "eng" is found
// but "en-us" is not.
struct BadgeRow {
    const char* shown;
    std::vector<std::string_view> texts;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid; its views point into string literals.
const std::vector<BadgeRow>& badgeTable() {
    static const std::vector<BadgeRow> rows = {
        {"TR", {"tur", "tr"}},        {"EN", {"eng", "en"}},        {"DE", {"ger", "deu", "de"}},
        {"FR", {"fre", "fra", "fr"}}, {"ES", {"spa", "esp", "es"}}, {"RU", {"rus", "ru"}},
        {"AR", {"ara", "ar"}},        {"IT", {"ita", "it"}},        {"PT", {"por", "pt"}},
        {"NL", {"nld", "dut", "nl"}}, {"PL", {"pol", "pl"}},        {"UA", {"ukr", "uk"}},
        {"BG", {"bul", "bg"}},        {"GR", {"gre", "ell", "el"}},
    };
    return rows;
}

// A missing key, a JSON null and an empty text all come back as none, which leaves callers a
// single case to test.
std::optional<std::string> nonEmptyText(const nlohmann::json& track, const char* key) {
    auto found = track.find(key);
    if (found == track.end() || found->is_null()) {
        return std::nullopt;
    }
    std::string text = platform::json::textForm(*found);
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

// Changes only the bytes a to z, so the bytes of a multi-byte UTF-8 letter pass through intact and
// the locale has no say.
std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace

std::vector<MediaTrack> menuTracks(std::string_view trackListJson, TrackKind kind) {
    const char* wanted = kind == TrackKind::Audio ? "audio" : "sub";
    // The last argument turns exceptions off: malformed text gives a discarded value, which is not
    // an array, and so ends as an empty list below.
    nlohmann::json list = nlohmann::json::parse(trackListJson, nullptr, false);
    std::vector<MediaTrack> tracks;
    if (!list.is_array()) {
        return tracks;
    }
    for (const auto& track : list) {
        if (platform::json::stringMember(track, "type") != wanted) {
            continue;
        }
        std::optional<std::string> id = nonEmptyText(track, "id");
        // The check for a missing id has to come first, since the other two dereference it.
        if (!id || *id == "no" || *id == "auto") {
            continue;
        }
        const auto selected = track.find("selected");
        // The type is checked before get<bool>, which throws on anything but a boolean; a missing
        // or non-boolean "selected" counts as not selected.
        tracks.push_back(
            {*id, nonEmptyText(track, "title"), nonEmptyText(track, "lang"),
             selected != track.end() && selected->is_boolean() && selected->get<bool>()});
    }
    return tracks;
}

std::string languageBadge(const MediaTrack& track) {
    std::string text = track.language.value_or(track.id);
    if (text.empty()) {
        return "?";
    }
    // The lower-cased copy serves the lookup only: "Ger" gives "DE", while "jpn" is not in the
    // table and becomes "JPN".
    const std::string lower = platform::text::toLower(text);
    for (const BadgeRow& row : badgeTable()) {
        for (std::string_view known : row.texts) {
            if (lower == known) {
                return row.shown;
            }
        }
    }
    return upperAscii(std::move(text));
}

std::string trackLabel(const MediaTrack& track) {
    if (track.title) {
        return *track.title;
    }
    if (track.language) {
        return *track.language;
    }
    return track.id;
}

std::string speedLabel(double rate, std::string_view normalText) {
    if (rate == 1.0) {
        return std::string(normalText) + " (1x)";
    }
    char buffer[64];
    // Whole rates get no decimals and others get two: 2.0 becomes "2x", 1.5 becomes "1.50x".
    const bool whole = std::floor(rate) == rate;
    // to_chars ignores the locale, so the decimal point stays a point. It writes no terminator,
    // hence the string is built from the range up to result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, rate, std::chars_format::fixed,
                                whole ? 0 : 2);
    return std::string(buffer, result.ptr) + "x";
}

std::string sleepChoiceText(int minutes, std::string_view unit) {
    return std::to_string(minutes) + " " + std::string(unit);
}

std::string sleepBadgeText(int minutesLeft, std::string_view shortUnit) {
    return std::to_string(minutesLeft) + std::string(shortUnit);
}

}  // namespace valdora::player
