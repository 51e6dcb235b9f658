// The in-player category panel: whether it is open, which category's entries it lists, and the
// category lists a pick switches to. One owner for the panel's state, with one change notifier.
#pragma once

#include <optional>
#include <string>

#include "app/catalogue/category_channels.h"
#include "app/player/zapping.h"
#include "platform/notifier.h"

namespace valdora::player {

struct PanelSelection {
    bool open = false;
    // The category whose entries the second panel lists; none lists none.
    std::optional<std::string> category;

    bool operator==(const PanelSelection&) const = default;
};

class ChannelPanelState {
public:
    explicit ChannelPanelState(std::optional<catalogue::CategoryChannels> categories)
        : m_categories(std::move(categories)) {}

    // None when the player was opened without category lists.
    const catalogue::CategoryChannels* categories() const {
        return m_categories ? &*m_categories : nullptr;
    }
    bool isOpen() const { return m_selection.value().open; }
    const std::optional<std::string>& category() const { return m_selection.value().category; }

    // Opens the categories, none chosen yet.
    void open() { m_selection.set({true, std::nullopt}); }
    // Closes both panels.
    void close() { m_selection.set({}); }
    // Lists the entries of `category` beside the categories.
    void choose(std::string category) { m_selection.set({isOpen(), std::move(category)}); }
    // The overlays faded out while the panel was closed: its chosen category goes with them.
    void overlaysHidden() {
        if (!isOpen()) {
            m_selection.set({});
        }
    }
    // Entry `index` of `category` picked: the panel closes; the list and index to play, none
    // for an unknown or empty category (the panel stays then).
    [[nodiscard]] std::optional<ChannelSwitch> pick(const std::string& category, int index) {
        auto target = switchTarget(categories(), category, index);
        if (target) {
            close();
        }
        return target;
    }

    [[nodiscard]] platform::Notifier<PanelSelection>::Connection listen(
        platform::Notifier<PanelSelection>::Listener listener) {
        return m_selection.listen(std::move(listener));
    }

private:
    std::optional<catalogue::CategoryChannels> m_categories;
    platform::Notifier<PanelSelection> m_selection;
};

}  // namespace valdora::player
