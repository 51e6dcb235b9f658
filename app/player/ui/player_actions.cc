/*
 * Runs the player's menus, its sleep timer ticks, and the favourite and start channel toggles, and
 * paints their state onto the action row. The speed, track and sleep menus stop the overlays' hide
 * timer and then wait in a coroutine for the chosen row. After each wait the coroutine first
 * checks that this object still exists, then maps the row index back to a speed, track or
 * duration, so the order of the rows and that mapping must change together. showLooks() redraws
 * the buttons from the current state.
 */
#include "app/player/ui/player_actions.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/base/localisation.h"
#include "app/catalogue/favorites.h"
#include "app/player/player_marks.h"
#include "app/player/ui/controls_bar.h"
#include "app/player/ui/player_menu.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/mpv_player.h"
#include "app/widgets/palette.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/log.h"
#include "platform/settings_store.h"

namespace valdora::player {

namespace {

using Action = FullscreenPlayerScreen::Action;
using catalogue::Field;

using widgets::icons::kCheckCircle;

// One single wait for late audio tracks, not a polling interval.
constexpr unsigned kAudioTrackWaitMs = 700;
// Share of the screen's height that the track menus get: 648 px on a screen 1080 px high.
constexpr double kTrackMenuHeightShare = 0.6;

constexpr const char* kGrey = "#9E9E9E";
using widgets::palette::kAmberHex;
constexpr const char* kLightBlue = "#81D4FA";
constexpr const char* kPink = "#FF4081";
constexpr const char* kRed = "#EF4444";
using widgets::palette::kWhiteHex;

// Static, so that entry() can return a reference even when the channel list is empty.
const catalogue::ChannelRecord& noEntry() {
    static const catalogue::ChannelRecord record;
    return record;
}

}  // namespace

// Builds the sleep badge, a second way into the sleep menu beside the action button. It cannot
// take the keyboard focus, and it stays hidden until showLooks() finds the timer running.
PlayerActions::PlayerActions(FullscreenPlayerScreen& screen)
    : m_screen(screen), m_sleepBadgeIcon(widgets::icons::kBedtime, 14) {
    m_sleepBadgeIcon.setColor(Gdk::RGBA(kLightBlue));
    m_sleepBadgeText.override_color(Gdk::RGBA(kLightBlue));
    m_sleepBadgeBox.pack_start(m_sleepBadgeIcon, false, false);
    m_sleepBadgeBox.pack_start(m_sleepBadgeText, false, false);
    m_sleepBadge.add(m_sleepBadgeBox);
    m_sleepBadge.set_relief(Gtk::RELIEF_NONE);
    m_sleepBadge.set_valign(Gtk::ALIGN_CENTER);
    m_sleepBadge.set_can_focus(false);
    widgets::addPlayerStyle(m_sleepBadge, "valdora-player-badge");
    m_sleepBadge.signal_clicked().connect([this] { _showSleepMenu(); });
    // The contents are shown here because the next line excludes the badge from any show_all() of
    // a parent, and that would skip its children too.
    m_sleepBadgeBox.show_all();
    m_sleepBadge.set_no_show_all(true);
}

// The tick source would otherwise go on calling into a destroyed object.
PlayerActions::~PlayerActions() {
    m_sleepTicks.disconnect();
}

// Null when the controller has no player or one of another type. Looked up anew after each wait,
// because the player can change while a menu is open.
widgets::MpvPlayer* PlayerActions::player() const {
    return dynamic_cast<widgets::MpvPlayer*>(m_screen.controller().player());
}

const catalogue::ChannelRecord& PlayerActions::entry() const {
    if (m_screen.controller().channelList().empty()) {
        return noEntry();
    }
    return m_screen.controller().currentEntry();
}

// Null when the button is hidden; the callers then open no menu, as there is nothing visible to
// hang it on.
Gtk::Widget* PlayerActions::menuAnchor(Action action) const {
    if (!m_screen.actionShown(action)) {
        return nullptr;
    }
    return &m_screen.actionButton(action);
}

int PlayerActions::trackMenuHeight() const {
    return static_cast<int>(m_screen.get_allocated_height() * kTrackMenuHeightShare);
}

// The track choices are labels from the previous entry's stream and mean nothing for the next one.
// This does not repaint: the buttons change at the next showLooks().
void PlayerActions::resetForEntry() {
    m_selectedSubtitle.reset();
    m_selectedAudio.reset();
    m_rate.resetForEntry();
}

// Speed.

void PlayerActions::_showSpeedMenu() {
    Gtk::Widget* anchor = menuAnchor(Action::Speed);
    if (!player() || !anchor) {
        return;
    }
    m_screen.cancelOverlayTimer();
    runSpeedMenu(*anchor).detach();
}

platform::Task<void> PlayerActions::runSpeedMenu(Gtk::Widget& anchor) {
    // Taken before the first wait: the screen can be closed with the menu open, and no member may
    // be touched afterwards unless this still reports alive.
    auto alive = m_lifetime.watch();
    std::vector<PlayerMenuEntry> entries;
    const std::string normal = base::t("speed_normal");
    for (double rate : kSpeedChoices) {
        // Exact comparison is enough for a rate picked in this menu, as it comes from the same
        // table.
        const bool current = rate == m_rate.chosen();
        PlayerMenuEntry entry;
        entry.text = speedLabel(rate, normal);
        entry.icon = current ? kCheckCircle : widgets::icons::kRadioButtonUnchecked;
        entry.iconColor = current ? Gdk::RGBA(kAmberHex) : Gdk::RGBA(kGrey);
        entry.current = current;
        entries.push_back(std::move(entry));
    }
    auto chosen = co_await showPlayerMenu(m_screen, anchor, std::move(entries));
    // `alive` is tested first and an empty choice second, before the index is read. Row i stands
    // for kSpeedChoices[i].
    if (!alive.alive() || !chosen || *chosen >= std::size(kSpeedChoices)) {
        co_return;
    }
    _setPlaybackSpeed(kSpeedChoices[*chosen]);
}

void PlayerActions::_setPlaybackSpeed(double rate) {
    widgets::MpvPlayer* current = player();
    // The player is tested first, so without one the rate is not recorded as chosen. A rate that
    // choose() turns down changes nothing further.
    if (!current || !m_rate.choose(rate)) {
        return;
    }
    m_rate.applyTo(*current);
    // Fast-forward ends on the speed chosen here, not on 1.
    m_screen.specialPlayback().setPlaybackSpeed(rate);
    showLooks();
}

// Subtitles and audio.

std::vector<PlayerMenuEntry> PlayerActions::trackEntries(
    const std::vector<MediaTrack>& tracks, const std::optional<std::string>& selected) const {
    // One row per track in the given order, which lets the callers turn a row index back into a
    // track. A choice is recognised by its label, the same text the menus store after a pick.
    std::vector<PlayerMenuEntry> entries;
    for (const MediaTrack& track : tracks) {
        PlayerMenuEntry entry;
        entry.text = trackLabel(track);
        entry.badge = languageBadge(track);
        // Until a track is chosen here, the one libmpv picked by itself is the one in use.
        entry.checked = selected ? *selected == entry.text : track.selected;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void PlayerActions::_showSubtitleMenu() {
    Gtk::Widget* anchor = menuAnchor(Action::Subtitle);
    if (!player() || !anchor) {
        return;
    }
    m_screen.cancelOverlayTimer();
    runSubtitleMenu(*anchor).detach();
}

// Relies on the caller having checked that there is a player.
platform::Task<void> PlayerActions::runSubtitleMenu(Gtk::Widget& anchor) {
    auto alive = m_lifetime.watch();
    // This copy is kept over the wait, so the chosen row still refers to the tracks that were
    // shown, even if the player's list changes meanwhile.
    const std::vector<MediaTrack> tracks =
        menuTracks(player()->state().trackList, TrackKind::Subtitle);
    std::vector<PlayerMenuEntry> entries;
    if (tracks.empty()) {
        PlayerMenuEntry none;
        none.text = base::t("subtitle_none_found");
        none.disabled = true;
        entries.push_back(std::move(none));
    } else {
        PlayerMenuEntry off;
        off.text = base::t("subtitle_off");
        off.icon = widgets::icons::kSubtitlesOff;
        off.iconColor = Gdk::RGBA(kGrey);
        // "Off" is ticked only if no track was chosen here and libmpv has not selected one by
        // itself either.
        off.checked = !m_selectedSubtitle &&
                      std::none_of(tracks.begin(), tracks.end(),
                                   [](const MediaTrack& track) { return track.selected; });
        entries.push_back(std::move(off));
        auto rows = trackEntries(tracks, m_selectedSubtitle);
        entries.insert(entries.end(), rows.begin(), rows.end());
    }
    auto chosen = co_await showPlayerMenu(m_screen, anchor, std::move(entries), trackMenuHeight());
    // Without tracks row 0 is the "none found" notice, which must not be read as "off" below.
    if (!alive.alive() || !chosen || tracks.empty()) {
        co_return;
    }
    if (*chosen == 0) {
        _disableSubtitle();
        co_return;
    }
    widgets::MpvPlayer* current = player();
    // Row 0 is "off", so the tracks start at row 1: with 3 tracks, row 3 is tracks[2] and a row 4
    // is rejected.
    if (!current || *chosen > tracks.size()) {
        co_return;
    }
    const MediaTrack& track = tracks[*chosen - 1];
    current->setProperty("sid", track.id);
    m_selectedSubtitle = trackLabel(track);
    showLooks();
}

// The choice is forgotten even when there is no player, so the button goes dark in either case.
void PlayerActions::_disableSubtitle() {
    if (widgets::MpvPlayer* current = player()) {
        current->setProperty("sid", "no");
    }
    m_selectedSubtitle.reset();
    showLooks();
}

// Hands the task to the caller instead of detaching it as the other menus do, so the caller
// decides whether to wait for it.
platform::Task<void> PlayerActions::_showAudioMenu() {
    return runAudioMenu();
}

// Opens the menu only when there are at least two tracks to choose from. With fewer it waits once,
// reads the list again, and then shows a message if there are still fewer than two.
platform::Task<void> PlayerActions::runAudioMenu() {
    auto alive = m_lifetime.watch();
    if (!player() || !menuAnchor(Action::Audio)) {
        co_return;
    }
    m_screen.cancelOverlayTimer();
    std::vector<MediaTrack> tracks = menuTracks(player()->state().trackList, TrackKind::Audio);
    if (tracks.size() < 2) {
        // The track list of a stream that has just opened may still be arriving.
        co_await platform::sleepFor(kAudioTrackWaitMs);
        // During the wait the screen may have been destroyed or taken off the navigator, or the
        // player may have gone.
        if (!alive.alive() || !screenShown() || !player()) {
            co_return;
        }
        tracks = menuTracks(player()->state().trackList, TrackKind::Audio);
    }
    if (tracks.size() < 2) {
        engine::showSnackBar(m_screen, base::t("audio_track_unavailable"));
        co_return;
    }
    // Looked up again after the possible wait, since the button may have been hidden meanwhile.
    Gtk::Widget* anchor = menuAnchor(Action::Audio);
    if (!anchor) {
        co_return;
    }
    auto chosen = co_await showPlayerMenu(m_screen, *anchor, trackEntries(tracks, m_selectedAudio),
                                          trackMenuHeight());
    // There is no "off" row here, so the row index is the track index.
    if (!alive.alive() || !chosen || *chosen >= tracks.size()) {
        co_return;
    }
    // The choice is remembered only if there was a player to apply it to.
    if (widgets::MpvPlayer* current = player()) {
        current->setProperty("aid", tracks[*chosen].id);
        m_selectedAudio = trackLabel(tracks[*chosen]);
        showLooks();
    }
}

// Sleep timer.

void PlayerActions::_showSleepMenu() {
    // Unlike the track and speed menus this one needs no player, only a visible button.
    Gtk::Widget* anchor = menuAnchor(Action::Sleep);
    if (!anchor) {
        return;
    }
    // As with the other menus the overlays stay: the badge they carry confirms the choice, and
    // the button the menu hangs below does not fade out under it.
    m_screen.cancelOverlayTimer();
    runSleepMenu(*anchor).detach();
}

platform::Task<void> PlayerActions::runSleepMenu(Gtk::Widget& anchor) {
    auto alive = m_lifetime.watch();
    std::vector<PlayerMenuEntry> entries;
    const std::string unit = base::t("sleep_minutes");
    for (int minutes : kSleepChoices) {
        PlayerMenuEntry entry;
        entry.text = sleepChoiceText(minutes, unit);
        entry.icon = widgets::icons::kTimer;
        entry.iconColor = Gdk::RGBA(kLightBlue);
        entries.push_back(std::move(entry));
    }
    // Remembered from before the menu opens, because it decides whether the cancel row exists. The
    // timer may end while the menu is up, and the row index must still be read against the rows
    // that were shown.
    const bool running = m_sleep.running();
    if (running) {
        PlayerMenuEntry cancel;
        cancel.text = base::t("sleep_cancel");
        cancel.icon = widgets::icons::kTimerOff;
        cancel.iconColor = Gdk::RGBA(kRed);
        cancel.danger = true;
        entries.push_back(std::move(cancel));
    }
    auto chosen = co_await showPlayerMenu(m_screen, anchor, std::move(entries));
    if (!alive.alive() || !chosen) {
        co_return;
    }
    // With n durations, rows 0 to n-1 start the timer and row n, present only if it was running,
    // cancels it.
    if (*chosen < std::size(kSleepChoices)) {
        _startSleepTimer(kSleepChoices[*chosen]);
    } else if (running) {
        _cancelSleepTimer();
    }
}

void PlayerActions::_startSleepTimer(int minutes) {
    m_sleep.start(minutes);
}

void PlayerActions::_cancelSleepTimer() {
    m_sleep.cancel();
}

// Replaces a running tick source, so two never count at once. The source repeats until
// stopTicks(), another start or the destructor disconnects it.
void PlayerActions::startTicks(unsigned periodMs, std::function<void()> tick) {
    m_sleepTicks.disconnect();
    m_sleepTicks = Glib::signal_timeout().connect(
        [tick = std::move(tick)] {
            tick();
            return true;
        },
        periodMs);
}

void PlayerActions::stopTicks() {
    m_sleepTicks.disconnect();
}

// True while the screen exists and sits in a navigator, even if another route or a menu covers it.
bool PlayerActions::screenShown() const {
    return m_screen.alive() && engine::Navigator::of(m_screen) != nullptr;
}

// Stricter than screenShown(): the screen must be the top route and have no overlay open above it.
bool PlayerActions::screenOnTop() const {
    engine::Navigator* navigator = engine::Navigator::of(m_screen);
    return navigator && navigator->top() == &m_screen && engine::openOverlays(m_screen).empty();
}

void PlayerActions::closeScreen() {
    // From the loop: the tick that ends the countdown is still running inside this object.
    auto alive = m_screen.watch();
    FullscreenPlayerScreen* screen = &m_screen;
    // The callback captures the screen and its watch but not `this`, because the screen may be
    // destroyed before the loop gets here. The navigator is looked up only then, as the screen may
    // have left it by that time.
    Glib::signal_idle().connect_once([alive, screen] {
        if (!alive.alive()) {
            return;
        }
        if (engine::Navigator* navigator = engine::Navigator::of(*screen)) {
            navigator->popRoute(*screen);
        }
    });
}

void PlayerActions::changed() {
    showLooks();
}

// Quick actions.

void PlayerActions::_showTvQuickActions() {
    runQuickActions().detach();
}

// Offers the sleep timer and the favourite in one dialog, for which no action button has to be
// visible. The sleep row leads on to the sleep menu, which does need its button shown.
platform::Task<void> PlayerActions::runQuickActions() {
    auto alive = m_lifetime.watch();
    const bool favourite = _isFavorite();
    const bool sleeping = m_sleep.running();
    PlayerMenuEntry sleep;
    sleep.icon = widgets::icons::kNightlight;
    sleep.iconColor = sleeping ? Gdk::RGBA(kLightBlue) : Gdk::RGBA(kWhiteHex);
    sleep.text = base::t("sleep_timer");
    // A running timer adds its remaining time to the row, after a colon.
    if (sleeping) {
        sleep.text += ": " + sleepBadgeText(m_sleep.minutesLeft(), base::t("sleep_min_short"));
    }
    PlayerMenuEntry favouriteEntry;
    favouriteEntry.icon = favourite ? widgets::icons::kFavourite : widgets::icons::kFavouriteBorder;
    favouriteEntry.iconColor = favourite ? Gdk::RGBA(kPink) : Gdk::RGBA(kWhiteHex);
    favouriteEntry.text = favourite ? "Favorilerden Çıkar" : "Favorilere Ekle";
    std::vector<PlayerMenuEntry> entries;
    entries.push_back(std::move(sleep));
    entries.push_back(std::move(favouriteEntry));
    auto chosen = co_await showPlayerDialog(m_screen, std::move(entries));
    if (!alive.alive() || !chosen) {
        co_return;
    }
    // The rows are pushed as sleep, then favourite; any row but the first toggles the favourite.
    if (*chosen == 0) {
        _showSleepMenu();
    } else {
        _toggleFavorite();
    }
}

// Favourites and the start channel.

void PlayerActions::_loadFavorites() {
    if (catalogue::readFavorites(platform::settings(), m_favorites) ==
        catalogue::FavoritesLoad::Unreadable) {
        // An unreadable list counts as empty in memory only; nothing is written back to the
        // settings here.
        m_favorites.clear();
    }
    showLooks();
}

bool PlayerActions::_isFavorite() const {
    return isFavorite(m_favorites, entry());
}

// An entry without a URL is ignored. If the stored list cannot be read, the copy in memory stays
// as it was and a message is shown; otherwise it is replaced by the list that the toggle returns.
void PlayerActions::_toggleFavorite() {
    if (entry().get(Field::Url).empty()) {
        return;
    }
    FavoriteToggleResult result = toggleFavorite(platform::settings(), entry());
    if (result.outcome == FavoriteToggle::Unreadable) {
        engine::showSnackBar(m_screen, base::t("favorites_unreadable"), engine::SnackColour::Red);
        return;
    }
    m_favorites = std::move(result.favorites);
    showLooks();
}

void PlayerActions::_loadStartChannel() {
    m_startChannelUrl = storedStartChannelUrl(platform::settings());
    showLooks();
}

bool PlayerActions::_isStartChannel() const {
    // The empty list is reported separately because entry() then returns a blank record, not a
    // real channel.
    return isStartChannel(m_startChannelUrl, m_screen.controller().channelList().empty(), entry());
}

void PlayerActions::_toggleStartChannel() {
    StartChannelToggle toggled =
        toggleStartChannel(platform::settings(), m_startChannelUrl,
                           m_screen.controller().channelList().empty(), entry());
    // No repaint and no message when nothing was changed.
    if (toggled == StartChannelToggle::Unchanged) {
        return;
    }
    showLooks();
    // The buttons are updated in any case, but the message needs a screen that is still in a
    // navigator.
    if (screenShown()) {
        engine::showSnackBar(
            m_screen, base::t(toggled == StartChannelToggle::Set ? "start_channel_set_msg"
                                                                 : "start_channel_unset_msg"));
    }
}

// The action row.

void PlayerActions::showLooks() {
    // Works out each look from the current state and keeps nothing between calls, so it can be
    // called after any change, in any order.
    const bool sleeping = m_sleep.running();
    m_sleepBadgeText.set_text(sleepBadgeText(m_sleep.minutesLeft(), base::t("sleep_min_short")));
    m_sleepBadge.set_visible(sleeping);
    // Copied from the label, so the text has to be set first.
    m_sleepBadge.get_accessible()->set_name(m_sleepBadgeText.get_text());
    const bool favourite = _isFavorite();
    struct Look {
        Action action;
        engine::MaterialGlyph glyph;
        bool lit;
        const char* litColor;
        std::string name;
    };
    // Subtitle and audio light up only for a track chosen in these menus, not for one libmpv
    // picked by itself. Speed lights up for any rate other than normal.
    const Look looks[] = {
        {Action::Sleep, widgets::icons::kBedtime, sleeping, kLightBlue, base::t("sleep_timer")},
        {Action::Favourite,
         favourite ? widgets::icons::kFavourite : widgets::icons::kFavouriteBorder, favourite,
         kPink, base::t("favs_category")},
        {Action::StartChannel, widgets::icons::kHome, _isStartChannel(), kAmberHex,
         base::t("start_channel_title")},
        {Action::Subtitle, widgets::icons::kSubtitles, m_selectedSubtitle.has_value(), kAmberHex,
         base::t("subtitles")},
        {Action::Audio, widgets::icons::kAudio, m_selectedAudio.has_value(), kAmberHex,
         base::t("audio_track")},
        {Action::Speed, widgets::icons::kSpeed, !m_rate.isNormal(), kAmberHex,
         base::t("playback_speed")},
    };
    for (const Look& look : looks) {
        widgets::PlayerActionButton& button = m_screen.actionButton(look.action);
        button.setLook(look.glyph, Gdk::RGBA(look.lit ? look.litColor : kGrey));
        button.get_accessible()->set_name(look.name);
    }
    // The controls bar gets the same two flags, so both places agree on whether a track was
    // chosen.
    m_screen.controlsBar().setTrackChoices(m_selectedSubtitle.has_value(),
                                           m_selectedAudio.has_value());
    // The last two buttons have no lit state here and get only their accessible names.
    m_screen.actionButton(Action::Fit).get_accessible()->set_name(base::t("video_fit"));
    m_screen.actionButton(Action::Download).get_accessible()->set_name(base::t("download_vod"));
}

}  // namespace valdora::player
