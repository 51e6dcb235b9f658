/*
 * Shows a title's rating on two toggle buttons and reports presses through one callback. update()
 * is the way in: it stores the title, hides the pair when there is none, and has show() set each
 * button's state, icon, colour and label. The pair keeps no rating itself, so whoever handles the
 * callback has to call update() again to bring both thumbs in line.
 */
#include "app/browser/ui/rating_buttons.h"

#include <utility>

#include "app/base/localisation.h"
#include "app/browser/vod_ratings.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/panel_style.h"

namespace valdora::browser {

namespace {

constexpr const char* kDislikeRed = "#EF4444";

Gdk::RGBA dimmed() {
    Gdk::RGBA colour("white");
    colour.set_alpha(0.54);
    return colour;
}

}  // namespace

RatingButtons::RatingButtons(Toggle toggle)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2),
      m_toggle(std::move(toggle)),
      m_likeIcon(widgets::icons::kThumbUpOffAlt, 20),
      m_dislikeIcon(widgets::icons::kThumbDownOffAlt, 20) {
    set_valign(Gtk::ALIGN_CENTER);
    setUp(m_like, m_likeIcon, kLike);
    setUp(m_dislike, m_dislikeIcon, kDislike);
    show_all();
    // No title yet, so this hides the pair that show_all() has just made visible.
    update("", "");
}

void RatingButtons::setUp(Gtk::ToggleButton& button, engine::MaterialIcon& icon,
                          std::string_view value) {
    button.get_style_context()->add_class("vrb-thumb");
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_valign(Gtk::ALIGN_CENTER);
    button.add(icon);
    button.signal_toggled().connect([this, value = std::string(value)] {
        // The toggled signal also fires for set_active() in show(); m_updating keeps those changes
        // from being reported as presses.
        if (!m_updating && m_toggle && !m_title.empty()) {
            m_toggle(m_title, value);
        }
    });
    pack_start(button, Gtk::PACK_SHRINK);
}

void RatingButtons::update(const std::string& title, std::string_view rating) {
    // Stored before the buttons change, so a press is reported for the title now displayed.
    m_title = title;
    set_visible(!title.empty());
    show(m_like, m_likeIcon, rating == kLike, widgets::icons::kThumbUp,
         widgets::icons::kThumbUpOffAlt, widgets::kPanelAmber, "like");
    show(m_dislike, m_dislikeIcon, rating == kDislike, widgets::icons::kThumbDown,
         widgets::icons::kThumbDownOffAlt, kDislikeRed, "dislike");
}

void RatingButtons::show(Gtk::ToggleButton& button, engine::MaterialIcon& icon, bool lit,
                         const engine::MaterialGlyph& filled, const engine::MaterialGlyph& outlined,
                         const char* litColour, const char* text) {
    // The flag spans set_active() alone, because GTK emits the signal from inside that call.
    m_updating = true;
    button.set_active(lit);
    m_updating = false;
    icon.setGlyph(lit ? filled : outlined);
    icon.setColor(lit ? Gdk::RGBA(litColour) : dimmed());
    // Set only on a change: every setting is announced on the accessibility bus, and the
    // screen rebuilds often.
    const std::string label = base::t(text);
    if (button.get_accessible()->get_name() != label) {
        button.set_tooltip_text(label);
        button.get_accessible()->set_name(label);
    }
}

}  // namespace valdora::browser
