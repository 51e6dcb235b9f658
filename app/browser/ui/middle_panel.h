// The content browser's middle pane (`_buildMiddlePanel`): the poster grid, or the live channel
// list in "Live" mode, over the prepared titles; a tap chooses the title and previews it, Enter
// or Select plays it full screen.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

#include "app/browser/middle_pane_host.h"
#include "app/browser/middle_view.h"
#include "app/browser/ui/live_channel_list.h"
#include "app/browser/ui/poster_grid.h"
#include "platform/lifetime.h"

namespace valdora::browser {

// An empty title list: what the middle pane shows while its titles wait for the title table.
const std::vector<std::string>& noTitles();

class LivePreview;
class Handoff;

class MiddlePanel : public Gtk::Stack {
public:
    MiddlePanel(MiddlePaneHost& host, LivePreview& preview, Handoff& handoff);
    ~MiddlePanel() override;

    // `_buildMiddlePanel`: shows the pane for the titles that the screen's build hands over.
    void update(const std::vector<std::string>& titles);
    // Gives the keyboard focus to the grid or the list.
    void focusContent();
    // The widget shown for an opened title (the entries panel), owned by the screen.
    void setEntriesView(Gtk::Widget& view);

    MiddleView view() const { return m_view; }
    // The titles the grid or the list shows.
    const std::vector<std::string>& shownTitles() const;
    PosterGrid& posterGrid() { return m_grid; }
    // The widget shown while "__continue__" is selected; the pane does not own it.
    void setContinueView(Gtk::Widget& view);
    LiveChannelList& liveList() { return m_live; }

private:
    const catalogue::ChannelRecord* firstEntryOf(std::size_t index) const;
    const std::vector<catalogue::ChannelRecord>& entriesAt(std::size_t index) const;
    void tapTile(std::size_t index);
    bool tileKey(std::size_t index, EnterPhase phase);
    void tapRow(std::size_t index);
    bool rowKey(std::size_t index, EnterPhase phase);
    platform::Task<void> chooseTile(std::string title,
                                    std::vector<catalogue::ChannelRecord> entries);

    MiddlePaneHost& m_host;
    LivePreview& m_preview;
    Handoff& m_handoff;
    MiddleTitles m_titles;
    const std::vector<std::string>* m_shown = nullptr;
    MiddleView m_view = MiddleView::PosterGrid;
    // The category and search text of the list shown last.
    std::string m_listKey;
    PosterGrid m_grid;
    LiveChannelList m_live;
    Gtk::Box m_other;
    Gtk::Widget* m_continue = nullptr;
    platform::Lifetime m_lifetime;
};

}  // namespace valdora::browser
