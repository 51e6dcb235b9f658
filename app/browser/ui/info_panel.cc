/*
 * Shows the chosen entry's details over an optional backdrop, with its guide or summary and a row
 * of action buttons. The constructor builds the widgets once; update() then stores the view,
 * derives from its mode which parts apply, and sets texts and visibility. Click handlers and
 * listeners read the stored view when they run, so they act on the entry shown at that moment.
 * Guide notifications redraw only the guide block, while changes in the active downloads make the
 * panel ask again whether the entry is downloaded. That answer arrives asynchronously and is
 * matched to its question by a ticket.
 */
#include "app/browser/ui/info_panel.h"

#include <utility>

#include "app/base/localisation.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/panel_style.h"
#include "engine/focus.h"
#include "engine/primary_button.h"
#include "platform/clock.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;

namespace {

using namespace widgets::icons;
constexpr const char* kPink = "#EC4899";

void roundButton(Gtk::Button& button, engine::MaterialIcon& icon, const char* cssClass) {
    button.get_style_context()->add_class(cssClass);
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_valign(Gtk::ALIGN_CENTER);
    button.add(icon);
}

}  // namespace

InfoPanel::InfoPanel(Actions actions, guide::EpgService& guide)
    : m_actions(std::move(actions)),
      m_guide(guide),
      m_backdrop(960, 540, engine::ImageFit::Cover),
      m_guideIcon(kGuideList, 20),
      m_fullScreenIcon(kFullscreen, 24),
      m_downloadIcon(kFileDownload, 22),
      m_favoriteIcon(kFavouriteBorder, 22) {
    // Backdrop, shade and content share the one cell, drawn in that order; neither picture nor
    // shade sets the panel's size.
    m_backdrop.set_size_request(1, 1);
    m_backdrop.set_hexpand(true);
    m_backdrop.set_vexpand(true);
    m_shade.get_style_context()->add_class("vip-shade");
    m_shade.set_hexpand(true);
    m_shade.set_vexpand(true);
    attach(m_backdrop, 0, 0);
    attach(m_shade, 0, 0);
    attach(m_content, 0, 0);

    m_name.set_xalign(0);
    m_name.set_line_wrap(true);
    m_name.get_style_context()->add_class("vip-name");
    m_category.set_xalign(0);
    m_category.set_ellipsize(Pango::ELLIPSIZE_END);
    m_category.get_style_context()->add_class("vip-category");
    m_guideSpinner.get_style_context()->add_class("vip-spinner");
    m_guideSpinner.set_size_request(14, 14);
    m_guideLoadingText.get_style_context()->add_class("vip-loading");
    m_guideLoading.pack_start(m_guideSpinner, Gtk::PACK_SHRINK);
    m_guideLoading.pack_start(m_guideLoadingText, Gtk::PACK_SHRINK);
    m_guideBlock.pack_start(m_guideLoading, Gtk::PACK_SHRINK);
    m_guideBlock.pack_start(m_guideBox, Gtk::PACK_SHRINK);
    m_guideBlock.set_margin_top(4);
    m_summary.set_xalign(0);
    m_summary.set_line_wrap(true);
    m_summary.set_ellipsize(Pango::ELLIPSIZE_END);
    // The line limit takes effect only with both wrapping and ellipsizing on; a longer summary is
    // cut with an ellipsis on its fourth line.
    m_summary.set_lines(4);
    m_summary.get_style_context()->add_class("vip-summary");
    m_texts.set_hexpand(true);
    m_texts.pack_start(m_name, Gtk::PACK_SHRINK);
    m_texts.pack_start(m_category, Gtk::PACK_SHRINK);
    m_texts.pack_start(m_guideBlock, Gtk::PACK_SHRINK);
    m_texts.pack_start(m_summary, Gtk::PACK_SHRINK);

    m_guideIcon.setColor(Gdk::RGBA(widgets::kPanelAmber));
    roundButton(m_guideButton, m_guideIcon, "vip-guide");
    // Overrides the centring done by roundButton(), so it has to follow that call.
    m_guideButton.set_valign(Gtk::ALIGN_START);
    m_guideButton.signal_clicked().connect([this] {
        // Calling an empty std::function throws, so each action is tested before use.
        if (m_actions.openGuide) {
            const ChannelRecord& entry = m_view.entry;
            m_actions.openGuide(std::string(entry.get(Field::TvgId)),
                                std::string(entry.get(Field::Name)),
                                std::string(entry.get(Field::Logo)));
        }
    });
    m_ratingSlot.set_valign(Gtk::ALIGN_START);
    m_side.set_valign(Gtk::ALIGN_START);
    m_side.pack_start(m_ratingSlot, Gtk::PACK_SHRINK);
    m_side.pack_start(m_guideButton, Gtk::PACK_SHRINK);
    m_upper.pack_start(m_texts, Gtk::PACK_EXPAND_WIDGET);
    m_upper.pack_start(m_side, Gtk::PACK_SHRINK);
    m_upperScroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Lets the scroller ask for the full height of its content, so the vertical bar is needed only
    // when the panel gets less room than that.
    m_upperScroller.set_propagate_natural_height(true);
    m_upperScroller.add(m_upper);
    m_content.set_border_width(12);
    m_content.pack_start(m_upperScroller, Gtk::PACK_EXPAND_WIDGET);
    buildActions();
    // Packed outside the scroller, so the buttons stay in place while the texts scroll.
    m_content.pack_start(m_actionRow, Gtk::PACK_SHRINK);
    // Makes the child widgets visible at first; update() then hides what the entry does not need.
    // Another show_all() later could reveal those parts again.
    show_all();

    m_loadedListener = m_guide.loadedNotifier.listen([this](const bool&) { updateGuideBlock(); });
    m_loadingListener = m_guide.loadingNotifier.listen([this](const bool&) { updateGuideBlock(); });
    // The held answer is dropped before asking, since a change in the active downloads may have
    // made it out of date.
    m_downloadsListener = media::activeDownloads().listen([this](const auto&) {
        m_downloaded.invalidate();
        askDownloaded();
    });
}

