/*
 * Draws a Material icon as text when the installed font shapes its name or code point into one
 * glyph, and otherwise as a recoloured symbolic icon of the GTK theme. A trial layout settles the
 * choice the first time a glyph is asked for, and a static map keeps it for the rest of the run,
 * so a font installed later changes nothing for glyphs already looked up. The widget holds glyph,
 * size and optional colour, works out where the square goes and leaves the drawing to
 * `drawMaterialIcon`, which consults the same map at every draw.
 */
#include "engine/material_icon.h"

#include <pango/pangocairo.h>

#include <array>
#include <map>
#include <utility>

namespace valdora::engine {

namespace {

// Symbolic icons of the GTK theme that fit the Material icons the application uses.
constexpr std::array<std::pair<std::string_view, const char*>, 26> kFallbacks = {{
    {"tv", "tv-symbolic"},
    {"movie", "camera-video-symbolic"},
    {"family_restroom", "system-users-symbolic"},
    {"child_care", "face-smile-symbolic"},
    {"sports_esports", "input-gaming-symbolic"},
    {"music_note", "emblem-music-symbolic"},
    {"public", "network-workgroup-symbolic"},
    {"workspace_premium", "starred-symbolic"},
    {"theaters", "emblem-videos-symbolic"},
    {"live_tv", "video-display-symbolic"},
    {"local_movies", "emblem-videos-symbolic"},
    {"sports_soccer", "emoji-activities-symbolic"},
    {"sports_basketball", "emoji-activities-symbolic"},
    {"sports_motorsports", "emoji-travel-symbolic"},
    {"menu_book", "accessories-dictionary-symbolic"},
    {"pets", "emoji-nature-symbolic"},
    {"favorite", "emblem-favorite-symbolic"},
    {"star", "starred-symbolic"},
    {"home", "go-home-symbolic"},
    {"work", "emblem-documents-symbolic"},
    {"school", "accessories-dictionary-symbolic"},
    {"flight", "emoji-travel-symbolic"},
    {"restaurant", "emoji-food-symbolic"},
    {"rocket_launch", "emoji-travel-symbolic"},
    {"arrow_back", "go-previous-symbolic"},
    {"play_circle", "media-playback-start-symbolic"},
}};
// Used for a name the table lacks and, in `drawMaterialIcon`, for a table icon the theme lacks.
constexpr const char* kUnknownFallback = "image-missing-symbolic";

std::string utf8Of(std::uint32_t codePoint) {
    char buf[8];
    // The call writes no terminating zero, so the returned length bounds the string. U+E5C4
    // becomes the three bytes EE 97 84.
    int len = g_unichar_to_utf8(static_cast<gunichar>(codePoint), buf);
    return std::string(buf, static_cast<std::size_t>(len));
}

// The caller frees the description. An absolute size is in device units rather than points, so the
// screen's DPI does not change it; 24 pixels are 24 * 1024 = 24576 Pango units.
PangoFontDescription* iconFont(int size) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, kMaterialIconsFamily);
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    return desc;
}

// Whether the font shapes `text` into exactly one real glyph of the Material Icons family
// (a name through its ligature table, or a single code point it maps).
bool fontDrawsAsOneGlyph(const std::string& text) {
    // Pango owns the default font map, so it is not released below with the context, layout and
    // description.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* desc = iconFont(24);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    bool ok = false;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    // A name without a ligature shapes into one glyph per letter, and text that needs several
    // fonts into several runs; both count as not drawable.
    if (line && line->runs && !line->runs->next) {
        auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
        if (run->glyphs->num_glyphs == 1 &&
            !(run->glyphs->glyphs[0].glyph & PANGO_GLYPH_UNKNOWN_FLAG) &&
            run->glyphs->glyphs[0].glyph != PANGO_GLYPH_EMPTY) {
            // Pango quietly substitutes another font when the family is missing or lacks the
            // character, so a single glyph proves nothing until the family actually used is
            // compared. `family` belongs to `used` and must be read before that is freed.
            PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
            const char* family = pango_font_description_get_family(used);
            ok = family && g_ascii_strcasecmp(family, kMaterialIconsFamily) == 0;
            pango_font_description_free(used);
        }
    }
    pango_font_description_free(desc);
    g_object_unref(layout);
    g_object_unref(context);
    return ok;
}

// A glyph known only by its code point has an empty name, matches no row and gets the unknown
// icon.
const char* fallbackFor(std::string_view name) {
    for (const auto& [material, gtkName] : kFallbacks) {
        if (material == name) {
            return gtkName;
        }
    }
    return kUnknownFallback;
}

}  // namespace

