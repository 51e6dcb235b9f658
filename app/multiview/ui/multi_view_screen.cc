/*
 * Shows the slot tiles with their dividers, an app bar and a sliding channel picker, and serves as
 * the environment of MultiViewScreenState, which holds the layout, shares and slots. User input
 * goes to that state; it reports back through changed(), which places videos at once and gathers
 * the rest into one idle redraw(). Positions are computed in placeChild() from the state whenever
 * m_area lays out its children. The picker is owned by m_panel while open and by m_closingPanel
 * while it slides out.
 */
#include "app/multiview/ui/multi_view_screen.h"

#include "app/base/localisation.h"
#include "app/multiview/ui/mpv_slot_player.h"
#include "app/multiview/ui/multi_view_style.h"
#include "app/routes.h"
#include "app/widgets/tv_back_button.h"
#include "engine/frame_wait.h"

namespace valdora::multiview {

namespace {

constexpr unsigned kSlideMs = 220;
constexpr double kAreaInset = 4;

// One list for the whole process, created on first use; createPlayer() reads it for each new
// player.
std::vector<std::pair<std::string, std::string>>& extraPlayerOptions() {
    static std::vector<std::pair<std::string, std::string>> options;
    return options;
}

void selectChip(Gtk::Button& chip, bool selected) {
    auto context = chip.get_style_context();
    if (selected) {
        context->add_class("mv-chip-selected");
    } else {
        context->remove_class("mv-chip-selected");
    }
}

// Compares exactly, so even the smallest drag counts as a change. A share added to Shares must be
// added here too, or moving it would not trigger a new layout in redraw().
bool sameShares(const Shares& a, const Shares& b) {
    return a.twoSplit == b.twoSplit && a.rowSplit == b.rowSplit && a.topSplit == b.topSplit &&
           a.bottomSplit == b.bottomSplit;
}

}  // namespace

SlotDivider::SlotDivider(bool vertical, std::function<void(double)> onDrag)
    : m_vertical(vertical), m_onDrag(std::move(onDrag)) {
    // The divider needs a window of its own for the resize cursor set in on_realize().
    set_visible_window(true);
    set_app_paintable(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    m_drag = Gtk::GestureDrag::create(*this);
    m_drag->signal_drag_begin().connect([this](double, double) { m_last = 0; });
    // The gesture reports the offset from where the drag began, while m_onDrag expects steps.
    // Offsets of 5, 12 and 12 give steps of 5 and 7 and then no call. Movement across the
    // divider's axis is ignored.
    m_drag->signal_drag_update().connect([this](double dx, double dy) {
        const double moved = m_vertical ? dx : dy;
        const double delta = moved - m_last;
        m_last = moved;
        if (delta != 0) {
            m_onDrag(delta);
        }
    });
}

void SlotDivider::on_realize() {
    Gtk::EventBox::on_realize();
    // The GDK window exists only after the base class has realised the widget.
    get_window()->set_cursor(
        Gdk::Cursor::create(get_display(), m_vertical ? "col-resize" : "row-resize"));
}

bool SlotDivider::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    cr->set_source_rgb(0x0F / 255.0, 0x17 / 255.0, 0x2A / 255.0);
    cr->paint();
    cr->set_source_rgba(1.0, 0xC1 / 255.0, 0x07 / 255.0, 0.4);
    if (m_vertical) {
        // A 3 pixel bar centred across the divider: with a width of 9 it starts at x = 3.
        widgets::roundedRect(cr, (w - 3) / 2, 0, 3, h, 1.5);
    } else {
        widgets::roundedRect(cr, 0, (h - 3) / 2, w, 3, 1.5);
    }
    cr->fill();
    return true;
}

// Affects players created from now on; running ones keep the options they were built with.
void MultiViewScreen::setExtraPlayerOptions(
    std::vector<std::pair<std::string, std::string>> options) {
    extraPlayerOptions() = std::move(options);
}

// The state receives this object as its environment while the screen is still being built; it is
// set going only later, by start() from on_hierarchy_changed().
MultiViewScreen::MultiViewScreen(catalogue::Catalogue channels)
    : m_state(std::make_unique<MultiViewScreenState>(static_cast<MultiViewEnvironment&>(*this),
                                                     std::move(channels))),
      m_area([this](Gtk::Widget& child) { return placeChild(child); }) {
    m_page.get_style_context()->add_class("mv-page");
    buildAppBar();
    m_page.pack_start(m_appBar, false, false);

    m_area.set_margin_start(kAreaInset);
    m_area.set_margin_end(kAreaInset);
    m_area.set_margin_top(kAreaInset);
    m_area.set_margin_bottom(kAreaInset);
    m_area.set_hexpand(true);
    m_area.set_vexpand(true);
    for (int i = 0; i < kSlotCount; ++i) {
        m_tiles[i] =
            std::make_unique<SlotTile>(i, *m_state, [this](int slot) { _openChannelPicker(slot); });
        m_area.put(*m_tiles[i]);
    }
    for (int d = 0; d < 4; ++d) {
        // Dividers 0 to 2 are upright and move sideways; 3 lies flat and moves up and down.
        // dragDivider() and placeChild() rely on the same numbering.
        const bool vertical = d != 3;
        m_dividers[d] = std::make_unique<SlotDivider>(
            vertical, [this, d](double delta) { dragDivider(d, delta); });
        m_area.put(*m_dividers[d]);
    }
    m_page.pack_start(m_area, true, true);
    m_root.add(m_page);
    buildPickerLayer();
    pack_start(m_root, true, true);
    show_all();
    // show_all() has also shown the picker layer, whose barrier would cover the page, and every
    // tile and divider. The layer is hidden here, and redraw() hides what the current layout does
    // not use.
    m_pickerLayer.hide();
    redraw();
}

MultiViewScreen::~MultiViewScreen() {
    // These callbacks use m_state and the tiles, so they are cut before either is taken down.
    m_redrawIdle.disconnect();
    m_startIdle.disconnect();
    m_windowState.disconnect();
    // The views leave the tiles before their players are released.
    for (auto& tile : m_tiles) {
        tile->dropVideo();
    }
    m_state.reset();
}

void MultiViewScreen::buildAppBar() {
    m_appBar.set_spacing(12);
    m_appBar.set_margin_start(8);
    m_appBar.set_margin_end(16);
    m_appBar.set_margin_top(8);
    m_appBar.set_margin_bottom(4);
    // A click handler cannot await, so the closing coroutine is detached and finishes by itself.
    auto* back = Gtk::manage(new widgets::TvBackButton(
        Gdk::RGBA("#FFFFFF"), [this] { m_state->_closeScreen().detach(); }));
    back->get_accessible()->set_name(base::t("back"));
    m_appBar.pack_start(*back, false, false);
    m_title.get_style_context()->add_class("mv-title");
    m_appBar.pack_start(m_title, false, false);
    // pack_end fills from the right: the 4 chip goes outermost, then 2, then the label, which
    // reads as label, 2, 4.
    for (auto [chip, count] : {std::pair{&m_chip4, 4}, std::pair{&m_chip2, 2}}) {
        chip->set_label(std::to_string(count));
        chip->get_style_context()->add_class("mv-chip");
        chip->signal_clicked().connect([this, count = count] { m_state->setLayout(count); });
        m_appBar.pack_end(*chip, false, false);
    }
    m_countLabel.get_style_context()->add_class("mv-label");
    m_appBar.pack_end(m_countLabel, false, false);
}

void MultiViewScreen::buildPickerLayer() {
    m_barrier.get_style_context()->add_class("mv-barrier");
    m_barrier.set_visible_window(true);
    m_barrier.get_accessible()->set_name(base::t("channel_picker"));
    // The barrier fills the layer behind the panel, so a tap beside the panel closes it.
    m_barrierTap = Gtk::GestureMultiPress::create(m_barrier);
    m_barrierTap->signal_released().connect([this](int, double, double) { closePicker(); });
    m_pickerLayer.add(m_barrier);
    m_revealer.set_halign(Gtk::ALIGN_END);
    m_revealer.set_valign(Gtk::ALIGN_FILL);
    m_revealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_LEFT);
    m_revealer.set_transition_duration(kSlideMs);
    m_revealer.property_child_revealed().signal_changed().connect([this] {
        // Acts only when the slide out has finished and no new opening was requested. The old
        // panel is destroyed here, well after the handler that closed it has returned.
        if (!m_revealer.get_child_revealed() && !m_revealer.get_reveal_child()) {
            if (m_closingPanel) {
                m_revealer.remove();
                m_closingPanel.reset();
            }
            if (!m_panel) {
                m_pickerLayer.hide();
            }
        }
    });
    m_pickerLayer.add_overlay(m_revealer);
    m_root.add_overlay(m_pickerLayer);
}

