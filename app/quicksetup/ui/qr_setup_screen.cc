/*
 * Runs the quick-setup page from address lookup to the opened dashboard. A coroutine finds the
 * local address and starts the service, whose callbacks then report a received profile or a
 * lock-out. These steps change a few flags in Impl, shown() turns the flags into one state, and
 * redraw() builds the card again from that state. Whoever changes a flag must therefore call
 * redraw() afterwards. The service is stopped when the screen leaves its parent and again when the
 * state is destroyed.
 */
#include "app/quicksetup/ui/qr_setup_screen.h"

#include <utility>

#include "app/base/app_notifiers.h"
#include "app/base/localisation.h"
#include "app/core/profile_list.h"
#include "app/quicksetup/qr_setup_service.h"
#include "app/quicksetup/qr_setup_store.h"
#include "app/quicksetup/ui/qr_code_view.h"
#include "app/routes.h"
#include "app/widgets/tv_back_button.h"
#include "engine/focus.h"
#include "engine/overlays.h"
#include "platform/log.h"

namespace valdora::quicksetup {
namespace {

using base::t;

// Side of the spinner, circle or QR code in the roomy and in the compact layout.
constexpr int kFullSize = 240;
constexpr int kCompactSize = 140;
// The comparison is strict: a screen 499 high is compact, one of 500 is not.
constexpr int kCompactBelowHeight = 500;

// The green check of a received profile or the red mark of a failure, in a circle.
class StatusCircle : public Gtk::DrawingArea {
public:
    StatusCircle(bool success, int size) : m_success(success) {
        set_name(success ? "qr-received" : "qr-error");
        set_size_request(size, size);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double side = std::min(get_allocated_width(), get_allocated_height());
        // Used as both the x and y of the centre, which holds for a square area; redraw() centres
        // the widget and packs it without expansion.
        const double c = side / 2;
        if (m_success) {
            cr->set_source_rgba(0.30, 0.69, 0.31, 0.2);
        } else {
            cr->set_source_rgba(0.96, 0.26, 0.21, 0.2);
        }
        // The ring is stroked on both sides of the arc: half its width and a pixel of room keep
        // it inside the area, which clips whatever lies beyond.
        const double ring = side * 0.04;
        // With a side of 240 the ring is 9.6 wide and the radius 114.2, so the outer edge lies at
        // 119, one pixel inside the area.
        cr->arc(c, c, c - ring / 2 - 1, 0, 2 * G_PI);
        // Keeps the path, so that the stroke below follows the same circle.
        cr->fill_preserve();
        if (m_success) {
            cr->set_source_rgb(0.30, 0.69, 0.31);
        } else {
            cr->set_source_rgb(0.96, 0.26, 0.21);
        }
        cr->set_line_width(ring);
        cr->stroke();
        cr->set_line_width(side * 0.07);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        if (m_success) {
            // With a side of 240 the check runs from (76.8, 120) through (110.4, 153.6) to (168,
            // 91.2), in the opaque colour set for the ring.
            cr->move_to(c - side * 0.18, c);
            cr->line_to(c - side * 0.04, c + side * 0.14);
            cr->line_to(c + side * 0.2, c - side * 0.12);
        } else {
            const double d = side * 0.15;
            cr->move_to(c - d, c - d);
            cr->line_to(c + d, c + d);
            cr->move_to(c + d, c - d);
            cr->line_to(c - d, c + d);
        }
        cr->stroke();
        return true;
    }

private:
    bool m_success;
};

}  // namespace

// All state of the screen. The widgets that change with the state are not kept here, because
// redraw() destroys and remakes them.
struct QrSetupScreen::Impl {
    // The PIN is drawn before the lookup starts, so pin() has a value in every state. If
    // drawSetupPin() throws, the screen is not constructed.
    explicit Impl(QrSetupScreen& screen) : self(screen), pinCode(drawSetupPin()) {}

    QrSetupScreen& self;
    QrSetupService service;
    std::optional<std::string> localAddress;
    // True from the start, so the first redraw() shows the spinner.
    bool detecting = true;
    bool received = false;
    bool portInUse = false;
    bool lockedOut = false;
    // A translation key and not a text: redraw() translates it each time.
    std::string statusKey = "qr_detecting_ip";
    std::string pinCode;
    bool compact = false;

