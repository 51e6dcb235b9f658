// Pieces of the welcome screen's form: the tab chips and a labelled field.
#pragma once

#include <gtkmm.h>

#include <functional>

namespace valdora::profiles {

inline constexpr int kWelcomeColumnWidth = 600;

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
