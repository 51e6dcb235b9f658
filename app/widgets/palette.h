// The colours code paints with (Cairo, icon glyphs, painted rows), as CSS colour strings, as GDK
// colours and as Cairo components. The style sheet (assets/theme.css) names the same amber.
#pragma once

#include <gdkmm/rgba.h>

namespace valdora::widgets::palette {

inline constexpr const char* kAmberHex = "#FFC107";
inline constexpr const char* kWhiteHex = "#FFFFFF";
inline constexpr double kAmberR = 1.0, kAmberG = 0xC1 / 255.0, kAmberB = 0x07 / 255.0;

// The amber as a GDK colour.
[[nodiscard]] inline Gdk::RGBA amber() {
    return Gdk::RGBA(kAmberHex);
}

}  // namespace valdora::widgets::palette
