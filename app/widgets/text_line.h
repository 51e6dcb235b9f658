// One line of plain text in one font, drawn by the painters of the virtualised lists.
#pragma once

#include <gtkmm.h>

#include <string>

namespace valdora::widgets {

// Draws text (never markup) cut with an ellipsis at the width given, in the widget's own Pango
// context. One layout serves every line drawn: making a layout and setting its font for each
// line cost more than shaping the line. Main loop only.
class TextLine {
public:
    TextLine(int pixelSize, bool bold);

    void draw(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const std::string& text,
              double x, double y, double width);

private:
    Pango::FontDescription m_font;
    Glib::RefPtr<Pango::Layout> m_layout;
    Glib::RefPtr<Pango::Context> m_context;
};

}  // namespace valdora::widgets