InfoPanel::~InfoPanel() = default;

void InfoPanel::buildActions() {
    m_fullScreen.set_name("browser-full-screen");
    engine::makePrimaryButton(m_fullScreen);
    m_fullScreen.set_relief(Gtk::RELIEF_NONE);
    // A width of -1 keeps the natural width; only the minimum height is fixed.
    m_fullScreen.set_size_request(-1, 50);
    m_fullScreenIcon.setColor(Gdk::RGBA("#0F172A"));
    m_fullScreenContent.set_halign(Gtk::ALIGN_CENTER);
    m_fullScreenContent.pack_start(m_fullScreenIcon, Gtk::PACK_SHRINK);
    m_fullScreenContent.pack_start(m_fullScreenText, Gtk::PACK_SHRINK);
    m_fullScreen.add(m_fullScreenContent);
    m_fullScreen.signal_clicked().connect([this] {
        if (m_actions.openFullscreen) {
            m_actions.openFullscreen(m_view.entry);
        }
    });
    m_downloadIcon.setColor(Gdk::RGBA(widgets::kPanelAmber));
    roundButton(m_download, m_downloadIcon, "vip-round");
    m_download.signal_clicked().connect([this] {
        if (m_actions.download) {
            m_actions.download(m_view.entry);
        }
    });
    m_favoriteIcon.setColor(Gdk::RGBA(kPink));
    roundButton(m_favorite, m_favoriteIcon, "vip-round");
    m_favorite.signal_clicked().connect([this] {
        if (m_actions.toggleFavorite) {
            m_actions.toggleFavorite(m_view.entry);
        }
    });
    m_actionRow.pack_start(m_fullScreen, Gtk::PACK_EXPAND_WIDGET);
    m_actionRow.pack_start(m_download, Gtk::PACK_SHRINK);
    m_actionRow.pack_start(m_favorite, Gtk::PACK_SHRINK);
}

