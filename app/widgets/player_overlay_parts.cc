/*
 * Draws and updates the widgets laid over the player's picture: programme lines, volume bar and
 * seek notice, and fades widgets in and out. The guide box and the volume bar both show their
 * level through ShareBar, which redraws only when its share changes. Child widgets are packed once
 * in the constructors; later calls just change their texts, glyphs, shares, sizes and visibility.
 */
#include "app/widgets/player_overlay_parts.h"

#include <algorithm>
#include <cmath>

#include "app/base/localisation.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"

namespace valdora::widgets {

namespace {

// Doubles as the state flag: fadeTo() reads this class to learn whether a widget is faded out.
const char* kFadedClass = "valdora-player-faded";
constexpr unsigned kFadeHideMs = 300;

}  // namespace

void addPlayerStyle(Gtk::Widget& widget, const char* cssClass) {
    widget.get_style_context()->add_class(cssClass);
}

// Fading in makes the widget drawable before the class is removed. Fading out sets the class at
// once and unmaps the widget only after kFadeHideMs, so it stays on screen while the style takes
// effect.
void fadeTo(Gtk::Widget& widget, bool shown) {
    auto style = widget.get_style_context();
    if (shown) {
        widget.set_child_visible(true);
        style->remove_class(kFadedClass);
        return;
    }
    // Already faded or fading, so a repeated call starts no second timer.
    if (style->has_class(kFadedClass)) {
        return;
    }
    style->add_class(kFadedClass);
    // Once faded out it takes no pointer events; the timer ends with the widget.
    Glib::signal_timeout().connect(sigc::track_obj(
                                       [&widget] {
                                           // A fadeTo(widget, true) during the delay has removed
                                           // the class, and the widget must then stay visible.
                                           if (widget.get_style_context()->has_class(kFadedClass)) {
                                               widget.set_child_visible(false);
                                           }
                                           return false;
                                       },
                                       widget),
                                   kFadeHideMs);
}

ShareBar::ShareBar(Gdk::RGBA track, Gdk::RGBA fill, bool vertical)
    : m_track(track), m_fill(fill), m_vertical(vertical) {}

void ShareBar::setShare(double share) {
    // NaN and infinities become 0, then the value is limited to 0..1, so 1.4 gives 1. A NaN let
    // through would differ from every stored share and cause a redraw on each call.
    share = std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0);
    if (share != m_share) {
        m_share = share;
        queue_draw();
    }
}

bool ShareBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    // A stroke with round caps along the bar's length draws its rounded ends.
    const double thickness = m_vertical ? width : height;
    const double length = m_vertical ? height : width;
    // Round caps reach half the thickness beyond each end of a line, so the line is inset by that
    // much. A 200 by 3 bar has a span of 197; a share of 0.5 runs from x = 1.5 to 100, and its cap
    // ends at 101.5.
    const double cap = thickness / 2;
    auto stroke = [&](double from, double to, const Gdk::RGBA& color) {
        if (to - from < 0) {
            return;
        }
        Gdk::Cairo::set_source_rgba(cr, color);
        if (m_vertical) {
            // Cairo's y grows downwards, so a vertical bar measures from its bottom edge and fills
            // upwards.
            cr->move_to(cap, height - cap - from);
            cr->line_to(cap, height - cap - to);
        } else {
            cr->move_to(cap + from, cap);
            cr->line_to(cap + to, cap);
        }
        cr->stroke();
    };
    cr->set_line_width(thickness);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    const double span = std::max(length - thickness, 0.0);
    stroke(0, span, m_track);
    // A zero-length line with round caps would still paint a dot, so an empty share draws no fill.
    if (m_share > 0) {
        stroke(0, span * m_share, m_fill);
    }
    return true;
}

namespace {

// One programme line: a badge, the title cut with an ellipsis, and a time at the end.
void buildProgrammeRow(Gtk::Box& row, Gtk::Label& badge, Gtk::Label& title, Gtk::Label& time,
                       const char* badgeClass, const char* titleClass, const char* timeClass) {
    row.set_spacing(8);
    addPlayerStyle(badge, badgeClass);
    addPlayerStyle(title, titleClass);
    addPlayerStyle(time, timeClass);
    title.set_ellipsize(Pango::ELLIPSIZE_END);
    title.set_single_line_mode(true);
    title.set_xalign(0);
    row.pack_start(badge, false, false);
    // Only the title expands, so the badge and the time keep their natural width and the title is
    // what gets cut.
    row.pack_start(title, true, true);
    row.pack_start(time, false, false);
}

}  // namespace

