// Pieces of the full-screen player's layers: the screen's styles, the guide box of a live
// channel, the volume bar and a seek indicator.
#pragma once

#include <gtkmm.h>

#include <string>

#include "app/guide/epg_service.h"
#include "engine/material_icon.h"

namespace valdora::widgets {

// Gives `widget` `cssClass`, one of the player classes of the style sheet.
void addPlayerStyle(Gtk::Widget& widget, const char* cssClass);

// Shows or hides `widget` with a fade of the duration its style class gives; hidden, it lets
// the pointer through and keeps its place.
void fadeTo(Gtk::Widget& widget, bool shown);

// A thin horizontal bar filled from the left to a share 0..1.
class ShareBar : public Gtk::DrawingArea {
public:
    ShareBar(Gdk::RGBA track, Gdk::RGBA fill, bool vertical);
    void setShare(double share);
    double share() const { return m_share; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    Gdk::RGBA m_track;
    Gdk::RGBA m_fill;
    bool m_vertical;
    double m_share = 0;
};

// The now and next programmes of a live channel.
class PlayerGuideBox : public Gtk::Box {
public:
    PlayerGuideBox();
    // Fills the box for `channelId`; false when there is nothing to show (no id, no guide
    // loaded, or neither a current nor a next programme).
    bool update(const guide::EpgService& service, const std::string& channelId,
                guide::TimePoint now);

    const Gtk::Label& currentTitle() const { return m_nowTitle; }
    const Gtk::Label& nextTitle() const { return m_nextTitle; }

private:
    Gtk::Box m_nowRow{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label m_nowBadge;
    Gtk::Label m_nowTitle;
    Gtk::Label m_nowRange;
    ShareBar m_progress;
    Gtk::Box m_nextRow{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label m_nextBadge;
    Gtk::Label m_nextTitle;
    Gtk::Label m_nextStart;
};

// The vertical volume bar: icon, track filled to the volume, percentage.
class PlayerVolumeBar : public Gtk::Box {
public:
    PlayerVolumeBar();
    // `volume` 0..1; the track is 0.42 of `screenHeight` high.
    void update(double volume, int screenHeight);
    std::string percentText() const { return m_percent.get_text(); }

private:
    engine::MaterialIcon m_icon;
    ShareBar m_track;
    Gtk::Label m_percent;
};

// "-10s" with a rewind icon, or "+10s" with a fast-forward icon, on a dark rounded box.
class SeekIndicator : public Gtk::Box {
public:
    explicit SeekIndicator(bool forward);
    void setSeconds(int seconds);
    std::string text() const { return m_text.get_text(); }

private:
    bool m_forward;
    engine::MaterialIcon m_icon;
    Gtk::Label m_text;
};

}  // namespace valdora::widgets