// Runs whenever the screen enters or leaves a widget tree, so the window handler is moved to the
// current window each time, while the start happens once.
void MultiViewScreen::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
    engine::Screen::on_hierarchy_changed(previousToplevel);
    Gtk::Widget* toplevel = get_toplevel();
    m_windowState.disconnect();
    if (auto* window = dynamic_cast<Gtk::Window*>(toplevel)) {
        // The application going to the background pauses every slot; nothing resumes them.
        m_windowState = window->signal_window_state_event().connect([this](GdkEventWindowState* e) {
            // Both tests are needed: restoring the window also reports the iconified bit as
            // changed, but no longer as set.
            if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
                (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED)) {
                m_state->pauseForBackground();
            }
            return false;
        });
    }
    // get_toplevel() returns the topmost ancestor even when that is no window, hence the extra
    // test. Until the screen has both a navigator and a real window, the start waits for a later
    // call.
    if (!m_started && engine::Navigator::of(*this) && toplevel && toplevel->get_is_toplevel()) {
        m_started = true;
        // From the loop, once the page sits in its window: the video views realise there.
        m_startIdle = Glib::signal_idle().connect([this] {
            m_state->start();
            return false;
        });
    }
}

// The answer is Stay in both cases: either only the picker closes, or the state's own closing
// sequence has been started, and the navigator must not pop the route on its own.
engine::BackAnswer MultiViewScreen::onBack() {
    if (m_panel) {
        closePicker();
    } else {
        m_state->_closeScreen().detach();
    }
    return engine::BackAnswer::Stay;
}

