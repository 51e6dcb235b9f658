/*
 * Builds the small overlay widgets used while zapping: the up and down arrows, the strip of nearby
 * channels and the badge with the winding rate. They hold no playback logic: arrows and tiles
 * report a step or a list index through the callback given at construction, and the strip and
 * badge show what their update() is handed. All of them take their look from one stylesheet, which
 * addZapStyle() attaches widget by widget.
 */
#include "app/player/ui/player_zap_parts.h"

#include <cmath>
#include <string>
#include <utility>

#include "app/base/app_info.h"
#include "app/base/localisation.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"

namespace valdora::player {

namespace {

using catalogue::Field;

using namespace widgets::icons;
constexpr int kArrowIcon = 40;
constexpr int kTileLogo = 28;
constexpr int kTileIcon = 18;
constexpr int kBadgeIcon = 40;

const char* kZapCss =
    "box.valdora-zap-arrows { background-color: rgba(0, 0, 0, 0.54); border-radius: 12px; }"
    "button.valdora-zap-arrow { padding: 0; min-width: 0; min-height: 0; border: none;"
    " box-shadow: none; background-image: none; background-color: transparent;"
    " border-radius: 12px; }"
    "button.valdora-zap-arrow:focus { background-color: #FFC107; }"
    "button.valdora-strip-tile { padding: 4px; min-height: 56px; margin: 3px;"
    " background-image: none; background-color: rgba(0, 0, 0, 0.8); border-radius: 8px;"
    " box-shadow: none; border: 1px solid rgba(255, 255, 255, 0.24); }"
    "button.valdora-strip-after { border-color: rgba(255, 193, 7, 0.6); }"
    "button.valdora-strip-tile:focus { background-color: rgba(255, 193, 7, 0.3); }"
    ".valdora-strip-name { color: #BDBDBD; font-size: 9px; }"
    ".valdora-rate-badge { background-color: rgba(0, 0, 0, 0.7); border-radius: 16px;"
    " padding: 12px 20px; }"
    ".valdora-rate-text { color: #FFFFFF; font-size: 36px; font-weight: bold; }"
    ".valdora-panel-categories { background-color: rgba(15, 23, 42, 0.96); }"
    ".valdora-panel-entries { background-color: rgba(15, 23, 42, 0.9); }"
    ".valdora-panel-title { color: #FFC107; font-size: 12px; font-weight: bold; }"
    ".valdora-panel-divider { background-color: rgba(255, 255, 255, 0.12); min-height: 1px; }"
    ".valdora-panel-empty { color: rgba(255, 255, 255, 0.5); font-size: 11px; }";

// The icon stays owned by the caller and must live as long as the button. Focus on click is off,
// so a tap does not move the keyboard focus to the arrow.
void styleArrow(Gtk::Button& button, engine::MaterialIcon& icon, const char* name,
                std::function<void()> action) {
    addZapStyle(button, "valdora-zap-arrow");
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_focus_on_click(false);
    icon.setColor(Gdk::RGBA("#FFFFFF"));
    button.add(icon);
    button.get_accessible()->set_name(name);
    button.signal_clicked().connect(std::move(action));
}

}  // namespace

void addZapStyle(Gtk::Widget& widget, const char* cssClass) {
    // Parsed on the first call and shared by all later ones.
    static Glib::RefPtr<Gtk::CssProvider> provider = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(kZapCss);
        return css;
    }();
    // A provider added to a style context affects that widget alone, not its children, which is
    // why inner labels need their own call. The priority is one above the application level, so
    // these rules win over a stylesheet added at that level.
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    widget.get_style_context()->add_class(cssClass);
}

ZapArrows::ZapArrows(std::function<void(int step)> step)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      m_upIcon(kArrowUp, kArrowIcon),
      m_downIcon(kArrowDown, kArrowIcon) {
    addZapStyle(*this, "valdora-zap-arrows");
    // Each handler keeps its own copy of `step`; up means one entry back, down one forward. The
    // names are read once, at construction.
    styleArrow(m_up, m_upIcon, base::t("previous_entry").c_str(), [step] { step(-1); });
    styleArrow(m_down, m_downIcon, base::t("next_entry").c_str(), [step] { step(1); });
    pack_start(m_up, false, false);
    pack_start(m_down, false, false);
    show_all();
}

