// The multi-view page: two or four tiles with draggable dividers under an app bar with the
// layout choice, and the slide-in channel picker; the state behind it is MultiViewScreenState.
#pragma once

#include <gtkmm.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/multiview/multi_view_state.h"
#include "app/multiview/ui/channel_picker_panel.h"
#include "app/multiview/ui/slot_layout.h"
#include "app/multiview/ui/slot_tile.h"
#include "engine/navigator.h"

namespace valdora::multiview {

// A divider between tiles: a transparent band with a thin amber bar, dragged to resize.
class SlotDivider : public Gtk::EventBox {
public:
    SlotDivider(bool vertical, std::function<void(double delta)> onDrag);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_realize() override;

private:
    bool m_vertical;
    std::function<void(double)> m_onDrag;
    Glib::RefPtr<Gtk::GestureDrag> m_drag;
    double m_last = 0;
};

class MultiViewScreen : public engine::Screen, private MultiViewEnvironment {
public:
    explicit MultiViewScreen(catalogue::Catalogue channels);
    ~MultiViewScreen() override;

    void rebuild() override;
    // Back closes the picker when it is open, else the screen (players first).
    engine::BackAnswer onBack() override;

    void _openChannelPicker(int slot);
    void closePicker();

    MultiViewScreenState& state() { return *m_state; }
    SlotTile& tile(int slot) { return *m_tiles.at(static_cast<std::size_t>(slot)); }
    ChannelPickerPanel* picker() { return m_panel.get(); }
    // The picker's layer (barrier and panel) is on the screen, opening or closing.
    bool pickerLayerShown() const { return m_pickerLayer.get_visible(); }
    Gtk::Button& layoutChip(int count) { return count == 4 ? m_chip4 : m_chip2; }
    Gtk::Widget& slotArea() { return m_area; }

    // Options every slot player gets before it starts (tests pass "ao" = "null").
    static void setExtraPlayerOptions(std::vector<std::pair<std::string, std::string>> options);

protected:
    void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

private:
    platform::Task<std::shared_ptr<SlotPlayer>> createPlayer() override;
    platform::Task<void> sleep(unsigned ms) override;
    Clock::time_point now() const override;
    bool shown() const override;
    void changed() override;
    platform::Task<void> waitFrame() override;
    void popScreen() override;
    platform::Task<void> openFullscreen(catalogue::ChannelRecord entry) override;

    void buildAppBar();
    void buildPickerLayer();
    void redraw();
    Rect placeChild(Gtk::Widget& child) const;
    void dragDivider(int divider, double delta);

    std::unique_ptr<MultiViewScreenState> m_state;
    bool m_started = false;
    bool m_redrawPending = false;
    sigc::connection m_redrawIdle;
    sigc::connection m_startIdle;
    sigc::connection m_windowState;

    Gtk::Overlay m_root;
    Gtk::Box m_page{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box m_appBar{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label m_title;
    Gtk::Label m_countLabel;
    Gtk::Button m_chip2;
    Gtk::Button m_chip4;
    SlotLayout m_area;
    std::array<std::unique_ptr<SlotTile>, kSlotCount> m_tiles;
    std::array<std::unique_ptr<SlotDivider>, 4> m_dividers;
    int m_placedLayout = 0;
    Shares m_placedShares;

    Gtk::Overlay m_pickerLayer;
    Gtk::EventBox m_barrier;
    Gtk::Revealer m_revealer;
    std::unique_ptr<ChannelPickerPanel> m_panel;
    std::unique_ptr<ChannelPickerPanel> m_closingPanel;
    int m_pickerSlot = -1;
    Glib::RefPtr<Gtk::GestureMultiPress> m_barrierTap;
};

}  // namespace valdora::multiview