PlayerGuideBox::PlayerGuideBox()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      m_progress(Gdk::RGBA("rgba(255,255,255,0.24)"), palette::amber(), false) {
    addPlayerStyle(*this, "valdora-player-box");
    set_spacing(6);
    buildProgrammeRow(m_nowRow, m_nowBadge, m_nowTitle, m_nowRange, "valdora-player-now",
                      "valdora-player-now-title", "valdora-player-now-range");
    m_progress.set_size_request(-1, 3);
    buildProgrammeRow(m_nextRow, m_nextBadge, m_nextTitle, m_nextStart, "valdora-player-next",
                      "valdora-player-next-title", "valdora-player-next-start");
    pack_start(m_nowRow, false, false);
    pack_start(m_progress, false, false);
    pack_start(m_nextRow, false, false);
}

// Returns false when there is nothing to show: no channel, no loaded guide, or neither a current
// nor a next programme. The rows then keep their earlier content. Otherwise each row is shown or
// hidden on its own.
bool PlayerGuideBox::update(const guide::EpgService& service, const std::string& channelId,
                            guide::TimePoint now) {
    if (channelId.empty() || !service.isLoaded()) {
        return false;
    }
    auto current = service.getCurrentProgram(channelId, now);
    auto next = service.getNextProgram(channelId, now);
    if (!current && !next) {
        return false;
    }
    m_nowRow.set_visible(current.has_value());
    m_progress.set_visible(current.has_value());
    if (current) {
        m_nowBadge.set_text(base::t("now_on"));
        m_nowTitle.set_text(current->title);
        m_nowRange.set_text(current->timeRange());
        m_progress.setShare(current->progress(now));
        m_nowRow.show_all();
        m_progress.show();
    }
    m_nextRow.set_visible(next.has_value());
    if (next) {
        std::string range = next->timeRange();
        m_nextBadge.set_text(base::t("next_up"));
        m_nextTitle.set_text(next->title);
        // Keeps only the start time: "20:15 - 21:00" becomes "20:15". Without the separator,
        // find() gives npos and the whole text stays.
        m_nextStart.set_text(range.substr(0, range.find(" - ")));
        m_nextRow.show_all();
    }
    return true;
}

PlayerVolumeBar::PlayerVolumeBar()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      m_icon(icons::kVolumeUp, 18),
      m_track(Gdk::RGBA("rgba(255,255,255,0.24)"), palette::amber(), true) {
    set_spacing(8);
    m_icon.setColor(Gdk::RGBA("#FFFFFF"));
    m_icon.set_halign(Gtk::ALIGN_CENTER);
    m_track.set_halign(Gtk::ALIGN_CENTER);
    addPlayerStyle(m_percent, "valdora-player-percent");
    pack_start(m_icon, false, false);
    pack_start(m_track, false, false);
    pack_start(m_percent, false, false);
}

// Takes the volume on a scale of 0 to 1, not in percent. Zero shows the muted glyph, values below
// 0.5 the low one, and 0.5 upwards the loud one.
void PlayerVolumeBar::update(double volume, int screenHeight) {
    volume = std::clamp(volume, 0.0, 1.0);
    m_icon.setGlyph(volume <= 0 ? icons::kVolumeOff
                                : (volume < 0.5 ? icons::kVolumeDown : icons::kVolumeUp));
    // Also run from size allocation: only a change may ask for a new layout.
    int trackHeight = std::max(1, static_cast<int>(std::lround(0.42 * screenHeight)));
    int requestedWidth = 0;
    int requestedHeight = 0;
    m_track.get_size_request(requestedWidth, requestedHeight);
    if (requestedHeight != trackHeight) {
        m_track.set_size_request(5, trackHeight);
    }
    m_track.setShare(volume);
    std::string percent = std::to_string(std::lround(volume * 100)) + "%";
    if (percent != m_percent.get_text()) {
        m_percent.set_text(percent);
    }
}

SeekIndicator::SeekIndicator(bool forward)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      m_forward(forward),
      m_icon(forward ? icons::kForward : icons::kRewind, 24) {
    addPlayerStyle(*this, "valdora-player-seek");
    set_spacing(6);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    m_icon.setColor(Gdk::RGBA("#FFFFFF"));
    // The arrows sit on the side the seek moves towards: after the text when going forward, before
    // it when rewinding.
    if (forward) {
        pack_start(m_text, false, false);
        pack_start(m_icon, false, false);
    } else {
        pack_start(m_icon, false, false);
        pack_start(m_text, false, false);
    }
}

// Expects a positive count, since the direction supplies the sign: 10 reads "+10s" or "-10s".
void SeekIndicator::setSeconds(int seconds) {
    m_text.set_text((m_forward ? "+" : "-") + std::to_string(seconds) + "s");
}

}  // namespace valdora::widgets
