// The content browser's information panel under the preview: the current entry's name and
// category, the guide's now and next for a live channel with the guide button, the series
// summary, and the full-screen, download and favourite actions, over the title's backdrop.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "app/browser/info_panel_rules.h"
#include "app/catalogue/channel_record.h"
#include "app/guide/epg_service.h"
#include "app/media/download_records.h"
#include "app/widgets/player_overlay_parts.h"
#include "engine/material_icon.h"
#include "engine/net_image.h"
#include "platform/lifetime.h"
#include "platform/notifier.h"

namespace valdora::browser {

class InfoPanel : public Gtk::Grid {
public:
    struct Actions {
        std::function<void(catalogue::ChannelRecord entry)> openFullscreen;
        std::function<void(catalogue::ChannelRecord entry)> download;
        std::function<void(catalogue::ChannelRecord entry)> toggleFavorite;
        // The channel's guide page (tvgId, name, logo); while it is empty the guide button
        // shows disabled.
        std::function<void(std::string tvgId, std::string name, std::string logo)> openGuide;
    };

    struct View {
        catalogue::ChannelRecord entry;
        std::string mode;
        bool favorite = false;
        // The series summary and the backdrop value of the panel's artwork key, when known.
        std::optional<std::string> overview;
        std::optional<std::string> backdrop;
    };

    explicit InfoPanel(Actions actions, guide::EpgService& guide = guide::EpgService::instance());
    ~InfoPanel() override;

    // Rebuilds the panel for the current entry.
    void update(const View& view);

    // The parts the tests drive.
    const Gtk::Label& nameLabel() const { return m_name; }
    const Gtk::Label& categoryLabel() const { return m_category; }
    const Gtk::Label& summaryLabel() const { return m_summary; }
    Gtk::Button& fullScreenButton() { return m_fullScreen; }
    Gtk::Button& downloadButton() { return m_download; }
    Gtk::Button& favoriteButton() { return m_favorite; }
    Gtk::Button& guideButton() { return m_guideButton; }
    const widgets::PlayerGuideBox& guideBox() const { return m_guideBox; }
    const Gtk::Box& guideLoading() const { return m_guideLoading; }
    // Right of the texts, where the title's rating buttons go.
    Gtk::Box& ratingSlot() { return m_ratingSlot; }

private:
    void buildActions();
    // `_buildEpgInfoPanel`: the now and next block alone, as the guide's notifiers change.
    void updateGuideBlock();
    void askDownloaded();
    platform::Task<void> fetchDownloaded(std::string url, std::uint64_t ticket);

    Actions m_actions;
    guide::EpgService& m_guide;
    View m_view;
    InfoParts m_parts;
    DownloadedMemo m_downloaded;

    engine::NetImage m_backdrop;
    Gtk::Box m_shade;
    Gtk::Box m_content{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::ScrolledWindow m_upperScroller;
    Gtk::Box m_upper{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box m_texts{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label m_name;
    Gtk::Label m_category;
    Gtk::Box m_guideBlock{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box m_guideLoading{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Spinner m_guideSpinner;
    Gtk::Label m_guideLoadingText;
    widgets::PlayerGuideBox m_guideBox;
    Gtk::Label m_summary;
    Gtk::Box m_side{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Box m_ratingSlot{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Button m_guideButton;
    engine::MaterialIcon m_guideIcon;
    Gtk::Box m_actionRow{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button m_fullScreen;
    Gtk::Box m_fullScreenContent{Gtk::ORIENTATION_HORIZONTAL, 8};
    engine::MaterialIcon m_fullScreenIcon;
    Gtk::Label m_fullScreenText;
    Gtk::Button m_download;
    engine::MaterialIcon m_downloadIcon;
    Gtk::Button m_favorite;
    engine::MaterialIcon m_favoriteIcon;

    platform::Notifier<bool>::Connection m_loadedListener;
    platform::Notifier<bool>::Connection m_loadingListener;
    platform::Notifier<media::ActiveDownloadList>::Connection m_downloadsListener;
    platform::Lifetime m_lifetime;
};

}  // namespace valdora::browser
