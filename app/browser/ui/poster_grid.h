// The poster grid of the content browser's middle pane: one tile per title with its poster and
// name on the kit's virtualised grid, the chosen title marked, a loading layer over a series
// whose episodes are being fetched. It draws; the middle panel decides what a tap or a key does.
#pragma once

#include <gtkmm.h>
#include <pango/pango.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/browser/key_rule.h"
#include "app/catalogue/channel_record.h"
#include "app/widgets/poster_grid_images.h"
#include "engine/key_actions.h"
#include "engine/tile_grid.h"

namespace valdora::browser {

// The Enter phase of a key of a focused item: Return and Select only (the kit reads the
// keypad's Enter apart from Select), none for any other key.
[[nodiscard]] std::optional<EnterPhase> enterPhaseOf(const engine::KeyInput& key);

class PosterGrid : public Gtk::Box {
public:
    // The first entry of the title at an index (an empty record for none).
    using FirstEntryOf = std::function<const catalogue::ChannelRecord*(std::size_t index)>;
    using Tap = std::function<void(std::size_t index)>;
    // Enter or Select on the focused tile; returns whether the key is consumed.
    using EnterKey = std::function<bool(std::size_t index, EnterPhase phase)>;

    PosterGrid(FirstEntryOf firstEntryOf, Tap onTap, EnterKey onEnter);
    ~PosterGrid() override;
    PosterGrid(const PosterGrid&) = delete;
    PosterGrid& operator=(const PosterGrid&) = delete;

    // The titles shown, `chosen` drawn as chosen and `resolving` under the loading layer. The
    // vector must live until the next call; `version` changes whenever its content does. A
    // `newList` (another category or search) starts at its top.
    void show(const std::vector<std::string>* titles, std::uint64_t version,
              const std::string& chosen, const std::string& resolving, bool newList = false);

    engine::TileGrid& grid() { return m_grid; }
    const widgets::CellImages& images() const { return m_images; }

private:
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
               double height, const engine::ItemState& state);
    std::string posterUrl(std::size_t index) const;

    FirstEntryOf m_firstEntryOf;
    Tap m_onTap;
    EnterKey m_onEnter;
    const std::vector<std::string>* m_titles = nullptr;
    std::uint64_t m_version = 0;
    std::string m_chosen;
    std::string m_resolving;
    engine::TileGrid m_grid;
    widgets::CellImages m_images;
    PangoLayout* m_titleLayout = nullptr;
};

}  // namespace valdora::browser
