/*
 * Builds one slot's tile as layers stacked over the video and keeps them in step with the screen's
 * shared state. Buttons, keys and presses call the state with the slot number, or the callback
 * that opens the picker; update() then reads the state back and sets the frame, picture,
 * subtitles, centre and bars. The pointer or the keyboard focus being in the tile is reported to
 * the state as a hold on the controls. The layers are built once, and later changes switch their
 * visibility instead of adding or removing them.
 */
#include "app/multiview/ui/slot_tile.h"

#include <cmath>

#include "app/base/app_info.h"
#include "app/base/localisation.h"
#include "app/multiview/multi_view_rules.h"
#include "app/multiview/ui/multi_view_style.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"

namespace valdora::multiview {

namespace {

using catalogue::Field;

using namespace widgets::icons;

// Both are in pixels and come on top of kTileMargin: the subtitle's inset at each side, and its
// distance from the bottom edge or from the bottom bar.
constexpr int kSubtitleSide = 16;
constexpr int kSubtitleGap = 24;

// The colours are made at first use and then kept, since updates ask for them again and again.
const Gdk::RGBA& white() {
    static const Gdk::RGBA color("#FFFFFF");
    return color;
}
const Gdk::RGBA& faint() {
    static const Gdk::RGBA color("rgba(255,255,255,0.54)");
    return color;
}
const Gdk::RGBA& amber() {
    static const Gdk::RGBA color = widgets::palette::amber();
    return color;
}
const Gdk::RGBA& red() {
    static const Gdk::RGBA color("#EF4444");
    return color;
}

// Gives a round button `cssClass` and `provider` above the button's own style.
void addAboveRoundButton(Gtk::Widget& button, const Glib::RefPtr<Gtk::CssProvider>& provider,
                         const char* cssClass) {
    auto context = button.get_style_context();
    context->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    context->add_class(cssClass);
}

// Tiles are updated at every position change of the active slot: an accessible text is set
// only when it changes, since each setting sends an event to every assistive tool listening.
void named(Gtk::Widget& widget, const std::string& name, const std::string& tooltip = "") {
    auto accessible = widget.get_accessible();
    if (accessible->get_name() != name) {
        accessible->set_name(name);
    }
    // An empty tooltip leaves the widget's present one alone; it does not clear it.
    if (!tooltip.empty() && widget.get_tooltip_text() != tooltip) {
        widget.set_tooltip_text(tooltip);
    }
}

void described(Gtk::Widget& widget, const std::string& description) {
    auto accessible = widget.get_accessible();
    if (accessible->get_description() != description) {
        accessible->set_description(description);
    }
}

void showIf(Gtk::Widget& widget, bool shown) {
    if (widget.get_visible() != shown) {
        widget.set_visible(shown);
    }
}

// For the layers over the picture that come and go: an overlay child first shown after the
// slot's video view began to draw is never drawn over the picture, so these stay shown and only
// their child visibility changes, as the full-screen player's layers do.
void revealIf(Gtk::Widget& layer, bool shown) {
    if (layer.get_child_visible() != shown) {
        layer.set_child_visible(shown);
    }
}

}  // namespace

// The state must already be able to answer for this slot, because update() queries it before the
// constructor returns. The glyphs and colours given here are starting values; the speaker's and
// the play button's are replaced by later updates.
SlotTile::SlotTile(int slot, MultiViewScreenState& state, std::function<void(int)> openPicker)
    : m_slot(slot),
      m_state(state),
      m_openPicker(std::move(openPicker)),
      m_addIcon(kAdd, 44),
      m_errorIcon(kError, 40),
      m_retry(kRefresh, amber()),
      m_clear(kClose, white()),
      m_speakerIcon(kVolumeOff, 20),
      m_back10(kReplay10, white()),
      m_playPause(kPause, white()),
      m_forward10(kForward10, white()),
      m_fullscreen(kFullscreen, white()),
      m_change(kSwap, white()),
      m_remove(kRemove, red()),
      m_up(kArrowUp, white()),
      m_down(kArrowDown, white()) {
    build();
    update();
}

SlotTile::~SlotTile() {
    // Disconnected first, so that its handler cannot run while the video is being dropped.
    m_videoParams.disconnect();
    dropVideo();
}

void SlotTile::build() {
    set_visible_window(false);
    add_events(Gdk::BUTTON_PRESS_MASK);
    // A press anywhere no button takes selects the slot at once.
    m_press = Gtk::GestureMultiPress::create(*this);
    // Zero means any mouse button, so a right or middle press selects the slot too.
    m_press->set_button(0);
    m_press->signal_pressed().connect(
        [this](int, double, double) { m_state._selectActiveSlot(m_slot); });
    // The overlay gives each layer a window with the overlay's own events: a press on a layer
    // that shows nothing there (the hidden bottom bar of an inactive slot) must reach the
    // tile, not the window beneath it.
    m_overlay.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    followPointerAndFocus();

    m_focus.set_visible_window(true);
    m_focus.set_can_focus(true);
    m_focus.set_margin_start(kTileMargin);
    m_focus.set_margin_end(kTileMargin);
    m_focus.set_margin_top(kTileMargin);
    m_focus.set_margin_bottom(kTileMargin);
    m_focus.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK);
    m_focus.get_style_context()->add_class("mv-tile");
    named(m_focus, "Slot " + std::to_string(m_slot + 1));
    m_focus.get_accessible()->set_role(Atk::ROLE_PANEL);
    // Keys and scrolling are connected ahead of the default handlers, so an event that onKey() or
    // onScroll() reports as handled goes no further.
    m_focus.signal_key_press_event().connect([this](GdkEventKey* e) { return onKey(e); }, false);
    m_focus.signal_scroll_event().connect([this](GdkEventScroll* e) { return onScroll(e); }, false);
    // The frame's look depends on the keyboard focus, so gaining and losing it both refresh the
    // tile. Returning false lets GTK's own focus handling go on.
    m_focus.signal_focus_in_event().connect([this](GdkEventFocus*) {
        update();
        return false;
    });
    m_focus.signal_focus_out_event().connect([this](GdkEventFocus*) {
        update();
        return false;
    });
    m_videoBox.set_hexpand(true);
    m_videoBox.set_vexpand(true);
    m_videoBox.property_margin() = kFrameWidth;
    m_videoBox.get_style_context()->add_class("mv-video");
    // A new size changes the room for both the picture and the subtitles, and it can come without
    // any change of state, so update() alone would miss it.
    m_videoBox.signal_size_allocate().connect([this](Gtk::Allocation&) {
        showVideoFrame();
        showSubtitles();
    });
    m_focus.add(m_videoBox);
    m_overlay.add(m_focus);

