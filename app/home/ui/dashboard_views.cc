// The dashboard's views: the loading view with its ring and counts, the error view with its
// ways out, and the home view with the app bar, the big tiles and the recently watched row.
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/base/localisation.h"
#include "app/home/ui/dashboard_screen_impl.h"
#include "app/home/ui/watch_history_item.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/tv_app_bar_icon_button.h"
#include "app/widgets/tv_back_button.h"
#include "engine/focus.h"
#include "engine/primary_button.h"

namespace valdora::home {

// Hands the count label back through `count`, a reference to the caller's pointer, so
// buildLoading() can pass a chipCounts slot and have it filled by the same call. The label reads
// "0" until updateLoading() writes a number.
Gtk::Widget* DashboardScreen::Impl::buildLoadChip(const engine::MaterialGlyph& icon,
                                                  const char* colour, const char* lookClass,
                                                  const std::string& text, Gtk::Label*& count) {
    auto* chip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    chip->get_style_context()->add_class("valdora-dashboard-chip");
    chip->get_style_context()->add_class(lookClass);
    chip->pack_start(*iconIn(icon, 18, colour), false, false);
    chip->pack_start(*label(text), false, false);
    count = label("0", "valdora-bold-text");
    chip->pack_start(*count, false, false);
    return chip;
}

// Fills ring, percent, total, validNote and chipCounts with raw pointers to widgets that their GTK
// containers own. They hold good only while this page exists, so once it is destroyed
// updateLoading() must not run until a new loading view is built.
Gtk::Widget* DashboardScreen::Impl::buildLoading() {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14));
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_margin_top(24);
    column->set_margin_bottom(24);
    column->pack_start(*logo(56), false, false);
    column->pack_start(*label("VALDORA IPTV", "valdora-dashboard-loading-title"), false, false);

    auto* ringOverlay = Gtk::manage(new Gtk::Overlay());
    ring = Gtk::manage(new ProgressRing());
    ringOverlay->add(*ring);
    auto* centre = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    centre->set_halign(Gtk::ALIGN_CENTER);
    centre->set_valign(Gtk::ALIGN_CENTER);
    percent = label("0%", "valdora-dashboard-percent");
    total = label("0", "valdora-dashboard-total");
    centre->pack_start(*percent, false, false);
    centre->pack_start(*total, false, false);
    ringOverlay->add_overlay(*centre);
    ringOverlay->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*ringOverlay, false, false);

    auto* note = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    note->set_halign(Gtk::ALIGN_CENTER);
    note->pack_start(*iconIn(widgets::icons::kCheckCircle, 18, kGreen), false, false);
    note->pack_start(*label(base::t("list_valid"), "valdora-dashboard-ok-text"), false, false);
    // Opacity 0 hides the note but keeps its place in the column. Hiding the widget instead would
    // make the chips below jump when the list turns out valid.
    note->set_opacity(0);
    validNote = note;
    column->pack_start(*note, false, false);

    auto* chips = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    chips->set_halign(Gtk::ALIGN_CENTER);
    chips->pack_start(
        *buildLoadChip(widgets::icons::kLiveTv, kBlueAccent, "valdora-dashboard-chip-live",
                       base::t("live_short"), chipCounts[0]),
        false, false);
    chips->pack_start(
        *buildLoadChip(widgets::icons::kMovie, kPinkAccent, "valdora-dashboard-chip-movie",
                       base::t("movie_short"), chipCounts[1]),
        false, false);
    chips->pack_start(
        *buildLoadChip(widgets::icons::kVideoLibrary, kOrangeAccent,
                       "valdora-dashboard-chip-series", base::t("series_short"), chipCounts[2]),
        false, false);
    column->pack_start(*chips, false, false);

    if (showImportSuccess) {
        auto* importNote = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        importNote->set_halign(Gtk::ALIGN_CENTER);
        importNote->pack_start(*iconIn(widgets::icons::kCheckCircle, 18, kGreen), false, false);
        auto* text = label(base::t("import_success"), "valdora-dashboard-ok-text");
        text->set_line_wrap(true);
        text->set_max_width_chars(40);
        importNote->pack_start(*text, false, false);
        column->pack_start(*importNote, false, false);
    }
    column->pack_start(*label(base::t("loading_content"), "valdora-dashboard-loading-note"), false,
                       false);
    scroller->add(*column);
    // The way out of a load that never ends, as in the error view.
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    // The arrow sits outside the scroller, so it stays in view however far the column is scrolled.
    page->pack_start(*backArrow("dashboard-loading-back"), false, false);
    page->pack_start(*scroller, true, true);
    return page;
}

