/*
 * Shows the player settings as five rows and passes each change straight to the settings state.
 * The constructor loads that state, builds the widgets once and then calls rebuild(), which fills
 * them from the state and can run again at any time. The two switches write to the state directly,
 * while the buffer and decoder rows open a radio dialog in a detached coroutine and call rebuild()
 * once the state reports an accepted choice. The decoder in use comes from a shared notifier,
 * whose changes refresh only the decoder subtitle.
 */
#include "app/player/ui/player_settings_screen.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/base/localisation.h"
#include "app/player/ui/player_menu.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"
#include "app/widgets/tv_back_button.h"
#include "platform/settings_store.h"

namespace valdora::player {

namespace {

// The title and subtitle column of a row, and the row's right-hand widget.
Gtk::Box* rowContent(Gtk::Label& title, Gtk::Label& subtitle, Gtk::Widget& end) {
    // The boxes made here are managed, so their parents free them; the labels and the end widget
    // stay members of the screen. The text column takes all spare width, which pushes the end
    // widget to the right edge.
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    title.set_xalign(0);
    subtitle.set_xalign(0);
    subtitle.set_line_wrap(true);
    subtitle.set_max_width_chars(70);
    title.get_style_context()->add_class("valdora-player-settings-row-title");
    subtitle.get_style_context()->add_class("valdora-player-settings-row-subtitle");
    texts->pack_start(title, false, false);
    texts->pack_start(subtitle, false, false);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    row->pack_start(*texts, true, true);
    end.set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(end, false, false);
    return row;
}

// A dialog of radio rows, the one at `selected` checked; answers the index picked.
platform::Task<std::optional<std::size_t>> chooseFrom(Gtk::Widget& from, const std::string& title,
                                                      const std::vector<std::string>& labels,
                                                      std::optional<std::size_t> selected) {
    // Builds one entry per label in the same order, so the index picked is also an index into the
    // list the labels came from. With `selected` 1 and three labels, the middle row gets the
    // checked amber icon; with no `selected`, no row is checked.
    std::vector<PlayerMenuEntry> entries;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        PlayerMenuEntry entry;
        entry.text = labels[i];
        const bool on = selected && *selected == i;
        entry.icon =
            on ? widgets::icons::kRadioButtonChecked : widgets::icons::kRadioButtonUnchecked;
        entry.iconColor = Gdk::RGBA(on ? widgets::palette::kAmberHex : "#94A3B8");
        entry.current = on;
        entries.push_back(std::move(entry));
    }
    return showPlayerDialog(from, std::move(entries), title);
}

}  // namespace

PlayerSettingsScreen::PlayerSettingsScreen() : m_state(platform::settings()) {
    get_style_context()->add_class("valdora-player-settings");
    // The state must be loaded before rebuild() reads it. The closing show_all() leaves the clear
    // button as rebuild() set it, because that button opts out of show_all().
    m_state.load();
    buildRows();
    m_activeHwdec =
        base::activeHwdec().listen([this](const std::string&) { showDecoderSubtitle(); });
    rebuild();
    show_all();
}

PlayerSettingsScreen::~PlayerSettingsScreen() {
    // The listener captures `this` and writes a label, so it is cut here, while the members still
    // exist.
    m_activeHwdec.disconnect();
}

