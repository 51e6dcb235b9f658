// How much of the theme's amber (#FFC107) a widget draws: for the tests of focus rings, which
// show only in what is drawn.
#pragma once

#include <gtkmm.h>

#include <algorithm>

namespace valdora::testing {

// The pixels of the amber drawn in the area of `widget` from (`left`, `top`), `width` by
// `height` (to its right or bottom edge where one is negative).
inline int amberPixels(Gtk::Widget& widget, int left = 0, int top = 0, int width = -1,
                       int height = -1) {
    const int fullWidth = widget.get_allocated_width();
    const int fullHeight = widget.get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, fullWidth, fullHeight);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(widget.gobj(), cr->cobj());
    surface->flush();
    const int right = width < 0 ? fullWidth : std::min(fullWidth, left + width);
    const int bottom = height < 0 ? fullHeight : std::min(fullHeight, top + height);
    int amber = 0;
    for (int y = top; y < bottom; ++y) {
        const auto* line =
            reinterpret_cast<const guint32*>(surface->get_data() + y * surface->get_stride());
        for (int x = left; x < right; ++x) {
            const int r = (line[x] >> 16) & 0xFF;
            const int g = (line[x] >> 8) & 0xFF;
            const int b = line[x] & 0xFF;
            amber += r > 230 && g > 160 && g < 215 && b < 60;
        }
    }
    return amber;
}

}  // namespace valdora::testing
