// A demo route built from the kit's elements together (app bar with back button and clock, a
// tile grid, a row list, a history tile with its picture, and the overlays), for the widget
// test that checks they cooperate. Test code only.
#pragma once

#include <gtkmm.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/home/ui/watch_history_item.h"
#include "app/widgets/clock_text.h"
#include "app/widgets/tv_back_button.h"
#include "app/widgets/tv_scrollable_focus.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "engine/row_list.h"
#include "engine/tile_grid.h"
#include "platform/task.h"

namespace valdora::testing {

// Opened from a grid tile: answers "picked <index>" through its Choose button, or nothing
// when it is left through its back button.
class KitDemoDetail : public engine::Screen {
public:
    explicit KitDemoDetail(std::size_t index) : index(index) {
        choose.signal_clicked().connect([this] {
            // The lambda captures this but not the parameter of the same name, so the member has
            // to be spelled this->index. The popped value is a std::string because openDetail
            // waits for that type.
            engine::Navigator::of(*this)->pop(std::string("picked ") + std::to_string(this->index));
        });
        pack_start(back, false, false);
        pack_start(choose, false, false);
        show_all();
    }

    std::size_t index;
    widgets::TvBackButton back{Gdk::RGBA("white")};
    Gtk::Button choose{"Choose"};
};

// Opening a tile, the menu, the dialog or the sheet starts a coroutine that waits for the reply
// and then adds one entry to answers, which gives the tests a single ordered log. The elements are
// public so that tests can drive them directly.
class KitDemoRoute : public engine::Screen {
public:
    static constexpr std::size_t kTiles = 1000;
    static constexpr std::size_t kRows = 500;
    static constexpr int kColumns = 4;

    KitDemoRoute(const std::string& logoUrl, widgets::ClockText::Clock clock)
        : clockText(std::move(clock)),
          grid([](double) {
              // The width is ignored, so the grid has four columns at any window size and Down
              // from tile 1 lands on tile 5.
              engine::CollectionMetrics metrics;
              metrics.columns = kColumns;
              metrics.cellHeight = 60;
              metrics.spacing = 4;
              return metrics;
          }),
          list([](double) {
              return engine::RowMetrics{30, 0, 2};
          }),
          history(logoUrl, "Film", "Movie", [this] { ++historyTaps; }),
          historyFocus(history, nullptr, {}, [this](GdkEventKey*) {
              // The key is counted and reported as not used by the region.
              ++historyKeys;
              return widgets::KeyEventResult::Ignored;
          }) {
        bar.pack_start(back, false, false);
        bar.pack_start(menuButton, false, false);
        bar.pack_start(dialogButton, false, false);
        bar.pack_start(sheetButton, false, false);
        bar.pack_end(clockText, false, false);
        pack_start(bar, false, false);

        // Shared by the grid and the list. It fills the whole cell and shows focus by its red part
        // alone, 1.0 against 0.2.
        auto paint = [](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t, double width,
                        double height, const engine::ItemState& state) {
            cr->set_source_rgb(state.focused ? 1.0 : 0.2, 0.4, 0.6);
            cr->rectangle(0, 0, width, height);
            cr->fill();
        };
        grid.setPainter(paint);
        grid.setItemCount(kTiles);
        grid.set_size_request(400, 200);
        list.setPainter(paint);
        list.setItemCount(kRows);
        list.set_size_request(200, 200);
        content.pack_start(grid, true, true);
        content.pack_start(list, false, false);
        pack_start(content, true, true);
        // The tile enters the layout through the focus region that wraps it, so it is not packed
        // itself.
        pack_start(historyFocus, false, false);

        // The handler returns as soon as the coroutine first waits; the detached task finishes by
        // itself once the answer comes.
        grid.signal_activated().connect([this](std::size_t index) { openDetail(index).detach(); });
        menuButton.signal_clicked().connect([this] { openMenu().detach(); });
        dialogButton.signal_clicked().connect([this] { openDialog().detach(); });
        sheetButton.signal_clicked().connect([this] { openSheet().detach(); });
        show_all();
    }

    platform::Task<void> openDetail(std::size_t index) {
        // Taken before the wait, because the route may be destroyed while the answer is pending.
        // After co_await, members may be touched just when alive() still holds.
        auto watch = this->watch();
        auto pushed = engine::Navigator::of(*this)->pushForResult<std::string>(
            std::make_unique<KitDemoDetail>(index));
        std::optional<std::string> answer = co_await pushed;
        if (!watch.alive()) {
            co_return;
        }
        // Leaving through the back button gives an empty optional, logged as "nothing" and without
        // a snack bar. Choosing on tile 1 logs and shows "picked 1".
        answers.push_back(answer.value_or("nothing"));
        if (answer) {
            engine::showSnackBar(*this, *answer, engine::SnackColour::Green);
        }
    }

    platform::Task<void> openMenu() {
        auto watch = this->watch();
        auto chosen = engine::showPopupMenu(*this, {"Name", "Year", "Rating"}, &menuButton, 0);
        std::optional<std::size_t> index = co_await chosen;
        if (watch.alive()) {
            // The answer is the position of the option, not its text: picking "Year" logs "menu
            // 1".
            answers.push_back(index ? "menu " + std::to_string(*index) : "menu nothing");
        }
    }

    platform::Task<void> openDialog() {
        auto watch = this->watch();
        auto pressed = engine::showDialog(*this, "Delete?", "It cannot be undone.", {"No", "Yes"});
        std::optional<std::size_t> index = co_await pressed;
        if (watch.alive()) {
            // Buttons count from zero, so "Yes" logs "dialog 1", and closing the dialog without a
            // button logs "dialog nothing".
            answers.push_back(index ? "dialog " + std::to_string(*index) : "dialog nothing");
        }
    }

    platform::Task<void> openSheet() {
        auto watch = this->watch();
        auto sheetContent = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        // The box owns the button once it is packed, and the sheet takes over the box, so nothing
        // here is freed by hand.
        auto* done = Gtk::manage(new Gtk::Button("Done"));
        done->signal_clicked().connect(
            [done] { engine::closeOverlay(*done, std::string("sheet")); });
        sheetContent->pack_start(*done, false, false);
        // GTK 3 widgets start hidden, so the content has to be shown explicitly.
        sheetContent->show_all();
        auto shown = engine::showBottomSheet<std::string>(*this, std::move(sheetContent));
        std::optional<std::string> answer = co_await shown;
        if (watch.alive()) {
            // The Done button logs "sheet"; any other way of closing logs "sheet nothing".
            answers.push_back(answer.value_or("sheet nothing"));
        }
    }

    // What the overlays and the pushed routes answered, in order.
    std::vector<std::string> answers;
    int historyTaps = 0;
    int historyKeys = 0;

    Gtk::Box bar{Gtk::ORIENTATION_HORIZONTAL, 8};
    widgets::TvBackButton back{Gdk::RGBA("white")};
    Gtk::Button menuButton{"Sort"};
    Gtk::Button dialogButton{"Delete"};
    Gtk::Button sheetButton{"More"};
    widgets::ClockText clockText;
    Gtk::Box content{Gtk::ORIENTATION_HORIZONTAL, 8};
    engine::TileGrid grid;
    engine::RowList list;
    home::WatchHistoryItem history;
    // Declared after history, because members are built in declaration order and this one takes
    // the finished tile.
    widgets::TvScrollableFocus historyFocus;
};

}  // namespace valdora::testing