    Gtk::Box bar{Gtk::ORIENTATION_HORIZONTAL, 8};
    widgets::TvBackButton back{Gdk::RGBA("white")};
    Gtk::ScrolledWindow scroller;
    Gtk::Box card{Gtk::ORIENTATION_HORIZONTAL, 24};
    // The pending change of layout; while it is connected no second one is scheduled.
    sigc::connection resizeIdle;
    sigc::connection leaving;
    sigc::connection resizing;

    // The widgets outlive this state by a moment; their signals must not reach it then.
    ~Impl() {
        leaving.disconnect();
        resizing.disconnect();
        resizeIdle.disconnect();
        // This may be the second stop, after the one made when the screen left its parent.
        service.stopServer();
    }

    // Several flags can hold at once, so the order of the tests decides. Detecting comes first
    // because localAddress is empty then too and would read as NoNetwork. Received comes before
    // the error states, so a stored profile is shown even if lockedOut is also set.
    Shown shown() const {
        if (detecting) {
            return Shown::Detecting;
        }
        if (received) {
            return Shown::Received;
        }
        if (!localAddress) {
            return Shown::NoNetwork;
        }
        if (portInUse) {
            return Shown::PortInUse;
        }
        return lockedOut ? Shown::LockedOut : Shown::Waiting;
    }

    // Not empty in PortInUse, LockedOut and Received either, once an address was found; only the
    // Waiting layout displays it.
    std::string qrAddress() const {
        return localAddress ? "http://" + *localAddress + ":" + std::to_string(service.port())
                            : std::string();
    }

    int visualSize() const { return compact ? kCompactSize : kFullSize; }

