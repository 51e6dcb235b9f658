/*
 * Switches a CSS class on a widget's style context; repeating a call with the same `on` changes
 * nothing.
 */
#include "app/widgets/panel_style.h"

namespace valdora::widgets {

void setStyleClass(Gtk::Widget& widget, const char* cssClass, bool on) {
    if (on) {
        widget.get_style_context()->add_class(cssClass);
    } else {
        widget.get_style_context()->remove_class(cssClass);
    }
}

}  // namespace valdora::widgets