Gtk::Widget* DashboardScreen::Impl::backArrow(const char* name) {
    auto* back =
        Gtk::manage(new widgets::TvBackButton(rgba("#E2E8F0"), [this] { leaveForEditor(); }));
    back->set_name(name);
    back->set_halign(Gtk::ALIGN_START);
    back->set_margin_start(12);
    back->set_margin_top(12);
    return back;
}

// Copies the current load state into the widgets of the loading view. None of the pointers is
// checked, so buildLoading() must have run and its page must still exist. Repeated calls are fine:
// the texts are overwritten and a fade under way is not restarted.
void DashboardScreen::Impl::updateLoading() {
    const catalogue::LoadState& f = state->fields();
    ring->setValue(f.loadProgress);
    // Progress is a fraction, rounded to the nearest whole percent: 0.376 becomes 37.6 and shows
    // as "38%".
    percent->set_text(std::to_string(std::lround(f.loadProgress * 100)) + "%");
    total->set_text(std::to_string(f.liveCount + f.movieCount + f.seriesCount));
    chipCounts[0]->set_text(std::to_string(f.liveCount));
    chipCounts[1]->set_text(std::to_string(f.movieCount));
    chipCounts[2]->set_text(std::to_string(f.seriesCount));
    if (!f.listValid) {
        // A list that is not valid hides the note at once. The timer has to stop first, or its
        // next tick would raise the opacity again.
        fade.disconnect();
        validNote->set_opacity(0);
    } else if (validNote->get_opacity() < 1 && !fade.connected()) {
        // Reached only when the note is not yet fully visible and no fade is running, so further
        // updates never start a second fade beside the first.
        const gint64 start = g_get_monotonic_time();
        // The callback holds a bare `this` and writes to validNote, so `fade` must be disconnected
        // before that widget or this object goes away.
        fade = Glib::signal_timeout().connect(
            [this, start] {
                // The clock counts microseconds, so the fade lasts 400 ms: after 100 ms, 100,000 /
                // 400,000 gives an opacity of 0.25. Working from elapsed time instead of counting
                // ticks keeps the length the same when ticks come late.
                double done = static_cast<double>(g_get_monotonic_time() - start) / 400'000.0;
                validNote->set_opacity(std::min(1.0, done));
                // False removes the timer. By then min() has capped the opacity at exactly 1,
                // which keeps the test above from starting another fade.
                return done < 1.0;
            },
            16);
    }
}

// The error text is read once, while the view is built, so a different error shows only after a
// rebuild. With no text stored the message is empty and the buttons still appear.
Gtk::Widget* DashboardScreen::Impl::buildError() {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_margin_start(24);
    column->set_margin_end(24);
    auto* icon = iconIn(widgets::icons::kWifiOff, 72, kErrorRed);
    icon->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*icon, false, false);
    auto* message =
        label(state->fields().errorText.value_or(""), "valdora-dashboard-error-message");
    message->set_line_wrap(true);
    message->set_justify(Gtk::JUSTIFY_CENTER);
    message->set_max_width_chars(60);
    column->pack_start(*message, false, false);
    auto* retry = Gtk::manage(new Gtk::Button(base::t("try_again")));
    retry->set_name("dashboard-retry");
    retry->set_size_request(220, 50);
    retry->set_halign(Gtk::ALIGN_CENTER);
    engine::makePrimaryButton(*retry);
    retry->signal_clicked().connect([this] { state->retry(); });
    // The view opens with the focus on its first useful control, not on the back arrow.
    engine::focusWhenShown(*retry, *retry);
    column->pack_start(*retry, false, false);
    auto* edit = iconButton(widgets::icons::kEdit, base::t("edit"), "#E2E8F0",
                            "valdora-dashboard-edit-text", "dashboard-edit");
    // Calls openEditor() directly, unlike the back arrow, whose leaveForEditor() first abandons a
    // running load; here the load has already failed.
    edit->signal_clicked().connect([this] { openEditor(); });
    column->pack_start(*edit, false, false);
    auto* change = iconButton(widgets::icons::kSwap, base::t("switch_profiles"), kAmber,
                              "valdora-dashboard-switch-text", "dashboard-switch");
    change->signal_clicked().connect([this] { openProfileManager(); });
    column->pack_start(*change, false, false);

    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    page->pack_start(*backArrow("dashboard-error-back"), false, false);
    page->pack_start(*column, true, true);
    return page;
}

