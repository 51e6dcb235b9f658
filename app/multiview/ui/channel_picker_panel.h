// The multi-view's channel picker: a panel at the right edge with the type chips, a name search
// and the catalogue by category; a pick hands the entry to the slot.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/multiview/multi_view_rules.h"
#include "app/multiview/ui/multi_view_scroll_behavior.h"
#include "app/widgets/poster_grid_images.h"
#include "engine/row_list.h"

namespace valdora::multiview {

class ChannelPickerPanel : public Gtk::Box {
public:
    using Selected = std::function<void(catalogue::ChannelRecord)>;

    // `catalogue` must outlive the panel. `onClose` runs for the close button; `onSelected` for
    // a pick, after which the opener closes the panel.
    ChannelPickerPanel(int slotIndex, const PickerCatalogue& catalogue, Selected onSelected,
                       std::function<void()> onClose);

    // Puts the keyboard focus in the search field.
    void focusSearch();

    const std::string& query() const { return m_query; }
    const std::string& type() const { return m_type; }
    // What is listed now: the remaining categories and the selected tab.
    const CategoryList& shown() const { return m_shown; }
    std::size_t selectedTab() const { return m_tab.index; }
    Gtk::Entry& searchField() { return m_search; }
    engine::RowList& list() { return m_list; }
    Gtk::Button& chip(const std::string& type);
    Gtk::ScrolledWindow& tabScroller() { return m_tabScroller; }

private:
    void refresh();
    void showTabs();
    void showList();
    void pick(std::size_t index);
    const catalogue::ChannelRecord* entryAt(std::size_t index) const;
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
               double height, const engine::ItemState& state);

    const int m_slotIndex;
    const PickerCatalogue& m_catalogue;
    Selected m_onSelected;
    std::function<void()> m_onClose;

    std::string m_query;
    std::string m_type = "Live";
    CategoryList m_shown;
    TabSelection m_tab;

    Gtk::Box m_header{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label m_title;
    Gtk::Button m_close;
    Gtk::Box m_chips{Gtk::ORIENTATION_HORIZONTAL};
    std::vector<std::pair<std::string, std::unique_ptr<Gtk::Button>>> m_chipButtons;
    Gtk::Box m_searchBox{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Entry m_search;
    Gtk::Stack m_area;
    Gtk::Label m_none;
    Gtk::Box m_tabsPage{Gtk::ORIENTATION_VERTICAL};
    Gtk::ScrolledWindow m_tabScroller;
    Gtk::Box m_tabBar{Gtk::ORIENTATION_HORIZONTAL};
    std::vector<std::unique_ptr<Gtk::Button>> m_tabButtons;
    engine::RowList m_list;
    widgets::CellImages m_images;
    std::unique_ptr<MultiViewScrollBehavior> m_tabDrag;
    std::unique_ptr<MultiViewScrollBehavior> m_listDrag;
};

}  // namespace valdora::multiview
