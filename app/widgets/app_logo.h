// The application's logo (the picture compiled into the library), drawn square at a given size.
#pragma once

#include <gtkmm.h>

namespace valdora::widgets {

// The logo picture at its own size, loaded once; none when the resource cannot be read.
[[nodiscard]] Glib::RefPtr<Gdk::Pixbuf> appLogoPicture();

class AppLogo : public Gtk::DrawingArea {
public:
    // `size` is the side in logical pixels; the picture is scaled for the screen's scale factor.
    explicit AppLogo(int size);

    int size() const { return m_size; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    int m_size;
    Glib::RefPtr<Gdk::Pixbuf> m_scaled;
};

}  // namespace valdora::widgets
