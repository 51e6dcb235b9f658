// Pieces shared by the settings and library pages: the app bar with the back arrow and a title.
#pragma once

#include <gtkmm.h>

#include <string>

namespace valdora::widgets {

// A bold label in the page's title style.
Gtk::Label* pageTitle(const std::string& text);

// The back arrow followed by `title` (managed widgets).
Gtk::Box* pageBar(Gtk::Widget& title);

}  // namespace valdora::widgets
