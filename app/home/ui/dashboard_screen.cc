#include "app/home/ui/dashboard_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/browser/ui/main_content_screen.h"
#include "app/core/first_screen.h"
#include "app/core/localisation.h"
#include "app/core/profile_appearance.h"
#include "app/core/stored_url.h"
#include "app/core/ui/app_logo.h"
#include "app/home/dashboard_state.h"
#include "app/home/ui/watch_history_item.h"
#include "app/home/watch_history.h"
#include "app/library/download_records.h"
#include "app/library/ui/downloads_screen.h"
#include "app/library/ui/global_search_screen.h"
#include "app/library/ui/settings_screen.h"
#include "app/multiview/ui/multi_view_screen.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "app/player/ui/player_settings_screen.h"
#include "app/profiles/ui/account_screen.h"
#include "app/profiles/ui/welcome_screen.h"
#include "app/widgets/tv_app_bar_icon_button.h"
#include "app/widgets/tv_back_button.h"
#include "engine/focus.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"
#include "engine/primary_button.h"
#include "platform/log.h"
#include "platform/settings_store.h"

namespace valdora::home {

namespace {

constexpr engine::MaterialGlyph kLiveIcon{"live_tv", 0xE639};
constexpr engine::MaterialGlyph kMovieIcon{"movie", 0xE02C};
constexpr engine::MaterialGlyph kSeriesIcon{"video_library", 0xE04A};
constexpr engine::MaterialGlyph kCheckIcon{"check_circle", 0xE86C};
constexpr engine::MaterialGlyph kOfflineIcon{"wifi_off", 0xE648};
constexpr engine::MaterialGlyph kEditIcon{"edit", 0xE3C9};
constexpr engine::MaterialGlyph kSwapIcon{"swap_horiz", 0xE8D4};
constexpr engine::MaterialGlyph kFavouritesIcon{"favorite", 0xE87D};
constexpr engine::MaterialGlyph kMultiViewIcon{"view_module", 0xE8F0};
constexpr engine::MaterialGlyph kDownloadsIcon{"file_download", 0xE2C4};
constexpr engine::MaterialGlyph kSearchIcon{"search", 0xE8B6};
constexpr engine::MaterialGlyph kSettingsIcon{"settings", 0xE8B8};
constexpr engine::MaterialGlyph kProfilesIcon{"account_circle", 0xE853};
constexpr int kAppBarIconSize = 28;

constexpr const char* kBlueAccent = "#448AFF";
constexpr const char* kPinkAccent = "#FF4081";
constexpr const char* kOrangeAccent = "#FFAB40";
constexpr const char* kTeal = "#009688";
constexpr const char* kDeepPurpleAccent = "#7C4DFF";
constexpr const char* kGreen = "#4CAF50";
constexpr const char* kAmber = "#FFC107";
constexpr const char* kErrorRed = "#F44336";
constexpr const char* kLightGrey = "#B0BEC5";

Gdk::RGBA rgba(const char* spec) {
    return Gdk::RGBA(spec);
}

// Styles one widget with its own rules (a tile or chip in its own colour).
void styleWith(Gtk::Widget& widget, const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Label* label(const std::string& text, const std::string& css = {}) {
    auto* l = Gtk::manage(new Gtk::Label(text));
    if (!css.empty()) {
        styleWith(*l, "label {" + css + "}");
    }
    return l;
}

// The application logo, named for the tests.
Gtk::Widget* logo(int size) {
    auto* mark = Gtk::manage(new core::AppLogo(size));
    mark->set_name("dashboard-logo");
    return mark;
}

Gtk::Widget* iconIn(const engine::MaterialGlyph& glyph, int size, const char* colour) {
    auto* icon = Gtk::manage(new engine::MaterialIcon(glyph, size));
    icon->setColor(rgba(colour));
    return icon;
}

// The determinate ring of the loading view.
class ProgressRing : public Gtk::DrawingArea {
public:
    ProgressRing() { set_size_request(110, 110); }
    void setValue(double value) {
        m_value = std::clamp(value, 0.0, 1.0);
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double size = std::min(get_allocated_width(), get_allocated_height());
        const double stroke = 7;
        const double radius = (size - stroke) / 2;
        const double cx = get_allocated_width() / 2.0;
        const double cy = get_allocated_height() / 2.0;
        cr->set_line_width(stroke);
        cr->set_source_rgba(1, 1, 1, 0.1);
        cr->arc(cx, cy, radius, 0, 2 * M_PI);
        cr->stroke();
        if (m_value > 0) {
            cr->set_source_rgb(1.0, 0.757, 0.027);
            cr->arc(cx, cy, radius, -M_PI / 2, -M_PI / 2 + 2 * M_PI * m_value);
            cr->stroke();
        }
        return true;
    }

private:
    double m_value = 0;
};

// A large home tile: icon badge, title, subtitle and the count pill, amber while focused.
class BigTile : public Gtk::Button {
public:
    BigTile(std::string title, std::string subtitle, int count, engine::MaterialGlyph icon,
            const char* color, std::function<void()> onTap, BigTileSize size)
        : m_onTap(std::move(onTap)), m_column(Gtk::ORIENTATION_VERTICAL, 6) {
        set_relief(Gtk::RELIEF_NONE);
        set_can_focus(true);
        get_style_context()->add_class("valdora-dashboard-tile");
        get_accessible()->set_name(title);
        const std::string c = color;
        styleWith(
            *this,
            "button.valdora-dashboard-tile { border-radius: 24px; border: 1.5px solid alpha(" + c +
                ", 0.5); background-image: linear-gradient(135deg, alpha(" + c + ", 0.45), alpha(" +
                c + ", 0.12)); box-shadow: 0 6px 18px alpha(" + c +
                ", 0.3); transition: all 150ms ease; padding: 8px; }"
                "button.valdora-dashboard-tile:focus { border: 3px solid " +
                kAmber + "; background-image: linear-gradient(135deg, alpha(" + kAmber +
                ", 0.45), alpha(" + kAmber + ", 0.12)); box-shadow: 0 6px 18px alpha(" + kAmber +
                ", 0.45); }"
                "button.valdora-dashboard-tile:focus label { color: " +
                kAmber + "; }");
        auto* badge = Gtk::manage(new engine::MaterialIcon(icon, 40));
        badge->set_halign(Gtk::ALIGN_CENTER);
        m_column.pack_start(*badge, false, false);
        m_title.set_text(title);
        styleWith(m_title, "label { font-size: 26px; font-weight: bold; letter-spacing: 2px; }");
        m_column.pack_start(m_title, false, false);
        m_subtitle.set_text(subtitle);
        styleWith(m_subtitle, "label { font-size: 13px; opacity: 0.7; }");
        m_column.pack_start(m_subtitle, false, false);
        if (count > 0) {
            m_pill.set_text(std::to_string(count) + " " + core::t("content_count"));
            get_accessible()->set_description(m_pill.get_text());
            styleWith(m_pill,
                      "label { font-size: 12px; padding: 2px 10px; border-radius: 10px;"
                      " background-color: rgba(0,0,0,0.3); }");
            m_column.pack_start(m_pill, false, false);
        }
        m_column.set_valign(Gtk::ALIGN_CENTER);
        add(m_column);
        resize(size);
    }

    void resize(BigTileSize size) { set_size_request(size.width, size.height); }
    bool focused() const { return m_focused; }
    const Gtk::Label& pill() const { return m_pill; }
    const Gtk::Label& title() const { return m_title; }

protected:
    void on_clicked() override {
        if (m_onTap) {
            m_onTap();
        }
    }
    bool on_focus_in_event(GdkEventFocus* event) override {
        m_focused = true;
        return Gtk::Button::on_focus_in_event(event);
    }
    bool on_focus_out_event(GdkEventFocus* event) override {
        m_focused = false;
        return Gtk::Button::on_focus_out_event(event);
    }

private:
    std::function<void()> m_onTap;
    bool m_focused = false;
    Gtk::Box m_column;
    Gtk::Label m_title;
    Gtk::Label m_subtitle;
    Gtk::Label m_pill;
};

// The amber dot of the Downloads button.
class ActivityDot : public Gtk::DrawingArea {
public:
    ActivityDot() {
        set_size_request(10, 10);
        set_halign(Gtk::ALIGN_END);
        set_valign(Gtk::ALIGN_START);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double size = std::min(get_allocated_width(), get_allocated_height());
        Gdk::Cairo::set_source_rgba(cr, rgba(kAmber));
        cr->arc(get_allocated_width() - size / 2, size / 2, size / 2, 0, 2 * M_PI);
        cr->fill();
        return true;
    }
};

// The Downloads button: while any transfer runs, the dot sits over its top-right corner. It
// follows the running transfers for as long as it exists, also beneath other screens.
class DownloadsAppBarButton : public Gtk::Overlay {
public:
    explicit DownloadsAppBarButton(std::function<void()> onPressed)
        : m_button(kDownloadsIcon, rgba(kLightGrey), kAppBarIconSize,
                   core::t("downloads_screen_title"), std::move(onPressed)) {
        m_button.set_name("dashboard-downloads");
        add(m_button);
        m_dot.set_name("dashboard-downloads-dot");
        m_dot.set_no_show_all(true);
        add_overlay(m_dot);
        set_overlay_pass_through(m_dot, true);
        follow(library::activeDownloads().value());
        m_listening = library::activeDownloads().listen(
            [this](const library::ActiveDownloadList& list) { follow(list); });
    }

private:
    void follow(const library::ActiveDownloadList& list) { m_dot.set_visible(!list->empty()); }

    TvAppBarIconButton m_button;
    ActivityDot m_dot;
    platform::Notifier<library::ActiveDownloadList>::Connection m_listening;
};

int countOfType(const catalogue::Catalogue& channels, std::string_view type) {
    return static_cast<int>(std::count_if(channels->begin(), channels->end(), [&](const auto& r) {
        return r.get(catalogue::Field::Type) == type;
    }));
}

const char* typeColour(std::string_view type) {
    if (type == "Live") {
        return kBlueAccent;
    }
    if (type == "Movie") {
        return kPinkAccent;
    }
    return kOrangeAccent;
}

// A button of the error view: an icon and a label, with a coloured focus border.
Gtk::Button* iconButton(const engine::MaterialGlyph& glyph, const std::string& text,
                        const char* colour, const char* name) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_halign(Gtk::ALIGN_CENTER);
    engine::addFocusStyles(*button, engine::FocusRing);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    content->pack_start(*iconIn(glyph, 20, colour), false, false);
    content->pack_start(*label(text, std::string("color: ") + colour + ";"), false, false);
    button->add(*content);
    return button;
}

}  // namespace

BigTileSize bigTileSize(double availableWidth, double availableHeight) {
    BigTileSize size;
    if (std::isfinite(availableHeight)) {
        size.height = static_cast<int>(std::lround(std::clamp(availableHeight, 0.0, 210.0)));
    }
    if (std::isfinite(availableWidth)) {
        double width = (availableWidth - 48 - 48) / 3;
        size.width = static_cast<int>(std::lround(std::clamp(width, 110.0, 220.0)));
    }
    return size;
}

std::string tileTitle(const std::string& label) {
    std::string out;
    const char* p = label.c_str();
    const char* end = p + label.size();
    while (p < end) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            out.push_back(*p++);
            continue;
        }
        char buf[6];
        out.append(buf, g_unichar_to_utf8(g_unichar_toupper(c), buf));
        p = g_utf8_next_char(p);
    }
    return out;
}

