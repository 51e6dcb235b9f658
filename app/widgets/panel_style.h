// One style sheet per panel, shared by its widgets, with the class a widget is drawn by; and
// the colours both panels of the right and middle panes share.
#pragma once

#include <gtkmm.h>

#include "app/widgets/palette.h"

namespace valdora::browser {

// What both panels draw alike.
inline constexpr const char* kPanelAmber = palette::kAmberHex;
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