void MultiViewScreen::_openChannelPicker(int slot) {
    // A second request while the picker is open is ignored, as is one while the screen is closing.
    if (m_panel || m_state->closing()) {
        return;
    }
    // Reopened during the slide out: the revealer holds a single child, so the old panel must
    // leave before the new one is added.
    if (m_closingPanel) {
        m_revealer.remove();
        m_closingPanel.reset();
    }
    m_pickerSlot = slot;
    m_panel = std::make_unique<ChannelPickerPanel>(
        slot, m_state->pickerCatalogue(),
        [this](catalogue::ChannelRecord record) {
            const int target = m_pickerSlot;
            // The page is made usable again and the tile focused before the state acts on the
            // pick.
            closePicker();
            m_state->pickChannel(target, std::move(record));
        },
        [this] { closePicker(); });
    m_panel->set_size_request(static_cast<int>(pickerPanelWidth(get_allocated_width())), -1);
    m_revealer.add(*m_panel);
    m_pickerLayer.show();
    // Keeps keyboard focus from wandering to the tiles behind the picker; closePicker() undoes it.
    m_page.set_sensitive(false);
    m_revealer.set_reveal_child(true);
    m_panel->focusSearch();
}

void MultiViewScreen::closePicker() {
    if (!m_panel) {
        return;
    }
    // The panel may be running the handler that closes it: it goes once it has slid out.
    m_closingPanel = std::move(m_panel);
    m_revealer.set_reveal_child(false);
    // Must come before the focus call, since an insensitive widget cannot take the focus.
    m_page.set_sensitive(true);
    if (m_pickerSlot >= 0) {
        tile(m_pickerSlot).focusTarget().grab_focus();
    }
}

platform::Task<std::shared_ptr<SlotPlayer>> MultiViewScreen::createPlayer() {
    co_return std::make_shared<MpvSlotPlayer>(extraPlayerOptions());
}

platform::Task<void> MultiViewScreen::sleep(unsigned ms) {
    co_await platform::sleepFor(ms);
}

MultiViewEnvironment::Clock::time_point MultiViewScreen::now() const {
    return Clock::now();
}

bool MultiViewScreen::shown() const {
    return alive();
}

