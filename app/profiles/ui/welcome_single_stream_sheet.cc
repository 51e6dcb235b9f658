// The welcome screen's bottom sheet for playing one stream without saving a profile.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/base/http_overrides_native.h"
#include "app/base/localisation.h"
#include "app/profiles/profile_form.h"
#include "app/profiles/single_stream.h"
#include "app/profiles/ui/profile_styles.h"
#include "app/profiles/ui/welcome_screen_impl.h"
#include "app/routes.h"
#include "app/widgets/palette.h"
#include "engine/focus.h"
#include "engine/overlays.h"
#include "engine/primary_button.h"
#include "platform/text.h"

namespace valdora::profiles {

using base::t;

// Builds a sheet with one address entry, shows it and hands the typed address to the player as a
// list of one channel. The sheet's only output is a string: Play and Enter close the overlay with
// the trimmed text, while Cancel dismisses it. The dialog coroutine waits for that result, checks
// that the screen is still there, validates the address, updates the allowed hosts and only then
// opens the player. The checks sit in the coroutine, so a refused address is reported after the
// sheet has closed.
std::unique_ptr<Gtk::Widget> WelcomeScreen::Impl::singleStreamSheet() {
    auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    content->set_name("single-stream");
    content->set_size_request(kWelcomeColumnWidth, -1);
    auto* handle = Gtk::manage(new Gtk::Box());
    handle->set_size_request(40, 4);
    handle->set_halign(Gtk::ALIGN_CENTER);
    handle->get_style_context()->add_class("valdora-sheet-handle");
    auto* titleRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* icon = Gtk::manage(new engine::MaterialIcon(engine::kPlayCircle, 22));
    icon->setColor(widgets::palette::amber());
    auto* heading = Gtk::manage(new Gtk::Label(t("play_single_stream")));
    heading->get_style_context()->add_class("valdora-dialog-title");
    titleRow->pack_start(*icon, false, false);
    titleRow->pack_start(*heading, false, false);
    auto* inputRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* address = Gtk::manage(new Gtk::Entry());
    address->set_name("single-stream-url");
    address->set_placeholder_text("https://.../stream.m3u8");
    address->set_input_purpose(Gtk::INPUT_PURPOSE_URL);
    address->get_style_context()->add_class("valdora-welcome-field");
    // The pointer is captured by value because the handlers run long after this function has
    // returned. Enter and the Play button share the lambda, so both give the same result.
    auto submit = [address] {
        engine::closeOverlay(*address, platform::text::trim(std::string(address->get_text())));
    };
    address->signal_activate().connect(submit);
    // Focus is requested on map because an entry that is not yet on screen cannot usefully take
    // the keyboard.
    address->signal_map().connect([address] { address->grab_focus(); });
    auto* go = Gtk::manage(new Gtk::Button(t("play")));
    go->set_name("single-stream-play");
    engine::makePrimaryButton(*go);
    go->signal_clicked().connect(submit);
    inputRow->pack_start(*address, true, true);
    inputRow->pack_start(*go, false, false);
    auto* cancel = Gtk::manage(new Gtk::Button(t("cancel")));
    cancel->set_name("single-stream-cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    cancel->set_halign(Gtk::ALIGN_END);
    engine::addFocusStyles(*cancel, engine::FocusRing | engine::FocusText);
    cancel->signal_clicked().connect([cancel] { engine::dismissOverlay(*cancel); });
    content->pack_start(*handle, false, false);
    content->pack_start(*titleRow, false, false);
    content->pack_start(*inputRow, false, false);
    content->pack_start(*cancel, false, false);
    // GTK 3 widgets start hidden, so without this the sheet would open with nothing in it.
    content->show_all();
    return content;
}

platform::Task<void> WelcomeScreen::Impl::_showSingleStreamDialog() {
    // Taken before the wait, while self surely exists; afterwards it is the only thing that can be
    // asked without touching the screen.
    platform::Lifetime::Watch watch = self.watch();
    auto sheet = engine::showBottomSheet<std::string>(self, singleStreamSheet());
    std::optional<std::string> typed = co_await sheet;
    // The order matters: shown() uses this object, so it may run only once the watch says the
    // screen is alive. A missing result and an empty address both end quietly, without an error
    // message.
    if (!watch.alive() || !shown() || !typed || typed->empty()) {
        co_return;
    }
    if (!isHttpAddress(*typed)) {
        showError("invalid_m3u_url");
        co_return;
    }
    std::string host = addressHost(*typed);
    // An address without a host passes an empty list, not a list holding one empty name. This
    // comes before the push, so the hosts are set when the player starts.
    base::updateAllowedHosts(host.empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{host});
    if (engine::Navigator* navigator = engine::Navigator::of(self)) {
        std::vector<catalogue::ChannelRecord> entries{
            singleStreamRecord(*typed, t("single_stream_label"))};
        // The list holds a single entry, so index 0 is the one to start with.
        navigator->push(routes::player(std::move(entries), 0));
    }
}

}  // namespace valdora::profiles
