// The content browser's three panes side by side with the two draggable dividers: the widths
// follow the pane formula at every allocation, so a window resize keeps the proportions.
#pragma once

#include <gtkmm.h>

#include <array>
#include <functional>

#include "app/browser/pane_layout.h"

namespace valdora::browser {

// A 6-pixel strip with a centred handle and the column-resize cursor; reports horizontal drags
// as the distance from where the drag began.
class PaneDivider : public Gtk::EventBox {
public:
    PaneDivider();

    sigc::signal<void()>& signalDragBegin() { return m_begin; }
    sigc::signal<void(double)>& signalDragMoved() { return m_moved; }

protected:
    void on_realize() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_release_event(GdkEventButton* event) override;

private:
    bool m_dragging = false;
    double m_startX = 0;
    sigc::signal<void()> m_begin;
    sigc::signal<void(double)> m_moved;
};

class PaneRow : public Gtk::Container {
public:
    // `widths` gives the pane widths for the row's width.
    using Widths = std::function<PaneWidths(double width)>;

    PaneRow(Gtk::Widget& left, Gtk::Widget& middle, Gtk::Widget& right, Widths widths);
    ~PaneRow() override;

    PaneDivider& leftDivider() { return m_leftDivider; }
    PaneDivider& rightDivider() { return m_rightDivider; }
    // The widths given at the last allocation.
    const PaneWidths& lastWidths() const { return m_last; }
    double lastWidth() const { return m_lastWidth; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum,
                                              int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    GType child_type_vfunc() const override;

private:
    PaneDivider m_leftDivider;
    PaneDivider m_rightDivider;
    std::array<Gtk::Widget*, 5> m_children{};
    Widths m_widths;
    PaneWidths m_last;
    double m_lastWidth = 0;
};

}  // namespace valdora::browser
