/*
 * Sets up the widgets of the welcome form; their look comes from CSS classes, and a chip's
 * selected state is nothing but one more class on it.
 */
#include "app/profiles/ui/welcome_form_parts.h"

#include <utility>

#include "app/profiles/ui/profile_styles.h"

namespace valdora::profiles {

TabChip::TabChip(std::function<void()> onTap) : m_onTap(std::move(onTap)) {
    set_relief(Gtk::RELIEF_NONE);
    set_can_focus(true);
    get_style_context()->add_class("valdora-welcome-tab");
}

void TabChip::setSelected(bool selected) {
    if (selected) {
        get_style_context()->add_class("selected");
    } else {
        get_style_context()->remove_class("selected");
    }
}

void TabChip::on_clicked() {
    // An empty function would throw here, so a chip has to be built with a callable one.
    m_onTap();
}

Field::Field(const char* name, const char* iconName) {
    entry.set_name(name);
    entry.set_icon_from_icon_name(iconName, Gtk::ENTRY_ICON_PRIMARY);
    // Enter is left to the activate handlers the welcome screen connects.
    entry.set_activates_default(false);
    entry.get_style_context()->add_class("valdora-welcome-field");
    label.set_xalign(0);
    label.get_style_context()->add_class("valdora-field-label");
    box.pack_start(label, false, false);
    box.pack_start(entry, false, false);
}

}  // namespace valdora::profiles
