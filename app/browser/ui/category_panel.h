// The scrolling list of category rows in the content browser's left pane: the special rows and
// the categories with their title counts; a row selects its category, and a category row marks
// or unmarks all its entries as favourites.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/browser/category_rows.h"
#include "app/widgets/tv_scrollable_focus.h"
#include "engine/material_icon.h"

namespace valdora::browser {

class CategoryRow {
public:
    struct Actions {
        // Both take the key by value: the action may rebuild, reuse or destroy this row.
        std::function<void(std::string key)> select;
        std::function<void(std::string name)> toggleFavorite;
    };

    CategoryRow(const Actions& actions, widgets::FocusNode& node);
    ~CategoryRow();

    void set(const CategoryRowInfo& info);
    const CategoryRowInfo& info() const { return m_info; }
    Gtk::Widget& widget() { return *m_focus; }
    widgets::TvScrollableFocus& focusable() { return *m_focus; }
    bool heartShown() const { return m_heartBox.get_visible(); }
    std::string labelText() const { return m_label.get_text(); }
    std::string countText() const { return m_count.get_text(); }

private:
    void restyle();
    widgets::KeyEventResult onKey(GdkEventKey* event);
    void toggle();

    const Actions& m_actions;
    CategoryRowInfo m_info;
    bool m_focused = false;
    bool m_longPressed = false;
    Gtk::Box m_content{Gtk::ORIENTATION_HORIZONTAL, 8};
    engine::MaterialIcon m_icon;
    Gtk::Label m_label;
    Gtk::EventBox m_heartBox;
    engine::MaterialIcon m_heart;
    Gtk::Label m_count;
    std::unique_ptr<widgets::TvScrollableFocus> m_focus;
    Glib::RefPtr<Gtk::GestureLongPress> m_longPress;
};

class CategoryPanel : public Gtk::ScrolledWindow {
public:
    using NodeFor = std::function<widgets::FocusNode&(std::size_t rowIndex)>;

    CategoryPanel(CategoryRow::Actions actions, NodeFor nodeFor);
    ~CategoryPanel() override;

    // Brings the rows in line with `rows`; rows keep their widgets (and the focus) by position.
    void update(const std::vector<CategoryRowInfo>& rows);

    std::size_t rowCount() const { return m_rows.size(); }
    CategoryRow& row(std::size_t index) { return *m_rows[index]; }

private:
    CategoryRow::Actions m_actions;
    NodeFor m_nodeFor;
    Gtk::Box m_list{Gtk::ORIENTATION_VERTICAL, 2};
    std::vector<std::unique_ptr<CategoryRow>> m_rows;
};

}  // namespace valdora::browser