MaterialIconSource resolveMaterialIcon(const MaterialGlyph& glyph) {
    // Shaping is cheap but not free, and icons are drawn on every frame.
    static std::map<std::pair<std::string, std::uint32_t>, MaterialIconSource> known;
    // The key copies the name because the glyph holds only a view, whose characters may be gone
    // while the map lives on.
    auto key = std::make_pair(std::string(glyph.name), glyph.codePoint);
    if (auto it = known.find(key); it != known.end()) {
        return it->second;
    }
    MaterialIconSource source;
    std::string text = glyph.name.empty() ? utf8Of(glyph.codePoint) : std::string(glyph.name);
    // One of the two fields is filled and the other stays empty; `drawMaterialIcon` chooses its
    // path by `fontText` alone.
    if (fontDrawsAsOneGlyph(text)) {
        source.fontText = std::move(text);
    } else {
        source.fallbackIconName = fallbackFor(glyph.name);
    }
    known.emplace(std::move(key), source);
    return source;
}

void drawMaterialIcon(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const MaterialGlyph& glyph, int size, const Gdk::RGBA& color, double x,
                      double y) {
    const MaterialIconSource source = resolveMaterialIcon(glyph);
    cr->save();
    if (!source.fontText.empty()) {
        PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
        PangoFontDescription* desc = iconFont(size);
        pango_layout_set_font_description(layout, desc);
        pango_layout_set_text(layout, source.fontText.c_str(),
                              static_cast<int>(source.fontText.size()));
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(),
                            color.get_alpha());
        // Centres the logical box, which may be larger than the square: at size 24 a box 28 high
        // starts 2 pixels above y.
        cr->move_to(x + (size - logical.width) / 2.0, y + (size - logical.height) / 2.0);
        pango_cairo_show_layout(cr->cobj(), layout);
        pango_font_description_free(desc);
        g_object_unref(layout);
    } else {
        auto theme = Gtk::IconTheme::get_for_screen(widget.get_screen());
        // On a screen with scale factor 2, a 24 pixel icon is loaded 48 pixels wide and drawn at
        // half scale below, which keeps it sharp.
        const int scale = widget.get_scale_factor();
        Gtk::IconInfo info =
            theme->lookup_icon(source.fallbackIconName, size, scale, Gtk::ICON_LOOKUP_FORCE_SIZE);
        if (!info) {
            info = theme->lookup_icon(kUnknownFallback, size, scale, Gtk::ICON_LOOKUP_FORCE_SIZE);
        }
        if (info) {
            GError* error = nullptr;
            GdkPixbuf* pixbuf = gtk_icon_info_load_symbolic(info.gobj(), color.gobj(), nullptr,
                                                            nullptr, nullptr, nullptr, &error);
            if (pixbuf) {
                // Moving comes before scaling; the other way round, x and y would be shrunk as
                // well. The final restore undoes both for the caller.
                cr->translate(x, y);
                cr->scale(1.0 / scale, 1.0 / scale);
                gdk_cairo_set_source_pixbuf(cr->cobj(), pixbuf, 0, 0);
                cr->paint();
                g_object_unref(pixbuf);
            }
            // Does nothing when no error was set. An icon that fails to load leaves the square
            // empty.
            g_clear_error(&error);
        }
    }
    cr->restore();
}

MaterialIcon::MaterialIcon(MaterialGlyph glyph, int size) : m_glyph(glyph), m_size(size) {
    set_size_request(size, size);
}

// Screens set their icons again at every update (a player's at each position change): an
// unchanged icon is not drawn again, since a redraw over a video costs a frame.
void MaterialIcon::setGlyph(MaterialGlyph glyph) {
    if (glyph.codePoint == m_glyph.codePoint && glyph.name == m_glyph.name) {
        return;
    }
    // Copies only the view of the name, whose characters must stay alive while it is stored: the
    // comparison above and later draws read them.
    m_glyph = glyph;
    queue_draw();
}

// An empty value goes back to the colour of the widget's style.
void MaterialIcon::setColor(std::optional<Gdk::RGBA> color) {
    if (color == m_color) {
        return;
    }
    m_color = std::move(color);
    queue_draw();
}

bool MaterialIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The style colour is looked up at each draw for the current state, so it is never stale after
    // a focus change.
    const Gdk::RGBA color = m_color ? *m_color : get_style_context()->get_color(get_state_flags());
    // The allocation can exceed the requested square: 40 pixels of width for a 24 pixel icon give
    // x = 8.
    const double x = (get_allocated_width() - m_size) / 2.0;
    const double y = (get_allocated_height() - m_size) / 2.0;
    drawMaterialIcon(cr, *this, m_glyph, m_size, color, x, y);
    return true;
}

}  // namespace valdora::engine
