/*
 * Chooses the text size at allocation, when the available width is known. The text is measured at
 * full size, the scale follows from the two widths, and the base class then lays the label out
 * with it.
 */
#include "engine/fitted_label.h"

#include <algorithm>
#include <cmath>

namespace valdora::engine {

FittedLabel::FittedLabel(double minimumScale) : m_minimumScale(minimumScale) {
    set_ellipsize(Pango::ELLIPSIZE_END);
    set_single_line_mode(true);
}

void FittedLabel::on_size_allocate(Gtk::Allocation& allocation) {
    // Measured at the style's own size, whatever size the text is drawn at now.
    Glib::RefPtr<Pango::Layout> layout = create_pango_layout(get_text());
    int textWidth = 0;
    int textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    double scale = 1.0;
    // Text 200 pixels wide in a width of 150 gets 0.75. In 60 it would get 0.3, which a minimum of
    // 0.5 raises to 0.5.
    if (textWidth > allocation.get_width() && textWidth > 0) {
        scale = std::max(m_minimumScale, allocation.get_width() / static_cast<double>(textWidth));
    }
    // Setting attributes can queue another allocation, so an unchanged scale must not set them
    // again.
    if (std::abs(scale - m_scale) > 0.01) {
        m_scale = scale;
        Pango::AttrList attributes;
        // At full scale the list stays empty, which clears an earlier reduction.
        if (scale < 1.0) {
            Pango::FontDescription font = get_style_context()->get_font();
            const double size = font.get_size() * scale;
            auto attribute =
                font.get_size_is_absolute()
                    ? Pango::Attribute::create_attr_size_absolute(static_cast<int>(size))
                    : Pango::Attribute::create_attr_size(static_cast<int>(size));
            attributes.insert(attribute);
        }
        set_attributes(attributes);
    }
    Gtk::Label::on_size_allocate(allocation);
}

}  // namespace valdora::engine