NearbyChannelStrip::NearbyChannelStrip(std::function<void(int index)> jump)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), m_jump(std::move(jump)) {
    // Gives all tiles the same width, however many there are.
    set_homogeneous(true);
}

void NearbyChannelStrip::update(const std::vector<catalogue::ChannelRecord>& list, int current,
                                const std::vector<int>& candidates) {
    // The same indexes of another list (a switch of category) are other channels.
    std::vector<catalogue::ChannelRecord> entries;
    for (int index : candidates) {
        // at() throws for an index outside the list, and a negative one turns into a huge value
        // and throws too. This happens before any tile is removed, so the old strip survives.
        entries.push_back(list.at(static_cast<std::size_t>(index)));
    }
    // Keeping the tiles when nothing differs avoids reloading the logos and losing the focus on a
    // tile.
    if (candidates == m_indexes && entries == m_entries && m_tiles.size() == candidates.size()) {
        return;
    }
    for (auto& tile : m_tiles) {
        // The tiles belong to m_tiles, so they are taken out of the box before clear() destroys
        // them.
        remove(*tile);
    }
    m_tiles.clear();
    m_indexes = candidates;
    m_entries = std::move(entries);
    for (int index : candidates) {
        // Read from `list`, because `entries` has just been moved into m_entries.
        const catalogue::ChannelRecord& entry = list.at(static_cast<std::size_t>(index));
        auto tile = std::make_unique<Gtk::Button>();
        addZapStyle(*tile, "valdora-strip-tile");
        // Marks the channels that follow the playing one: with `current` 5 and candidates 3, 4, 6
        // and 7, the tiles for 6 and 7 get the amber border.
        if (index > current) {
            tile->get_style_context()->add_class("valdora-strip-after");
        }
        tile->set_relief(Gtk::RELIEF_NONE);
        tile->set_focus_on_click(false);
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 3));
        content->set_valign(Gtk::ALIGN_CENTER);
        auto* logo =
            Gtk::manage(new engine::NetImage(kTileLogo, kTileLogo, engine::ImageFit::Contain));
        logo->setPlaceholderGlyph(kLiveTv, kTileIcon, Gdk::RGBA("rgba(255,255,255,0.4)"));
        logo->setPlaceholderFill(Gdk::RGBA("rgba(0,0,0,0)"));
        logo->setUrl(std::string(entry.get(Field::Logo)), std::string(base::kPlainUserAgent));
        logo->set_halign(Gtk::ALIGN_CENTER);
        const std::string name(entry.get(Field::Name));
        auto* label = Gtk::manage(new Gtk::Label(name));
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_single_line_mode(true);
        // Keeps a long name from widening its tile, and with it every tile of the homogeneous box;
        // the label fills the width it is given and ellipsizes the rest.
        label->set_max_width_chars(1);
        label->set_hexpand(true);
        addZapStyle(*label, "valdora-strip-name");
        content->pack_start(*logo, false, false);
        content->pack_start(*label, false, false);
        tile->add(*content);
        tile->get_accessible()->set_name(name);
        // The index is a position in the list passed to this update, so it holds only as long as
        // the tile does; other candidates or records replace the tiles.
        tile->signal_clicked().connect([this, index] { m_jump(index); });
        pack_start(*tile, true, true);
        tile->show_all();
        m_tiles.push_back(std::move(tile));
    }
}

RateBadge::RateBadge() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), m_icon(kForward, kBadgeIcon) {
    addZapStyle(*this, "valdora-rate-badge");
    addZapStyle(m_text, "valdora-rate-text");
    m_icon.setColor(widgets::palette::amber());
    m_icon.set_valign(Gtk::ALIGN_CENTER);
    pack_start(m_icon, false, false);
    pack_start(m_text, false, false);
    show_all();
}

// Sets direction and number together. Until the first call the badge shows the forward icon
// without text.
void RateBadge::update(double rate, bool rewinding) {
    m_rewinding = rewinding;
    m_icon.setGlyph(rewinding ? kRewind : kForward);
    // Rounds to a whole number, with halves away from zero: 8.0 shows as "8x" and 2.5 as "3x".
    m_text.set_text(std::to_string(static_cast<long long>(std::lround(rate))) + "x");
}

}  // namespace valdora::player