    buildCenter();
    buildTopBar();
    buildBottomBar();

    m_channelButtons.set_halign(Gtk::ALIGN_END);
    m_channelButtons.set_valign(Gtk::ALIGN_CENTER);
    m_channelButtons.set_margin_end(kTileMargin + 8);
    m_up.setAction([this] { m_state._changeChannel(m_slot, -1); });
    m_down.setAction([this] { m_state._changeChannel(m_slot, +1); });
    named(m_up, "Channel up");
    named(m_down, "Channel down");
    m_channelButtons.pack_start(m_up, false, false);
    m_channelButtons.pack_start(m_down, false, false);
    m_channelButtons.show_all();
    // The order matters: show_all() does nothing on a widget that has this flag, so the buttons
    // are shown first. After that the closing show_all() of build() passes the box by.
    m_channelButtons.set_no_show_all(true);
    m_overlay.add_overlay(m_channelButtons);
    revealIf(m_channelButtons, false);

    // Over the picture, above the bottom bar while that shows; the pointer goes through.
    m_subtitle.set_halign(Gtk::ALIGN_CENTER);
    m_subtitle.set_valign(Gtk::ALIGN_END);
    m_subtitle.set_margin_start(kTileMargin + kSubtitleSide);
    m_subtitle.set_margin_end(kTileMargin + kSubtitleSide);
    m_subtitle.set_margin_bottom(kTileMargin + kSubtitleGap);
    m_overlay.add_overlay(m_subtitle);
    m_overlay.set_overlay_pass_through(m_subtitle, true);

