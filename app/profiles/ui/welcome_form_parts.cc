#include "app/profiles/ui/welcome_form_parts.h"

#include <utility>

#include "app/profiles/ui/profile_styles.h"

namespace valdora::profiles {

TabChip::TabChip(std::function<void()> onTap) : m_onTap(std::move(onTap)) {
    set_relief(Gtk::RELIEF_NONE);
    set_can_focus(true);
    widgets::addCss(*this,
                    "button { border-radius: 18px; padding: 6px 18px; background-image: none;"
                    " background-color: transparent; color: rgba(241,245,249,0.6); border: none;"
                    " box-shadow: none; transition: all 200ms ease-out; }"
                    " button label { font-size: 12px; }"
                    " button.selected { background-color: #FFC107; color: black; }"
                    " button.selected label { font-weight: bold; }"
                    " button:focus { box-shadow: 0 0 0 2px white; }");
}

void TabChip::setSelected(bool selected) {
    if (selected) {
        get_style_context()->add_class("selected");
    } else {
        get_style_context()->remove_class("selected");
    }
}

void TabChip::on_clicked() {
    m_onTap();
}

Field::Field(const char* name, const char* iconName) {
    entry.set_name(name);
    entry.set_icon_from_icon_name(iconName, Gtk::ENTRY_ICON_PRIMARY);
    entry.set_activates_default(false);
    widgets::addCss(entry, kFieldCss);
    label.set_xalign(0);
    widgets::addCss(label, "label { color: #94A3B8; font-size: 12px; }");
    box.pack_start(label, false, false);
    box.pack_start(entry, false, false);
}

}  // namespace valdora::profiles