    void build() {
        self.set_name("qr-setup");
        back.set_name("qr-back");
        bar.set_margin_start(12);
        bar.set_margin_top(8);
        bar.pack_start(back, false, false);
        self.pack_start(bar, false, false);
        // A card taller than the screen scrolls vertically; its width is never scrolled.
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller.set_vexpand(true);
        card.set_halign(Gtk::ALIGN_CENTER);
        card.set_valign(Gtk::ALIGN_CENTER);
        card.set_size_request(std::min(800, 760), -1);
        card.get_style_context()->add_class("valdora-qr-card");
        scroller.add(card);
        self.pack_start(scroller, true, true);
        // Closing is leaving the route stack; the screen itself is deleted later, and the
        // service must not outlive its screen on the stack.
        leaving = self.signal_parent_changed().connect([this](Gtk::Widget*) {
            // The signal comes on being added to a parent as well, and only the removal may stop
            // the service.
            if (self.get_parent() == nullptr) {
                service.stopServer();
            }
        });
        resizing = self.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
            const bool wanted = allocation.get_height() < kCompactBelowHeight;
            // Most allocations do not cross the height limit and end here. Without this test each
            // redraw, which causes new allocations, would schedule another one.
            if (wanted == compact || resizeIdle.connected()) {
                return;
            }
            // Not inside the allocation: the new sizes would wait for the next one. Ahead of the
            // redraws, which a running spinner asks for on every frame.
            resizeIdle = Glib::signal_idle().connect(
                [this, wanted] {
                    compact = wanted;
                    redraw();
                    // Returning false removes the idle handler, which also disconnects resizeIdle
                    // and lets a later resize schedule again.
                    return false;
                },
                Glib::PRIORITY_HIGH_IDLE);
        });
        redraw();
        self.show_all();
    }

    // The label is managed, so the container it is packed into owns it and destroys it with the
    // card's content.
    Gtk::Label* label(const std::string& text, const char* cssClass) {
        auto* l = Gtk::manage(new Gtk::Label(text));
        l->set_line_wrap(true);
        l->set_xalign(0);
        l->get_style_context()->add_class("valdora-qr-text");
        l->get_style_context()->add_class(cssClass);
        return l;
    }

    // Makes a new managed widget for the present state; the caller must pack it. Only Waiting
    // leaves the switch and reaches the QR code, so the code is never built from an empty address.
    Gtk::Widget* visual() {
        switch (shown()) {
            case Shown::Detecting: {
                auto* spinner = Gtk::manage(new Gtk::Spinner());
                spinner->set_name("qr-detecting");
                spinner->set_size_request(visualSize(), visualSize());
                spinner->start();
                return spinner;
            }
            case Shown::Received:
                return Gtk::manage(new StatusCircle(true, visualSize()));
            case Shown::NoNetwork:
            case Shown::PortInUse:
            case Shown::LockedOut:
                return Gtk::manage(new StatusCircle(false, visualSize()));
            case Shown::Waiting:
                break;
        }
        auto* code = Gtk::manage(new QrCodeView(qrAddress(), visualSize()));
        // The picture has no text of its own, so assistive tools get the address as its name.
        code->get_accessible()->set_name(qrAddress());
        return code;
    }

    // Throws away the card's content and builds it again from the flags, in the layout that
    // compact selects. Pointers to widgets inside the card are invalid after this call.
    void redraw() {
        // -1 drops the fixed height and gives the button its natural one again.
        back.set_size_request(-1, compact ? 40 : -1);
        // get_children() returns a separate list, so destroying the children does not disturb the
        // loop.
        for (Gtk::Widget* child : card.get_children()) {
            gtk_widget_destroy(child->gobj());
        }
        if (compact) {
            card.get_style_context()->add_class("valdora-compact");
        } else {
            card.get_style_context()->remove_class("valdora-compact");
        }
        auto* left = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, compact ? 6 : 12));
        left->set_size_request(compact ? 200 : 330, -1);
        Gtk::Widget* shownVisual = visual();
        shownVisual->set_halign(Gtk::ALIGN_CENTER);
        left->pack_start(*shownVisual, false, false);
        if (shown() == Shown::Waiting) {
            auto* address = label(qrAddress(), "valdora-qr-address");
            address->set_name("qr-address");
            address->set_selectable(true);
            address->set_halign(Gtk::ALIGN_CENTER);
            left->pack_start(*address, false, false);
            auto* pin = label(t("qr_pin_label") + pinCode, "valdora-qr-pin");
            pin->set_name("qr-pin");
            pin->set_halign(Gtk::ALIGN_CENTER);
            left->pack_start(*pin, false, false);
        }
        card.pack_start(*left, false, false);

        auto* right = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, compact ? 6 : 12));
        right->set_hexpand(true);
        right->set_size_request(compact ? 240 : 400, -1);
        right->pack_start(*label(t("qr_title"), "valdora-qr-title"), false, false);
        auto* status =
            label(t(statusKey), received ? "valdora-qr-status-received" : "valdora-qr-status");
        status->set_name("qr-status");
        right->pack_start(*status, false, false);
        if (shown() == Shown::PortInUse) {
            auto* busy =
                label(base::fill(t("qr_port_in_use"), {{"port", std::to_string(service.port())}}),
                      "valdora-qr-error");
            busy->set_name("qr-port-in-use");
            right->pack_start(*busy, false, false);
        }
        Gtk::Button* goOn = nullptr;
        if (shown() == Shown::LockedOut) {
            goOn = continueButton();
            right->pack_start(*goOn, false, false);
        }
        if (shown() == Shown::Waiting) {
            // The number is advanced inside the loop, giving "1. ", "2. " and "3. " before the
            // translated steps.
            int number = 1;
            for (const char* key : {"qr_step1", "qr_step2", "qr_step3"}) {
                right->pack_start(
                    *label(std::to_string(number++) + ". " + t(key), "valdora-qr-step"), false,
                    false);
            }
        }
        card.pack_start(*right, true, true);
        card.show_all();
        // Focus comes last, when the button has been packed into the card and shown.
        if (goOn != nullptr) {
            goOn->grab_focus();
        }
    }

    // The one way on from a lock-out, focused so that the remote's Enter takes it.
    Gtk::Button* continueButton() {
        auto* goOn = Gtk::manage(new Gtk::Button(t("qr_pin_continue")));
        goOn->set_name("qr-continue");
        goOn->set_halign(Gtk::ALIGN_START);
        engine::addFocusStyles(*goOn, engine::FocusRing);
        goOn->get_style_context()->add_class("valdora-qr-continue");
        goOn->signal_clicked().connect([this] { goOnWithNewPin(); });
        return goOn;
    }

    // Looks up the address away from the interface thread and then starts the service. It is a
    // coroutine, so the screen may be destroyed while it waits.
    platform::Task<void> startSetup() {
        // Taken before the first wait, while the screen surely exists. After the wait nothing of
        // this object may be touched until the watch has been asked.
        platform::Lifetime::Watch watch = self.watch();
        auto lookup = platform::onWorker([] { return QrSetupService::getLocalIp(); });
        std::optional<std::string> address = co_await lookup;
        if (!watch.alive()) {
            co_return;
        }
        // Cleared before either outcome is drawn, since shown() would otherwise still answer
        // Detecting. Without an address it now answers NoNetwork.
        detecting = false;
        if (!address) {
            statusKey = "qr_network_error";
            redraw();
            co_return;
        }
        // Set before the service starts: shown() tests the address before portInUse, so a failed
        // start would otherwise appear as NoNetwork.
        localAddress = address;
        statusKey = "qr_scan_instruction";
        try {
            service.startServer(
                pinCode, base::appLanguage().value(), *localAddress,
                [this](QrProfile profile) { return saveProfile(profile); }, [this] { lockOut(); });
        } catch (const std::exception& error) {
            // The details go to the log only; the card names the port instead.
            platform::log(std::string("[QR Setup] Sunucu başlatılamadı: ") + error.what());
            portInUse = true;
        }
        redraw();
    }

    // Too many wrong PINs were tried: the service takes nothing until the user goes on.
    void lockOut() {
        // The flag must be set before redraw(), which adds the continue button only in the
        // LockedOut state.
        lockedOut = true;
        statusKey = "qr_pin_locked";
        redraw();
    }

    // The PIN the guesser was working on is of no use after this.
    void goOnWithNewPin() {
        pinCode = drawSetupPin();
        // The service gets the same PIN that redraw() puts on the screen; changing one without the
        // other would show a PIN the service was not given.
        service.setPin(pinCode);
        lockedOut = false;
        statusKey = "qr_scan_instruction";
        redraw();
        // The continue button had the focus and was destroyed by redraw(), so the focus moves to a
        // widget that stays.
        back.grab_focus();
    }

    // Stores a received profile; once stored, its dashboard opens after the received message
    // has shown for two seconds. False when nothing was stored: the store refused it (the red
    // message shows), or a profile is already received.
    bool saveProfile(const QrProfile& profile) {
        if (received || !self.alive()) {
            return false;
        }
        try {
            // Throws when nothing was stored. received is still false then, so a later profile can
            // be accepted.
            storeReceivedProfile(profile);
        } catch (const std::exception& error) {
            platform::log(std::string("[QR Setup] Profil kaydedilmedi: ") + error.what());
            engine::showSnackBar(self, t("profile_list_unreadable"), engine::SnackColour::Red);
            return false;
        }
        // Set only after storing succeeded; from here on further profiles are turned away at the
        // top.
        received = true;
        statusKey = "qr_profile_received";
        redraw();
        // Detached, so the caller gets its true without waiting for the two seconds.
        _navigateAfterPause(profile.url).detach();
        return true;
    }

    // The url is taken by value because the coroutine outlives the call, and with it the profile
    // the caller passed by reference.
    platform::Task<void> _navigateAfterPause(std::string url) {
        platform::Lifetime::Watch watch = self.watch();
        auto pause = platform::sleepFor(2000);
        co_await pause;
        // The user may have left during the pause; then no dashboard opens.
        if (!watch.alive()) {
            co_return;
        }
        // Null when no navigator is found for the screen; the profile stays stored and nothing
        // opens.
        if (engine::Navigator* navigator = engine::Navigator::of(self)) {
            navigator->pushAndRemoveAll(routes::dashboard(url));
        }
    }
};

QrSetupScreen::QrSetupScreen() : m_impl(std::make_unique<Impl>(*this)) {
    // Comes before startSetup(), whose redraw() needs the card and the other widgets in place.
    m_impl->build();
    m_impl->startSetup().detach();
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
QrSetupScreen::~QrSetupScreen() = default;

void QrSetupScreen::rebuild() {
    m_impl->redraw();
}

QrSetupScreen::Shown QrSetupScreen::shown() const {
    return m_impl->shown();
}

const std::string& QrSetupScreen::pin() const {
    return m_impl->pinCode;
}

std::string QrSetupScreen::qrAddress() const {
    return m_impl->qrAddress();
}

bool QrSetupScreen::compact() const {
    return m_impl->compact;
}

}  // namespace valdora::quicksetup