    // Added last, so the frame lies over the other layers. It has to let the pointer through, or
    // it would take the presses meant for the buttons under it.
    m_overlay.add_overlay(m_frame);
    m_overlay.set_overlay_pass_through(m_frame, true);
    add(m_overlay);

    // Above the round buttons' own style, so that a small tile can shrink them.
    m_fitStyle = Gtk::CssProvider::create();
    // The bottom row and the channel column are fitted separately, one by the tile's width and
    // height together with its button count, the other with its own padding, hence two classes in
    // one provider. fitControls() rewrites the provider's rules and all eight buttons follow.
    const std::pair<widgets::PlayerActionButton*, const char*> roundButtons[] = {
        {&m_back10, "mv-fit-row"},     {&m_playPause, "mv-fit-row"}, {&m_forward10, "mv-fit-row"},
        {&m_fullscreen, "mv-fit-row"}, {&m_change, "mv-fit-row"},    {&m_remove, "mv-fit-row"},
        {&m_up, "mv-fit-column"},      {&m_down, "mv-fit-column"},
    };
    for (const auto& [button, fitClass] : roundButtons) {
        addAboveRoundButton(*button, m_fitStyle, fitClass);
        // Solid over any picture: see theme.css.
        button->get_style_context()->add_class("mv-solid");
    }
    show_all();
}

// Crossing events reach only the widget whose window the pointer crosses, so every one the tile
// sees asks where the pointer is now; the overlay's own windows carry its layers' crossings.
void SlotTile::followPointerAndFocus() {
    for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{this, &m_focus, &m_overlay}) {
        widget->add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK |
                           Gdk::POINTER_MOTION_MASK);
        widget->signal_enter_notify_event().connect(
            [this](GdkEventCrossing*) {
                reportHold();
                return false;
            },
            false);
        widget->signal_leave_notify_event().connect(
            [this](GdkEventCrossing*) {
                reportHold();
                return false;
            },
            false);
    }
    signal_motion_notify_event().connect(
        [this](GdkEventMotion*) {
            reportHold();
            return false;
        },
        false);
    // This is also emitted with null when the focus leaves the overlay, so a hold can end here as
    // well as begin. The handler runs after the default one, so get_focus_child() already gives
    // the new child.
    m_overlay.signal_set_focus_child().connect([this](Gtk::Widget*) { reportHold(); });
}

// Either source is enough: a pointer leaving the tile does not end the hold while one of its
// buttons has the focus.
void SlotTile::reportHold() {
    m_state.holdControls(m_slot, pointerOver() || focusInside());
}

// Asks the device for its position instead of trusting the event, since leaving one layer's window
// often means entering another layer of the same tile. A tile that is unmapped, or a seat without
// a pointer, counts as not under the pointer.
bool SlotTile::pointerOver() {
    auto window = get_window();
    auto seat = get_display()->get_default_seat();
    if (!window || !seat || !seat->get_pointer() || !get_mapped()) {
        return false;
    }
    int x = 0, y = 0;
    Gdk::ModifierType mask;
    window->get_device_position(seat->get_pointer(), x, y, mask);
    // Without a window of its own the tile's allocation is in its window's coordinates.
    const Gtk::Allocation area = get_allocation();
    // The right and bottom edges are left out, so neighbouring tiles never both claim the pointer:
    // a tile at x 100 with width 200 covers 100 to 299.
    return x >= area.get_x() && x < area.get_x() + area.get_width() && y >= area.get_y() &&
           y < area.get_y() + area.get_height();
}

bool SlotTile::focusInside() {
    // GTK sets the focus child along the focus path before the window's focus changes.
    return m_overlay.get_focus_child() != nullptr;
}

void SlotTile::on_size_allocate(Gtk::Allocation& allocation) {
    // Before the overlay measures its children, so they take their new sizes in this pass.
    fitControls(allocation.get_width(), allocation.get_height());
    Gtk::EventBox::on_size_allocate(allocation);
}

