// The wall clock of the player overlay: local hours and minutes, refreshed every second.
#pragma once

#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <string>

namespace valdora::widgets {

// "HH:MM" on the 24-hour clock in the local time zone.
[[nodiscard]] std::string formatClockTime(std::chrono::system_clock::time_point time);

class ClockText : public Gtk::Label {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // `clock` gives the current time (the system clock when empty).
    explicit ClockText(Clock clock = {});
    ~ClockText() override;

    // The text shown now (formatted again on each tick while shown).
    std::string time() const { return m_time; }
    // Formats the current time again, as a tick does.
    void tick();

protected:
    void on_map() override;
    void on_unmap() override;

private:
    Clock m_clock;
    std::string m_time;
    sigc::connection m_timer;
};

}  // namespace valdora::widgets
