// The in-player panels: the category panel along the left edge and, beside it, the entries of
// the chosen category. Both are virtualised lists, so categories of any size stay fluid.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/category_channels.h"
#include "app/widgets/poster_grid_images.h"
#include "engine/key_actions.h"
#include "engine/row_list.h"

namespace valdora::player {

// What the panels show.
struct PanelView {
    const catalogue::CategoryChannels* categories = nullptr;  // none: no panel is drawn
    bool open = false;
    std::optional<std::string> chosen;
    std::string highlighted;  // the highlighted category row
    std::string playedUrl;    // the entry row drawn as playing
    int screenWidth = 0;
    // Where the back button, which lies above the panels, ends: the category rows start below.
    int clearTop = 0;
};

class PlayerPanels : public Gtk::Box {
public:
    // A category row was picked (tap or Select); `byKey` when by the keyboard.
    using PickCategory = std::function<void(const std::string& category, bool byKey)>;
    // Entry `index` of the chosen category was picked.
    using PickEntry = std::function<void(const std::string& category, int index)>;

    PlayerPanels(PickCategory pickCategory, PickEntry pickEntry);

    void update(const PanelView& view);
    // Gives the keyboard focus to the category list, or to the entries when they show.
    void focusList(bool entries);

    bool categoriesShown() const { return m_categoriesShown; }
    bool entriesShown() const { return m_entriesShown; }
    engine::RowList& categoryList() { return m_categoryList; }
    engine::RowList& entryList() { return m_entryList; }
    std::string entriesTitle() const { return m_title.get_text(); }
    bool emptyTextShown() const {
        return const_cast<Gtk::Stack&>(m_entryPages).get_visible_child() == &m_empty;
    }

private:
    const std::vector<catalogue::ChannelRecord>& entries() const;
    // The arrows keep the keyboard focus inside the open panels: at a list's first or last row
    // they go nowhere, and sideways they only cross between the two lists.
    bool keepArrowInside(engine::RowList& list, std::size_t index, const engine::KeyInput& key);
    void paintCategory(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
                       double height, const engine::ItemState& state);
    void paintEntry(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
                    double height, const engine::ItemState& state);

    PickCategory m_pickCategory;
    PickEntry m_pickEntry;
    PanelView m_view;
    bool m_categoriesShown = false;
    bool m_entriesShown = false;
    const catalogue::CategoryChannels* m_listedCategories = nullptr;
    std::optional<std::string> m_listedCategory;

    Gtk::Box m_categoryPanel{Gtk::ORIENTATION_VERTICAL};
    engine::RowList m_categoryList;
    Gtk::Box m_entryPanel{Gtk::ORIENTATION_VERTICAL};
    Gtk::Label m_title;
    Gtk::Box m_divider;
    Gtk::Stack m_entryPages;
    Gtk::Label m_empty;
    engine::RowList m_entryList;
    widgets::CellImages m_logos;
};

}  // namespace valdora::player
