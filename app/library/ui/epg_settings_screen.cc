/*
 * Lays out a form with an address field, two buttons and a status card, and keeps the card in step
 * with the guide service. The card is worked out afresh from the service's flags and error plus
 * the page's own m_statusText, whenever one of the service's notifiers fires or the page changes
 * that text itself. Save and reload both end in finish, which takes over the status a load
 * returns. Widgets are made in build, while rebuild fills in the translated texts and can be run
 * again.
 */
#include "app/library/ui/epg_settings_screen.h"

#include <optional>
#include <utility>

#include "app/base/localisation.h"
#include "app/library/guide_settings.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/page_bar.h"
#include "app/widgets/palette.h"
#include "engine/focus.h"
#include "engine/primary_button.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::library {

using base::t;

namespace {

// The status text takes the colour of its kind: amber while loading, green, red, grey.
void showCardKind(Gtk::Label& text, EpgCardKind kind) {
    static constexpr const char* kKindClasses[] = {"valdora-epg-loading", "valdora-epg-loaded",
                                                   "valdora-epg-error"};
    auto context = text.get_style_context();
    // Style classes add up, so the earlier kind has to go before the new one is added. Info adds
    // none and so falls back to the label's base look.
    for (const char* kindClass : kKindClasses) {
        context->remove_class(kindClass);
    }
    switch (kind) {
        case EpgCardKind::Loading:
            context->add_class(kKindClasses[0]);
            break;
        case EpgCardKind::Loaded:
            context->add_class(kKindClasses[1]);
            break;
        case EpgCardKind::Error:
            context->add_class(kKindClasses[2]);
            break;
        case EpgCardKind::Info:
            break;
    }
}

}  // namespace

EpgSettingsScreen::EpgSettingsScreen(guide::EpgService& service) : m_service(service) {
    set_name("epg-settings-screen");
    build();
    // _loadSettings: the stored address, and the status of a load that may already run.
    m_field.set_text(storedEpgUrl(platform::settings()));
    // Loaded is tested first, so a service that is loading again while it holds a guide starts
    // with the loaded text. If it is neither, m_statusText stays as it is and epgStatusCard
    // decides what to show.
    if (m_service.isLoaded()) {
        m_statusText = t("epg_loaded");
    } else if (m_service.isLoading()) {
        m_statusText = t("epg_loading");
    }
    // The notified value is ignored because showCard reads the service again. That lets one
    // generic lambda serve the two bool notifiers and the string one.
    auto follow = [this](const auto&) { showCard(); };
    m_loadedListener = m_service.loadedNotifier.listen(follow);
    m_loadingListener = m_service.loadingNotifier.listen(follow);
    m_errorListener = m_service.errorNotifier.listen(follow);
    rebuild();
}

EpgSettingsScreen::~EpgSettingsScreen() = default;

void EpgSettingsScreen::build() {
    m_title.set_text(t("epg_settings"));
    m_title.set_xalign(0);
    m_title.get_style_context()->add_class("valdora-page-title");
    pack_start(*widgets::pageBar(m_title), false, false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14));
    column->set_margin_start(20);
    column->set_margin_end(20);
    column->set_margin_top(12);
    column->set_margin_bottom(20);

    m_card.set_name("epg-status-card");
    m_card.get_style_context()->add_class("valdora-epg-card");
    // Keeps the show_all at the end of build from showing the spinner and the mark together. From
    // then on showCard alone sets which of the two is visible.
    m_spinner.set_no_show_all(true);
    m_mark.set_no_show_all(true);
    m_card.pack_start(m_spinner, false, false);
    m_card.pack_start(m_mark, false, false);
    m_cardText.set_xalign(0);
    m_cardText.set_line_wrap(true);
    m_cardText.set_name("epg-status-text");
    m_cardText.get_style_context()->add_class("valdora-epg-card-text");
    m_card.pack_start(m_cardText, true, true);
    column->pack_start(m_card, false, false);

    m_label.set_xalign(0);
    m_label.get_style_context()->add_class("valdora-epg-label");
    column->pack_start(m_label, false, false);
    m_field.set_name("epg-url-field");
    m_field.set_icon_from_icon_name("insert-link-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    m_field.set_icon_from_icon_name("edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    m_field.signal_icon_release().connect(
        [this](Gtk::EntryIconPosition position, const GdkEventButton*) {
            // The primary icon is mere decoration. Clearing empties the field but leaves the
            // stored address alone until the user saves.
            if (position == Gtk::ENTRY_ICON_SECONDARY) {
                m_field.set_text("");
            }
        });
    m_field.get_style_context()->add_class("valdora-page-field");
    column->pack_start(m_field, false, false);
    m_note.set_xalign(0);
    m_note.set_line_wrap(true);
    m_note.get_style_context()->add_class("valdora-page-note");
    column->pack_start(m_note, false, false);

    m_saveButton.set_name("epg-save");
    engine::makePrimaryButton(m_saveButton);
    m_saveButton.get_style_context()->add_class("valdora-card-button");
    // A click handler cannot await, so the task is detached and reports back through the card.
    m_saveButton.signal_clicked().connect([this] { _save().detach(); });
    column->pack_start(m_saveButton, false, false);
    m_reloadButton.set_name("epg-reload");
    engine::addFocusStyles(m_reloadButton, engine::FocusRing);
    m_reloadButton.get_style_context()->add_class("valdora-epg-reload");
    m_reloadButton.signal_clicked().connect([this] { _reload().detach(); });
    column->pack_start(m_reloadButton, false, false);
    scroller->add(*column);
    pack_start(*scroller, true, true);
    show_all();
}