struct DashboardScreen::Impl {
    DashboardScreen& self;
    std::string url;
    bool showImportSuccess;
    std::unique_ptr<DashboardScreenState> state;
    std::vector<WatchHistoryEntry> watchHistory;
    std::optional<Shown> built;

    // Loading view parts updated in place on each change.
    ProgressRing* ring = nullptr;
    Gtk::Label* percent = nullptr;
    Gtk::Label* total = nullptr;
    Gtk::Widget* validNote = nullptr;
    Gtk::Label* chipCounts[3] = {nullptr, nullptr, nullptr};
    sigc::connection fade;

    // Home view parts resized with the tile area.
    std::vector<BigTile*> tiles;
    BigTileSize tileSize;
    sigc::connection resizeIdle;

    Impl(DashboardScreen& owner, std::string address, bool importNote)
        : self(owner), url(std::move(address)), showImportSuccess(importNote) {}

    ~Impl() {
        fade.disconnect();
        resizeIdle.disconnect();
    }

    Shown current() const {
        const DashboardFields& f = state->fields();
        if (f.isLoading) {
            return Shown::Loading;
        }
        return f.errorText ? Shown::Error : Shown::Home;
    }

    void changed() {
        if (built != current()) {
            build();
        } else if (built == Shown::Loading) {
            updateLoading();
        }
    }