// Runs once, from the constructor: it packs the member widgets and connects their signals but sets
// no texts, which are left to rebuild().
void PlayerSettingsScreen::buildRows() {
    m_back = std::make_unique<widgets::TvBackButton>(Gdk::RGBA("white"));
    m_appBar.set_spacing(12);
    m_appBar.set_margin_start(16);
    m_appBar.set_margin_top(12);
    m_appBar.set_margin_bottom(8);
    m_title.get_style_context()->add_class("valdora-player-settings-title");
    m_appBar.pack_start(*m_back, false, false);
    m_appBar.pack_start(m_title, false, false);
    pack_start(m_appBar, false, false);

    m_list.set_spacing(12);
    m_list.set_margin_start(24);
    m_list.set_margin_end(24);
    m_list.set_margin_bottom(24);

    m_hardwareRow.get_style_context()->add_class("valdora-player-settings-row");
    m_hardwareRow.pack_start(*rowContent(m_hardwareTitle, m_hardwareSubtitle, m_hardwareSwitch));
    m_hardwareSwitch.get_style_context()->add_class("valdora-player-settings-switch");
    // This also fires when rebuild() changes the switch, and then only hands the state the value
    // it already holds.
    m_hardwareSwitch.property_active().signal_changed().connect(
        [this] { m_state.setHardwareAccel(m_hardwareSwitch.get_active()); });
    m_autoPlayRow.get_style_context()->add_class("valdora-player-settings-row");
    m_autoPlayRow.pack_start(*rowContent(m_autoPlayTitle, m_autoPlaySubtitle, m_autoPlaySwitch));
    m_autoPlaySwitch.get_style_context()->add_class("valdora-player-settings-switch");
    m_autoPlaySwitch.property_active().signal_changed().connect(
        [this] { m_state.setAutoPlay(m_autoPlaySwitch.get_active()); });

    m_bufferValue.get_style_context()->add_class("valdora-player-settings-value");
    m_bufferRow.get_style_context()->add_class("valdora-player-settings-row");
    m_bufferRow.set_relief(Gtk::RELIEF_NONE);
    m_bufferRow.add(*rowContent(m_bufferTitle, m_bufferSubtitle, m_bufferValue));
    // A click handler cannot wait for the dialog, so the task is detached and may outlive this
    // screen; the coroutine checks for that itself.
    m_bufferRow.signal_clicked().connect([this] { _showBufferSizeSheet().detach(); });

    m_decoderValue.get_style_context()->add_class("valdora-player-settings-value");
    m_decoderRow.get_style_context()->add_class("valdora-player-settings-row");
    m_decoderRow.set_relief(Gtk::RELIEF_NONE);
    m_decoderRow.add(*rowContent(m_decoderTitle, m_decoderSubtitle, m_decoderValue));
    m_decoderRow.signal_clicked().connect([this] { _showDecoderSheet().detach(); });

    m_startChannelRow.get_style_context()->add_class("valdora-player-settings-row");
    m_clearStartChannel.set_relief(Gtk::RELIEF_NONE);
    m_clearStartChannel.get_style_context()->add_class("valdora-player-settings-clear");
    m_clearStartChannel.signal_clicked().connect([this] { _clearStartChannel(); });
    // Without this, a show_all() on the screen would reveal the button even when there is no start
    // channel to clear.
    m_clearStartChannel.set_no_show_all(true);
    m_startChannelRow.pack_start(
        *rowContent(m_startChannelTitle, m_startChannelSubtitle, m_clearStartChannel));

    for (Gtk::Widget* row : std::initializer_list<Gtk::Widget*>{
             &m_hardwareRow, &m_autoPlayRow, &m_bufferRow, &m_decoderRow, &m_startChannelRow}) {
        m_list.pack_start(*row, false, false);
    }
    // The list scrolls only vertically; long subtitles wrap instead of scrolling sideways.
    m_scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    m_scroller.add(m_list);
    pack_start(m_scroller, true, true);
}

