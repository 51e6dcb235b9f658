// The seek bar of the full-screen player's controls bar.
#pragma once

#include <gtkmm.h>

namespace valdora::player {

// The seek bar: the played part in amber over the buffered part; a press seeks to its
// fraction, a drag seeks continuously and the release seeks once more.
class PlayerSeekBar : public Gtk::DrawingArea {
public:
    PlayerSeekBar();
    void setProgress(double position, double buffered, double duration);
    bool held() const { return m_held; }
    // The fraction (0..1) of the bar a seek went to, and whether the press continues.
    sigc::signal<void, double>& signalSeek() { return m_seek; }
    sigc::signal<void, bool>& signalHeld() { return m_heldChanged; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;

private:
    void seekAt(double x);

    double m_position = 0;
    double m_buffered = 0;
    double m_duration = 0;
    bool m_held = false;
    bool m_hovered = false;
    sigc::signal<void, double> m_seek;
    sigc::signal<void, bool> m_heldChanged;
};

}  // namespace valdora::player