    void clear() {
        fade.disconnect();
        resizeIdle.disconnect();
        ring = nullptr;
        percent = total = nullptr;
        validNote = nullptr;
        tiles.clear();
        for (Gtk::Widget* child : self.get_children()) {
            gtk_widget_destroy(child->gobj());
        }
    }

    void build() {
        clear();
        built = current();
        Gtk::Widget* view = nullptr;
        switch (*built) {
            case Shown::Loading:
                view = buildLoading();
                break;
            case Shown::Error:
                view = buildError();
                break;
            case Shown::Home:
                view = buildHome();
                break;
        }
        self.pack_start(*view, true, true);
        self.show_all();
        if (built == Shown::Loading) {
            updateLoading();
        }
    }

    Gtk::Widget* buildLoadChip(const engine::MaterialGlyph& icon, const char* colour,
                               const std::string& text, Gtk::Label*& count) {
        auto* chip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        styleWith(*chip, std::string("box { padding: 6px 12px; border-radius: 16px; border: 1px "
                                     "solid alpha(") +
                             colour + ", 0.6); background-color: alpha(" + colour + ", 0.12); }");
        chip->pack_start(*iconIn(icon, 18, colour), false, false);
        const std::string colourCss = std::string("color: ") + colour + "; font-size: 13px;";
        chip->pack_start(*label(text, colourCss), false, false);
        count = label("0", colourCss + " font-weight: bold;");
        chip->pack_start(*count, false, false);
        return chip;
    }

