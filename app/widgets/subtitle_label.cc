/*
 * Turns the player's state into one label: the subtitle texts are joined by the view rules, an
 * empty result hides the label, and anything else is laid out at a size derived from the view.
 */
#include "app/widgets/subtitle_label.h"

#include "app/media/player_view_rules.h"
#include "app/widgets/mpv_player.h"
#include "app/widgets/player_overlay_parts.h"

namespace valdora::widgets {

SubtitleLabel::SubtitleLabel() {
    set_justify(Gtk::JUSTIFY_CENTER);
    set_line_wrap(true);
    addPlayerStyle(*this, "valdora-player-subtitle");
    // Keeps a show_all on a parent from revealing the label while it has no text.
    set_no_show_all(true);
}

void SubtitleLabel::showFor(const MpvPlayerState* state, double width, double height) {
    const std::string text =
        state ? media::subtitleText(state->subText, state->secondarySubText) : "";
    if (text.empty()) {
        hide();
        return;
    }
    const double size = media::subtitleFontSize(width, height);
    // Visibility counts too: hiding keeps the old text, so the same line coming again must still
    // be shown.
    if (get_visible() && text == get_text() && size == m_size) {
        return;
    }
    m_size = size;
    PangoAttrList* attributes = pango_attr_list_new();
    // The list takes over each attribute inserted. Sizes are in Pango units: 30 pixels become 30 ×
    // 1024 = 30720.
    pango_attr_list_insert(attributes,
                           pango_attr_size_new_absolute(static_cast<int>(size * PANGO_SCALE)));
    pango_attr_list_insert(attributes, pango_attr_line_height_new(1.4));
    gtk_label_set_attributes(gobj(), attributes);
    // The label holds its own reference to the list, so this one is given up.
    pango_attr_list_unref(attributes);
    // Plain text: subtitles come from the stream and are never read as markup.
    set_text(text);
    show();
}

}  // namespace valdora::widgets