// Chooses paddings and gaps for the space inside the tile's margins. It runs at each allocation
// and again from updateBars(), because the number of buttons depends on the entry's type as well
// as on the size.
void SlotTile::fitControls(int width, int height) {
    const auto& entry = m_state.slotChannel(m_slot);
    const std::string_view type = entry ? entry->get(Field::Type) : std::string_view();
    // A film or series has six buttons in the row: back, play, forward, full screen, change and
    // remove. Other types, and an empty slot, count the last three.
    const int rowButtons = type == "Movie" || type == "Series" ? 6 : 3;
    const SlotControlsFit fit =
        fitSlotControls(width - 2 * kTileMargin, height - 2 * kTileMargin, rowButtons);
    // Loading the style makes GTK restyle the buttons and may ask for another allocation, which
    // leads back here; stopping at an unchanged fit ends that circle. m_fitted lets the first call
    // through even when the result equals the initial m_fit.
    if (m_fitted && fit == m_fit) {
        return;
    }
    m_fitted = true;
    m_fit = fit;
    m_fitStyle->load_from_data(
        "button.mv-fit-row { padding: " + std::to_string(fit.rowPadding) + "px; }" +
        "button.mv-fit-column { padding: " + std::to_string(fit.columnPadding) + "px; }");
    m_channelButtons.set_spacing(fit.columnSpacing);
    m_channelButtons.set_margin_top(static_cast<int>(kTileMargin) + fit.columnTop);
    m_channelButtons.set_margin_bottom(static_cast<int>(kTileMargin) + fit.columnBottom);
}

// Packs the parts for every status into one column: the add prompt, the wait indicator and the
// error with its buttons. updateCenter() then picks which of them are seen.
void SlotTile::buildCenter() {
    m_center.set_halign(Gtk::ALIGN_CENTER);
    m_center.set_valign(Gtk::ALIGN_CENTER);
    m_center.set_spacing(10);

    m_addIcon.setColor(Gdk::RGBA("rgba(255,255,255,0.38)"));
    m_addIconBox.add(m_addIcon);
    m_addIconBox.set_halign(Gtk::ALIGN_CENTER);
    m_addTap = Gtk::GestureMultiPress::create(m_addIconBox);
    m_addTap->signal_pressed().connect([this](int, double, double) { m_openPicker(m_slot); });
    m_addButton.set_label(base::t("add_channel"));
    m_addButton.set_relief(Gtk::RELIEF_NONE);
    m_addButton.set_halign(Gtk::ALIGN_CENTER);
    m_addButton.get_style_context()->add_class("mv-add");
    m_addButton.signal_clicked().connect([this] { m_openPicker(m_slot); });

    m_spinner.set_size_request(22, 22);
    m_spinner.get_style_context()->add_class("mv-spinner");
    m_waitLabel.get_style_context()->add_class("mv-wait-text");
    m_waitBox.set_spacing(10);
    m_waitBox.set_halign(Gtk::ALIGN_CENTER);
    m_waitBox.pack_start(m_spinner, false, false);
    m_waitBox.pack_start(m_waitLabel, false, false);

    m_errorIcon.setColor(red());
    m_errorIcon.set_halign(Gtk::ALIGN_CENTER);
    m_errorLabel.get_style_context()->add_class("mv-error-text");
    m_retry.setAction([this] {
        // The entry is read at the click, so a retry starts what the slot holds now, and an
        // emptied slot does nothing. The address is copied into a string for the task, which runs
        // on after this handler returns.
        if (const auto& entry = m_state.slotChannel(m_slot)) {
            m_state._initPlayer(m_slot, std::string(entry->get(Field::Url))).detach();
        }
    });
    m_clear.setAction([this] { m_state._clearSlot(m_slot); });
    named(m_retry, base::t("try_again"));
    named(m_clear, base::t("remove"));
    m_failButtons.set_spacing(12);
    m_failButtons.set_halign(Gtk::ALIGN_CENTER);
    m_failButtons.pack_start(m_retry, false, false);
    m_failButtons.pack_start(m_clear, false, false);

    for (Gtk::Widget* widget :
         std::initializer_list<Gtk::Widget*>{&m_addIconBox, &m_addButton, &m_waitBox, &m_errorIcon,
                                             &m_errorLabel, &m_failButtons}) {
        m_center.pack_start(*widget, false, false);
        widget->show_all();
        // Set on each part after its own show_all(), so the show_all() that ends build() cannot
        // bring back a part hidden on its own.
        widget->set_no_show_all(true);
    }
    m_overlay.add_overlay(m_center);
}