    Gtk::Widget* buildLoading() {
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14));
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        column->set_margin_top(24);
        column->set_margin_bottom(24);
        column->pack_start(*logo(56), false, false);
        column->pack_start(*label("VALDORA IPTV", std::string("color: ") + kAmber +
                                                      "; font-weight: bold; font-size: 20px;"),
                           false, false);

        auto* ringOverlay = Gtk::manage(new Gtk::Overlay());
        ring = Gtk::manage(new ProgressRing());
        ringOverlay->add(*ring);
        auto* centre = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        centre->set_halign(Gtk::ALIGN_CENTER);
        centre->set_valign(Gtk::ALIGN_CENTER);
        percent = label("0%", "font-size: 22px; font-weight: bold;");
        total = label("0", "font-size: 11px; color: #9E9E9E;");
        centre->pack_start(*percent, false, false);
        centre->pack_start(*total, false, false);
        ringOverlay->add_overlay(*centre);
        ringOverlay->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*ringOverlay, false, false);

        auto* note = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        note->set_halign(Gtk::ALIGN_CENTER);
        note->pack_start(*iconIn(kCheckIcon, 18, kGreen), false, false);
        note->pack_start(*label(core::t("list_valid"), std::string("color: ") + kGreen + ";"),
                         false, false);
        note->set_opacity(0);
        validNote = note;
        column->pack_start(*note, false, false);

        auto* chips = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        chips->set_halign(Gtk::ALIGN_CENTER);
        chips->pack_start(
            *buildLoadChip(kLiveIcon, kBlueAccent, core::t("live_short"), chipCounts[0]), false,
            false);
        chips->pack_start(
            *buildLoadChip(kMovieIcon, kPinkAccent, core::t("movie_short"), chipCounts[1]), false,
            false);
        chips->pack_start(
            *buildLoadChip(kSeriesIcon, kOrangeAccent, core::t("series_short"), chipCounts[2]),
            false, false);
        column->pack_start(*chips, false, false);

        if (showImportSuccess) {
            auto* importNote = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
            importNote->set_halign(Gtk::ALIGN_CENTER);
            importNote->pack_start(*iconIn(kCheckIcon, 18, kGreen), false, false);
            auto* text = label(core::t("import_success"), std::string("color: ") + kGreen + ";");
            text->set_line_wrap(true);
            text->set_max_width_chars(40);
            importNote->pack_start(*text, false, false);
            column->pack_start(*importNote, false, false);
        }
        column->pack_start(*label(core::t("loading_content"), "font-size: 12px; color: #9E9E9E;"),
                           false, false);
        scroller->add(*column);
        // The way out of a load that never ends, as in the error view.
        auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        page->pack_start(*backArrow("dashboard-loading-back"), false, false);
        page->pack_start(*scroller, true, true);
        return page;
    }

    // The top-left back arrow of the loading and error views: the profile editor for this
    // profile.
    Gtk::Widget* backArrow(const char* name) {
        auto* back =
            Gtk::manage(new TvBackButton(rgba("#E2E8F0"), [this] { leaveForEditor(); }));
        back->set_name(name);
        back->set_halign(Gtk::ALIGN_START);
        back->set_margin_start(12);
        back->set_margin_top(12);
        return back;
    }

    void updateLoading() {
        const DashboardFields& f = state->fields();
        ring->setValue(f.loadProgress);
        percent->set_text(std::to_string(std::lround(f.loadProgress * 100)) + "%");
        total->set_text(std::to_string(f.liveCount + f.movieCount + f.seriesCount));
        chipCounts[0]->set_text(std::to_string(f.liveCount));
        chipCounts[1]->set_text(std::to_string(f.movieCount));
        chipCounts[2]->set_text(std::to_string(f.seriesCount));
        if (!f.listValid) {
            fade.disconnect();
            validNote->set_opacity(0);
        } else if (validNote->get_opacity() < 1 && !fade.connected()) {
            const gint64 start = g_get_monotonic_time();
            fade = Glib::signal_timeout().connect(
                [this, start] {
                    double done = static_cast<double>(g_get_monotonic_time() - start) / 400'000.0;
                    validNote->set_opacity(std::min(1.0, done));
                    return done < 1.0;
                },
                16);
        }
    }

    Gtk::Widget* buildError() {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        column->set_margin_start(24);
        column->set_margin_end(24);
        auto* icon = iconIn(kOfflineIcon, 72, kErrorRed);
        icon->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*icon, false, false);
        auto* message = label(state->fields().errorText.value_or(""), "font-size: 15px;");
        message->set_line_wrap(true);
        message->set_justify(Gtk::JUSTIFY_CENTER);
        message->set_max_width_chars(60);
        column->pack_start(*message, false, false);
        auto* retry = Gtk::manage(new Gtk::Button(core::t("try_again")));
        retry->set_name("dashboard-retry");
        retry->set_size_request(220, 50);
        retry->set_halign(Gtk::ALIGN_CENTER);
        engine::makePrimaryButton(*retry);
        retry->signal_clicked().connect([this] { state->retry(); });
        column->pack_start(*retry, false, false);
        auto* edit = iconButton(kEditIcon, core::t("edit"), "#E2E8F0", "dashboard-edit");
        edit->signal_clicked().connect([this] { openEditor(); });
        column->pack_start(*edit, false, false);
        auto* change =
            iconButton(kSwapIcon, core::t("switch_profiles"), kAmber, "dashboard-switch");
        change->signal_clicked().connect([this] { replaceWith(profiles::accountScreenRoute()); });
        column->pack_start(*change, false, false);

        auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        page->pack_start(*backArrow("dashboard-error-back"), false, false);
        page->pack_start(*column, true, true);
        return page;
    }

    // The profile editor for this profile, in the dashboard's place.
    void openEditor() { replaceWith(std::make_unique<profiles::WelcomeScreen>(url)); }

    // The way back of the loading and error views: a load still running is abandoned first.
    void leaveForEditor() {
        state->abandon();
        openEditor();
    }

    void replaceWith(std::unique_ptr<engine::Screen> screen) {
        if (engine::Navigator* navigator = engine::Navigator::of(self)) {
            navigator->replace(std::move(screen));
        }
    }

    void push(std::unique_ptr<engine::Screen> screen) {
        if (engine::Navigator* navigator = engine::Navigator::of(self)) {
            navigator->push(std::move(screen));
        }
    }

    void openBrowser(const char* mode) {
        push(std::make_unique<browser::MainContentScreen>(state->fields().channels, mode, url));
    }

    void openPlayer(PlayerHandoff handoff) {
        std::optional<std::chrono::milliseconds> start;
        if (handoff.startPosition) {
            start = std::chrono::duration_cast<std::chrono::milliseconds>(*handoff.startPosition);
        }
        push(std::make_unique<player::FullscreenPlayerScreen>(std::move(handoff.channels),
                                                              handoff.initialIndex, start));
    }

    // The Live tile: the player at the start channel when one is set and live, else the browser.
    void openLive() {
        std::optional<PlayerHandoff> handoff =
            startChannelHandoff(state->fields().channels, platform::settings());
        if (!self.alive()) {
            return;
        }
        if (handoff) {
            openPlayer(std::move(*handoff));
        } else {
            openBrowser("Live");
        }
    }

    void openHistoryEntry(const WatchHistoryEntry& entry) {
        PlayerHandoff handoff =
            historyHandoff(state->fields().channels, entry, platform::settings());
        if (self.alive()) {
            openPlayer(std::move(handoff));
        }
    }

    // Favourites, Multi-View, Downloads, Search, Settings, and the profile action at the end.
    Gtk::Widget* buildAppBarActions() {
        auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        auto add = [actions](Gtk::Widget* widget, const char* name) {
            widget->set_name(name);
            actions->pack_start(*widget, false, false);
        };
        auto button = [](const engine::MaterialGlyph& icon, const char* colour,
                         std::optional<std::string> tooltip, std::function<void()> onPressed) {
            return Gtk::manage(new TvAppBarIconButton(icon, rgba(colour), kAppBarIconSize,
                                                      std::move(tooltip), std::move(onPressed)));
        };
        auto* favourites =
            button(kFavouritesIcon, kPinkAccent, std::nullopt, [this] { openBrowser("Favs"); });
        favourites->get_accessible()->set_name(core::t("favs_category"));
        add(favourites, "dashboard-favourites");
        add(button(kMultiViewIcon, kLightGrey, std::string("Multi-View"),
                   [this] { push(std::make_unique<multiview::MultiViewScreen>(
                                state->fields().channels)); }),
            "dashboard-multiview");
        actions->pack_start(*Gtk::manage(new DownloadsAppBarButton(
                                [this] { push(std::make_unique<library::DownloadsScreen>()); })),
                            false, false);
        Gtk::Button* search = button(kSearchIcon, kLightGrey, std::nullopt, [this] {
            push(std::make_unique<library::GlobalSearchScreen>(state->fields().channels, url));
        });
        search->get_accessible()->set_name(core::t("search"));
        add(search, "dashboard-search");
        Gtk::Button* settings = button(kSettingsIcon, kLightGrey, std::nullopt, [this] {
            push(std::make_unique<library::SettingsScreen>());
        });
        // No tooltip, but screen readers hear what it opens.
        settings->get_accessible()->set_name(core::t("settings"));
        add(settings, "dashboard-settings");
        // The profile manager takes the dashboard's place, as from the error view.
        Gtk::Button* profiles = button(kProfilesIcon, kLightGrey, core::t("my_profiles"),
                                       [this] { replaceWith(profiles::accountScreenRoute()); });
        profiles->get_accessible()->set_name(core::t("my_profiles"));
        add(profiles, "dashboard-profiles");
        return actions;
    }

    Gtk::Widget* buildHome() {
        auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        bar->set_margin_start(20);
        bar->set_margin_end(20);
        bar->set_margin_top(12);
        bar->set_margin_bottom(8);
        bar->pack_start(*logo(32), false, false);
        bar->pack_start(*label("VALDORA", std::string("color: ") + kAmber +
                                              "; font-weight: bold; font-size: 22px;"),
                        false, false);
        bar->pack_end(*buildAppBarActions(), false, false);
        page->pack_start(*bar, false, false);

        const catalogue::Catalogue& channels = state->fields().channels;
        auto* tileScroller = Gtk::manage(new Gtk::ScrolledWindow());
        tileScroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_EXTERNAL);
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
            const char* colour;
            std::function<void()> onTap;
        };
        const TileSpec specs[] = {
            {"live_short", "live_channels", "Live", kLiveIcon, kBlueAccent, [this] { openLive(); }},
            {"movie_short", "movies", "Movie", kMovieIcon, kTeal, [this] { openBrowser("Movie"); }},
            {"series_short", "series", "Series", kSeriesIcon, kDeepPurpleAccent,
             [this] { openBrowser("Series"); }},
        };
        for (const TileSpec& spec : specs) {
            auto* tile = Gtk::manage(new BigTile(
                tileTitle(core::t(spec.shortKey)), core::t(spec.subtitleKey),
                countOfType(channels, spec.type), spec.icon, spec.colour, spec.onTap, tileSize));
            tile->set_name(std::string("dashboard-tile-") + spec.type);
            tiles.push_back(tile);
            row->pack_start(*tile, false, false);
        }
        tileScroller->add(*row);
        tileScroller->set_vexpand(true);
        tileScroller->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
            BigTileSize size = bigTileSize(allocation.get_width(), allocation.get_height());
            if (size == tileSize || resizeIdle.connected()) {
                return;
            }
            // Resizing inside an allocation would be ignored until the next one.
            resizeIdle = Glib::signal_idle().connect([this, size] {
                tileSize = size;
                for (BigTile* tile : tiles) {
                    tile->resize(size);
                }
                return false;
            });
        });
        page->pack_start(*tileScroller, true, true);

        if (!watchHistory.empty()) {
            auto* heading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
            heading->set_margin_start(24);
            heading->set_margin_end(24);
            heading->pack_start(*label(core::t("recent_watched"), "font-weight: bold;"), false,
                                false);
            auto* clearButton = Gtk::manage(new Gtk::Button(core::t("clear")));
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
                items->pack_start(
                    *Gtk::manage(new WatchHistoryItem(std::string(entry.get("logo")),
                                                      std::string(entry.get("name")),
                                                      rgba(typeColour(entry.get("type"))),
                                                      [this, entry] { openHistoryEntry(entry); })),
                    false, false);
            }
            historyScroller->add(*items);
            page->pack_start(*historyScroller, false, false);
        }
        return page;
    }

    void loadWatchHistory() {
        if (auto entries = home::_loadWatchHistory()) {
            watchHistory = std::move(*entries);
            if (built == Shown::Home) {
                build();
            }
        }
    }

    void clearHistory() {
        if (!clearWatchHistory() || !self.alive()) {
            return;
        }
        watchHistory.clear();
        if (built == Shown::Home) {
            build();
        }
    }

    platform::Task<void> confirmExit() {
        auto watch = self.watch();
        auto answer = engine::showDialog(self, core::t("exit_app"), core::t("exit_app_confirm"),
                                         {core::t("no"), core::t("yes")});
        focusLastDialogButton();
        std::optional<std::size_t> chosen = co_await answer;
        if (!watch.alive() || chosen != std::size_t{1}) {
            co_return;
        }
        if (auto* window = dynamic_cast<Gtk::Window*>(self.get_toplevel())) {
            window->close();
        }
    }

    // "Yes" holds the focus when the exit dialog opens.
    void focusLastDialogButton() {
        std::vector<Gtk::Widget*> layers = engine::openOverlays(self);
        if (layers.empty()) {
            return;
        }
        Gtk::Button* last = nullptr;
        std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& widget) {
            if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
                last = button;
                return;
            }
            if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
                for (Gtk::Widget* child : container->get_children()) {
                    find(*child);
                }
            }
        };
        find(*layers.back());
        if (last) {
            last->grab_focus();
        }
    }
};

