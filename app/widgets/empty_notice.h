// An icon over a line of text, centred in the width given: the notice of an empty page.
#pragma once

#include <gtkmm.h>

#include "engine/material_icon.h"

namespace valdora::widgets {

// Drawn where a box of its icon and a label would be, centred as wide as the widest of them
// (and of the widget below it, see setColumnWidth), the text in the font and colour of its
// style and cut with an ellipsis where it is wider than the page. It asks for no width and a
// fixed height, so a new text is only drawn again: a label asks for the size of each new text,
// which lays out the whole window. Assistive technologies read it as a label of its text.
class EmptyNotice : public Gtk::DrawingArea {
public:
    EmptyNotice(engine::MaterialGlyph glyph, int glyphSize, Gdk::RGBA glyphColour, int spacing);

    void setText(const Glib::ustring& text);
    const Glib::ustring& text() const { return m_text; }
    // The natural width of what is centred with the notice in one column (0 for none).
    void setColumnWidth(int width);

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    int lineHeight() const;

    engine::MaterialGlyph m_glyph;
    int m_glyphSize;
    Gdk::RGBA m_glyphColour;
    int m_spacing;
    int m_columnWidth = 0;
    Glib::ustring m_text;
};

}  // namespace valdora::widgets