Gtk::Widget* DashboardScreen::Impl::buildAppBarActions() {
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    auto add = [actions](Gtk::Widget* widget, const char* name) {
        widget->set_name(name);
        actions->pack_start(*widget, false, false);
    };
    auto button = [](const engine::MaterialGlyph& icon, const char* colour,
                     std::optional<std::string> tooltip, std::function<void()> onPressed) {
        return Gtk::manage(new widgets::TvAppBarIconButton(
            icon, rgba(colour), kAppBarIconSize, std::move(tooltip), std::move(onPressed)));
    };
    auto* favourites = button(widgets::icons::kFavourite, kPinkAccent, std::nullopt,
                              [this] { openBrowser("Favs"); });
    // This button has an icon and no tooltip, so the name that assistive tools read out is set by
    // hand.
    favourites->get_accessible()->set_name(base::t("favs_category"));
    add(favourites, "dashboard-favourites");
    add(button(widgets::icons::kViewModule, kLightGrey, std::string("Multi-View"),
               [this] { openMultiView(); }),
        "dashboard-multiview");
    actions->pack_start(*Gtk::manage(new DownloadsAppBarButton([this] { openDownloads(); })), false,
                        false);
    Gtk::Button* search =
        button(widgets::icons::kSearch, kLightGrey, std::nullopt, [this] { openSearch(); });
    search->get_accessible()->set_name(base::t("search"));
    add(search, "dashboard-search");
    Gtk::Button* settings =
        button(widgets::icons::kSettings, kLightGrey, std::nullopt, [this] { openSettings(); });
    // No tooltip, but screen readers hear what it opens.
    settings->get_accessible()->set_name(base::t("settings"));
    add(settings, "dashboard-settings");
    // The profile manager takes the dashboard's place, as from the error view.
    Gtk::Button* profiles = button(widgets::icons::kAccountCircle, kLightGrey,
                                   base::t("my_profiles"), [this] { openProfileManager(); });
    profiles->get_accessible()->set_name(base::t("my_profiles"));
    add(profiles, "dashboard-profiles");
    return actions;
}

