// The content browser's hand-off to the full-screen player (`_openFullscreen`), and the opening
// of one show by its title once the catalogue is grouped (`_openShowByTitle`).
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

#include "app/browser/handoff_flow.h"
#include "app/browser/middle_pane_host.h"
#include "app/browser/middle_titles.h"

namespace valdora::browser {

class LivePreview;

class Handoff : private HandoffEnvironment {
public:
    // Opens the player with its inputs and completes when it has closed.
    using PlayerOpener = std::function<platform::Task<void>(HandoffInputs)>;

    // `anchor` is a widget of the browser screen; the player goes on its route stack.
    Handoff(MiddlePaneHost& host, LivePreview& preview, Gtk::Widget& anchor);
    ~Handoff() override;

    platform::Task<void> _openFullscreen(catalogue::ChannelRecord entry);
    // Enter on a title: its entries resolved, the first handed over.
    platform::Task<void> openTitle(std::string title,
                                   std::vector<catalogue::ChannelRecord> entries);
    // Selects the first category holding `title` and opens the title; no preview starts.
    void _openShowByTitle(std::string title);

    // The entries of each title of the grouped catalogue, kept current.
    const TitleIndex& titles();

    const HandoffFlow& flow() const { return m_flow; }
    // Replaces the push of the full-screen player (tests watch what would be opened).
    void setPlayerOpener(PlayerOpener opener) { m_opener = std::move(opener); }

private:
    bool shown() const override;
    bool closing() const override;
    HandoffSelection selection() override;
    std::optional<catalogue::ChannelRecord> selectedItem() const override;
    std::optional<double> previewPosition() override;
    platform::Task<bool> releasePreview() override;
    platform::Task<void> sleep(unsigned ms) override;
    platform::Task<std::vector<catalogue::ChannelRecord>> resolveEntries(
        std::string title, std::vector<catalogue::ChannelRecord> entries) override;
    platform::Task<void> openPlayer(HandoffInputs inputs) override;
    void playPreview(const catalogue::ChannelRecord& entry) override;
    void resumePreview() override;
    void playerClosed() override;

    platform::Task<void> openShow(std::string title);

    MiddlePaneHost& m_host;
    LivePreview& m_preview;
    Gtk::Widget& m_anchor;
    TitleIndex m_titles;
    HandoffFlow m_flow;
    PlayerOpener m_opener;
    platform::Lifetime m_lifetime;
};

}  // namespace valdora::browser