// Splits the work in two: video views are placed immediately, while labels, chips and layout wait
// for the idle callback. waitFrame() can bring that callback forward.
void MultiViewScreen::changed() {
    // A new player's view must be in its tile and realised before its file loads, which
    // follows in the same turn of the loop.
    for (auto& tile : m_tiles) {
        tile->placeVideo();
    }
    // Many changes in one turn of the loop make one redraw.
    if (!m_redrawIdle.connected()) {
        // Above the redraw priority: a playing video paints every frame and would starve it.
        m_redrawIdle = Glib::signal_idle().connect(
            [this] {
                redraw();
                return false;
            },
            Glib::PRIORITY_HIGH_IDLE);
    }
}

platform::Task<void> MultiViewScreen::waitFrame() {
    // A pending redraw is done now instead of in the idle callback, so the frame awaited below
    // already includes it.
    if (m_redrawIdle.connected()) {
        m_redrawIdle.disconnect();
        redraw();
    }
    co_await engine::afterNextFrame(*this);
}

void MultiViewScreen::popScreen() {
    if (engine::Navigator* navigator = engine::Navigator::of(*this)) {
        navigator->popRoute(*this);
    }
}

// Pushes a player route with a list of just this entry, starting at index 0, and resumes once that
// route delivers its result. Without a navigator it returns at once.
platform::Task<void> MultiViewScreen::openFullscreen(catalogue::ChannelRecord entry) {
    engine::Navigator* navigator = engine::Navigator::of(*this);
    if (!navigator) {
        co_return;
    }
    std::vector<catalogue::ChannelRecord> list{std::move(entry)};
    co_await navigator->pushForResult<bool>(routes::player(std::move(list), 0));
}

void MultiViewScreen::rebuild() {
    redraw();
}

// Brings every widget in line with the state and can be repeated freely.
void MultiViewScreen::redraw() {
    const MultiViewScreenState& state = *m_state;
    setLabelText(m_title, base::t("multiview_title"));
    setLabelText(m_countLabel, base::t("screen_count") + ": ");
    selectChip(m_chip2, state.layoutCount() == 2);
    selectChip(m_chip4, state.layoutCount() == 4);
    for (int i = 0; i < kSlotCount; ++i) {
        m_tiles[i]->set_visible(i < state.layoutCount());
        m_tiles[i]->update();
    }
    const bool four = state.layoutCount() == 4;
    m_dividers[0]->set_visible(!four);
    for (int d = 1; d < 4; ++d) {
        m_dividers[d]->set_visible(four);
    }
    // The remembered layout and shares serve only to detect a change; a full resize is skipped
    // when merely labels or slot contents changed.
    if (m_placedLayout != state.layoutCount() || !sameShares(m_placedShares, state.shares())) {
        m_placedLayout = state.layoutCount();
        m_placedShares = state.shares();
        m_area.queue_resize();
    }
}

// Called by m_area for each child. A tile or divider without a place in the current layout gets an
// empty rectangle.
Rect MultiViewScreen::placeChild(Gtk::Widget& child) const {
    const SlotGeometry geometry =
        slotGeometry(m_state->layoutCount(), m_state->shares(), m_area.get_allocated_width(),
                     m_area.get_allocated_height());
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        if (&child == m_tiles[i].get()) {
            return i < geometry.slots.size() ? geometry.slots[i] : Rect{};
        }
    }
    // The two layout uses divider 0; the four layout dividers 1 to 3.
    const bool four = m_state->layoutCount() == 4;
    for (std::size_t d = 0; d < m_dividers.size(); ++d) {
        if (&child == m_dividers[d].get()) {
            if (four && d > 0) {
                // The geometry numbers its dividers from 0 in either layout, so in the four layout
                // divider 1 takes entry 0 and divider 3 takes entry 2.
                return geometry.dividers[d - 1];
            }
            if (!four && d == 0) {
                return geometry.dividers[0];
            }
        }
    }
    return Rect{};
}

void MultiViewScreen::dragDivider(int divider, double delta) {
    // The space the slots share is the area less one divider, held at 0 when the area is smaller
    // than that. The state gets the extent along the drag: the height for divider 3, the width for
    // the others.
    const double extentW = std::max(0.0, m_area.get_allocated_width() - kDividerSize);
    const double extentH = std::max(0.0, m_area.get_allocated_height() - kDividerSize);
    m_state->dragDivider(divider, delta, divider == 3 ? extentH : extentW);
}

}  // namespace valdora::multiview
