// Pieces of the welcome screen's form: the tab chips, a labelled field, and the styles its
// fields and buttons share.
#pragma once

#include <gtkmm.h>

#include <functional>

namespace valdora::profiles {

inline constexpr int kWelcomeColumnWidth = 600;

inline constexpr const char* kFieldCss =
    "entry { background-image: none; background-color: #1E293B; color: #F1F5F9;"
    " border: 1.5px solid transparent; border-radius: 10px; padding: 8px; box-shadow: none; }"
    " entry:focus { border-color: #FFC107; }"
    " entry image { color: #94A3B8; }";
inline constexpr const char* kButtonFocusCss = "button:focus { box-shadow: 0 0 0 3px white; }";

// One of the two tabs: amber with a black bold label when selected, dimmed otherwise.
class TabChip : public Gtk::Button {
public:
    explicit TabChip(std::function<void()> onTap);
    void setSelected(bool selected);

protected:
    void on_clicked() override;

private:
    std::function<void()> m_onTap;
};

// A labelled one-line field with a small grey icon before its text.
struct Field {
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label label;
    Gtk::Entry entry;

    Field(const char* name, const char* iconName);
};

}  // namespace valdora::profiles
