// One style sheet per panel, shared by its widgets, with the class a widget is drawn by; and
// the icons and colours both panels of the right and middle panes share.
#pragma once

#include <gtkmm.h>

#include "engine/material_icon.h"

namespace valdora::browser {

// What both panels draw alike.
inline constexpr engine::MaterialGlyph kFullScreenGlyph{"fullscreen", 0xE5D0};
inline constexpr engine::MaterialGlyph kDownloadGlyph{"file_download", 0xE2C4};
inline constexpr const char* kPanelAmber = "#FFC107";
// Artwork hosts refuse requests without a browser's User-Agent.
inline constexpr const char* kArtworkAgent = "Mozilla/5.0";

// A provider loaded from `css`; callers keep one per sheet.
[[nodiscard]] Glib::RefPtr<Gtk::CssProvider> styleSheet(const char* css);

// Applies `sheet` to `widget` and gives it `cssClass` (none when empty): selectors of the sheet
// that name the classes of enclosing widgets match only widgets the sheet was applied to.
void addStyle(Gtk::Widget& widget, const Glib::RefPtr<Gtk::CssProvider>& sheet,
              const char* cssClass);

// Adds or removes `cssClass`.
void setStyleClass(Gtk::Widget& widget, const char* cssClass, bool on);

}  // namespace valdora::browser
