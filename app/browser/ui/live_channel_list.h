// The live channel list of the content browser's middle pane: one row per channel with its logo,
// its name and, from the programme guide, what is on now (with its time range and progress) and
// what comes next, on the kit's virtualised row list.
#pragma once

#include <gtkmm.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/browser/key_rule.h"
#include "app/catalogue/channel_record.h"
#include "app/guide/epg_service.h"
#include "app/widgets/poster_grid_images.h"
#include "engine/row_list.h"

namespace valdora::browser {

// The texts of one row as it is drawn.
struct LiveRowTexts {
    std::string title;
    std::string loadingLine;  // the guide's loading line, shown when there is no programme now
    std::string liveBadge;    // the badge before the programme on now
    std::string nowTitle;
    std::string nowTimeRange;
    double nowProgress = 0;
    std::string nextLine;  // "▸ " + start + "  " + title, only beside a programme on now
};

class LiveChannelList : public Gtk::Box {
public:
    using FirstEntryOf = std::function<const catalogue::ChannelRecord*(std::size_t index)>;
    using Tap = std::function<void(std::size_t index)>;
    using EnterKey = std::function<bool(std::size_t index, EnterPhase phase)>;

    LiveChannelList(FirstEntryOf firstEntryOf, Tap onTap, EnterKey onEnter,
                    guide::EpgService& guide = guide::EpgService::instance());

    // The titles shown and `chosen` drawn as chosen; the vector must live until the next call
    // and `version` changes whenever its content does. The guide lines are read again for the
    // rows in view. A `newList` (another category or search) starts at its top.
    void show(const std::vector<std::string>* titles, std::uint64_t version,
              const std::string& chosen, bool newList = false);

    [[nodiscard]] LiveRowTexts rowTexts(std::size_t index) const;

    engine::RowList& list() { return m_list; }
    const widgets::CellImages& images() const { return m_images; }

private:
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
               double height, const engine::ItemState& state);
    std::string logoUrl(std::size_t index) const;

    FirstEntryOf m_firstEntryOf;
    Tap m_onTap;
    EnterKey m_onEnter;
    guide::EpgService& m_guide;
    const std::vector<std::string>* m_titles = nullptr;
    std::uint64_t m_version = 0;
    std::string m_chosen;
    engine::RowList m_list;
    widgets::CellImages m_images;
};

}  // namespace valdora::browser
