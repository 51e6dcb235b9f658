/*
 * Shows the time in a bold white label, with a one-second timer that runs only while the label is
 * mapped.
 */
#include "app/widgets/clock_text.h"

#include <ctime>

#include "platform/clock.h"

namespace valdora::widgets {

std::string formatClockTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Five characters and the closing null need six bytes.
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

ClockText::ClockText(Clock clock) : m_clock(clock ? std::move(clock) : Clock(platform::wallNow)) {
    Pango::AttrList attrs;
    auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    auto size = Pango::Attribute::create_attr_size(12 * PANGO_SCALE);
    auto spacing = Pango::Attribute::create_attr_letter_spacing(1 * PANGO_SCALE);
    auto white = Pango::Attribute::create_attr_foreground(65535, 65535, 65535);
    attrs.insert(weight);
    attrs.insert(size);
    attrs.insert(spacing);
    attrs.insert(white);
    set_attributes(attrs);
    tick();
}

ClockText::~ClockText() {
    m_timer.disconnect();
}

void ClockText::tick() {
    m_time = formatClockTime(m_clock());
    // Setting equal text would lay the label out again every second for nothing.
    if (get_text() != m_time) {
        set_text(m_time);
    }
}

void ClockText::on_map() {
    Gtk::Label::on_map();
    // The text may be old after a time unmapped, so it is refreshed without waiting a second.
    tick();
    // Drops any earlier timer, so two never run together.
    m_timer.disconnect();
    m_timer = Glib::signal_timeout().connect(
        [this] {
            tick();
            // True keeps the timer running.
            return true;
        },
        1000);
}

void ClockText::on_unmap() {
    m_timer.disconnect();
    Gtk::Label::on_unmap();
}

}  // namespace valdora::widgets
