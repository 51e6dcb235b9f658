/*
 * Draws by loading the text and width into a cached Pango layout and showing it with its top left
 * corner at (x, y). The layout belongs to one Pango context, so drawing for a widget with another
 * context builds a new one.
 */
#include "app/widgets/text_line.h"

#include <algorithm>

namespace valdora::widgets {

TextLine::TextLine(int pixelSize, bool bold) {
    m_font.set_family("Sans");
    // An absolute size is in device units, not points: 14 pixels give 14 × 1024 = 14336.
    m_font.set_absolute_size(pixelSize * PANGO_SCALE);
    m_font.set_weight(bold ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
}

void TextLine::draw(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                    const std::string& text, double x, double y, double width) {
    Glib::RefPtr<Pango::Context> context = widget.get_pango_context();
    if (!m_layout || context != m_context) {
        m_context = context;
        m_layout = Pango::Layout::create(context);
        m_layout->set_font_description(m_font);
        m_layout->set_ellipsize(Pango::ELLIPSIZE_END);
    } else {
        // The widget's context is changed in place when its style or screen changes.
        m_layout->context_changed();
    }
    m_layout->set_text(text);
    // At least one pixel, because a negative width would turn off the limit and with it the
    // ellipsis.
    m_layout->set_width(static_cast<int>(std::max(1.0, width) * PANGO_SCALE));
    cr->move_to(x, y);
    m_layout->show_in_cairo_context(cr);
}

}  // namespace valdora::widgets