void SlotTile::buildTopBar() {
    m_topBar.get_style_context()->add_class("mv-top");
    m_topBar.set_spacing(8);
    m_topBar.set_valign(Gtk::ALIGN_START);
    m_topBar.set_margin_start(kTileMargin);
    m_topBar.set_margin_end(kTileMargin);
    m_topBar.set_margin_top(kTileMargin);
    m_logo.set_valign(Gtk::ALIGN_CENTER);
    // Set before the bar's show_all(), which would otherwise show the logo before it has an
    // address.
    m_logo.set_no_show_all(true);
    // Loading can finish or fail long after updateBars() has run, so the outcome is followed here
    // too. A failed logo is hidden and leaves its room to the name.
    m_logo.signalStateChanged().connect([this](engine::NetImage::State state) {
        m_logo.set_visible(state != engine::NetImage::State::Failed && !m_logo.url().empty());
    });
    m_name.set_ellipsize(Pango::ELLIPSIZE_END);
    m_name.set_single_line_mode(true);
    m_name.set_xalign(0);
    m_name.get_style_context()->add_class("mv-name");
    m_speaker.set_relief(Gtk::RELIEF_NONE);
    // A click leaves the keyboard focus where it was; taking it would make focusInside() true and
    // hold the controls after the pointer has gone.
    m_speaker.set_focus_on_click(false);
    m_speaker.add(m_speakerIcon);
    m_speaker.get_style_context()->add_class("mv-speaker");
    // On the active slot the click toggles the mute. On another slot it makes that one active and
    // leaves the mute setting to a further click.
    m_speaker.signal_clicked().connect([this] {
        if (m_state.activeSlot() == m_slot) {
            m_state._toggleMute();
        } else {
            m_state._selectActiveSlot(m_slot);
        }
    });
    m_topBar.pack_start(m_logo, false, false);
    m_topBar.pack_start(m_name, true, true);
    m_topBar.pack_end(m_speaker, false, false);
    m_topBar.show_all();
    m_topBar.set_no_show_all(true);
    m_overlay.add_overlay(m_topBar);
}