// Takes the counts and the history as they stand now; a later change needs a new build. `tiles`
// must be empty on entry: the loop below appends to it and gives the opening focus to a tile only
// while the list is empty, and the resize handler would otherwise reach tiles of an earlier page.
Gtk::Widget* DashboardScreen::Impl::buildHome() {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    bar->set_margin_start(20);
    bar->set_margin_end(20);
    bar->set_margin_top(12);
    bar->set_margin_bottom(8);
    bar->pack_start(*logo(32), false, false);
    bar->pack_start(*label("VALDORA", "valdora-dashboard-brand"), false, false);
    bar->pack_end(*buildAppBarActions(), false, false);
    page->pack_start(*bar, false, false);

    const catalogue::Catalogue& channels = state->fields().channels;
    auto* tileScroller = Gtk::manage(new Gtk::ScrolledWindow());
    // With the external policy no vertical scrollbar shows, and the tiles' height does not force
    // the height of the area. The area can therefore become lower than the present tiles, which
    // lets the handler below pick a smaller size. POLICY_NEVER would hold it open at the tiles'
    // height.
    tileScroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_EXTERNAL);
    // Two margins and two gaps of 24 take 96 pixels: an area 600 wide leaves 504, or 168 for each
    // of the three tiles. bigTileSize() deducts paddings and gaps too, so a change to these
    // numbers or to the number of tiles has to be matched there.
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 24));
    row->set_margin_start(24);
    row->set_margin_end(24);
    row->set_halign(Gtk::ALIGN_CENTER);
    row->set_valign(Gtk::ALIGN_CENTER);
    struct TileSpec {
        const char* shortKey;
        const char* subtitleKey;
        const char* type;
        engine::MaterialGlyph icon;
        const char* lookClass;
        std::function<void()> onTap;
    };
    // `type` serves twice, as the key for counting channels and as the end of the widget name, so
    // it must stay untranslated: "Movie" gives "dashboard-tile-Movie". The first entry is the one
    // that gets the opening focus.
    const TileSpec specs[] = {
        {"live_short", "live_channels", "Live", widgets::icons::kLiveTv,
         "valdora-dashboard-tile-live", [this] { openLive(); }},
        {"movie_short", "movies", "Movie", widgets::icons::kMovie, "valdora-dashboard-tile-movie",
         [this] { openBrowser("Movie"); }},
        {"series_short", "series", "Series", widgets::icons::kVideoLibrary,
         "valdora-dashboard-tile-series", [this] { openBrowser("Series"); }},
    };
    for (const TileSpec& spec : specs) {
        auto* tile = Gtk::manage(new BigTile(
            tileTitle(base::t(spec.shortKey)), base::t(spec.subtitleKey),
            countOfType(channels, spec.type), spec.icon, spec.lookClass, spec.onTap, tileSize));
        tile->set_name(std::string("dashboard-tile-") + spec.type);
        if (tiles.empty()) {
            engine::focusWhenShown(*tile, *page);
        }
        tiles.push_back(tile);
        row->pack_start(*tile, false, false);
    }
    tileScroller->add(*row);
    tileScroller->set_vexpand(true);
    tileScroller->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        // The size comes from the area around the tiles, not from the tiles themselves. An
        // unchanged size ends the cycle, since resizing the tiles causes another layout pass that
        // can come back here, and a waiting idle call is not joined by a second.
        BigTileSize size = bigTileSize(allocation.get_width(), allocation.get_height());
        if (size == tileSize || resizeIdle.connected()) {
            return;
        }
        // Resizing inside an allocation would be ignored until the next one.
        resizeIdle = Glib::signal_idle().connect([this, size] {
            // Storing the size is what makes the next equal allocation return early. The callback
            // reaches the tiles through `this`, so resizeIdle must be disconnected before they are
            // destroyed.
            tileSize = size;
            for (BigTile* tile : tiles) {
                tile->resize(size);
            }
            return false;
        });
    });
    page->pack_start(*tileScroller, true, true);

    // With no history the heading, the clear button and the row are all left out, and the tile
    // area, the page's only expanding child, takes their height.
    if (!watchHistory.empty()) {
        auto* heading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        heading->set_margin_start(24);
        heading->set_margin_end(24);
        heading->pack_start(*label(base::t("recent_watched"), "valdora-bold-text"), false, false);
        auto* clearButton = Gtk::manage(new Gtk::Button(base::t("clear")));
        clearButton->set_name("dashboard-clear");
        clearButton->set_relief(Gtk::RELIEF_NONE);
        engine::addFocusStyles(*clearButton, engine::FocusRing | engine::FocusText);
        clearButton->signal_clicked().connect([this] { clearHistory(); });
        heading->pack_end(*clearButton, false, false);
        page->pack_start(*heading, false, false);

        auto* historyScroller = Gtk::manage(new Gtk::ScrolledWindow());
        historyScroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        historyScroller->set_size_request(-1, 90);
        historyScroller->set_margin_bottom(12);
        auto* items = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        items->set_margin_start(24);
        items->set_margin_end(24);
        for (const WatchHistoryEntry& entry : watchHistory) {
            // The lambda keeps its own copy of the entry, so a tap does not depend on watchHistory
            // staying unchanged while the item exists. A missing logo or name arrives as empty
            // text from get().
            items->pack_start(*Gtk::manage(new WatchHistoryItem(
                                  std::string(entry.get("logo")), std::string(entry.get("name")),
                                  entry.get("type"), [this, entry] { openHistoryEntry(entry); })),
                              false, false);
        }
        historyScroller->add(*items);
        page->pack_start(*historyScroller, false, false);
    }
    return page;
}

}  // namespace valdora::home
