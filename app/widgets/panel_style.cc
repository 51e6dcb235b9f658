#include "app/widgets/panel_style.h"

namespace valdora::widgets {

Glib::RefPtr<Gtk::CssProvider> styleSheet(const char* css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    return provider;
}

void addStyle(Gtk::Widget& widget, const Glib::RefPtr<Gtk::CssProvider>& sheet,
              const char* cssClass) {
    widget.get_style_context()->add_provider(sheet, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (cssClass && *cssClass) {
        widget.get_style_context()->add_class(cssClass);
    }
}

void setStyleClass(Gtk::Widget& widget, const char* cssClass, bool on) {
    if (on) {
        widget.get_style_context()->add_class(cssClass);
    } else {
        widget.get_style_context()->remove_class(cssClass);
    }
}

}  // namespace valdora::widgets