DashboardScreen::DashboardScreen(std::string url, bool showImportSuccess)
    : m_impl(std::make_unique<Impl>(*this, std::move(url), showImportSuccess)) {
    set_hexpand(true);
    set_vexpand(true);
    get_style_context()->add_class("valdora-surface");
    m_impl->state = std::make_unique<DashboardScreenState>(
        m_impl->url, [impl = m_impl.get()] { impl->changed(); });
    m_impl->build();
    m_impl->state->initState();
    m_impl->loadWatchHistory();
}

DashboardScreen::~DashboardScreen() {
    m_impl->clear();
}

const std::string& DashboardScreen::url() const {
    return m_impl->url;
}
bool DashboardScreen::showImportSuccess() const {
    return m_impl->showImportSuccess;
}
DashboardScreen::Shown DashboardScreen::shown() const {
    return m_impl->current();
}
const DashboardScreenState& DashboardScreen::state() const {
    return *m_impl->state;
}

void DashboardScreen::rebuild() {
    m_impl->build();
}

engine::BackAnswer DashboardScreen::onBack() {
    if (m_impl->current() == Shown::Loading) {
        m_impl->leaveForEditor();
        return engine::BackAnswer::Stay;
    }
    if (m_impl->current() != Shown::Home) {
        return engine::BackAnswer::Leave;
    }
    m_impl->confirmExit().detach();
    return engine::BackAnswer::Stay;
}

}  // namespace valdora::home