void SlotTile::buildBottomBar() {
    m_bottomBar.get_style_context()->add_class("mv-bottom");
    m_bottomBar.set_valign(Gtk::ALIGN_END);
    m_bottomBar.set_margin_start(kTileMargin);
    m_bottomBar.set_margin_end(kTileMargin);
    m_bottomBar.set_margin_bottom(kTileMargin);
    m_bottomBar.set_spacing(4);

    m_positionLabel.get_style_context()->add_class("mv-time");
    m_durationLabel.get_style_context()->add_class("mv-time");
    m_scale.set_draw_value(false);
    m_scale.set_hexpand(true);
    // Without the focus the scale cannot take key presses for its own stepping.
    m_scale.set_can_focus(false);
    m_scale.get_style_context()->add_class("mv-scale");
    // The scale counts in milliseconds. Its signal fires for changes made by the program as well,
    // and without the flag each position update from updateProgress() would come back as a seek.
    m_scale.signal_value_changed().connect([this] {
        if (!m_settingScale) {
            m_state.seekTo(m_slot, std::llround(m_scale.get_value()));
        }
    });
    m_progress.set_spacing(8);
    m_progress.pack_start(m_positionLabel, false, false);
    m_progress.pack_start(m_scale, true, true);
    m_progress.pack_start(m_durationLabel, false, false);
    m_strip.get_style_context()->add_class("mv-strip");

    m_back10.setAction([this] { m_state._seekRelative(m_slot, -10); });
    m_playPause.setAction([this] { m_state._togglePlayPause(m_slot); });
    m_forward10.setAction([this] { m_state._seekRelative(m_slot, 10); });
    m_fullscreen.setAction([this] { m_state._openFullscreen(m_slot).detach(); });
    m_change.setAction([this] { m_openPicker(m_slot); });
    m_remove.setAction([this] { m_state._clearSlot(m_slot); });
    named(m_back10, base::t("ten_seconds_back"), base::t("ten_seconds_back"));
    named(m_forward10, base::t("ten_seconds_forward"), base::t("ten_seconds_forward"));
    named(m_fullscreen, base::t("fullscreen"), base::t("fullscreen"));
    named(m_change, base::t("change"), base::t("change"));
    named(m_remove, base::t("remove"), base::t("remove"));
    m_leftGroup.set_spacing(6);
    m_leftGroup.pack_start(m_back10, false, false);
    m_leftGroup.pack_start(m_playPause, false, false);
    m_leftGroup.pack_start(m_forward10, false, false);
    m_buttons.set_spacing(6);
    m_buttons.pack_start(m_leftGroup, false, false);
    // pack_end() fills from the end inwards, so the row reads full screen, change, remove.
    m_buttons.pack_end(m_remove, false, false);
    m_buttons.pack_end(m_change, false, false);
    m_buttons.pack_end(m_fullscreen, false, false);

    for (Gtk::Widget* widget :
         std::initializer_list<Gtk::Widget*>{&m_progress, &m_strip, &m_buttons}) {
        m_bottomBar.pack_start(*widget, false, false);
        widget->show_all();
        widget->set_no_show_all(true);
    }
    m_leftGroup.set_no_show_all(true);
    m_bottomBar.show();
    m_bottomBar.set_no_show_all(true);
    m_overlay.add_overlay(m_bottomBar);
    // The bar stays visible as far as get_visible() goes and only its child visibility is off, so
    // updateBars() can reveal it later with revealIf().
    revealIf(m_bottomBar, false);
}

// Works from the present state alone and keeps no record of what changed, so it can be called
// after any change. The channel's name becomes the accessible description of the focusable box,
// and an empty slot clears it.
void SlotTile::update() {
    const SlotStatus status = m_state.status(m_slot);
    const bool active = m_state.activeSlot() == m_slot;
    m_frame.setLook(active, m_focus.has_focus());
    placeVideo();
    showVideoFrame();
    showSubtitles();
    updateCenter(status);
    updateBars();
    const auto& entry = m_state.slotChannel(m_slot);
    described(m_focus, entry ? std::string(entry->get(Field::Name)) : std::string());
}

void SlotTile::updateCenter(SlotStatus status) {
    showIf(m_addIconBox, status == SlotStatus::Empty);
    showIf(m_addButton, status == SlotStatus::Empty);
    // Asked separately from the status, because a slot can count as playing and still be waiting.
    const bool waiting = m_state.showsProgress(m_slot);
    showIf(m_waitBox, waiting);
    if (waiting) {
        m_spinner.start();
    } else {
        m_spinner.stop();
    }
    // On the second attempt the text ends in "(2/3)...". The label sits inside m_waitBox, so it is
    // seen only while that box is shown as well.
    if (status == SlotStatus::Reconnecting) {
        setLabelText(m_waitLabel, base::t("reconnecting") + " (" +
                                      std::to_string(m_state.retryCount(m_slot)) + "/3)...");
        m_waitBox.get_style_context()->add_class("mv-wait");
    } else {
        m_waitBox.get_style_context()->remove_class("mv-wait");
    }
    showIf(m_waitLabel, status == SlotStatus::Reconnecting);
    showIf(m_errorIcon, status == SlotStatus::Failed);
    showIf(m_errorLabel, status == SlotStatus::Failed);
    showIf(m_failButtons, status == SlotStatus::Failed);
    setLabelText(m_errorLabel, base::t("connection_error_short"));
    // A playing slot hides the whole centre unless it is waiting, in which case the spinner is the
    // one part left in it.
    showIf(m_center, status != SlotStatus::Playing || waiting);
}

