/*
 * Lists the interface languages as radio rows and applies the one chosen. The marked code starts
 * from the stored setting; choosing another row moves the mark, writes the setting and then
 * replaces the whole navigation stack with the startup route. Rows are built once and afterwards
 * only their marks change.
 */
#include "app/profiles/ui/language_screen.h"

#include <memory>

#include "app/base/localisation.h"
#include "app/profiles/language_choice.h"
#include "app/routes.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/page_bar.h"
#include "app/widgets/palette.h"
#include "engine/focus.h"
#include "engine/material_icon.h"
#include "platform/settings_store.h"

namespace valdora::profiles {

namespace {}  // namespace

// Read before build(), which ends by marking the row with this code.
LanguageScreen::LanguageScreen() : m_selected(storedLanguage(platform::settings())) {
    set_name("language-screen");
    build();
}

LanguageScreen::~LanguageScreen() = default;

// Only the title is translated: the rows stay, so a choice never destroys the row it came from.
void LanguageScreen::rebuild() {
    m_title->set_text(base::t("language_options"));
}

void LanguageScreen::build() {
    m_title = widgets::pageTitle(base::t("language_options"));
    pack_start(*widgets::pageBar(*m_title), false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    list->set_margin_start(20);
    list->set_margin_end(20);
    list->set_margin_top(8);
    list->set_margin_bottom(20);
    for (const LanguageEntry& entry : kLanguageEntries) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_name(std::string("language-") + std::string(entry.code));
        engine::addFocusStyles(*button, engine::FocusRing);
        button->get_style_context()->add_class("valdora-language-option");
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14));
        // Each row holds both the checked and the unchecked icon. Switching which one is visible
        // moves the mark without rebuilding any row.
        auto* mark = Gtk::manage(new engine::MaterialIcon(widgets::icons::kRadioButtonChecked, 22));
        mark->setColor(widgets::palette::amber());
        auto* emptyMark =
            Gtk::manage(new engine::MaterialIcon(widgets::icons::kRadioButtonUnchecked, 22));
        emptyMark->setColor(Gdk::RGBA("#64748B"));
        // The casts give both pointers one type, which the braced list needs.
        for (Gtk::Widget* m :
             {static_cast<Gtk::Widget*>(mark), static_cast<Gtk::Widget*>(emptyMark)}) {
            // Otherwise show_all() would show both icons of every row at once.
            m->set_no_show_all(true);
            row->pack_start(*m, false, false);
        }
        auto* name = Gtk::manage(new Gtk::Label(std::string(entry.name)));
        name->set_xalign(0);
        name->get_style_context()->add_class("valdora-language-name");
        row->pack_start(*name, true, true);
        button->add(*row);
        button->get_accessible()->set_name(std::string(entry.name));
        // The handler keeps its own copy of the code, so it depends neither on the loop variable
        // nor on the row list.
        const std::string code(entry.code);
        button->signal_clicked().connect([this, code] { choose(code); });
        list->pack_start(*button, false, false);
        // These pointers own nothing: the widgets belong to their containers and stay valid only
        // as long as the rows are not taken down.
        m_rows.push_back({code, button, mark, emptyMark});
    }
    scroller->add(*list);
    pack_start(*scroller, true, true);
    show_all();
    // Has to follow the filling of m_rows, as until then both icons of each row are hidden.
    showMarks();
}

// Compares every row with m_selected, so the old mark goes as the new one appears. A code that no
// row has leaves all of them unmarked.
void LanguageScreen::showMarks() {
    for (const Row& row : m_rows) {
        const bool marked = row.code == m_selected;
        row.mark->set_visible(marked);
        row.emptyMark->set_visible(!marked);
        // Screen readers hear which row is marked.
        row.button->get_accessible()->set_description(marked ? "selected" : "");
    }
}

void LanguageScreen::choose(const std::string& code) {
    // With "tr" marked, tapping "tr" again writes nothing and does not restart navigation.
    if (code == m_selected) {
        return;
    }
    m_selected = code;
    showMarks();
    // A failed write leaves the language as it was; the mark has moved and the screen stays.
    if (!chooseLanguage(platform::settings(), code) || !alive()) {
        return;
    }
    // Kept as the last step because this screen is among the routes removed, so no member may be
    // used after it. Without a navigator the setting is stored but the screen stays.
    if (engine::Navigator* navigator = engine::Navigator::of(*this)) {
        navigator->pushAndRemoveAll(routes::startup());
    }
}

}  // namespace valdora::profiles