// Leaves the text of m_field alone, so an address being typed survives a rebuild. It ends in
// showCard, which also gives the card its first look when the constructor calls it.
void EpgSettingsScreen::rebuild() {
    m_title.set_text(t("epg_settings"));
    m_label.set_text(t("epg_url_label"));
    m_field.set_placeholder_text(t("epg_url_hint"));
    m_field.get_accessible()->set_name(t("epg_url_label"));
    m_note.set_text(t("epg_note"));
    m_saveButton.set_label(t("save"));
    m_reloadButton.set_label(t("reload_epg"));
    showCard();
}

void EpgSettingsScreen::showCard() {
    const EpgCard card = epgStatusCard(m_service.isLoading(), m_service.isLoaded(),
                                       m_service.errorNotifier.value(), m_statusText);
    m_spinner.set_visible(card.kind == EpgCardKind::Loading);
    card.kind == EpgCardKind::Loading ? m_spinner.start() : m_spinner.stop();
    m_mark.set_visible(card.kind != EpgCardKind::Loading);
    // This grey is the colour for Info, the one case that sets none of its own. Loading sets a
    // colour but no glyph, as the mark is hidden then.
    const char* colour = "#94A3B8";
    switch (card.kind) {
        case EpgCardKind::Loading:
            colour = widgets::palette::kAmberHex;
            break;
        case EpgCardKind::Loaded:
            colour = "#4CAF50";
            m_mark.setGlyph(widgets::icons::kCheckCircle);
            break;
        case EpgCardKind::Error:
            colour = "#F44336";
            m_mark.setGlyph(widgets::icons::kError);
            break;
        case EpgCardKind::Info:
            m_mark.setGlyph(widgets::icons::kInfo);
            break;
    }
    m_mark.setColor(Gdk::RGBA(colour));
    m_cardText.set_text(card.text);
    showCardKind(m_cardText, card.kind);
}

// The page may be closed while the load runs, so the watch is taken before the wait and asked
// before a member is touched. An empty result means there is no new status, and the text already
// shown stays.
platform::Task<void> EpgSettingsScreen::finish(platform::Task<std::optional<std::string>> load) {
    platform::Lifetime::Watch watch = this->watch();
    std::optional<std::string> status = co_await load;
    if (status && watch.alive()) {
        m_statusText = std::move(*status);
        showCard();
    }
}

platform::Task<void> EpgSettingsScreen::_save() {
    const std::string text = m_field.get_text();
    // A blank address starts no load worth announcing, so the loading text is skipped. It is still
    // passed on, untrimmed, and saveEpgUrl decides what it means.
    if (!platform::text::trim(text).empty()) {
        m_statusText = t("epg_loading");
        showCard();
    }
    auto done = finish(saveEpgUrl(platform::settings(), m_service, text));
    co_await done;
}

platform::Task<void> EpgSettingsScreen::_reload() {
    // Looks at the stored address, not at the field, so edits that were not saved play no part in
    // a reload. With nothing stored the loading text is skipped, but reloadEpg still runs and may
    // return a status.
    if (!storedEpgUrl(platform::settings()).empty()) {
        m_statusText = t("epg_loading");
        showCard();
    }
    auto done = finish(reloadEpg(platform::settings(), m_service));
    co_await done;
}

}  // namespace valdora::library
