/*
 * Paints an icon with one line of text below it, both centred in a common column. The height comes
 * from the icon, the gap and the font, not from the text. New text or a new column width therefore
 * needs only a redraw.
 */
#include "app/widgets/empty_notice.h"

#include <algorithm>

namespace valdora::widgets {

EmptyNotice::EmptyNotice(engine::MaterialGlyph glyph, int glyphSize, Gdk::RGBA glyphColour,
                         int spacing)
    : m_glyph(glyph), m_glyphSize(glyphSize), m_glyphColour(glyphColour), m_spacing(spacing) {
    get_accessible()->set_role(Atk::ROLE_LABEL);
}

void EmptyNotice::setText(const Glib::ustring& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    get_accessible()->set_name(text);
    queue_draw();
}

void EmptyNotice::setColumnWidth(int width) {
    if (width != m_columnWidth) {
        m_columnWidth = width;
        queue_draw();
    }
}

void EmptyNotice::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
}

void EmptyNotice::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = m_glyphSize + m_spacing + lineHeight();
}

int EmptyNotice::lineHeight() const {
    // An empty layout still has the height of one line in the widget's font.
    Glib::RefPtr<Pango::Layout> line =
        const_cast<EmptyNotice*>(this)->create_pango_layout(Glib::ustring());
    Pango::Rectangle ink, logical;
    line->get_extents(ink, logical);
    return PANGO_PIXELS_CEIL(logical.get_height());
}

bool EmptyNotice::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int width = get_allocated_width();
    Glib::RefPtr<Pango::Layout> line = create_pango_layout(m_text);
    Pango::Rectangle ink, logical;
    line->get_extents(ink, logical);
    if (PANGO_PIXELS_CEIL(logical.get_width()) > width) {
        line->set_width(width * PANGO_SCALE);
        line->set_ellipsize(Pango::ELLIPSIZE_END);
        // Measured again, since the cut text is narrower than before.
        line->get_extents(ink, logical);
    }
    const int textWidth = PANGO_PIXELS_CEIL(logical.get_width());
    // Whole pixels as a centred box and its centred children would be placed.
    const int column = std::min(width, std::max({m_glyphSize, textWidth, m_columnWidth}));
    // Halves are rounded down: a width of 400, an icon of 64 and a text of 121 give a column of
    // 121 at 139, with the icon at 139 + 28 = 167.
    const int left = (width - column) / 2;
    engine::drawMaterialIcon(cr, *this, m_glyph, m_glyphSize, m_glyphColour,
                             left + (column - m_glyphSize) / 2, 0);
    get_style_context()->render_layout(
        cr, left + (column - textWidth) / 2 - PANGO_PIXELS(logical.get_x()),
        m_glyphSize + m_spacing, line);
    return true;
}

}  // namespace valdora::widgets