void InfoPanel::update(const View& view) {
    // The view and its parts are stored first because updateGuideBlock() and askDownloaded() below
    // read them instead of taking arguments.
    m_view = view;
    m_parts = infoPartsFor(view.mode);
    const ChannelRecord& entry = view.entry;
    m_name.set_text(std::string(entry.get(Field::Name)));
    m_category.set_text(std::string(entry.get(Field::Category)));
    m_guideBlock.set_visible(m_parts.guide);
    updateGuideBlock();
    // The summary needs a mode that has one and a text that is present and not empty; the
    // dereference below depends on this test.
    const bool withSummary = m_parts.summary && view.overview && !view.overview->empty();
    m_summary.set_visible(withSummary);
    if (withSummary) {
        m_summary.set_text(*view.overview);
    }
    m_ratingSlot.set_visible(m_parts.ratings);
    const std::string tvgId(entry.get(Field::TvgId));
    // The guide is asked for data only when the entry has an id; an empty id counts as having
    // none.
    m_guideButton.set_visible(
        guideButtonShown(view.mode, tvgId, !tvgId.empty() && m_guide.hasData(tvgId)));
    m_guideButton.set_sensitive(static_cast<bool>(m_actions.openGuide));
    m_guideButton.set_tooltip_text(base::t("epg_guide"));
    m_guideButton.get_accessible()->set_name(base::t("epg_guide"));
    m_fullScreenText.set_text(base::t("full_screen"));
    m_download.set_tooltip_text(base::t("download_vod"));
    m_download.get_accessible()->set_name(base::t("download_vod"));
    askDownloaded();
    m_favoriteIcon.setGlyph(view.favorite ? kFavourite : kFavouriteBorder);
    m_favorite.get_accessible()->set_name(base::t("favs_category"));
    // A mode with the guide block gets no backdrop. The dereferences below rely on
    // drawableBackdrop() refusing an absent address.
    const bool withBackdrop = !m_parts.guide && drawableBackdrop(view.backdrop);
    m_backdrop.set_visible(withBackdrop);
    m_shade.set_visible(withBackdrop);
    // An unchanged address is not set again, so an update that only flips the favourite leaves the
    // picture alone.
    if (withBackdrop && m_backdrop.url() != *view.backdrop) {
        m_backdrop.setUrl(*view.backdrop, widgets::kArtworkAgent);
    }
}

// Chooses between three states: nothing without a guide part or id, the loading line while the
// guide is not loaded, and the programme box once it is. It reads everything afresh, so update()
// and both guide listeners can call it at any time.
void InfoPanel::updateGuideBlock() {
    const std::string tvgId(m_view.entry.get(Field::TvgId));
    if (!m_parts.guide || tvgId.empty()) {
        m_guideLoading.hide();
        m_guideBox.hide();
        return;
    }
    if (!m_guide.isLoaded()) {
        m_guideBox.hide();
        // A guide that is neither loaded nor loading shows no loading line either, which leaves
        // the block empty.
        m_guideLoading.set_visible(m_guide.isLoading());
        m_guideLoadingText.set_text(base::t("epg_loading"));
        if (m_guide.isLoading()) {
            m_guideSpinner.start();
        } else {
            m_guideSpinner.stop();
        }
        return;
    }
    m_guideSpinner.stop();
    m_guideLoading.hide();
    // The box is filled for the current wall time, and the result of its update decides whether it
    // is shown.
    m_guideBox.set_visible(m_guideBox.update(m_guide, tvgId, platform::wallNow()));
}

// The download button shows unless the answer for this address is known to be "downloaded";
// it also shows while the answer is pending.
void InfoPanel::askDownloaded() {
    const std::string url(m_view.entry.get(Field::Url));
    // Set from what is known now, before any question goes out, so the button never keeps the
    // state of the previous entry.
    m_download.set_visible(m_parts.download && !m_downloaded.downloaded(url));
    if (!m_parts.download) {
        return;
    }
    // A question goes out only when ask() hands back a ticket; the ticket travels with the request
    // so that its answer can be matched later.
    if (std::optional<std::uint64_t> ticket = m_downloaded.ask(url)) {
        fetchDownloaded(url, *ticket).detach();
    }
}

// Owns its copy of the address, as the task is detached and the entry may change while it waits.
platform::Task<void> InfoPanel::fetchDownloaded(std::string url, std::uint64_t ticket) {
    auto watch = m_lifetime.watch();
    auto ask = media::_isUrlDownloaded(url);
    const bool downloaded = co_await ask;
    // The lifetime is tested first because m_downloaded belongs to the panel. An answer that is
    // not accepted for its ticket leaves the button untouched.
    if (!watch.alive() || !m_downloaded.answer(ticket, downloaded)) {
        co_return;
    }
    // Looks up the address of the entry shown now, not the one asked about. If the view moved from
    // A to B during the wait, the button follows what is known of B.
    m_download.set_visible(m_parts.download &&
                           !m_downloaded.downloaded(std::string(m_view.entry.get(Field::Url))));
}

}  // namespace valdora::browser
