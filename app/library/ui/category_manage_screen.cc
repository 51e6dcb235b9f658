/*
 * Shows one mode's categories as rows that can be moved, hidden or given another type, and opens
 * that screen behind the profile's PIN check. The arrangement is read once, in the constructor,
 * and from then on the rows are drawn from that copy in memory. A control changes the copy, has it
 * stored and schedules new rows, which an idle handler builds after the control's signal has
 * ended. openCategoryManager goes through profile, PIN and screen in that order and calls
 * `regroup` once the screen has closed.
 */
#include "app/library/ui/category_manage_screen.h"

#include <utility>

#include "app/base/localisation.h"
#include "app/core/active_profile.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/page_bar.h"
#include "app/widgets/palette.h"
#include "app/widgets/pin_prompt_sheet.h"
#include "engine/focus.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"

namespace valdora::library {

namespace {

using base::t;

// The drag source and the drop target must use the same name, or GTK finds no common target and
// refuses the drop.
const char* kRowTarget = "valdora-category-row";

}  // namespace

CategoryManageScreen::CategoryManageScreen(std::string mode, std::vector<std::string> categories,
                                           std::optional<std::string> profileUrl)
    : m_mode(std::move(mode)),
      m_categories(std::move(categories)),
      m_profileUrl(std::move(profileUrl)) {
    set_name("category-manage-screen");
    // The parameters have been moved from by now, so the load has to use the members. It comes
    // before build(), which draws the rows from the arrangement.
    m_arrangement =
        loadCategoryArrangement(platform::settings(), m_mode, m_categories, m_profileUrl);
    build();
}

CategoryManageScreen::~CategoryManageScreen() {
    // The idle handler captures `this`; left connected, it would build rows on a destroyed screen.
    m_rowsIdle.disconnect();
}

void CategoryManageScreen::build() {
    m_title = widgets::pageTitle(t("manage_categories"));
    pack_start(*widgets::pageBar(*m_title), false, false);
    m_hint = Gtk::manage(new Gtk::Label(t("manage_categories_hint")));
    m_hint->set_xalign(0);
    m_hint->set_margin_start(20);
    m_hint->get_style_context()->add_class("valdora-page-note");
    pack_start(*m_hint, false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    m_rows.set_margin_start(20);
    m_rows.set_margin_end(20);
    m_rows.set_margin_top(8);
    m_rows.set_margin_bottom(20);
    scroller->add(m_rows);
    pack_start(*scroller, true, true);
    buildRows();
    show_all();
}

// Sets the texts again and redraws the rows from the arrangement in memory, without reading the
// store.
void CategoryManageScreen::rebuild() {
    m_title->set_text(t("manage_categories"));
    m_hint->set_text(t("manage_categories_hint"));
    buildRows();
}

void CategoryManageScreen::buildRows() {
    // The focus is remembered by key, because the focused control is about to be destroyed. During
    // construction the screen is in no window yet, so no control matches and `focused` stays
    // empty.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    std::string focused;
    for (const auto& [key, control] : m_rowControls) {
        if (control == focus) {
            focused = key;
        }
    }
    // Cleared before the widgets are destroyed, so the map holds no pointers to dead controls.
    m_rowControls.clear();
    for (Gtk::Widget* child : m_rows.get_children()) {
        gtk_widget_destroy(child->gobj());
    }
    for (std::size_t i = 0; i < m_arrangement.ordered.size(); ++i) {
        m_rows.pack_start(*row(i), false, false);
    }
    m_rows.show_all();
    // The key names the category, not the position, so after a move the focus follows the category
    // to its new row. An empty `focused` finds nothing, since each key contains a line break.
    if (auto same = m_rowControls.find(focused); same != m_rowControls.end()) {
        same->second->grab_focus();
    }
}

Gtk::Widget* CategoryManageScreen::rowControl(const std::string& part, const std::string& category,
                                              Gtk::Widget* control) {
    // A key looks like "switch", a line break, then the category name. Names in the merged order
    // are unique, so no two rows share a key.
    m_rowControls[part + "\n" + category] = control;
    return control;
}

// A row's own controls must not be destroyed inside their signals: rows are made again later.
void CategoryManageScreen::scheduleRows() {
    // Several changes before the next idle moment lead to a single rebuild.
    if (m_rowsIdle.connected()) {
        return;
    }
    m_rowsIdle = Glib::signal_idle().connect([this] {
        buildRows();
        return false;
    });
}

Gtk::Widget* CategoryManageScreen::row(std::size_t index) {
    // A copy, because the handlers below keep the name while the ordered list can change under
    // them.
    const std::string name = m_arrangement.ordered[index];
    const bool hidden = std::find(m_arrangement.hidden.begin(), m_arrangement.hidden.end(), name) !=
                        m_arrangement.hidden.end();
    const std::optional<std::string> type = typeOverrideOf(m_arrangement.overrides, name);

    auto* card = Gtk::manage(new Gtk::EventBox());
    card->set_name("category-row");
    card->get_style_context()->add_class("valdora-category-row");
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    line->set_margin_start(8);
    line->set_margin_end(12);
    line->set_margin_top(8);
    line->set_margin_bottom(8);

    // The handle: dragged with the pointer; Enter offers the moves this row can make.
    auto* handle = Gtk::manage(new Gtk::Button());
    handle->set_relief(Gtk::RELIEF_NONE);
    engine::addFocusStyles(*handle, engine::FocusRing);
    auto* grip = Gtk::manage(new engine::MaterialIcon(widgets::icons::kDragHandle, 22));
    grip->setColor(Gdk::RGBA("#94A3B8"));
    handle->add(*grip);
    const std::string moves = t("move_up") + " / " + t("move_down");
    handle->set_tooltip_text(moves);
    handle->get_accessible()->set_name(moves);
    const std::vector<Gtk::TargetEntry> targets = {
        Gtk::TargetEntry(kRowTarget, Gtk::TARGET_SAME_APP)};
    handle->drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    handle->signal_drag_data_get().connect(
        [index](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
            // The index holds only until the order changes, which is one reason moveRow schedules
            // new rows.
            data.set(kRowTarget, std::to_string(index));
        });
    // With these defaults GTK checks the target, highlights the row and requests the data on a
    // drop, so a handler for the received data is enough.
    card->drag_dest_set(targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    card->signal_drag_data_received().connect(
        [this, index, card](const Glib::RefPtr<Gdk::DragContext>& context, int, int y,
                            const Gtk::SelectionData& data, guint, guint time) {
            // In rows A, B, C, dropping A on the lower half of B gives from 0 and to 2, which
            // moveCategory lowers to 1: B, A, C. On the upper half `to` is 1, lowered to 0, and
            // the order stays.
            const std::size_t from = std::stoul(data.get_data_as_string());
            // Dropped on the lower half: the row goes below this one.
            const std::size_t to = y > card->get_allocated_height() / 2 ? index + 1 : index;
            context->drag_finish(true, false, time);
            moveRow(from, to);
        });
    handle->signal_clicked().connect([this, index, handle] { offerMoves(index, handle).detach(); });
    line->pack_start(*rowControl("handle", name, handle), false, false);

    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* label = Gtk::manage(new Gtk::Label(name));
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    // A hidden category stays in this list and only looks different, so it can be shown again.
    label->get_style_context()->add_class(hidden ? "valdora-category-name-hidden"
                                                 : "valdora-category-name");
    texts->pack_start(*label, false, false);
    if (type) {
        auto* moved = Gtk::manage(new Gtk::Label(t("reclassified_as") + ": " + _typeLabel(*type)));
        moved->set_xalign(0);
        moved->get_style_context()->add_class("valdora-category-moved");
        texts->pack_start(*moved, false, false);
    }
    line->pack_start(*texts, true, true);

    auto* reclassify = Gtk::manage(new Gtk::Button());
    reclassify->set_relief(Gtk::RELIEF_NONE);
    reclassify->set_tooltip_text(t("reclassify_category"));
    reclassify->get_accessible()->set_name(t("reclassify_category"));
    engine::addFocusStyles(*reclassify, engine::FocusRing);
    auto* swap = Gtk::manage(new engine::MaterialIcon(widgets::icons::kSwap, 22));
    // The amber icon marks a category that has an override.
    swap->setColor(Gdk::RGBA(type ? widgets::palette::kAmberHex : "rgba(255,255,255,0.4)"));
    reclassify->add(*swap);
    reclassify->signal_clicked().connect([this, name, reclassify] {
        // The coroutine lambda captures nothing and takes what it needs as parameters. Parameters
        // are copied into the coroutine frame, while captures would stay in the lambda object,
        // which is gone when the click handler returns.
        auto pick = [](CategoryManageScreen* self, std::string category,
                       Gtk::Widget* anchor) -> platform::Task<void> {
            platform::Lifetime::Watch watch = self->watch();
            // In the same order as the menu labels below, as the answer is used as an index:
            // choosing the second entry gives 1 and so "Live".
            static const char* const kValues[] = {"auto", "Live", "Movie", "Series"};
            auto chosen = engine::showPopupMenu(
                *self, {t("reclassify_auto"), t("live_channels"), t("movies"), t("series")},
                anchor);
            std::optional<std::size_t> answer = co_await chosen;
            // The screen may be gone by the time the menu answers, so `self` is touched only after
            // the watch says it is alive.
            if (watch.alive() && answer && *answer < 4) {
                self->_setTypeOverride(category, kValues[*answer]);
            }
        };
        pick(this, name, reclassify).detach();
    });
    line->pack_end(*rowControl("reclassify", name, reclassify), false, false);

    auto* visible = Gtk::manage(new Gtk::Switch());
    visible->set_active(!hidden);
    visible->set_valign(Gtk::ALIGN_CENTER);
    visible->get_accessible()->set_name(name);
    // Connected after the initial state is set. Otherwise filling in a visible row would itself
    // count as a change, save the arrangement and schedule another rebuild, and so on without end.
    visible->property_active().signal_changed().connect(
        [this, name, visible] { setVisible(name, visible->get_active()); });
    // Packed from the end after the reclassify button, so the switch sits to the left of it.
    line->pack_end(*rowControl("switch", name, visible), false, false);
    card->add(*line);
    return card;
}

// The first row cannot go up and the last one cannot go down: the menu offers only the moves
// that change the order.
platform::Task<void> CategoryManageScreen::offerMoves(std::size_t index, Gtk::Widget* anchor) {
    platform::Lifetime::Watch watch = this->watch();
    std::vector<std::string> labels;
    // Kept in step with `labels`, since the answer counts only the entries offered: in the first
    // row "move down" is entry 0. For the middle one of three rows the targets are 0 and 3.
    std::vector<std::size_t> targets;
    if (index > 0) {
        labels.push_back(t("move_up"));
        targets.push_back(index - 1);
    }
    if (index + 1 < m_arrangement.ordered.size()) {
        labels.push_back(t("move_down"));
        // A move down names the place below the next row, as a drop there does.
        targets.push_back(index + 2);
    }
    // A single category has nowhere to go, so no menu opens.
    if (labels.empty()) {
        co_return;
    }
    auto chosen = engine::showPopupMenu(*this, labels, anchor);
    std::optional<std::size_t> answer = co_await chosen;
    if (watch.alive() && answer && *answer < targets.size()) {
        moveRow(index, targets[*answer]);
    }
}

// Covers the order and the hidden names only; _setTypeOverride stores the overrides itself.
void CategoryManageScreen::_save() {
    saveCategoryArrangement(platform::settings(), m_mode, m_profileUrl, m_arrangement);
}

void CategoryManageScreen::moveRow(std::size_t from, std::size_t to) {
    moveCategory(m_arrangement.ordered, from, to);
    _save();
    scheduleRows();
}

void CategoryManageScreen::setVisible(const std::string& name, bool visible) {
    setCategoryVisible(m_arrangement.hidden, name, visible);
    _save();
    scheduleRows();
}

void CategoryManageScreen::_setTypeOverride(const std::string& category, const std::string& type) {
    setTypeOverride(m_arrangement.overrides, category, type);
    scheduleRows();
    // An empty address is passed as none, the same rule loadCategoryArrangement applies, so the
    // overrides are read back for the profile they were saved for.
    catalogue::_saveCategoryTypeOverrides(m_profileUrl && !m_profileUrl->empty()
                                              ? std::optional<std::string_view>(*m_profileUrl)
                                              : std::nullopt,
                                          m_arrangement.overrides);
}

platform::Task<void> openCategoryManager(engine::Screen& browser, std::string mode,
                                         std::vector<std::string> categories,
                                         std::function<void()> regroup) {
    // Taken before the first wait, because the browser can be destroyed during any of the waits
    // below.
    platform::Lifetime::Watch watch = browser.watch();
    auto read = core::_getActiveProfile();
    std::optional<core::ProfileRecord> profile = co_await read;
    if (!watch.alive()) {
        co_return;
    }
    // Without an active profile, or without these fields, the address stays absent and the PIN
    // hash empty.
    std::optional<std::string> profileUrl;
    std::string pinHash;
    if (profile) {
        if (auto url = profile->find("url"); url != profile->end()) {
            profileUrl = url->second;
        }
        if (auto pin = profile->find("pin"); pin != profile->end()) {
            pinHash = pin->second;
        }
    }
    widgets::ProfilePinCheck check;
    auto checked = check.passes(browser, pinHash);
    // The wait is evaluated first, so the watch is asked about the state after the PIN prompt. A
    // failed check ends here and the screen is never created.
    if (!co_await checked || !watch.alive()) {
        co_return;
    }
    engine::Navigator* navigator = engine::Navigator::of(browser);
    if (navigator == nullptr) {
        co_return;
    }
    auto closed = navigator->pushForResult<bool>(std::make_unique<CategoryManageScreen>(
        std::move(mode), std::move(categories), std::move(profileUrl)));
    // The result value is ignored: edits are stored as they are made, so the browser regroups
    // however the screen was closed.
    co_await closed;
    if (watch.alive() && regroup) {
        regroup();
    }
}

}  // namespace valdora::library