// Changes only texts, switch positions and visibility on the existing widgets, and never recreates
// a row. Anything that alters the state outside the switches has to call this for the change to
// show.
void PlayerSettingsScreen::rebuild() {
    m_title.set_text(base::t("player_settings"));
    m_hardwareTitle.set_text(base::t("hardware_accel"));
    m_hardwareSubtitle.set_text(base::t("hardware_desc"));
    m_hardwareSwitch.set_active(m_state.hardwareAccel());
    // The visible title is a separate label, so the switch needs its own accessible name.
    m_hardwareSwitch.get_accessible()->set_name(base::t("hardware_accel"));
    m_autoPlayTitle.set_text(base::t("auto_play"));
    m_autoPlaySubtitle.set_text(base::t("auto_play_desc"));
    m_autoPlaySwitch.set_active(m_state.autoPlay());
    m_autoPlaySwitch.get_accessible()->set_name(base::t("auto_play"));

    m_bufferTitle.set_text(base::t("buffer_size"));
    m_bufferSubtitle.set_text(base::t("buffer_size_desc"));
    m_bufferValue.set_text(bufferSizeText(m_state.bufferSizeMb()));
    m_bufferRow.get_accessible()->set_name(base::t("buffer_size"));
    // The row is announced by its title, with the current value as the description; it is read
    // back from the label, so the label must be set first.
    m_bufferRow.get_accessible()->set_description(m_bufferValue.get_text());

    m_decoderTitle.set_text(base::t("decoder_mode"));
    m_decoderValue.set_text(base::t(decoderLabelKey(m_state.decoderMode())));
    m_decoderRow.get_accessible()->set_name(base::t("decoder_mode"));
    m_decoderRow.get_accessible()->set_description(m_decoderValue.get_text());
    showDecoderSubtitle();

    m_startChannelTitle.set_text(base::t("start_channel_title"));
    const auto& name = m_state.startChannelName();
    // A missing name and an empty one both show the "none" text.
    m_startChannelSubtitle.set_text(name && !name->empty() ? *name : base::t("start_channel_none"));
    m_clearStartChannel.set_label(base::t("start_channel_clear"));
    // The button follows whether a name is set, not whether it has any text.
    m_clearStartChannel.set_visible(name.has_value());
}

// Called by rebuild() and by the decoder notifier. An empty notifier value leaves just the
// description; a value such as "vaapi" adds a second line that ends in ": vaapi".
void PlayerSettingsScreen::showDecoderSubtitle() {
    std::string text = base::t("decoder_mode_desc");
    const std::string& active = base::activeHwdec().value();
    if (!active.empty()) {
        text += "\n" + base::t("decoder_active") + ": " + active;
    }
    m_decoderSubtitle.set_text(text);
}

platform::Task<void> PlayerSettingsScreen::_showBufferSizeSheet() {
    // Taken before the wait, because the screen can be destroyed while the dialog is open.
    auto alive = m_lifetime.watch();
    std::vector<std::string> labels;
    for (std::int64_t size : kBufferSizeChoices) {
        labels.push_back(bufferSizeText(size));
    }
    auto picked =
        co_await chooseFrom(*this, base::t("buffer_size"), labels, m_state.bufferSizeChoice());
    // The lifetime test comes first, since no member may be touched once the screen is gone. No
    // pick ends the task without a change, and the range test guards the array access below.
    if (!alive.alive() || !picked || *picked >= std::size(kBufferSizeChoices)) {
        co_return;
    }
    // The index leads back to the size itself, not its label: a pick of 2 stores the third choice.
    // When the setter returns false, the row stays as it is.
    if (m_state.setBufferSizeMb(kBufferSizeChoices[*picked])) {
        rebuild();
    }
}

platform::Task<void> PlayerSettingsScreen::_showDecoderSheet() {
    auto alive = m_lifetime.watch();
    std::vector<std::string> labels;
    for (std::string_view mode : kDecoderChoices) {
        // The labels are translated, but what gets stored below is the untranslated mode at the
        // same index.
        labels.push_back(base::t(decoderLabelKey(mode)));
    }
    auto picked =
        co_await chooseFrom(*this, base::t("decoder_mode"), labels, m_state.decoderChoice());
    if (!alive.alive() || !picked || *picked >= std::size(kDecoderChoices)) {
        co_return;
    }
    if (m_state.setDecoderMode(kDecoderChoices[*picked])) {
        rebuild();
    }
}

void PlayerSettingsScreen::_clearStartChannel() {
    m_state.clearStartChannel();
    // Brings back the "none" text and hides the clear button.
    rebuild();
}

void openPlayerSettings(Gtk::Widget& from) {
    // Without a navigator around `from`, nothing opens.
    if (engine::Navigator* navigator = engine::Navigator::of(from)) {
        navigator->push(std::make_unique<PlayerSettingsScreen>());
    }
}

}  // namespace valdora::player
