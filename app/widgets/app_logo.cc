/*
 * Loads the logo once for the whole process and paints it centred, from a scaled copy that each
 * widget keeps between draws.
 */
#include "app/widgets/app_logo.h"

#include <string>

#include "platform/log.h"

namespace valdora::widgets {

namespace {
constexpr const char* kLogoResource = "/org/valdora/valdora_iptv_player/logo.png";
}  // namespace

Glib::RefPtr<Gdk::Pixbuf> appLogoPicture() {
    // The loader runs on the first call only. A failure is remembered as an empty picture, so it
    // is logged once and not tried again.
    static const Glib::RefPtr<Gdk::Pixbuf> picture = []() -> Glib::RefPtr<Gdk::Pixbuf> {
        try {
            return Gdk::Pixbuf::create_from_resource(kLogoResource);
        } catch (const Glib::Error& error) {
            platform::log("[Logo] Logo yüklenemedi: " + std::string(error.what()));
            return {};
        }
    }();
    return picture;
}

AppLogo::AppLogo(int size) : m_size(size) {
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
}

bool AppLogo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Glib::RefPtr<Gdk::Pixbuf> picture = appLogoPicture();
    if (!picture) {
        return true;
    }
    // Scaled once per device size from the large picture, so the small marks stay sharp.
    const int scale = get_scale_factor();
    const int pixels = m_size * scale;
    // With size 48 and scale factor 2 the copy is 96 pixels wide; at factor 1 it no longer fits
    // and is made again at 48.
    if (!m_scaled || m_scaled->get_width() != pixels) {
        m_scaled = picture->scale_simple(pixels, pixels, Gdk::INTERP_HYPER);
    }
    const double x = (get_allocated_width() - m_size) / 2.0;
    const double y = (get_allocated_height() - m_size) / 2.0;
    cr->translate(x, y);
    // Cancels the scale factor, so one picture pixel covers one device pixel.
    cr->scale(1.0 / scale, 1.0 / scale);
    Gdk::Cairo::set_source_pixbuf(cr, m_scaled, 0, 0);
    cr->paint();
    return true;
}

}  // namespace valdora::widgets
