/*
 * Changes a label's text only when the new string differs.
 */
#include "app/multiview/ui/multi_view_style.h"

namespace valdora::multiview {

void setLabelText(Gtk::Label& label, const std::string& text) {
    if (label.get_text() != text) {
        label.set_text(text);
    }
}

}  // namespace valdora::multiview
