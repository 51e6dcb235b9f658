// The category manager: one mode's categories for the active profile, reordered by dragging,
// shown or hidden by a switch and moved to another section; every change is stored at once.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/library/category_manager.h"
#include "engine/navigator.h"
#include "platform/task.h"

namespace valdora::library {

class CategoryManageScreen : public engine::Screen {
public:
    CategoryManageScreen(std::string mode, std::vector<std::string> categories,
                         std::optional<std::string> profileUrl);
    ~CategoryManageScreen() override;

    void rebuild() override;

    const CategoryArrangement& arrangement() const { return m_arrangement; }

    // What the rows do, also for tests.
    void moveRow(std::size_t from, std::size_t to);
    void setVisible(const std::string& name, bool visible);
    void _setTypeOverride(const std::string& category, const std::string& type);

private:
    void build();
    void buildRows();
    void scheduleRows();
    void _save();
    Gtk::Widget* row(std::size_t index);
    platform::Task<void> offerMoves(std::size_t index, Gtk::Widget* anchor);
    // Remembers a row's control by the row's category and the control's part, so that the focus
    // stays on it when the rows are made again (after a move, a switch or a reclassification).
    Gtk::Widget* rowControl(const std::string& part, const std::string& category,
                            Gtk::Widget* control);

    std::string m_mode;
    std::vector<std::string> m_categories;
    std::optional<std::string> m_profileUrl;
    CategoryArrangement m_arrangement;
    Gtk::Label* m_title = nullptr;
    Gtk::Label* m_hint = nullptr;
    Gtk::Box m_rows{Gtk::ORIENTATION_VERTICAL, 6};
    sigc::connection m_rowsIdle;
    std::map<std::string, Gtk::Widget*> m_rowControls;
};

// The content browser's manage-categories action: the active profile's PIN when it has one, then
// the manager over `browser`; `regroup` runs once it has closed while the browser is shown.
platform::Task<void> openCategoryManager(engine::Screen& browser, std::string mode,
                                         std::vector<std::string> categories,
                                         std::function<void()> regroup);

}  // namespace valdora::library
