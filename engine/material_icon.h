// Material icons drawn from the installed Material Icons font, with GTK symbolic icons standing
// in for glyphs the font lacks.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valdora::engine {

inline constexpr const char* kMaterialIconsFamily = "Material Icons";

// An icon as profile records and screens know it: its name and its stored code point.
// Installed fonts number many glyphs differently from the stored code points, so the name (a
// ligature of the font) is tried first and the code point only when the name is empty.
struct MaterialGlyph {
    std::string_view name;
    std::uint32_t codePoint = 0;
};

inline constexpr MaterialGlyph kArrowBack{"arrow_back", 0xE5C4};
inline constexpr MaterialGlyph kPlayCircle{"play_circle", 0xE1C4};

// How `glyph` is drawn: the font text to shape (empty when the font cannot draw it) and,
// otherwise, the GTK symbolic icon used instead. Main loop only.
struct MaterialIconSource {
    std::string fontText;
    std::string fallbackIconName;
};
[[nodiscard]] MaterialIconSource resolveMaterialIcon(const MaterialGlyph& glyph);

// Draws `glyph` at `size` pixels, centred in the square at (x, y), in `color`.
void drawMaterialIcon(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const MaterialGlyph& glyph, int size, const Gdk::RGBA& color, double x,
                      double y);

// A square widget showing one icon. Without an explicit colour it uses the CSS text colour of
// its own style, so focus rules of the theme recolour it.
class MaterialIcon : public Gtk::DrawingArea {
public:
    MaterialIcon(MaterialGlyph glyph, int size);

    void setGlyph(MaterialGlyph glyph);
    void setColor(std::optional<Gdk::RGBA> color);
    const MaterialGlyph& glyph() const { return m_glyph; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    MaterialGlyph m_glyph;
    int m_size;
    std::optional<Gdk::RGBA> m_color;
};

}  // namespace valdora::engine