void SlotTile::updateBars() {
    const auto& entry = m_state.slotChannel(m_slot);
    showIf(m_topBar, entry.has_value());
    const bool active = m_state.activeSlot() == m_slot;
    // The controls need all three: an entry in the slot, the slot being active, and the state
    // wanting controls. Moving the active slot therefore hides them on one tile and may show them
    // on another.
    const bool controls = entry && active && m_state.controlsVisible();
    revealIf(m_bottomBar, controls);
    revealIf(m_channelButtons, controls);
    int barHeight = 0;
    if (controls) {
        int minimum = 0;
        // The natural height is used to lift the subtitle clear of the bar. For a bar of 60 the
        // margin is kTileMargin + 24 + 60, and with the controls hidden it falls back to
        // kTileMargin + 24.
        m_bottomBar.get_preferred_height(minimum, barHeight);
    }
    m_subtitle.set_margin_bottom(static_cast<int>(kTileMargin) + kSubtitleGap + barHeight);
    // The layers have been hidden by now, so an empty slot can stop here; the code below reads the
    // entry and must not run without one.
    if (!entry) {
        return;
    }
    setLabelText(m_name, std::string(entry->get(Field::Name)));
    std::string logo(entry->get(Field::Logo));
    // Set only for a new address, so that the frequent updates do not start the same image again.
    if (logo != m_logo.url()) {
        m_logo.setUrl(logo, std::string(base::kPlainUserAgent));
    }
    m_logo.set_visible(!logo.empty() && m_logo.state() != engine::NetImage::State::Failed);
    const bool sounding = active && !m_state.muted();
    m_speakerIcon.setGlyph(sounding ? kVolumeUp : kVolumeOff);
    m_speakerIcon.setColor(sounding ? amber() : faint());
    named(m_speaker, sounding ? "Mute" : "Sound on");
    // The contents of a hidden bar are left as they were, and are brought up to date by the update
    // that shows the controls again.
    if (!controls) {
        return;
    }
    const std::string_view type = entry->get(Field::Type);
    const bool timed = type == "Movie" || type == "Series";
    // Putting a film in place of a live channel changes the button count from three to six without
    // a new allocation, so the fit is checked here as well.
    fitControls(get_allocated_width(), get_allocated_height());
    showIf(m_leftGroup, timed);
    if (timed) {
        updateProgress();
    } else {
        showIf(m_progress, false);
        showIf(m_strip, false);
    }
    showIf(m_buttons, true);
}

// Durations and positions arrive in seconds. Without a player the default state stands in: the
// button shows play, and both the progress row and the strip are hidden.
void SlotTile::updateProgress() {
    SlotPlayer* player = m_state.player(m_slot);
    const SlotPlayerState state = player ? player->slotState() : SlotPlayerState{};
    const bool playing = player && state.playing;
    m_playPause.setLook(playing ? kPause : kPlay, white());
    const std::string playTip = base::t(playing ? "pause" : "play");
    named(m_playPause, playTip, playTip);
    // The scale needs a length of at least one millisecond. A player that reports less, such as 0
    // while the length is unknown, gets the plain strip instead.
    showIf(m_progress, player && state.duration * 1000 >= 1);
    showIf(m_strip, player && state.duration * 1000 < 1);
    if (!player || state.duration * 1000 < 1) {
        return;
    }
    setLabelText(m_positionLabel, _formatDuration(state.position));
    setLabelText(m_durationLabel, _formatDuration(state.duration));
    const double durationMs = state.duration * 1000;
    // A position of 61.2 s in a 60 s film gives 60000. The return above guarantees an upper bound
    // of at least 1, as clamp() needs bounds in order.
    const double positionMs = std::clamp(state.position * 1000, 0.0, durationMs);
    // The labels above still follow playback; only the handle is left alone, so it does not jump
    // away under the pointer.
    if (m_scale.get_state_flags() & Gtk::STATE_FLAG_ACTIVE) {
        return;  // the user is dragging it
    }
    // Covers set_range() too, since a shorter range can pull the value down and fire the same
    // signal.
    m_settingScale = true;
    auto adjustment = m_scale.get_adjustment();
    if (adjustment->get_upper() != durationMs) {
        m_scale.set_range(0, durationMs);
    }
    m_scale.set_value(positionMs);
    m_settingScale = false;
}

}  // namespace valdora::multiview
