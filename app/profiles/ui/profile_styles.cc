/*
 * Turns a profile colour into the forms GTK drawing and GTK CSS take, and attaches CSS to a single
 * widget.
 */
#include "app/profiles/ui/profile_styles.h"

#include <charconv>

namespace valdora::profiles {

Gdk::RGBA rgba(core::ProfileColor colour, double alpha) {
    Gdk::RGBA value;
    value.set_rgba(colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0, alpha);
    return value;
}

std::string cssColour(core::ProfileColor colour, double alpha) {
    char text[16];
    // to_chars ignores the locale, so the decimal separator stays a dot as CSS requires; 0.14
    // gives "0.14" and 1 gives "1.00".
    auto written = std::to_chars(text, text + sizeof text, alpha, std::chars_format::fixed, 2);
    return "rgba(" + std::to_string(colour.red()) + "," + std::to_string(colour.green()) + "," +
           std::to_string(colour.blue()) + "," + std::string(text, written.ptr) + ")";
}

void addProfileColourStyle(Gtk::Widget& widget, const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace valdora::profiles
