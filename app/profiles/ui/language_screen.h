// The language screen: the seven interface languages as radio rows; a choice applies at once and
// restarts navigation.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

#include "engine/navigator.h"

namespace valdora::profiles {

class LanguageScreen : public engine::Screen {
public:
    LanguageScreen();
    ~LanguageScreen() override;

    void rebuild() override;

    // The code of the marked row.
    const std::string& selected() const { return m_selected; }
    // Choosing a row, as a tap on it does.
    void choose(const std::string& code);

private:
    void build();
    void showMarks();

    std::string m_selected = "tr";
    Gtk::Label* m_title = nullptr;
    struct Row {
        std::string code;
        Gtk::Button* button;
        Gtk::Widget* mark;
        Gtk::Widget* emptyMark;
    };
    std::vector<Row> m_rows;
};

}  // namespace valdora::profiles
